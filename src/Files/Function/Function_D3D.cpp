// The 3D functions of game code: 3D mode and its render switches, the camera,
// the world transform and its stack, immediate primitives and shapes, lights
// and models. Thin wrappers over the graphics layer, which ignores bad
// textures and model indexes; only the model files need the file-name sandbox here.
#include "Files/Base/Console.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Graphics/Graphics_3D.h"
#include "Files/Support/Support_File.h"

#include <cmath>

namespace
{
// Indexes, kinds, colours, textures and steps are rounded; positions, normals,
// texture coordinates and repeats are single precision; camera and transform
// values stay double; choices are true from 0.5.
#define I(n) Function_ArgInt(argc, args, n)
// Like its neighbours, this macro takes argc and args from the scope around it, so it works only
// where parameters of those names exist. That is why the helpers below keep these names.
#define R(n) static_cast<float>(Function_ArgReal(argc, args, n))
// Hands over the number untouched. It also serves the places that do their own truncation: the fog
// distances, the directional light's index and the ambient colour.
#define D(n) Function_ArgReal(argc, args, n)
// A choice of 0.4 is false and 0.5 is true; nothing is rounded to an integer first.
#define B(n) ScriptValue_IsTrue(Function_ArgReal(argc, args, n))
#define C(n) static_cast<uint32_t>(Function_ArgInt(argc, args, n))

// One function of the table: its body sees result, argc and args.
#define FN(...)                                                                                              \
    [](ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)                         \
    {                                                                                                        \
        (void)result, (void)argc, (void)args;                                                                \
        __VA_ARGS__;                                                                                         \
    }

// Used by the transform stack functions, so that game code sees 1 for a success or a yes and 0
// otherwise.
void SetBool(ScriptValue* result, bool v)
{
    Function_SetReal(result, v ? 1 : 0);
}

// d3d_set_fog's distances: truncated toward zero and cut to their low 16 bits.
int16_t FogDistance(double v)
{
    // Values beyond 16 bits wrap instead of being clamped: 70000 becomes 4464 and 40000 becomes
    // -25536. A small negative keeps its sign: -1.9 truncates to -1, its low bits are 0xFFFF, and
    // that reads back as -1.
    return static_cast<int16_t>(static_cast<uint16_t>(Function_TruncToInt(v) & 0xFFFF));
}

// Takes the light's index, the three parts of the direction and the colour, in that order. The
// direction is scaled to length 1 before it reaches the graphics layer, so its original length has
// no effect on the light.
void LightDirection(int32_t argc, ScriptValue* args)
{
    float dx = R(1), dy = R(2), dz = R(3);
    // For the direction 3, 0, 4 the sum of squares is 25 and the length 5, which gives 0.6, 0,
    // 0.8. Parts near 1e20 square past the range of a float and end as infinity; very tiny ones
    // can square to 0. The test below stops both, and NaN too, since NaN is not greater than 0.
    float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A direction of length 0 (or one that overflows) points nowhere: the light is left as it was.
    if (!(len > 0) || !std::isfinite(len)) return;
    // The index is truncated here, while d3d_light_define_point and d3d_light_enable round theirs:
    // 1.7 means light 1 in this call but light 2 in those. Whole numbers behave alike in all
    // three.
    Graphics::SetDirectionalLight(Function_TruncToInt(D(0)), dx / len, dy / len, dz / len, C(4));
}

// Answers -1 for arguments of the wrong kind, 0 when no file is found and 1 when one is. The
// loader gets only the resolved path, not the name the game passed in.
void ModelLoad(ScriptValue* result, int32_t argc, ScriptValue* args)
{
    // Set before the checks, so the early return below needs no answer of its own.
    Function_SetReal(result, -1);
    const char* name = Function_ArgText(argc, args, 1);
    // The model index must be a real and the name a string; nothing is converted from one kind to
    // the other.
    if (Function_Arg(argc, args, 0)->kind != VALUE_REAL || !Function_ArgIsString(argc, args, 1)) return;
    const std::string path = File_ResolveExisting(name);
    // An empty path is how the resolver says there is no file to read. The miss goes to the
    // console only, and the game reads the 0 to learn of it.
    if (path.empty())
    {
        g_pConsole->Output("d3d_model_load - unable to find file %s\n", name ? name : "");
        Function_SetReal(result, 0);
        return;
    }
    // The 1 stands for a file that was found. It is written before loading starts, and the
    // loader's outcome does not change it.
    Function_SetReal(result, 1);
    D3DModel_LoadFile(I(0), path.c_str());
}

// Uses the same -1 for wrong argument kinds as loading does, but here 1 means that the model was
// really written.
void ModelSave(ScriptValue* result, int32_t argc, ScriptValue* args)
{
    Function_SetReal(result, -1);
    if (Function_Arg(argc, args, 0)->kind != VALUE_REAL || !Function_ArgIsString(argc, args, 1)) return;
    // A name that may not be written resolves to an empty path; then no folder is made, no file is
    // written and the answer is 0.
    const std::string path = File_ResolveWrite(Function_ArgText(argc, args, 1));
    if (!path.empty())
        Directory_CreateForFile(path.c_str()); // a sub-folder of the save folder may not exist yet
    // The folder has to exist before this point, as the step above sees to. The test on the left
    // keeps an empty path from reaching D3DModel_SaveFile.
    bool saved = !path.empty() && D3DModel_SaveFile(I(0), path.c_str());
    Function_SetReal(result, saved ? 1 : 0);
}

// Each lambda captures nothing, so it converts to the plain function pointer of the table. The
// count is one more than the highest argument index the body reads: d3d_set_fog reads 0 to 3 and
// has 4. Change both together. In the model entries argument 0 is the model, so coordinates start
// at 1, and the model shapes take no texture because d3d_model_draw supplies it.
// d3d_primitive_begin passes -1 where its textured twin passes a texture. Entries that never
// mention result leave it as it came in.
const FunctionEntry kD3DFunctions[] = {
    // ---- mode and render switches ----
    {"d3d_start", FN(GR_3D_SetMode(true); Function_SetReal(result, 1)), 0},
    {"d3d_end", FN(GR_3D_SetMode(false); Function_SetReal(result, 1)), 0},
    {"d3d_set_perspective", FN(GR_D3D_Set_Perspective(B(0))), 1},
    {"d3d_set_hidden", FN(GR_D3D_Set_Hidden(B(0))), 1},
    {"d3d_set_depth", FN(GR_3D_SetDepth(R(0))), 1},
    {"d3d_set_lighting", FN(GR_D3D_Set_Lighting(B(0))), 1},
    {"d3d_set_shading", FN(GR_D3D_Set_Shading(B(0))), 1},
    {"d3d_set_fog", FN(GR_D3D_Set_Fog(B(0), C(1), FogDistance(D(2)), FogDistance(D(3)))), 4},
    {"d3d_set_culling", FN(GR_D3D_Set_Culling(B(0))), 1},
    // ---- camera ----
    {"d3d_set_projection", FN(GR_3D_SetProjection(D(0), D(1), D(2), D(3), D(4), D(5), D(6), D(7), D(8))), 9},
    {"d3d_set_projection_ext",
     FN(GR_3D_SetProjectionExt(D(0), D(1), D(2), D(3), D(4), D(5), D(6), D(7), D(8), D(9), D(10), D(11),
                               D(12))),
     13},
    {"d3d_set_projection_ortho", FN(GR_3D_SetProjectionOrtho(D(0), D(1), D(2), D(3), D(4))), 5},
    {"d3d_set_projection_perspective", FN(GR_3D_SetProjectionPerspective(D(0), D(1), D(2), D(3), D(4))), 5},
    // ---- world transform ----
    {"d3d_transform_set_identity", FN(GR_3D_TransformSetIdentity()), 0},
    {"d3d_transform_set_translation", FN(GR_3D_TransformSetTranslation(D(0), D(1), D(2))), 3},
    {"d3d_transform_set_scaling", FN(GR_3D_TransformSetScaling(D(0), D(1), D(2))), 3},
    {"d3d_transform_set_rotation_x", FN(GR_3D_TransformSetRotationX(D(0))), 1},
    {"d3d_transform_set_rotation_y", FN(GR_3D_TransformSetRotationY(D(0))), 1},
    {"d3d_transform_set_rotation_z", FN(GR_3D_TransformSetRotationZ(D(0))), 1},
    {"d3d_transform_set_rotation_axis", FN(GR_3D_TransformSetRotationAxis(D(0), D(1), D(2), D(3))), 4},
    {"d3d_transform_add_translation", FN(GR_3D_TransformAddTranslation(D(0), D(1), D(2))), 3},
    {"d3d_transform_add_scaling", FN(GR_3D_TransformAddScaling(D(0), D(1), D(2))), 3},
    {"d3d_transform_add_rotation_x", FN(GR_3D_TransformAddRotationX(D(0))), 1},
    {"d3d_transform_add_rotation_y", FN(GR_3D_TransformAddRotationY(D(0))), 1},
    {"d3d_transform_add_rotation_z", FN(GR_3D_TransformAddRotationZ(D(0))), 1},
    {"d3d_transform_add_rotation_axis", FN(GR_3D_TransformAddRotationAxis(D(0), D(1), D(2), D(3))), 4},
    {"d3d_transform_stack_clear", FN(GR_3D_TransformStackClear()), 0},
    {"d3d_transform_stack_empty", FN(SetBool(result, GR_3D_TransformStackEmpty())), 0},
    {"d3d_transform_stack_push", FN(SetBool(result, GR_3D_TransformStackPush())), 0},
    {"d3d_transform_stack_pop", FN(SetBool(result, GR_3D_TransformStackPop())), 0},
    {"d3d_transform_stack_top", FN(SetBool(result, GR_3D_TransformStackTop())), 0},
    {"d3d_transform_stack_discard", FN(SetBool(result, GR_3D_TransformStackDiscard())), 0},
    // ---- immediate primitives ----
    {"d3d_primitive_begin", FN(GR_3D_PrimitiveBegin(I(0), -1)), 1},
    {"d3d_primitive_begin_texture", FN(GR_3D_PrimitiveBegin(I(0), I(1))), 2},
    {"d3d_primitive_end", FN(GR_3D_PrimitiveEnd()), 0},
    {"d3d_vertex", FN(GR_3D_Vertex(R(0), R(1), R(2))), 3},
    {"d3d_vertex_color", FN(GR_3D_VertexColor(R(0), R(1), R(2), C(3), D(4))), 5},
    {"d3d_vertex_texture", FN(GR_3D_VertexTexture(R(0), R(1), R(2), R(3), R(4))), 5},
    {"d3d_vertex_texture_color", FN(GR_3D_VertexTextureColor(R(0), R(1), R(2), R(3), R(4), C(5), D(6))), 7},
    {"d3d_vertex_normal", FN(GR_3D_VertexNormal(R(0), R(1), R(2), R(3), R(4), R(5))), 6},
    {"d3d_vertex_normal_color", FN(GR_3D_VertexNormalColor(R(0), R(1), R(2), R(3), R(4), R(5), C(6), D(7))),
     8},
    {"d3d_vertex_normal_texture",
     FN(GR_3D_VertexNormalTexture(R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7))), 8},
    {"d3d_vertex_normal_texture_color",
     FN(GR_3D_VertexNormalTextureColor(R(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), C(8), D(9))), 10},
    // ---- shapes ----
    {"d3d_draw_block", FN(GR_3D_DrawBlock(R(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7), R(8))), 9},
    {"d3d_draw_cylinder",
     FN(GR_3D_DrawCylinder(R(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7), R(8), B(9), I(10))), 11},
    {"d3d_draw_cone", FN(GR_3D_DrawCone(R(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7), R(8), B(9), I(10))),
     11},
    {"d3d_draw_ellipsoid",
     FN(GR_3D_DrawEllipsoid(R(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7), R(8), I(9))), 10},
    {"d3d_draw_wall", FN(GR_3D_DrawWall(R(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7), R(8))), 9},
    {"d3d_draw_floor", FN(GR_3D_DrawFloor(R(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7), R(8))), 9},
    // ---- lights ----
    {"d3d_light_define_ambient",
     FN(if (Function_Arg(argc, args, 0)->kind == VALUE_REAL)
            Graphics::SetAmbientLight(static_cast<uint32_t>(Function_TruncToInt(D(0))))),
     1},
    {"d3d_light_define_direction", FN(LightDirection(argc, args)), 5},
    {"d3d_light_define_point", FN(Graphics::SetPointLight(I(0), R(1), R(2), R(3), R(4), C(5))), 6},
    {"d3d_light_enable", FN(Graphics::EnableLight(I(0), B(1) ? 1 : 0)), 2},
    // ---- models ----
    {"d3d_model_create", FN(Function_SetReal(result, D3DModel_Create())), 0},
    {"d3d_model_destroy", FN(D3DModel_Destroy(I(0))), 1},
    {"d3d_model_clear", FN(D3DModel_Clear(I(0))), 1},
    {"d3d_model_save", FN(ModelSave(result, argc, args)), 2},
    {"d3d_model_load", FN(ModelLoad(result, argc, args)), 2},
    {"d3d_model_draw", FN(D3DModel_Draw(I(0), R(1), R(2), R(3), I(4))), 5},
    {"d3d_model_primitive_begin", FN(D3DModel_PrimitiveBegin(I(0), I(1))), 2},
    {"d3d_model_primitive_end", FN(D3DModel_PrimitiveEnd(I(0))), 1},
    {"d3d_model_vertex", FN(D3DModel_Vertex(I(0), R(1), R(2), R(3))), 4},
    {"d3d_model_vertex_color", FN(D3DModel_VertexColor(I(0), R(1), R(2), R(3), I(4), R(5))), 6},
    {"d3d_model_vertex_texture", FN(D3DModel_VertexTexture(I(0), R(1), R(2), R(3), R(4), R(5))), 6},
    {"d3d_model_vertex_texture_color",
     FN(D3DModel_VertexTextureColor(I(0), R(1), R(2), R(3), R(4), R(5), I(6), R(7))), 8},
    {"d3d_model_vertex_normal", FN(D3DModel_VertexNormal(I(0), R(1), R(2), R(3), R(4), R(5), R(6))), 7},
    {"d3d_model_vertex_normal_color",
     FN(D3DModel_VertexNormalColor(I(0), R(1), R(2), R(3), R(4), R(5), R(6), I(7), R(8))), 9},
    {"d3d_model_vertex_normal_texture",
     FN(D3DModel_VertexNormalTexture(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8))), 9},
    {"d3d_model_vertex_normal_texture_color",
     FN(D3DModel_VertexNormalTextureColor(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), I(9), R(10))),
     11},
    {"d3d_model_block", FN(D3DModel_Block(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8))), 9},
    {"d3d_model_cylinder",
     FN(D3DModel_Cylinder(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), B(9), I(10))), 11},
    {"d3d_model_cone", FN(D3DModel_Cone(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), B(9), I(10))),
     11},
    {"d3d_model_ellipsoid",
     FN(D3DModel_Ellipsoid(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8), I(9))), 10},
    {"d3d_model_wall", FN(D3DModel_Wall(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8))), 9},
    {"d3d_model_floor", FN(D3DModel_Floor(I(0), R(1), R(2), R(3), R(4), R(5), R(6), R(7), R(8))), 9},
};
} // namespace

// Makes the whole d3d_* set known to game code under the names in the table. It switches nothing
// on: 3D mode changes only when a game calls d3d_start or d3d_end.
void Function_D3D_Init()
{
    Function_AddAll(kD3DFunctions);
}
