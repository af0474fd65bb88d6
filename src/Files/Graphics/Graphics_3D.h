// 3D drawing: the mode switch and the camera, the world transform and its
// stack of saved matrices, immediate primitives of 36-byte vertices (position,
// normal, colour, texture coordinates), the ready-made shapes, and 3D models
// that record those commands and replay them once per texture into a
// primitive recorder.
//
// Texture arguments are -1 (none), a texture id or a texture-page item handle;
// any other value draws untextured and is never followed. Angles are degrees.
#pragma once

#include "Files/Graphics/Graphics.h"

#include <cstdint>
#include <string>

class GraphicsRecorder;

// ---- Mode, depth and camera ----
// GR_3D_SetMode, GR_3D_SetDepth, GR_3D_ClearDepth and GR_3D_GetDepth: Graphics.h.
void GR_3D_Reset(); // mode off, depth 0, stack empty, no open primitive, no recorder
void GR_3D_SetProjection(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                         double xup, double yup, double zup);
void GR_3D_SetProjectionExt(double xfrom, double yfrom, double zfrom, double xto, double yto, double zto,
                            double xup, double yup, double zup, double angle, double aspect, double znear,
                            double zfar);
void GR_3D_SetProjectionOrtho(double x, double y, double w, double h, double angle);
void GR_3D_SetProjectionPerspective(double x, double y, double w, double h, double angle);

// ---- World transform: "Set" replaces the world matrix, "Add" applies M after it ----
void GR_3D_TransformSetIdentity();
void GR_3D_TransformSetTranslation(double x, double y, double z);
void GR_3D_TransformAddTranslation(double x, double y, double z);
void GR_3D_TransformSetScaling(double x, double y, double z);
void GR_3D_TransformAddScaling(double x, double y, double z);
void GR_3D_TransformSetRotationX(double angle);
void GR_3D_TransformAddRotationX(double angle);
void GR_3D_TransformSetRotationY(double angle);
void GR_3D_TransformAddRotationY(double angle);
void GR_3D_TransformSetRotationZ(double angle);
void GR_3D_TransformAddRotationZ(double angle);
// A zero axis turns nothing (the rotation is the identity).
void GR_3D_TransformSetRotationAxis(double x, double y, double z, double angle);
void GR_3D_TransformAddRotationAxis(double x, double y, double z, double angle);

// ---- World stack: 51 saved matrices ----
constexpr int32_t kTransformStackSize = 51;
void GR_3D_TransformStackClear();
bool GR_3D_TransformStackEmpty();
bool GR_3D_TransformStackPush();    // false when full
bool GR_3D_TransformStackPop();     // false when empty
bool GR_3D_TransformStackTop();     // false when empty; the entry stays
bool GR_3D_TransformStackDiscard(); // false when empty

// ---- Immediate primitives ----
constexpr int32_t k3DMaxVertices = 1001; // vertices past this are dropped
// Kinds 1 point list .. 6 triangle fan; other kinds draw nothing at the end.
void GR_3D_PrimitiveBegin(int32_t kind, int32_t texture);
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_VertexColor(float x, float y, float z, uint32_t colour, double alpha);
void GR_3D_VertexTexture(float x, float y, float z, float u, float v);
void GR_3D_VertexTextureColor(float x, float y, float z, float u, float v, uint32_t colour, double alpha);
void GR_3D_VertexNormal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_VertexNormalColor(float x, float y, float z, float nx, float ny, float nz, uint32_t colour,
                             double alpha);
void GR_3D_VertexNormalTexture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_VertexNormalTextureColor(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                    uint32_t colour, double alpha);
// Into the active recorder when one is set, else into the batcher.
void GR_3D_PrimitiveEnd();
int32_t GR_3D_PrimitiveCount(); // vertices buffered
// While set, ended primitives go to this recorder instead of the batcher (model drawing).
void GR_3D_SetRecorder(GraphicsRecorder* recorder);
GraphicsRecorder* GR_3D_GetRecorder();

