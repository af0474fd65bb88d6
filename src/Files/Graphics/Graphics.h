// What the rest of the program asks of the graphics layer: the device and its
// frames, the texture table and texture-page entries, drawing, views, the game
// window's caption, colour, cursor and size, fonts, particles and the
// performance overlay. Until the device exists every draw does nothing and the
// frame operations report that no device is there.
#pragma once

#include "Files/Base/ByteReader.h"
#include "Files/Graphics/Graphics_Primitive.h"

#include <cstdint>

class CBitmap32;
class TBitmap;

// ---- Built-in images ----------------------------------------------------------
// The program's table of encoded images: u32 count, then per image {u32 byte
// length, u32 offset of the image from the table's start}. Image 0 is unused,
// 1 to 14 are the particle shapes (DDS 64 x 64), 15 the glyph sheet of the
// built-in font and the overlay (DDS 256 x 128), 16 the splash picture (PNG 512 x 384).
void BuiltinImages_Set(const uint8_t* table, uint32_t size);
struct Texture;                 // a native texture of the device; null while there is none
using TNativeTexture = Texture; // the name the runtime knew it by
TNativeTexture* BuiltinImages_CreateTexture(int32_t image);
// The program's own table of 17 images.
const uint8_t* BuiltinImages_Table(uint32_t* size);
// The encoded bytes of one image of the installed table; null (size 0) outside it.
const uint8_t* BuiltinImages_Get(int32_t image, uint32_t* size = nullptr);
uint32_t BuiltinImages_Size(int32_t image); // 0 outside the table
// The built-in font's glyphs on image 15, characters 32 to 136: x, y, width, height.
extern const uint8_t kBuiltinGlyphTable[(136 - 32 + 1) * 4];

// ---- Image decoding ---------------------------------------------------------
// TBitmap, BitmapLoader and their factories: Files/Graphics/TBitmap.h.

// ---- Display -----------------------------------------------------------------
int32_t Display_GetColourDepth(); // bits per pixel (a 24-bit desktop counts as 32); -1 unknown
int32_t Display_GetWidth();
int32_t Display_GetHeight();
bool Display_SetMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);

// ---- Device and frames --------------------------------------------------------
bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t windowFlags);
bool GR_D3D_Ready(); // a device exists
bool GR_D3D_Reset(); // frees the surfaces, resets the device and replays the drawing state
bool GR_D3D_Start_Frame();
bool GR_D3D_Finish_Frame(bool present);
void GR_D3D_Set_View_Area(double x, double y, double w, double h, double angle);
void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_Clear(uint32_t colour); // 0xAABBGGRR: target, depth (1) and stencil (0)
void GR_3D_ClearDepth();
void GR_3D_SetDepth(double depth);
void GR_3D_SetMode(bool on);

// ---- Performance overlay and profiler -----------------------------------------------------
// What the overlay asks of the game world, which installs it; any may be null.
struct OverlayHooks
{
    bool (*leftReleased)() = nullptr; // the left button of device 0 released this step
    void (*roomSize)(int32_t* width,
                     int32_t* height) = nullptr; // the running room's size, left as is without one
    bool (*paused)() = nullptr;                  // the debugger has paused the game
    bool (*gameInfo)(const char** name, int32_t* major, int32_t* minor) = nullptr; // false: no game header
};
void Overlay_SetHooks(const OverlayHooks& hooks);
void Overlay_Init();
void Overlay_Shutdown();
void Overlay_ReportFPS();
int32_t Overlay_FramesDrawn();
void Overlay_Draw(); // the end-of-frame overlay into the screen
void Overlay_HandleMouse();
// One tap of a sequence of (column | row << 8 | tolerance << 16) steps; true when it completes.
bool Overlay_HitButton(int32_t* stepIndex, const uint32_t* sequence, int32_t steps);
const uint32_t* Overlay_OpenSequence();   // 7 steps
const uint32_t* Overlay_UnlockSequence(); // 8 steps
int32_t* Overlay_StepIndex();
void Overlay_SetMouse(int32_t x, int32_t y); // overlay coordinates
void Overlay_Begin2D();
void Overlay_End2D();
void Overlay_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                      int32_t maxChars);
void Overlay_Print(float x, float y, uint32_t colour, const char* format, ...);
void Overlay_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...);
void Overlay_PrintCentredIn(float y, float width, uint32_t colour, const char* format, ...);
void Overlay_DrawMarkers();
void Overlay_DrawHeader();
void Profiler_StartFrame();
void Profiler_Begin(uint32_t colour, const char* name); // ignored past 1,024 markers or 58 open
void Profiler_End();
int32_t Profiler_Depth();       // markers open
int32_t Profiler_MarkerCount(); // markers of this frame

