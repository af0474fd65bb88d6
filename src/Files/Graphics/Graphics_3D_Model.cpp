// 3D models: lists of recorded 3D commands, their text file, and drawing by
// replaying the commands once per texture into a primitive recorder that
// later draws of that texture only move and draw.
//
// The file's numbers are written and read without the C library's locale, so
// a model saved under one locale loads under any other.
#include "Files/Graphics/Graphics_3D.h"

#include "Files/Base/Base_Math.h"
#include "Files/Graphics/GraphicsRecorder.h"
#include "Files/Graphics/Graphics_Local.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

namespace
{
// Keeps models in one shared table and hands out their positions as indexes. Functions that take
// an index find the model through Model, appended commands all go by way of Add to D3DModel_Add,
// and D3DModel_ReadText fills the same list from text. D3DModel_Draw replays the list the first
// time a texture is used and keeps the result beside the commands, so later draws skip the replay.
// A recording holds the commands as they stood at that first draw, so a model is built or loaded
// first and drawn afterwards. Clearing, loading, destroying and resetting drop the recordings
// together with the commands.
struct Graphics3DModel
{
    std::vector<D3DModelCommand> commands;    // in order
    std::vector<GraphicsRecorder*> recorders; // one per texture drawn with, in order of first use, owned

    // The vector holds plain pointers and would free only its own storage, so the recorders are
    // deleted here.
    ~Graphics3DModel() { DropRecorders(); }
    void DropRecorders()
    {
        for (GraphicsRecorder* r : recorders) delete r;
        // Emptied after the deletes, so that the destructor or a second call finds nothing to
        // delete twice.
        recorders.clear();
    }
};

struct ModelState
{
    // Entries are set to null and not erased, because erasing one would shift the index of every
    // model after it.
    std::vector<Graphics3DModel*> models; // null entries are free indexes
};
ModelState s_Model;

// Null covers a negative index, one past the table and a freed slot alike, so callers need a
// single test.
Graphics3DModel* Model(int32_t index)
{
    if (index < 0 || size_t(index) >= s_Model.models.size()) return nullptr;
    return s_Model.models[size_t(index)];
}

// The list's values live only until the call ends, which is enough because D3DModel_Add copies
// them into the command.
void Add(int32_t index, int32_t type, std::initializer_list<float> values)
{
    D3DModel_Add(index, type, values.begin(), int32_t(values.size()));
}

// Command values are all reals, so kinds, colours and step counts come back to integers through
// here at replay.
int32_t RoundF(float v)
{
    return Math_RoundToInt(v);
}

// ---- the file's lines ----
bool IsBreak(uint8_t c)
{
    // A CR LF pair needs no special case: the CR ends the line and the LF is skipped when the next
    // line is sought. Empty lines vanish the same way.
    return c == '\r' || c == '\n' || c == 0;
}

// The next line of characters, skipping line breaks and NUL bytes; false at the end.
bool NextLine(const uint8_t* data, int32_t size, int32_t* pos, const char** start, int32_t* length)
{
    int32_t p = *pos;
    while (p < size && IsBreak(data[p])) ++p;
    if (p >= size)
    {
        *pos = p;
        return false;
    }
    // The break that ends the line is not consumed here. The returned start points into data and
    // has no terminator, so it is valid only with its length and while data lives.
    int32_t b = p;
    while (p < size && !IsBreak(data[p])) ++p;
    *start = reinterpret_cast<const char*>(data + b);
    *length = p - b;
    *pos = p;
    return true;
}

// CR and LF are left out because NextLine has already cut the text at them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

// A leading integer as the C library's atoi reads it, saturated to int32.
int32_t LineInteger(const char* s, const char* end)
{
    while (s < end && IsBlank(*s)) ++s;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    // Wider than the result so that one digit too many can be held before saturating.
    int64_t v = 0;
    // Digits stop being added once v passes INT32_MAX, so v stays below about 2.2e10 and cannot
    // overflow. For "99999999999" it stops at 9999999999 and the result is 2147483647. No digits
    // at all gives 0.
    for (; s < end && *s >= '0' && *s <= '9'; ++s)
        if (v <= INT32_MAX) v = v * 10 + (*s - '0');
    if (negative) v = -v;
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

// One number of a scan: blanks skipped, then an optional sign and the
// number. An integer out of range fails; a real out of range reads as 0.
template <typename T> bool ScanNumber(const char** s, const char* end, T* out)
{
    const char* p = *s;
    while (p < end && IsBlank(*p)) ++p;
    // std::from_chars takes a minus sign but no plus, so a plus is stepped over. "+-5" keeps its
    // plus and therefore fails instead of reading as -5.
    if (p + 1 < end && p[0] == '+' && p[1] != '-') ++p;
    T v{};
    std::from_chars_result r = std::from_chars(p, end, v);
    // Neither *out nor *s has been touched, so the caller keeps its old value and position.
    if (r.ptr == p || r.ec == std::errc::invalid_argument) return false;
    // Here r.ptr is already past the number. A real therefore continues the scan behind it, while
    // an integer fails with *s unmoved.
    if (r.ec == std::errc::result_out_of_range)
    {
        if constexpr (std::is_integral_v<T>) return false;
        v = T{};
    }
    *out = v;
    *s = r.ptr;
    return true;
}

// A command line "type v1 .. v10": the values a line lacks keep what the
// previous line held there, as a scan into the same ten targets would.
void ParseCommand(const char* s, const char* end, D3DModelCommand* out, float targets[10])
{
    int32_t type = 0;
    // A line without a readable type leaves the command at its defaults, type 0 and ten zeros, and
    // leaves the targets as they were.
    if (!ScanNumber(&s, end, &type)) return;
    out->type = type;
    // Stops at the first value that does not read. After "2 1 2 3" the line "2 7" yields 7, 2, 3,
    // since only the first target was overwritten.
    for (int32_t i = 0; i < 10; ++i)
        if (!ScanNumber(&s, end, &targets[i])) break;
    // The size is taken from out->values because targets is a pointer here, whose sizeof would not
    // be that of the ten reals.
    std::memcpy(out->values, targets, sizeof out->values);
}

// " %10.4f" without the locale: four decimals, right-aligned in ten characters.
void AppendValue(std::string& out, float v)
{
    // The largest float needs 39 digits, and with a sign, the point and four decimals comes to 45
    // characters.
    char digits[64];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed, 4);
    size_t n = r.ec == std::errc() ? size_t(r.ptr - digits) : 0;
    // This blank is separate from the padding, so numbers wider than ten characters still stand
    // apart. 1.5 becomes "1.5000" with five blanks before it, and 16777215 becomes 13 characters
    // with one.
    out += ' ';
    if (n < 10) out.append(10 - n, ' ');
    out.append(digits, n);
}

void AppendInteger(std::string& out, int32_t v)
{
    // The longest value, -2147483648, takes 11 characters.
    char digits[16];
    std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, v);
    out.append(digits, size_t(r.ptr - digits));
}
} // namespace