// ---- Shapes: two corners, a texture and its horizontal and vertical repeats ----
// Steps are clamped to 3..128; every vertex takes the draw colour.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                     float hrepeat, float vrepeat);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                        float hrepeat, float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                    float hrepeat, float vrepeat, bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                         float hrepeat, float vrepeat, int32_t steps);
// Nothing for two corners of the same x and y.
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                    float hrepeat, float vrepeat);
// Slopes from z1 along x1 to z2 along x2.
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture,
                     float hrepeat, float vrepeat);

// ---- Models ----
// Command types in the order of the model file.
enum D3DModelCommandType : int32_t
{
    D3DCMD_BEGIN,
    D3DCMD_END,
    D3DCMD_VERTEX,
    D3DCMD_VERTEX_COLOR,
    D3DCMD_VERTEX_TEXTURE,
    D3DCMD_VERTEX_TEXTURE_COLOR,
    D3DCMD_VERTEX_NORMAL,
    D3DCMD_VERTEX_NORMAL_COLOR,
    D3DCMD_VERTEX_NORMAL_TEXTURE,
    D3DCMD_VERTEX_NORMAL_TEXTURE_COLOR,
    D3DCMD_BLOCK,
    D3DCMD_CYLINDER,
    D3DCMD_CONE,
    D3DCMD_ELLIPSOID,
    D3DCMD_WALL,
    D3DCMD_FLOOR,
    D3DCMD_COUNT
};
struct D3DModelCommand
{
    int32_t type = 0;      // D3DModelCommandType; a loaded file may hold others, which replay as nothing
    float values[10] = {}; // the arguments as reals, unused ones 0
};
constexpr int32_t kModelFileVersion = 100;

int32_t D3DModel_Create(); // the lowest free index, else a new one
bool D3DModel_Exists(int32_t index);
void D3DModel_Destroy(int32_t index);
void D3DModel_Clear(int32_t index); // commands and recordings dropped
void D3DModel_Reset();              // every model destroyed (program end, tests)
// Drops the recordings' device buffers (before the device goes); the next draw makes them again.
void D3DModel_ReleaseBuffers();
// Files are named by paths already resolved through the file-name sandbox.
bool D3DModel_SaveFile(int32_t index, const char* path);
bool D3DModel_LoadFile(int32_t index, const char* path);
// The model file's text (lines end in CR LF; numbers in the C locale); "" for an invalid index.
std::string D3DModel_WriteText(int32_t index);
// Replaces the model's commands with those of a model file's bytes; false
// (the model left empty) for an invalid index, no bytes or a first line other than "100".
bool D3DModel_ReadText(int32_t index, const uint8_t* data, int32_t size);
void D3DModel_Draw(int32_t index, float x, float y, float z, int32_t texture);
// Appends a command; nothing for an invalid index.
void D3DModel_Add(int32_t index, int32_t type, const float* values, int32_t count);
int32_t D3DModel_CommandCount(int32_t index);                      // 0 for an invalid index
const D3DModelCommand* D3DModel_Command(int32_t index, int32_t i); // null outside
int32_t D3DModel_RecorderCount(int32_t index);                     // textures it has been recorded with

void D3DModel_PrimitiveBegin(int32_t index, int32_t kind);
void D3DModel_PrimitiveEnd(int32_t index);
void D3DModel_Vertex(int32_t index, float x, float y, float z);
void D3DModel_VertexColor(int32_t index, float x, float y, float z, int32_t colour, float alpha);
void D3DModel_VertexTexture(int32_t index, float x, float y, float z, float u, float v);
void D3DModel_VertexTextureColor(int32_t index, float x, float y, float z, float u, float v, int32_t colour,
                                 float alpha);
void D3DModel_VertexNormal(int32_t index, float x, float y, float z, float nx, float ny, float nz);
void D3DModel_VertexNormalColor(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                int32_t colour, float alpha);
void D3DModel_VertexNormalTexture(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                  float u, float v);
void D3DModel_VertexNormalTextureColor(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                       float u, float v, int32_t colour, float alpha);
void D3DModel_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat);
void D3DModel_Cylinder(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2,
                       float hrepeat, float vrepeat, bool closed, int32_t steps);
void D3DModel_Cone(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                   float vrepeat, bool closed, int32_t steps);
void D3DModel_Ellipsoid(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2,
                        float hrepeat, float vrepeat, int32_t steps);
void D3DModel_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                   float vrepeat);
void D3DModel_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat);