// ---- Direct3D device, display and frame ------------------------------------------------
namespace D3D
{
class Device;
struct PresentParameters;
class Surface;
class Texture;
} // namespace D3D

// Display modes of an adapter (16- and 32-bit ones, in the display's order).
struct DisplayModeInfo
{
    int16_t width = 0, height = 0; // pixels
    uint8_t bitsPerPixel = 32;
    uint8_t refreshRate = 60; // Hz
    int16_t modeNumber = 0;   // place in the display's list
    int32_t adapter = 0;      // adapter ordinal
};
struct AdapterInfo
{
    int32_t flags = 0;     // bit 0: desktop taller than wide; bit 1: subordinate of a group
    int32_t groupSize = 1; // adapters in its group
    int32_t modeCount = 0;
    char description[512] = {};
    char deviceName[512] = {};
    DisplayModeInfo* modes = nullptr; // managed block of modeCount entries
    int32_t desktopX = 0, desktopY = 0;
    int32_t desktopWidth = 640, desktopHeight = 480; // pixels
    int32_t desktopBits = 8;                         // bits per pixel
    int32_t desktopFrequency = 60;                   // Hz
    int32_t ordinal = 0;
};

namespace Graphics
{
bool CreateDevice(void* window, int32_t width, int32_t height, uint32_t flags);
void EnumerateAdapters();
const DisplayModeInfo* ChooseMode(int32_t width, int32_t height); // null: no mode listed
bool Reset();
void SetMultisample(int32_t count);
void SetVsync(uint8_t flag);
void BeginFrame();
void EndFrame();
bool Present();
void GetLetterboxOffset(int32_t* x, int32_t* y);
void BlitScreen();
void DrawQuad(Texture* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
              float v1, uint32_t argb);
void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void LeaveFullscreen();
void ReleaseScreen();
void InitState();
void Shutdown();

// Render states by the engine's codes, sampler states, transforms, lights and pixel reads.
void SetRenderState(int32_t code, int32_t value);
void ResetRenderStates();
void SetSamplerState(int32_t stage, int32_t kind, bool flag);
void SetStageBlending(uint8_t flag);
void GetMatrix(int32_t index, float out[16]);
void SetMatrix(int32_t index, const float matrix[16]);
void Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags); // colour 0x00BBGGRR
void SetTexture(int32_t stage, Texture* texture);
int32_t FogCaps();
void SetAmbientLight(uint32_t colour);
void SetDirectionalLight(int32_t index, float x, float y, float z, uint32_t colour);
void SetPointLight(int32_t index, float x, float y, float z, float range, uint32_t colour);
void EnableLight(int32_t index, uint8_t flag);
// New managed buffers of width × height pixels (B, G, R, A bytes, rows top-down); null on failure.
uint32_t* ReadBackBuffer(int32_t limitWidth, int32_t limitHeight, int32_t x, int32_t y, int32_t w, int32_t h);
uint32_t* ReadSurface(Texture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
void CopySurfaceRegion(Texture* dst, int32_t dx, int32_t dy, Texture* src, int32_t sx, int32_t sy, int32_t w,
                       int32_t h);
} // namespace Graphics