// ---- the model list ----
int32_t D3DModel_Create()
{
    auto* m = new Graphics3DModel();
    // Freed slots are reused from the lowest up, so an index kept after D3DModel_Destroy may later
    // name a different model.
    for (size_t i = 0; i < s_Model.models.size(); ++i)
        if (!s_Model.models[i])
        {
            s_Model.models[i] = m;
            return int32_t(i);
        }
    // The table grows by 16 slots at a time.
    if (s_Model.models.size() == s_Model.models.capacity())
        s_Model.models.reserve(s_Model.models.size() + 16);
    s_Model.models.push_back(m);
    return int32_t(s_Model.models.size() - 1);
}

bool D3DModel_Exists(int32_t index)
{
    return Model(index) != nullptr;
}

void D3DModel_Destroy(int32_t index)
{
    if (Graphics3DModel* m = Model(index))
    {
        delete m;
        // Frees the index for D3DModel_Create and makes Model report it as invalid.
        s_Model.models[size_t(index)] = nullptr;
    }
}

// The model itself stays, so its index remains valid. Commands and recordings go together, or the
// next draw would show the old shape from its recorder.
void D3DModel_Clear(int32_t index)
{
    if (Graphics3DModel* m = Model(index))
    {
        m->commands.clear();
        m->DropRecorders();
    }
}

void D3DModel_Reset()
{
    for (Graphics3DModel* m : s_Model.models) delete m;
    // A fresh state removes the pointers just deleted, and indexes start from 0 again.
    s_Model = ModelState();
}

// The recorders stay in their lists, so D3DModel_Draw still finds them by texture and does not
// replay the commands.
void D3DModel_ReleaseBuffers()
{
    for (Graphics3DModel* m : s_Model.models)
        if (m)
            for (GraphicsRecorder* r : m->recorders) r->ReleaseBuffers();
}