// The device in use (null before creation and after shutdown).
D3D::Device* Graphics_GetDevice();
// Makes the device that creation uses: the GL device on the window by default,
// the null one where there is no GL. Tests install the recording or headless GL one.
using GraphicsDeviceFactory = D3D::Device* (*)(void* window, const D3D::PresentParameters& pp);
void Graphics_SetDeviceFactory(GraphicsDeviceFactory factory); // null: the default
// The size the projection correction uses (the room's, or view 0's port); the game world installs it.
void Graphics_SetProjectionSizeHook(void (*hook)(int32_t* width, int32_t* height));
extern int32_t Graphics_GameWidth, Graphics_GameHeight;     // game size; 640, 480
extern int32_t Graphics_TargetWidth, Graphics_TargetHeight; // drawing target size; 640, 480
extern uint8_t Graphics_FullscreenInEffect;                 // device in full screen; 0
extern uint8_t Graphics_KeepAspect;                         // letterbox the screen; 0
extern uint8_t Graphics_InterpolateScreen;                  // filter the screen copy; 1
extern int32_t Graphics_FrameDepth;                         // 1 inside a frame; 0
extern int32_t Graphics_MultisampleSupport;                 // bits 2, 4, 8, 16; 0
extern Texture* ScreenTexture;                              // render target of the game size; null

int32_t Display_GetFrequency();
bool Display_TestMode(int32_t width, int32_t height, int32_t frequency, int32_t bitsPerPixel);
bool Display_SetSize(int32_t width, int32_t height);
bool Display_SetFrequency(int32_t frequency);
bool Display_SetColourDepth(int32_t bitsPerPixel);
void Display_MessageBox(const char* text);
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
void Display_SetMouse(int32_t x, int32_t y);
void Timer_Init();
int64_t Timer_Now();
void Timer_FrameUpdate();

// ---- Vertex batcher -------------------------------------------------------------------------
constexpr int32_t kBatchMaxVertices = 32768;
struct VertexColour
{
    float x, y, z;
    uint32_t colour; // ARGB
};
struct VertexTexColour
{
    float x, y, z;
    uint32_t colour; // ARGB
    float u, v;
};
struct VertexNormalTexColour
{
    float x, y, z, nx, ny, nz;
    uint32_t colour; // ARGB
    float u, v;
};
// Room for n vertices in the open batch; null (and a console line) for n above the batch size.
void* Batch_Alloc(int32_t type, Texture* texture, int32_t vertexSize, int32_t n);
void Batch_Release(int32_t n);
void Batch_Flush();
void Batch_Draw(int32_t type, int32_t vertexCount, const void* vertices, int32_t vertexSize);
void Batch_EndFrame();
void Batch_SetCurrentFormat(uint32_t fvf); // the format set on the device outside the batcher
int32_t Batch_Count();                     // vertices in the open batch
extern uint8_t GR_TextureRepeat;           // stage 0 wraps (else clamps) batched textures; 0

// ---- Native textures and render targets -------------------------------------------------------
struct ImageInfo
{
    int32_t width = 0, height = 0; // pixels
    int32_t depth = 0, mipLevels = 0, format = 0, resourceKind = 0, fileFormat = 0;
};
struct Texture
{
    int32_t formatCode = 0;                // engine format code
    uint32_t size = 0;                     // width - 1 in bits 0-12, height - 1 in bits 13-25
    uint32_t flags = 0;                    // bit 0: dirty render target
    D3D::Texture* texture = nullptr;       // the device texture; null when it could not be made
    D3D::Surface* renderSurface = nullptr; // where drawing into it goes
    D3D::Surface* depthSurface = nullptr;  // render targets only
    void* pixelBlock = nullptr;            // managed block behind `pixels`
    uint8_t* pixels = nullptr;             // last uploaded pixels, 16-byte aligned; null for images
    Texture* next = nullptr;               // list of all textures
    int32_t Width() const { return int32_t(size & 0x1FFF) + 1; }
    int32_t Height() const { return int32_t((size >> 13) & 0x1FFF) + 1; }
};
constexpr int32_t kRenderTargetDepth = 8;
Texture* Texture_Create(int32_t width, int32_t height, int32_t levels, uint32_t flags, int32_t formatCode);
Texture* Texture_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, ImageInfo* info);
Texture* Texture_CreateFromImage(void* bytes, int32_t count, ImageInfo* info, int32_t formatCode);
// The header of a "RAW " block: true when the bytes start with one whose mode
// (0: 32-bit BGRA, 1: 16-bit 4444) and size (1..8,192) are valid.
bool Texture_ReadRawHeader(const void* bytes, int32_t count, int32_t* width, int32_t* height, int32_t* mode);
bool Texture_Upload(Texture* texture, int32_t level, int32_t width, int32_t height, const void* pixels);
void Texture_Resolve(Texture* texture);
void Texture_Free(Texture* texture);
void Texture_PreLoad(Texture* texture);
void Texture_SetPriority(Texture* texture, uint32_t priority);
int32_t Texture_NextPow2(int32_t size);
Texture* Texture_List(); // head of the list of all textures
bool RenderTarget_Push();
bool RenderTarget_Pop();
void RenderTarget_PopAll();
bool RenderTarget_Set(Texture* texture);
int32_t RenderTarget_Depth(); // entries on the stack
// Drops the entries above `depth`, releasing their references.
void RenderTarget_CutTo(int32_t depth);

// ---- Drawing state ----------------------------------------------------------------
// Every value game code sets is kept, so a reset device gets it back
// (GR_D3D_Settings_Init). Blend factors are the engine's codes (Direct3D's
// numbers: 1 zero ... 5 source alpha, 6 inverse source alpha ...). Setters
// marked "device" do nothing, storing nothing, while there is no device.
void GR_Set_Blend_Mode(int32_t mode); // device; 0 normal, 1 add, 2 max, 3 subtract
void GR_Set_Blend_Mode_Ext(int32_t source, int32_t destination);
void GR_Get_Blend_Mode(int32_t* source, int32_t* destination); // 5, 6 at start
void GR_D3D_Set_Culling(bool on);                              // device; off at start
bool GR_D3D_Get_Culling();
void GR_Texture_Set_Interpolation(bool on); // device; linear filtering; the start-up option
bool GR_Texture_Get_Interpolation();
void GR_Texture_Set_Blending(bool on); // device; on at start
bool GR_Texture_Get_Blending();
void GR_Texture_Set_Repeat(bool on); // device; off at start
bool GR_Texture_Get_Repeat();
void GR_D3D_Set_Perspective(bool on); // used by the next GR_D3D_Set_View_Area; on at start
void GR_D3D_Set_Hidden(bool on);      // depth test while 3D mode is on; on at start
bool GR_D3D_Get_Hidden();
void GR_D3D_Set_Lighting(bool on); // off at start
void GR_D3D_Set_Shading(bool on);  // smooth when on; on at start
// Linear fog of a script colour between start and end; stays off on a device without fog.
void GR_D3D_Set_Fog(bool on, uint32_t colour, int16_t start, int16_t end);
bool GR_D3D_Get_Fog();
void GR_D3D_Settings_Init();                  // replays the whole state onto the device
void GR_Window_SetSize(int32_t w, int32_t h); // a room's target size: port and view area follow
void GR_Get_Target_Size(int32_t* w, int32_t* h);
int64_t GR_D3D_Get_Present_Time();         // microseconds the last present took
void GR_D3D_Get_View_Port(int32_t out[4]); // x, y, w, h last set; -1 each at start
void GR_D3D_Get_View_Area(float out[5]);   // x, y, w, h, angle last set; -1 each at start
void GR_Clear_Alpha(uint32_t colour, double alpha);
// The back buffer's region cut to the window and the buffer; null when nothing is read.
TBitmap* GR_D3D_Screen_To_Bitmap(int32_t x, int32_t y, int32_t w, int32_t h);
uint32_t GR_D3D_Get_Pixel(int32_t x, int32_t y); // 0x00RRGGBB; 0 outside the target or on failure