void D3DModel_Add(int32_t index, int32_t type, const float* values, int32_t count)
{
    Graphics3DModel* m = Model(index);
    if (!m) return;
    D3DModelCommand c;
    c.type = type;
    // Values past the tenth are ignored, and those not given stay 0 from the command's defaults.
    for (int32_t i = 0; i < count && i < 10; ++i) c.values[i] = values[i];
    // Capacity goes 32, 64, 128 and so on, so a long run of appends copies the list rarely.
    if (m->commands.size() == m->commands.capacity())
        m->commands.reserve(m->commands.empty() ? 32 : m->commands.size() * 2);
    m->commands.push_back(c);
}

int32_t D3DModel_CommandCount(int32_t index)
{
    Graphics3DModel* m = Model(index);
    return m ? int32_t(m->commands.size()) : 0;
}

// The pointer leads into the model's vector, so it holds only until the next append, clear, load
// or destroy.
const D3DModelCommand* D3DModel_Command(int32_t index, int32_t i)
{
    Graphics3DModel* m = Model(index);
    if (!m || i < 0 || size_t(i) >= m->commands.size()) return nullptr;
    return &m->commands[size_t(i)];
}

int32_t D3DModel_RecorderCount(int32_t index)
{
    Graphics3DModel* m = Model(index);
    return m ? int32_t(m->recorders.size()) : 0;
}

// ---- the model file ----
std::string D3DModel_WriteText(int32_t index)
{
    Graphics3DModel* m = Model(index);
    if (!m) return std::string();
    std::string out;
    // Ten values take at least 11 characters each, which with the type and CR LF is about 114.
    // This is only an estimate, and the string grows if numbers are wider.
    out.reserve(16 + m->commands.size() * 120);
    AppendInteger(out, kModelFileVersion);
    out += "\r\n";
    AppendInteger(out, int32_t(m->commands.size()));
    out += "\r\n";
    for (const D3DModelCommand& c : m->commands)
    {
        AppendInteger(out, c.type);
        // All ten values are written, unused ones too, so a saved line overwrites every target in
        // ParseCommand and nothing carries over from the line before. Four decimals are kept:
        // 0.00004 is saved as 0.0000.
        for (float v : c.values) AppendValue(out, v);
        out += "\r\n";
    }
    return out;
}

bool D3DModel_ReadText(int32_t index, const uint8_t* data, int32_t size)
{
    Graphics3DModel* m = Model(index);
    if (!m) return false;
    // Clearing comes before the checks on the data, which is why a failed read leaves an empty
    // model.
    D3DModel_Clear(index);
    if (!data || size <= 0) return false;
    int32_t pos = 0, length = 0;
    const char* line = nullptr;
    // The length is tested first so that the comparison stays within the line. "100" followed by a
    // blank has length 4 and is refused.
    if (!NextLine(data, size, &pos, &line, &length) || length != 3 || std::memcmp(line, "100", 3) != 0)
        return false;
    // A missing, negative or non-numeric count takes no lines, and the read still succeeds with an
    // empty model.
    int32_t count = NextLine(data, size, &pos, &line, &length) ? LineInteger(line, line + length) : 0;
    // The count only bounds the lines taken: a file that promises more than it holds ends at its last line.
    float targets[10] = {};
    for (int32_t i = 0; i < count; ++i)
    {
        if (!NextLine(data, size, &pos, &line, &length)) break;
        D3DModelCommand c;
        ParseCommand(line, line + length, &c, targets);
        m->commands.push_back(c);
    }
    return true;
}