// Colours: script colours are 0x00BBGGRR, the draw colour and vertex colours ARGB.
void GR_Set_Color(uint32_t colour); // keeps the draw alpha
void GR_Set_Alpha(double alpha);    // the draw alpha byte: clamped to 0..1, x 255, truncated
uint32_t GR_Get_Color();            // 0xAABBGGRR
uint32_t GR_Get_Draw_ARGB();        // the draw colour as ARGB; 0xFF000000 at start
double GR_Get_Alpha();              // the draw alpha byte / 255
uint32_t GR_Make_Color(int32_t red, int32_t green, int32_t blue);
int32_t GR_Alpha_To_Byte(double alpha);
uint32_t GR_Colour_To_ARGB(uint32_t colour, uint8_t alpha);
uint32_t GR_RGB_To_ARGB(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
uint32_t GR_ARGB_Set_Alpha(uint32_t argb, uint8_t alpha);
// Per channel colour 2 x fraction + colour 1 x (1 - fraction), rounded to even.
uint32_t GR_Merge_Colour(uint32_t c1, uint32_t c2, double fraction);
void GR_Vector3_Set(float out[3], float x, float y, float z);

double GR_FloorF(double v);
// A 24-bit BMP file image of 32-bit pixels (rows from the top, bytesPerPixel apart): a managed
// block, its size in *size; null for no pixels.
uint8_t* GR_Encode_BMP(const uint32_t* pixels, int32_t width, int32_t height, int32_t* size,
                       int32_t bytesPerPixel = 4);
// An RGBA PNG of 32-bit pixels (B, G, R, A bytes, rows top-down) at the save path of the name.
bool GR_Sprite_Write_PNG(const char* fileName, const uint32_t* pixels, int32_t width, int32_t height);

extern int32_t OverlayFlags;             // bit 0 open, bit 1 frame-rate line, bit 3 switch unlocked; 0
extern int32_t Overlay_MemoryFigure;     // game file size + 128; 0
extern float Overlay_FPS;                // frames per second shown; 0
extern int32_t Overlay_TextureSwaps;     // texture swaps of the frame; 0
extern int32_t Overlay_BatchCount;       // vertex batches of the frame; 0
extern double GR_PortScaleX;             // port-to-window scale; 1
extern double GR_PortScaleY;             // port-to-window scale; 1
extern int32_t GR_GUIWidth;              // draw-GUI width, -1 = the window's; -1
extern int32_t GR_GUIHeight;             // draw-GUI height, -1 = the window's; -1
extern int32_t GR_SurfaceTarget;         // surface being drawn to, -1 = the screen; -1
extern uint8_t GR_NoCulling;             // custom projection or surface target in force; 0
extern uint8_t GR_3D_Mode;               // 3D mode on; 0
extern int32_t GR_DevicePositions[6][2]; // window x, y of pointer devices 0-5; 0
extern int32_t GR_AALevels;              // anti-aliasing levels (bits 2, 4, 8); 0

// ---- Texture table -------------------------------------------------------------
// Game code and the resources name textures by ids: indexes into a table whose
// records wrap native textures and remember the size of the image they hold.
// A freed id is reused by the next creation. Ids stay below kTPAGHandleBase, so
// a texture value from game code is a texture id below it and a texture-page
// item handle from it up. Before a device exists the table records sizes only.
constexpr int32_t kTPAGHandleBase = 65537;
struct TextureEntry
{
    Texture* texture = nullptr; // the native texture; null after a free or without a device
    int16_t width = 0;          // pixels of the image held; 0
    int16_t height = 0;         // pixels of the image held; 0
    float texelWidth = 0;       // 1 / the width the texture coordinates span; 0
    float texelHeight = 0;      // 1 / the height the texture coordinates span; 0
    uint8_t valid = 0;          // 1 while the entry holds a texture; 0
};
// Creators answer the id, or -1 (no slot taken) when the texture cannot be made.
int32_t GR_Texture_Create_Target(int32_t width, int32_t height, bool renderTarget); // format 6
int32_t GR_Texture_Create_From_Image(const void* bytes, int32_t count);  // an image file or "RAW " block
int32_t GR_Texture_Create_From_Memory(const void* bytes, int32_t count); // a texture page
int32_t GR_Texture_Create_From_Native(Texture* native, int32_t width, int32_t height);
// count == width * height * 4: 32-bit pixels (B, G, R, A bytes, rows top-down); else an image file.
int32_t GR_Texture_Create_From_Pixels(int32_t width, int32_t height, const void* bytes, int32_t count);
int32_t GR_Texture_Create_From_Bitmap32(const CBitmap32* bitmap); // -1 for null
// White pixels whose alpha is the map's byte (width * height bytes, rows top-down).
int32_t GR_Texture_Create_From_Alpha(int32_t width, int32_t height, const uint8_t* alpha);
bool GR_Texture_Exists(int32_t id); // a valid entry
void GR_Texture_Free(int32_t id);   // the native texture freed; the record stays for reuse
// The part of the texture the image covers (width * texel width); 1 when invalid.
double GR_Texture_Get_Width(int32_t id);
double GR_Texture_Get_Height(int32_t id);
int32_t GR_Texture_GetWidth(int32_t id);              // pixels of the image; 0 when invalid
int32_t GR_Texture_GetHeight(int32_t id);             // pixels of the image; 0 when invalid
int32_t GR_Texture_Count();                           // entries in the table
TNativeTexture* GR_Texture_Get_Native(int32_t id);    // null when invalid
const TextureEntry* GR_Texture_Get_Entry(int32_t id); // null when invalid
void GR_Texture_Preload(int32_t id);
void GR_Texture_Set_Priority(int32_t id, uint32_t priority);
void GR_Texture_FreeAll();  // drops every record without freeing native textures
void GR_Texture_Finalise(); // frees every native texture and record

// ---- Quad drawing ------------------------------------------------------------------
// Vertices go into the batcher at the drawing depth; angles are radians. An
// invalid id or item, or one whose page texture is invalid, draws nothing.
// A script colour (0x00BBGGRR) with alpha * 255 (truncated, clamped to 0..255) on top, as ARGB.
uint32_t GR_ColourAlpha_To_ARGB(uint32_t colour, double alpha);
float GR_3D_GetDepth(); // the z of every 2D vertex

void GR_Texture_Draw(int32_t tex, double x, double y);
void GR_Texture_Draw_Ext(int32_t tex, double xo, double yo, double x, double y, double xs, double ys,
                         double angle, uint32_t colour, double alpha);
void GR_Texture_Draw_General(int32_t tex, double left, double top, double w, double h, double x, double y,
                             double xs, double ys, double angle, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, double alpha);
void GR_Texture_Draw_Part(int32_t tex, double left, double top, double w, double h, double x, double y,
                          double xs, double ys, uint32_t colour, double alpha, double angle = 0);
void GR_Texture_Draw_Tiled(int32_t tex, double xo, double yo, double x, double y, double xs, double ys,
                           bool htiled, bool vtiled, double left, double top, double w, double h,
                           uint32_t colour, double alpha);
// Corners c0 to c3 (top-left, top-right, bottom-right, bottom-left) with ARGB colours.
void GR_Texture_Draw_Raw_Quad(Texture* native, float x0, float y0, float x1, float y1, float x2, float y2,
                              float x3, float y3, float u0, float v0, float u1, float v1, uint32_t c0,
                              uint32_t c1, uint32_t c2, uint32_t c3);

// ---- Texture-page items ------------------------------------------------------------
// The drawers name an item by its file offset in the game file (0: none), which
// must be one of the TPAG table's items. Game code gets handles instead:
// kTPAGHandleBase + the item's index in the table, checked wherever they come
// back. The record's texture is the id of the texture made for its page.
struct TPAGEntry
{
    uint32_t offset = 0;    // file offset of the record
    int16_t x = 0, y = 0;   // stored part on its texture page, pixels
    int16_t width = 0;      // stored part's width (signed)
    int16_t height = 0;     // stored part's height (signed)
    int16_t xOffset = 0;    // where the stored part's left edge lies in the full image
    int16_t yOffset = 0;    // where its top edge lies in the full image
    int16_t cropWidth = 0;  // width it is drawn at; a drawer writes 0 back as 1
    int16_t cropHeight = 0; // height it is drawn at; a drawer writes 0 back as 1
    int16_t fullWidth = 0;  // full image width
    int16_t fullHeight = 0; // full image height
    int32_t texture = -1;   // texture id of its page; -1 until the page is made or when it failed
};
constexpr uint32_t kTPAGEntrySize = 22;
bool TPAG_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "TPAG"
bool TPAG_Get(uint32_t entryOffset, TPAGEntry* out);                      // false: not an item
int32_t TPAG_Count();                                                     // slots of the table
void TPAG_Clear();
// The texture ids the texture chunk made, by page number (-1: the page failed).
void TPAG_SetPageTextures(const int32_t* ids, int32_t count);
int32_t TPAG_PageTexture(int32_t page);    // -1 outside
int32_t TPAG_Handle(uint32_t entryOffset); // -1 when not an item
uint32_t TPAG_FromHandle(int32_t handle);  // the item's offset; 0 for anything but a handle
bool TPAG_GetByHandle(int32_t handle, TPAGEntry* out);

void GR_TPAG_Draw(uint32_t entry, double x, double y);
void GR_TPAG_Draw_Ext(uint32_t entry, double xo, double yo, double x, double y, double xs, double ys,
                      double angle, uint32_t colour, double alpha);
void GR_TPAG_Draw_General(uint32_t entry, double left, double top, double w, double h, double x, double y,
                          double xs, double ys, double angle, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, double alpha);
void GR_TPAG_Draw_Part(uint32_t entry, double left, double top, double w, double h, double x, double y,
                       double xs, double ys, uint32_t colour, double alpha, double angle = 0);
void GR_TPAG_Draw_Tiled(uint32_t entry, double xo, double yo, double x, double y, double xs, double ys,
                        bool htiled, bool vtiled, double left, double top, double w, double h,
                        uint32_t colour, double alpha);
// The item on four corners (top-left, top-right, bottom-right, bottom-left), white with the alpha.
void GR_TPAG_Draw_Quad(uint32_t entry, double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4, double alpha);

// ---- Views and mouse ---------------------------------------------------------------
// The graphics side's copy of a room's view, rewritten by the game world as it updates its views.
constexpr int32_t kViewCount = 32;
struct RoomView
{
    uint8_t visible = 0;                              // 1 = visible; 0
    float xview = 0, yview = 0, wview = 0, hview = 0; // room rectangle shown
    float xport = 0, yport = 0, wport = 0, hport = 0; // where it is drawn in the target, pixels
    float angle = 0;                                  // degrees
    int32_t surface = -1;                             // surface drawn into; -1 = the screen
};
void GR_Views_Init();
void GR_View_Set(int32_t index, double xport, double yport, double wport, double hport, double xview,
                 double yview, double wview, double hview, double angle, int32_t surface);
void GR_View_Clear(int32_t index);
const RoomView* GR_View_Get(int32_t index); // null outside 0 to 31
int32_t GR_Views_VisibleCount();
void GR_Views_SetVisibleCount(int32_t count);
// A window point through one view; false (nothing written) when the view cannot map it.
bool GR_View_WindowToRoom(int32_t index, int32_t x, int32_t y, int32_t* rx, int32_t* ry);
// Through all views: the highest-numbered visible view that holds the result wins.
void GR_Views_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry);
// A room point into target coordinates; the rounded room point when the view cannot map it.
void GR_View_RoomToWindow(int32_t index, double x, double y, int32_t* wx, int32_t* wy);
int32_t GR_View_MouseGetX(int32_t index); // the window mouse position where the view cannot map it
int32_t GR_View_MouseGetY(int32_t index);
int32_t GR_Mouse_GetRoomX(int32_t device);
int32_t GR_Mouse_GetRoomY(int32_t device);

// ---- Surfaces and room transitions ----------------------------------------------------
// Surfaces are render targets of exact size named by ids from 0; a freed id is reused.
int32_t GR_Surface_Create(int32_t width, int32_t height); // -1 outside 1 to 8,192 or without a device
bool GR_Surface_Exists(int32_t id);
int32_t GR_Surface_Get_Width(int32_t id); // -1 when it does not exist
int32_t GR_Surface_Get_Height(int32_t id);
int32_t GR_Surface_Get_Texture(int32_t id);
int32_t GR_Surface_Get_Target(); // -1: the screen
// Draws into the surface with its own port and view area; another surface target is reset first.
bool GR_Surface_Set_Target(int32_t id);
bool GR_Surface_Reset_Target();   // the screen again, with the port and view area from before
void GR_Surface_Free(int32_t id); // the target reset first when it is this surface
void GR_Surface_FreeAll();
void GR_Surface_Finalise();
// Draws with surfaces (angles in degrees, script colours); an id that does not exist draws nothing.
void GR_Surface_Draw(int32_t id, double x, double y);
void GR_Surface_Draw_Ext(int32_t id, double x, double y, double xscale, double yscale, double angle,
                         uint32_t colour, double alpha);
void GR_Surface_Draw_Stretched(int32_t id, double x, double y, double width, double height, uint32_t colour,
                               double alpha);