bool D3DModel_SaveFile(int32_t index, const char* path)
{
    if (!Model(index) || !path || !*path) return false;
    // Binary mode keeps the CR LF pairs as written, where text mode on Windows would turn each LF
    // into another CR LF.
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    std::string text = D3DModel_WriteText(index);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts because buffered bytes may only be written then.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

bool D3DModel_LoadFile(int32_t index, const char* path)
{
    if (!Model(index)) return false;
    // Done before the file is read, so a missing or unreadable file also leaves the model empty.
    D3DModel_Clear(index);
    int32_t size = 0;
    uint8_t* data = path && *path ? LoadSave_ReadWholeFile(path, &size) : nullptr;
    if (!data) return false;
    bool ok = D3DModel_ReadText(index, data, size);
    // The commands hold copies of the numbers, so the bytes can go whether or not the read
    // succeeded.
    VL_FREE(data);
    return ok;
}

// ---- drawing ----
void D3DModel_Draw(int32_t index, float x, float y, float z, int32_t texture)
{
    Graphics3DModel* m = Model(index);
    if (!m) return;
    // With the lowest bit cleared, draw colours that differ only there count as the same below.
    uint32_t drawColour = GR_Get_Draw_ARGB() & ~1u;
    // The search goes by the texture argument itself, not by the native texture it resolves to.
    for (GraphicsRecorder* r : m->recorders)
        if (r->textureKey == texture)
        {
            if (r->colour != drawColour) r->SetColour(drawColour);
            r->Draw(x, y, z);
            return;
        }

    auto* r = new GraphicsRecorder();
    r->colour = drawColour;
    r->textureKey = texture;
    GR_TextureArea area;
    GR_Texture_Resolve(texture, &area); // a value that names nothing records untextured
    r->texture = GR_Texture_Get_Native(area.texture);
    // From here the model owns the recorder, and DropRecorders will delete it.
    m->recorders.push_back(r);

    GR_3D_SetRecorder(r);
    bool drawColourUsed = false;
    for (const D3DModelCommand& c : m->commands)
    {
        const float* v = c.values;
        switch (c.type)
        {
            case D3DCMD_BEGIN:
                // The texture comes from the draw call, since commands store none. That is why
                // each texture needs its own recording.
                GR_3D_PrimitiveBegin(RoundF(v[0]), texture);
                break;
            case D3DCMD_END:
                GR_3D_PrimitiveEnd();
                break;
            case D3DCMD_VERTEX:
                GR_3D_Vertex(v[0], v[1], v[2]);
                break;
            case D3DCMD_VERTEX_COLOR:
                GR_3D_VertexColor(v[0], v[1], v[2], uint32_t(RoundF(v[3])), v[4]);
                break;
            case D3DCMD_VERTEX_TEXTURE:
                GR_3D_VertexTexture(v[0], v[1], v[2], v[3], v[4]);
                break;
            case D3DCMD_VERTEX_TEXTURE_COLOR:
                GR_3D_VertexTextureColor(v[0], v[1], v[2], v[3], v[4], uint32_t(RoundF(v[5])), v[6]);
                break;
            case D3DCMD_VERTEX_NORMAL:
                GR_3D_VertexNormal(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            case D3DCMD_VERTEX_NORMAL_COLOR:
                GR_3D_VertexNormalColor(v[0], v[1], v[2], v[3], v[4], v[5], uint32_t(RoundF(v[6])), v[7]);
                break;
            case D3DCMD_VERTEX_NORMAL_TEXTURE:
                GR_3D_VertexNormalTexture(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
                break;
            case D3DCMD_VERTEX_NORMAL_TEXTURE_COLOR:
                GR_3D_VertexNormalTextureColor(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                               uint32_t(RoundF(v[8])), v[9]);
                break;
            case D3DCMD_BLOCK:
                GR_3D_DrawBlock(v[0], v[1], v[2], v[3], v[4], v[5], texture, v[6], v[7]);
                break;
            case D3DCMD_CYLINDER:
                // The closed flag is stored as 1 or 0, but any other nonzero value from a file
                // also closes the shape.
                GR_3D_DrawCylinder(v[0], v[1], v[2], v[3], v[4], v[5], texture, v[6], v[7], v[8] != 0,
                                   RoundF(v[9]));
                break;
            case D3DCMD_CONE:
                GR_3D_DrawCone(v[0], v[1], v[2], v[3], v[4], v[5], texture, v[6], v[7], v[8] != 0,
                               RoundF(v[9]));
                break;
            case D3DCMD_ELLIPSOID:
                // There is no closed flag here, so the steps sit in value 8, not 9 as for the
                // cylinder and cone.
                GR_3D_DrawEllipsoid(v[0], v[1], v[2], v[3], v[4], v[5], texture, v[6], v[7], RoundF(v[8]));
                break;
            case D3DCMD_WALL:
                GR_3D_DrawWall(v[0], v[1], v[2], v[3], v[4], v[5], texture, v[6], v[7]);
                break;
            case D3DCMD_FLOOR:
                GR_3D_DrawFloor(v[0], v[1], v[2], v[3], v[4], v[5], texture, v[6], v[7]);
                break;
            default:
                // Skips the test below as well, where an unknown type such as 40 would pass as a
                // shape through the >= comparison.
                continue; // a loaded file's unknown type
        }
        // These vertex kinds carry no colour of their own, and shapes take the draw colour at
        // every vertex. The remaining vertex kinds bring colour and alpha in their values.
        if (c.type == D3DCMD_VERTEX || c.type == D3DCMD_VERTEX_TEXTURE || c.type == D3DCMD_VERTEX_NORMAL ||
            c.type == D3DCMD_VERTEX_NORMAL_TEXTURE || c.type >= D3DCMD_BLOCK)
            drawColourUsed = true;
    }
    if (!drawColourUsed) r->colour = 0;
    // Must be undone before anything else is drawn, or later primitives would be added to this
    // model's recorder instead of the batcher.
    GR_3D_SetRecorder(nullptr);
    r->Draw(x, y, z);
}

// ---- appending commands ----
void D3DModel_PrimitiveBegin(int32_t index, int32_t kind)
{
    Add(index, D3DCMD_BEGIN, {float(kind)});
}

void D3DModel_PrimitiveEnd(int32_t index)
{
    Add(index, D3DCMD_END, {});
}

void D3DModel_Vertex(int32_t index, float x, float y, float z)
{
    Add(index, D3DCMD_VERTEX, {x, y, z});
}

void D3DModel_VertexColor(int32_t index, float x, float y, float z, int32_t colour, float alpha)
{
    // A float holds integers exactly up to 16777216, so a 24-bit colour, at most 16777215,
    // survives the trip through the command.
    Add(index, D3DCMD_VERTEX_COLOR, {x, y, z, float(colour), alpha});
}

void D3DModel_VertexTexture(int32_t index, float x, float y, float z, float u, float v)
{
    Add(index, D3DCMD_VERTEX_TEXTURE, {x, y, z, u, v});
}

void D3DModel_VertexTextureColor(int32_t index, float x, float y, float z, float u, float v, int32_t colour,
                                 float alpha)
{
    Add(index, D3DCMD_VERTEX_TEXTURE_COLOR, {x, y, z, u, v, float(colour), alpha});
}

void D3DModel_VertexNormal(int32_t index, float x, float y, float z, float nx, float ny, float nz)
{
    Add(index, D3DCMD_VERTEX_NORMAL, {x, y, z, nx, ny, nz});
}

void D3DModel_VertexNormalColor(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                int32_t colour, float alpha)
{
    Add(index, D3DCMD_VERTEX_NORMAL_COLOR, {x, y, z, nx, ny, nz, float(colour), alpha});
}

void D3DModel_VertexNormalTexture(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                  float u, float v)
{
    Add(index, D3DCMD_VERTEX_NORMAL_TEXTURE, {x, y, z, nx, ny, nz, u, v});
}

// The only vertex kind to fill all ten values: three of position, three of normal, two of texture,
// then colour and alpha. The order must match the replay in D3DModel_Draw.
void D3DModel_VertexNormalTextureColor(int32_t index, float x, float y, float z, float nx, float ny, float nz,
                                       float u, float v, int32_t colour, float alpha)
{
    Add(index, D3DCMD_VERTEX_NORMAL_TEXTURE_COLOR, {x, y, z, nx, ny, nz, u, v, float(colour), alpha});
}

void D3DModel_Block(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat)
{
    Add(index, D3DCMD_BLOCK, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void D3DModel_Cylinder(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2,
                       float hrepeat, float vrepeat, bool closed, int32_t steps)
{
    // Fills all ten values, with the flag in value 8 and the steps in value 9. Steps are stored as
    // given and clamped only when the shape is built.
    Add(index, D3DCMD_CYLINDER,
        {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, closed ? 1.0f : 0.0f, float(steps)});
}

void D3DModel_Cone(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                   float vrepeat, bool closed, int32_t steps)
{
    Add(index, D3DCMD_CONE, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, closed ? 1.0f : 0.0f, float(steps)});
}

void D3DModel_Ellipsoid(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2,
                        float hrepeat, float vrepeat, int32_t steps)
{
    Add(index, D3DCMD_ELLIPSOID, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat, float(steps)});
}

void D3DModel_Wall(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                   float vrepeat)
{
    Add(index, D3DCMD_WALL, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}

void D3DModel_Floor(int32_t index, float x1, float y1, float z1, float x2, float y2, float z2, float hrepeat,
                    float vrepeat)
{
    // Same layout as the wall, so the type alone decides which shape the replay builds.
    Add(index, D3DCMD_FLOOR, {x1, y1, z1, x2, y2, z2, hrepeat, vrepeat});
}