void GR_Surface_Draw_Part(int32_t id, double left, double top, double width, double height, double x,
                          double y, double xscale, double yscale, uint32_t colour, double alpha);
void GR_Surface_Draw_General(int32_t id, double left, double top, double width, double height, double x,
                             double y, double xscale, double yscale, double angle, uint32_t c1, uint32_t c2,
                             uint32_t c3, uint32_t c4, double alpha);
void GR_Surface_Draw_Tiled(int32_t id, double x, double y, double xscale, double yscale, bool htiled,
                           bool vtiled, double left, double top, double width, double height, uint32_t colour,
                           double alpha);
// The region cut to the surface as a new 32-bit bitmap; null when nothing of it is read.
TBitmap* GR_Surface_To_Bitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);
int32_t GR_Transition_GetSteps();
void GR_Transition_SetSteps(int32_t steps); // below 1 counts as 1; 80 at start
// How a script's name is found (scripts, extension functions, built-ins); the game world installs it.
void GR_Transition_SetFindHook(int32_t (*find)(const char* name));
// True when the name is found; kinds 1 to 999,999 then keep its index and a copy of the name.
bool GR_Transition_Define(int32_t kind, const char* name);
int32_t GR_Transition_GetFunction(int32_t kind); // -1 unset
const char* GR_Transition_GetName(int32_t kind); // null unset
bool GR_Transition_Exists(int32_t kind);         // the built-in kinds 1 to 21
void GR_Transition_Finalise();

// ---- Game window ------------------------------------------------------------------
void GR_Window_SetCaption(const char* utf8);
const char* GR_Window_GetCaption(); // never null
void GR_Window_SetColor(uint32_t bgr);
uint32_t GR_Window_GetColor();          // 0x00BBGGRR
uint32_t GR_Window_GetStoredColor();    // 0xFFBBGGRR outside the views; 0xFF000000 at start
void GR_Window_SetCursor(int32_t kind); // 0 to -22 show a cursor; any other kind is only kept
int32_t GR_Window_GetCursor();
void GR_Window_SetFullscreen(bool on); // used by the next reset, which it requests
bool GR_Window_GetFullscreen();
void GR_Window_RequestSize(int32_t w, int32_t h); // client size of the next reset, which it requests
bool GR_Window_SetRectangle(int32_t x, int32_t y, int32_t w, int32_t h);
void GR_Window_SetPosition(int32_t x, int32_t y); // outer top-left corner
void GR_Window_Center();
int32_t GR_Window_GetX(); // outer rectangle
int32_t GR_Window_GetY();
int32_t GR_Window_GetWidth(); // client area
int32_t GR_Window_GetHeight();
int32_t GR_Window_MouseGetX(); // client coordinates
int32_t GR_Window_MouseGetY();
void GR_Window_MouseSet(int32_t x, int32_t y);    // only while the window has the focus
void GR_Window_SetPrefSize(int32_t w, int32_t h); // the game size
int32_t GR_Window_GetPrefWidth();
int32_t GR_Window_GetPrefHeight();
extern uint8_t GR_ResetRequest; // the next tick resets the device; 0
// The client size and keep-position request that the next device reset applies.
void GR_Window_SetWantedSize(int32_t w, int32_t h); // -1, -1: none
void GR_Window_GetWantedSize(int32_t* w, int32_t* h);
void GR_Window_SetKeepPosition(bool keep);
bool GR_Window_TakeKeepPosition(); // the flag, cleared

// ---- Fonts and text ------------------------------------------------------------------
void Font_DeleteAll();
bool Font_Load(const ByteReader& file, uint32_t offset, uint32_t length); // "FONT"
void Font_InitTextures();
int32_t Font_Find(const char* name);
int32_t Font_Count();
void Font_Finalise();
void GR_Text_Finalise();

// ---- Particles ------------------------------------------------------------------------
void Particle_InitTextures();
void Particle_Shutdown();
void Effect_Clear();

void GR_D3D_Finalise();
