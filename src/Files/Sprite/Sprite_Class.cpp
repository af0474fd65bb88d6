/*
 * Holds a sprite's frames, bounding box, radius and collision masks, and uses them for hit tests
 * and drawing. Frames come either from texture pages of the game file (fromPages), which have no
 * pixels here, or from bitmaps the sprite owns. Owned frames are the source of the textures, the
 * box and the masks, so a change to them must be followed by remaking these, as FramesChanged
 * does. Hit tests carry room pixels back through the placement into the frame and look in its
 * mask; drawing wraps the frame number and picks the page or texture call.
 */
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Base/Base_Math.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Files/Graphics/Graphics.h"
#include "Files/Room/Room_Main.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace
{
// CollisionPoint, RectangleTest and so the rectangle and ellipse tests treat smaller angles, in
// degrees, as no rotation.
constexpr float kAngleEpsilon = 0.0001f;

// A frame column or row from a computed position; false when the value cannot
// name a pixel of any frame (out of range, or not a number).
bool FrameCoord(double v, bool roundDown, int32_t* out)
{
    // Written as a negated range so that a value that is not a number fails it too.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return false;
    // The two roundings differ left of and above the frame: -0.5 becomes -1 with floor, which is
    // outside, but 0 with trunc, which is the first pixel.
    double r = roundDown ? std::floor(v) : std::trunc(v);
    if (r < -2147483648.0) return false;
    *out = static_cast<int32_t>(r);
    return true;
}

bool FrameCoord64(int64_t v, int32_t* out)
{
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

struct Rotation
{
    double s, c; // sine and cosine of minus the angle, each rounded to single precision
};

// Turning by minus the angle brings a room offset back into the unrotated frame. At 90 degrees s
// is -1 and c about 0, so the offset (0, -10), straight up on screen, becomes u = 10, v = 0: the
// right side of the frame points up.
Rotation RotationOf(float angle)
{
    float r = static_cast<float>(-static_cast<double>(angle) * kPi / 180);
    return {static_cast<float>(std::sin(static_cast<double>(r))),
            static_cast<float>(std::cos(static_cast<double>(r)))};
}

// For rectangles that do not meet, the result has its left past its right or its top past its
// bottom, which is what Empty looks for.
SpriteRect Intersect(const SpriteRect& a, const SpriteRect& b)
{
    return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
            a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}

// Edges are inclusive: left equal to right is one pixel wide and not empty.
bool Empty(const SpriteRect& r)
{
    return r.left > r.right || r.top > r.bottom;
}

// The negated test also sends a value that is not a number to INT32_MAX, as casting it would be
// undefined.
int32_t ClampToInt(double v)
{
    if (!(v < 2147483647.0)) return INT32_MAX;
    if (v < -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The length of an offset, with the squares, their sum and the root each rounded to single
// precision; 3 and 4 give 9 + 16 = 25 and then 5.
float CornerDistance(int64_t dx, int64_t dy)
{
    // Offsets of int32 values square without overflow in 64 unsigned bits.
    uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx), ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    float a = static_cast<float>(ax * ax), b = static_cast<float>(ay * ay);
    float sum = static_cast<float>(static_cast<double>(a) + b);
    return static_cast<float>(std::sqrt(static_cast<double>(sum)));
}
} // namespace

CSprite::CSprite()
{
    ComputeRadius();
}

CSprite::~CSprite()
{
    Clear();
}

// Leaves a sprite with no frames and a size of 1 by 1. Width and height are not 0 here, so test
// frameCount to see whether there is anything to draw.
void CSprite::Clear()
{
    // Needs the handles in frameTextures, so it comes before that list is cleared.
    FreeTextures();
    frameTextures.Clear();
    frameBitmaps.Clear();
    pageEntries.Clear();
    FreeMasks();
    bboxMode = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    frameCount = 0;
    width = height = 1;
    xOrigin = yOrigin = 0;
    precise = 1;
    transparent = 1;
    smooth = 0;
    preload = 1;
    fromPages = 0;
    ComputeRadius();
}

// ---- reading the chunk ----
bool CSprite::LoadFromChunk(const ByteReader& file, uint32_t entry)
{
    // The words start at entry + 4. f[13], at entry + 56, is the frame count, and the frame table
    // begins at entry + 60, so f[14] already reads the first word after the count.
    int32_t f[15] = {};
    for (uint32_t k = 0; k < 15; ++k)
        if (!file.I32(entry + 4 + k * 4, f[k])) return false;
    int32_t frames = f[13];
    uint32_t table = entry + 60;
    // Divides the space that is left instead of multiplying the count, so a huge count cannot wrap
    // round and pass.
    if (frames < 0 || !file.Has(table, 0) || static_cast<uint32_t>(frames) > (file.size - table) / 4)
        return false;
    uint32_t maskAt = table + static_cast<uint32_t>(frames) * 4;
    int32_t masksStored = 0;
    if (!file.I32(maskAt, masksStored) || masksStored < 0) return false;
    // Every frame needs a whole page entry; one missing entry rejects the sprite.
    for (int32_t i = 0; i < frames; ++i)
    {
        uint32_t e = 0;
        file.U32(table + static_cast<uint32_t>(i) * 4, e);
        if (e == 0 || !file.Has(e, kTPAGEntrySize)) return false;
    }
    int32_t w = f[0], h = f[1];
    uint64_t rowBytes = 0, maskBytes = 0;
    uint32_t bits = maskAt + 4;
    if (masksStored > 0)
    {
        if (w < 1 || h < 1 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > INT32_MAX) return false;
        // Each mask row starts on a new byte. A width of 10 takes (10 + 7) / 8 = 2 bytes a row,
        // and 16 such rows take 32 bytes.
        rowBytes = (static_cast<uint64_t>(w) + 7) / 8;
        maskBytes = rowBytes * static_cast<uint64_t>(h);
        // The product is made in 64 bits, where a count and a mask size within the limits above
        // cannot overflow.
        if (static_cast<uint64_t>(masksStored) * maskBytes > file.size - bits) return false;
    }

    // Nothing before this line changes the sprite, so a bad entry leaves the old one as it was.
    Clear();
    width = w;
    height = h;
    // The file stores the box as left, right, bottom, top, unlike the order of SetBoundingBox.
    bboxLeft = f[2];
    bboxRight = f[3];
    bboxBottom = f[4];
    bboxTop = f[5];
    transparent = f[6] != 0;
    smooth = f[7] != 0;
    preload = f[8] != 0;
    bboxMode = f[9];
    precise = f[10] != 0;
    xOrigin = f[11];
    yOrigin = f[12];
    frameCount = frames;
    fromPages = 1;
    pageEntries.SetLength(frames);
    for (int32_t i = 0; i < frames; ++i) file.U32(table + static_cast<uint32_t>(i) * 4, pageEntries[i]);

    if (masksStored > 0)
    {
        masks =
            static_cast<SpriteMask*>(VL_ALLOC(sizeof(SpriteMask) * static_cast<size_t>(masksStored), true));
        maskCount = masksStored;
        int32_t size = w * h;
        for (int32_t m = 0; m < masksStored; ++m)
        {
            SpriteMask& mk = masks[m];
            mk.size = size;
            // The packed bits become one byte per pixel, so Solid can read a pixel with a plain
            // index.
            mk.bytes = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(size), true));
            const uint8_t* src = file.At(bits + static_cast<uint32_t>(static_cast<uint64_t>(m) * maskBytes),
                                         static_cast<uint32_t>(maskBytes));
            for (int32_t y = 0; y < h; ++y)
            {
                const uint8_t* row = src + static_cast<uint64_t>(y) * rowBytes;
                uint8_t* out = mk.bytes + static_cast<size_t>(y) * w;
                // The leftmost pixel is the highest bit. For x = 10 the byte is 10 >> 3 = 1 and
                // the shift is 7 - 2 = 5.
                for (int32_t x = 0; x < w; ++x) out[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            }
        }
        // masksFromFile, set next, tells CreateMasks to keep these masks instead of replacing
        // them.
        masksMade = 1;
        masksFromFile = 1;
    }
    // The box came from the file; the radius is not stored there and has to be worked out from
    // size and origin.
    ComputeRadius();
    return true;
}

// ---- loading images ----
namespace
{
// Shared by the file and memory loaders. The first frame is fetched and checked before Clear, so
// an unreadable image leaves the sprite unchanged. The caller keeps the loader and deletes it.
bool FillFromLoader(CSprite* s, BitmapLoader* loader, int32_t frames, bool precise, bool transparent,
                    bool smooth, bool preload, int32_t xo, int32_t yo, bool keepAlpha)
{
    if (!loader) return false;
    bool animated = loader->IsAnimated(); // counts the frames
    TBitmap* first = loader->GetFrame(0);
    if (!first || first->width < 1 || first->height < 1)
    {
        delete first;
        return false;
    }
    s->Clear();
    s->transparent = transparent;
    s->smooth = smooth;
    // An animated image brings its own frame count, so the frames argument is not used; any other
    // image is a strip of frames side by side.
    if (animated)
    {
        int32_t n = loader->GetFrameCount();
        s->frameCount = n;
        s->width = first->width;
        s->height = first->height;
        s->frameBitmaps.SetLength(n);
        for (int32_t i = 0; i < n; ++i)
        {
            TBitmap* b = i == 0 ? first : loader->GetFrame(i);
            s->frameBitmaps.items[i] = new CBitmap32(b, transparent, smooth);
            // Frame 0 is the bitmap fetched above and is deleted once, after both branches.
            if (b != first) delete b;
        }
    }
    else
    {
        int32_t n = frames > 0 ? frames : 1;
        s->frameCount = n;
        // Whole pixels per frame: a strip 100 wide with 3 frames gives 33 each, and the last
        // column is not used.
        s->width = first->width / n;
        s->height = first->height;
        g_pConsole->Output("TBitmap has %d\n", s->height);
        // With keepAlpha the bitmap is converted with transparency and smoothing off, though the
        // sprite's own flags stay as asked.
        CBitmap32* whole =
            keepAlpha ? new CBitmap32(first, false, false, 1) : new CBitmap32(first, transparent, smooth);
        s->frameBitmaps.SetLength(n);
        for (int32_t i = 0; i < n; ++i)
            s->frameBitmaps.items[i] = new CBitmap32(*whole, i * s->width, 0, s->width, s->height);
        delete whole;
    }
    delete first;
    // These are set after Clear, which resets them, and before the calls below, which read them:
    // preload in InitTextures, bboxMode in ComputeBoundingBox and precise in CreateMasks.
    s->preload = preload;
    s->precise = precise;
    s->bboxMode = 0;
    s->xOrigin = xo;
    s->yOrigin = yo;
    s->InitTextures();
    s->ComputeBoundingBox();
    s->CreateMasks();
    return true;
}
} // namespace

bool CSprite::LoadFromFile(const char* path, int32_t frames, bool precise_, bool transparent_, bool smooth_,
                           bool preload_, int32_t xo, int32_t yo, bool keepAlpha)
{
    if (!path || !File_Exists(path)) return false;
    BitmapLoader* loader = BitmapLoader_CreateFromFile(path);
    bool ok =
        FillFromLoader(this, loader, frames, precise_, transparent_, smooth_, preload_, xo, yo, keepAlpha);
    // The loader may be null here; FillFromLoader has then returned false, and deleting null does
    // nothing.
    delete loader;
    return ok;
}

bool CSprite::LoadFromMemory(const void* bytes, int32_t length, int32_t frames, bool precise_, bool smooth_,
                             int32_t xo, int32_t yo, bool keepAlpha)
{
    if (!bytes || length <= 0) return false;
    BitmapLoader* loader = BitmapLoader_CreateFromMemory(bytes, length);
    // Sprites from memory are not transparent and are preloaded. Without transparency the box is
    // the whole frame and CreateMasks makes no masks.
    bool ok = FillFromLoader(this, loader, frames, precise_, false, smooth_, true, xo, yo, keepAlpha);
    delete loader;
    return ok;
}

// Replaces the sprite with a single frame. A null bitmap still gives one frame, of size 1 by 1.
void CSprite::CreateFromBitmap(const TBitmap* bitmap, bool precise_, bool transparent_, bool smooth_,
                               bool preload_, int32_t xo, int32_t yo, bool keepAlpha)
{
    Clear();
    frameCount = 1;
    width = bitmap ? bitmap->width : 1;
    height = bitmap ? bitmap->height : 1;
    precise = precise_;
    transparent = transparent_;
    smooth = smooth_;
    preload = preload_;
    bboxMode = 0;
    xOrigin = xo;
    yOrigin = yo;
    frameBitmaps.SetLength(1);
    frameBitmaps.items[0] = new CBitmap32(bitmap, transparent_, smooth_, keepAlpha ? 1 : 0);
    g_pConsole->Output("Init Texture\n");
    InitTextures();
    g_pConsole->Output("Compute Bounding Box\n");
    ComputeBoundingBox();
    g_pConsole->Output("Create Mask\n");
    CreateMasks();
}

// To be called after a change to frameBitmaps, as textures, box and masks are all copies of what
// the pixels said before.
void CSprite::FramesChanged()
{
    InitTextures();
    ComputeBoundingBox();
    CreateMasks();
}

// Takes over the bitmap and fits it to the sprite's size, so width and height must be set first.
// Textures, box and masks are left to the caller, which lets Merge add many frames and rebuild
// once.
void CSprite::AppendFrame(CBitmap32* bitmap)
{
    bitmap->Resize(width, height);
    int32_t n = frameBitmaps.length;
    frameBitmaps.SetLength(n + 1);
    frameBitmaps.items[n] = bitmap;
    frameCount = frameBitmaps.length;
}

void CSprite::AddFromBitmap(const TBitmap* bitmap)
{
    // Frames on texture pages have no pixels to stand beside a new one.
    if (fromPages || !bitmap) return;
    // The first frame sets the size of the sprite; later ones are resized to it.
    if (frameCount == 0)
    {
        width = bitmap->width;
        height = bitmap->height;
    }
    AppendFrame(new CBitmap32(bitmap, transparent, smooth));
    FramesChanged();
}

bool CSprite::Merge(const CSprite* other)
{
    if (!other || fromPages || other->fromPages) return false;
    if (frameCount == 0)
    {
        width = other->width;
        height = other->height;
    }
    // Read once before the loop: merging a sprite of 3 frames with itself ends at 6, where a count
    // read anew would grow with each frame added.
    int32_t n = other->frameBitmaps.length; // the other may be this sprite
    // A missing frame is added as an empty bitmap, so the frames after it keep their places.
    for (int32_t i = 0; i < n; ++i)
        AppendFrame(other->frameBitmaps.items[i] ? new CBitmap32(*other->frameBitmaps.items[i])
                                                 : new CBitmap32());
    FramesChanged();
    return true;
}

void CSprite::Assign(const CSprite* other)
{
    // Assigning a sprite to itself would clear the frames before they were copied.
    if (!other || other == this) return;
    Clear();
    width = other->width;
    height = other->height;
    // Box and radius are copied and not computed again, which also carries over a box set by hand
    // in mode 2.
    bboxLeft = other->bboxLeft;
    bboxTop = other->bboxTop;
    bboxRight = other->bboxRight;
    bboxBottom = other->bboxBottom;
    transparent = other->transparent;
    smooth = other->smooth;
    preload = other->preload;
    bboxMode = other->bboxMode;
    precise = other->precise;
    xOrigin = other->xOrigin;
    yOrigin = other->yOrigin;
    frameCount = other->frameCount;
    radius = other->radius;
    fromPages = other->fromPages;
    pageEntries.SetLength(other->pageEntries.length);
    for (int32_t i = 0; i < other->pageEntries.length; ++i) pageEntries[i] = other->pageEntries[i];
    int32_t n = other->frameBitmaps.length;
    frameBitmaps.SetLength(n);
    for (int32_t i = 0; i < n; ++i)
        frameBitmaps.items[i] =
            other->frameBitmaps.items[i] ? new CBitmap32(*other->frameBitmaps.items[i]) : new CBitmap32();
    // The copy gets textures of its own, so either sprite can free its handles without harming the
    // other.
    InitTextures();
    CreateMasks();
}

int32_t CSprite::SetAlphaFromSprite(const CSprite* other)
{
    if (!other || other->frameBitmaps.length == 0 || fromPages || other->fromPages) return 0;
    int32_t n = other->frameBitmaps.length;
    for (int32_t i = 0; i < frameBitmaps.length; ++i)
        if (frameBitmaps.items[i])
            frameBitmaps.items[i]->SetAlphaFromBitmap(other->frameBitmaps.items[i % n]);
    // Just the textures are remade here; box and masks keep the values they had.
    InitTextures();
    return 1;
}

// ---- box, radius and masks ----
void CSprite::SetBBoxMode(int32_t mode)
{
    // As an unsigned number a negative mode is huge, so one comparison rejects both ends. Mode 0
    // takes the box from the pixels, 1 the whole frame, and 2 leaves it to SetBoundingBox.
    if (static_cast<uint32_t>(mode) > 2 || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // In the other modes the next ComputeBoundingBox could overwrite the values, so they are
    // refused.
    if (bboxMode != 2) return;
    bboxLeft = left;
    bboxTop = top;
    bboxRight = right;
    bboxBottom = bottom;
}

void CSprite::SetPrecise(bool on)
{
    if (precise == static_cast<uint8_t>(on)) return;
    precise = on;
    CreateMasks();
}

void CSprite::SetCollisionMask()
{
    CreateMasks();
}

void CSprite::ComputeRadius()
{
    const int64_t cx[4] = {0, width, 0, width}, cy[4] = {0, 0, height, height};
    int32_t best = 0;
    for (int k = 0; k < 4; ++k)
    {
        float d = CornerDistance(cx[k] - xOrigin, cy[k] - yOrigin);
        int32_t r = ClampToInt(std::ceil(static_cast<double>(d)));
        if (k == 0 || r > best) best = r;
    }
    radius = best;
}

// The radius is refreshed in every mode, since it depends on size and origin and not on the box.
void CSprite::ComputeBoundingBox()
{
    ComputeRadius();
    if (bboxMode == 2) return;
    // An opaque sprite fills its frame, so its pixels need no search. Right and bottom are
    // inclusive, hence the -1.
    if (bboxMode == 1 || !transparent)
    {
        bboxLeft = 0;
        bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    if (bboxMode != 0) return;
    if (frameCount == 0)
    {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    // Frames on texture pages have no pixels in memory: their box stays as it is.
    if (fromPages) return;
    // Starts inside out, so the first frame's box replaces the values. In a sprite 32 wide, frames
    // covering 4 to 10 and 6 to 20 give 4 to 20: one box that holds every frame.
    int32_t l = width - 1, t = height - 1, r = 0, b = 0;
    for (int32_t i = 0; i < frameBitmaps.length; ++i)
    {
        if (!frameBitmaps.items[i]) continue;
        CBitmapRect* box = frameBitmaps.items[i]->GetBoundingBox();
        if (box->left < l) l = box->left;
        if (box->top < t) t = box->top;
        if (box->right > r) r = box->right;
        if (box->bottom > b) b = box->bottom;
        // GetBoundingBox hands over an allocated box for each frame, which has to be released
        // here.
        VL_FREE(box);
    }
    bboxLeft = l;
    bboxTop = t;
    bboxRight = r;
    bboxBottom = b;
}

void CSprite::CreateMasks()
{
    // The masks of the game file cannot be made again from pixels, so they are
    // kept and only switched off and on with precise checking.
    if (masksFromFile)
    {
        // Turning precise off hides the masks without freeing them, so turning it on again brings
        // them back.
        masksMade = precise && maskCount > 0;
        return;
    }
    FreeMasks();
    // Without masks MaskFor gives null and the tests take every pixel as solid, which fits an
    // opaque sprite or one without precise checking.
    if (!precise || !transparent || frameCount <= 0 || fromPages || width < 1 || height < 1) return;
    // Multiplied in 64 bits, because the mask size is kept in 32 and a larger one has to be
    // refused, not wrapped.
    int64_t size = static_cast<int64_t>(width) * height;
    if (size > INT32_MAX) return;
    int32_t n = frameBitmaps.length;
    masks = static_cast<SpriteMask*>(VL_ALLOC(sizeof(SpriteMask) * static_cast<size_t>(n > 0 ? n : 1), true));
    maskCount = n;
    for (int32_t i = 0; i < n; ++i)
    {
        SpriteMask& mk = masks[i];
        mk.size = static_cast<int32_t>(size);
        mk.bytes = static_cast<uint8_t*>(VL_ALLOC(static_cast<size_t>(size), true));
        const CBitmap32* b = frameBitmaps.items[i];
        if (!b || !b->valid) continue;
        // A frame of another size (an animated image) gives only the pixels it has.
        int32_t w = b->width < width ? b->width : width, h = b->height < height ? b->height : height;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                mk.bytes[static_cast<size_t>(y) * width + x] =
                    (b->pixels[static_cast<size_t>(y) * b->width + x] >> 24) != 0;
    }
    masksMade = n > 0;
}

void CSprite::FreeMasks()
{
    if (masks)
    {
        // The pixels of each mask go before the array that holds their pointers.
        for (int32_t i = 0; i < maskCount; ++i) VL_FREE(masks[i].bytes);
        VL_FREE(masks);
    }
    masks = nullptr;
    maskCount = 0;
    masksMade = 0;
    // With this flag cleared, the next CreateMasks builds from pixels again.
    masksFromFile = 0;
}

// ---- textures ----
void CSprite::InitTextures()
{
    // Releases the old handles before the list is replaced, as they would be lost otherwise.
    FreeTextures();
    frameTextures.Clear();
    // Frames on texture pages have no textures of their own; GetTexture asks for the handle of
    // their page entry.
    if (fromPages) return;
    int32_t n = frameBitmaps.length;
    frameTextures.SetLength(n);
    for (int32_t i = 0; i < n; ++i)
    {
        frameTextures[i] = GR_Texture_Create_From_Bitmap32(frameBitmaps.items[i]);
        if (preload && frameTextures[i] >= 0) GR_Texture_Preload(frameTextures[i]);
    }
}

void CSprite::FreeTextures()
{
    for (int32_t i = 0; i < frameTextures.length; ++i)
        if (frameTextures[i] >= 0)
        {
            GR_Texture_Free(frameTextures[i]);
            // Marks the handle as freed, so a second call, for instance from Clear, does not free
            // it again.
            frameTextures[i] = -1;
        }
}

int32_t CSprite::WrapFrame(int32_t frame) const
{
    if (frameCount <= 0) return 0;
    // The remainder keeps the sign of the frame, so -1 of 4 frames gives -1 and becomes 3; frame 6
    // gives 2.
    int32_t f = frame % frameCount;
    return f < 0 ? f + frameCount : f;
}

int32_t CSprite::GetTexture(int32_t frame) const
{
    // A handle of -1 stands for no texture, here and for a frame beyond the lists.
    if (frameCount <= 0) return -1;
    int32_t f = WrapFrame(frame);
    if (fromPages) return f < pageEntries.length ? TPAG_Handle(pageEntries[f]) : -1;
    return f < frameTextures.length ? frameTextures[f] : -1;
}

TBitmap* CSprite::GetBitmap(int32_t frame) const
{
    // The frame is not wrapped, unlike in GetTexture. Sprites on texture pages have no bitmaps, so
    // they give null.
    if (frame < 0 || frame >= frameCount || frame >= frameBitmaps.length || !frameBitmaps.items[frame])
        return nullptr;
    return frameBitmaps.items[frame]->ToTBitmap32();
}

SpriteRect CSprite::GetFrameRect(int32_t frame) const
{
    SpriteRect r = {0, 0, 0, 0};
    // A frame out of range is not wrapped and gives a rectangle of zeros.
    if (frame < 0 || frame >= frameCount) return r;
    if (fromPages)
    {
        TPAGEntry e;
        if (frame < pageEntries.length && TPAG_Get(pageEntries[frame], &e))
            r = {e.xOffset, e.yOffset, e.xOffset + e.width, e.yOffset + e.height};
        return r;
    }
    if (frame < frameBitmaps.length && frameBitmaps.items[frame])
    {
        CBitmapRect* b = frameBitmaps.items[frame]->GetBoundingBox();
        r = {b->left, b->top, b->right, b->bottom};
        VL_FREE(b);
    }
    return r;
}

const SpriteMask* CSprite::MaskFor(int32_t frame) const
{
    if (!masksMade || maskCount <= 0 || !masks) return nullptr;
    // Wraps by the number of masks, not of frames: a single stored mask serves every frame, and
    // with 2 masks frame 5 uses mask 1.
    int32_t m = frame % maskCount;
    if (m < 0) m += maskCount;
    return &masks[m];
}

// ---- pixel tests ----
namespace
{
// Pixel (u, v) of a frame: inside the frame and solid (every pixel is solid without a mask).
bool Solid(const CSprite* s, const SpriteMask* mask, int32_t u, int32_t v)
{
    if (u < 0 || v < 0 || u >= s->width || v >= s->height) return false;
    if (!mask) return true;
    // In 64 bits, as width times height is not limited to 32 bits in every sprite.
    int64_t at = static_cast<int64_t>(v) * s->width + u;
    return at < mask->size && mask->bytes[at] != 0;
}

// Rounds to single precision but returns a double, so inputs have the accuracy of a float while
// the sums between them are made in double.
double F(double v)
{
    return static_cast<float>(v);
}
} // namespace

// Visits each room pixel in the overlap of the two boxes, finds the pixel it falls on in both
// frames, and reports a hit when both are solid there. The cost grows with the overlap, and the
// search ends at the first hit.
bool CSprite::CollisionSprite(const SpritePlacement& a, const CSprite* other, const SpritePlacement& b) const
{
    if (!other || frameCount <= 0 || other->frameCount <= 0) return false;
    // A scale of 0 leaves nothing to hit.
    if (a.xScale == 0 || a.yScale == 0 || b.xScale == 0 || b.yScale == 0) return false;
    const SpriteMask* m1 = MaskFor(a.frame);
    const SpriteMask* m2 = other->MaskFor(b.frame);
    // The inverse scales are worked out once, so the loop multiplies instead of dividing; the zero
    // check above protects these divisions.
    float ix1 = static_cast<float>(1.0 / a.xScale), iy1 = static_cast<float>(1.0 / a.yScale);
    float ix2 = static_cast<float>(1.0 / b.xScale), iy2 = static_cast<float>(1.0 / b.yScale);
    SpriteRect r = Intersect(a.box, b.box);
    if (Empty(r)) return false;
    bool unrotated = a.angle == 0 && b.angle == 0;
    // Unscaled and unrotated sprites can be compared in whole numbers, the cheapest of the three
    // ways below.
    bool plain = unrotated && ix1 == 1 && iy1 == 1 && ix2 == 1 && iy2 == 1;
    Rotation r1 = RotationOf(a.angle), r2 = RotationOf(b.angle);
    double ax = F(a.x), ay = F(a.y), bx = F(b.x), by = F(b.y);
    double xo1 = F(xOrigin), yo1 = F(yOrigin), xo2 = F(other->xOrigin), yo2 = F(other->yOrigin);
    for (int64_t i = r.left; i <= r.right; ++i)
        for (int64_t j = r.top; j <= r.bottom; ++j)
        {
            int32_t u1, v1, u2, v2;
            if (plain)
            {
                // Frame pixel = origin - position + room pixel: with origin 8 and position 100,
                // room column 95 is frame column 3. The cast drops the fraction of the position.
                if (!FrameCoord64(xOrigin - static_cast<int64_t>(a.x) + i, &u1) ||
                    !FrameCoord64(yOrigin - static_cast<int64_t>(a.y) + j, &v1) ||
                    !FrameCoord64(other->xOrigin - static_cast<int64_t>(b.x) + i, &u2) ||
                    !FrameCoord64(other->yOrigin - static_cast<int64_t>(b.y) + j, &v2))
                    continue;
            }
            else if (unrotated)
            {
                // The offset is scaled back before the origin is added. At scale 2, position 100
                // and origin 8, column 110 gives 10 * 0.5 + 8 = 13.
                if (!FrameCoord((F(i) - ax) * ix1 + xo1, false, &u1) ||
                    !FrameCoord((F(j) - ay) * iy1 + yo1, false, &v1) ||
                    !FrameCoord((F(i) - bx) * ix2 + xo2, false, &u2) ||
                    !FrameCoord((F(j) - by) * iy2 + yo2, false, &v2))
                    continue;
            }
            else
            {
                double dx1 = F(i) - ax, dy1 = F(j) - ay, dx2 = F(i) - bx, dy2 = F(j) - by;
                // Rotation is undone first and scale second, the reverse of how the sprite is
                // placed.
                if (!FrameCoord((dx1 * r1.c + dy1 * r1.s) * ix1 + xo1, false, &u1) ||
                    !FrameCoord((dy1 * r1.c - dx1 * r1.s) * iy1 + yo1, false, &v1) ||
                    !FrameCoord((dx2 * r2.c + dy2 * r2.s) * ix2 + xo2, false, &u2) ||
                    !FrameCoord((dy2 * r2.c - dx2 * r2.s) * iy2 + yo2, false, &v2))
                    continue;
            }
            if (Solid(this, m1, u1, v1) && Solid(other, m2, u2, v2)) return true;
        }
    return false;
}

bool CSprite::CollisionPoint(const SpritePlacement& p, float px, float py) const
{
    const SpriteMask* mask = MaskFor(p.frame);
    // Without a mask the point is not compared with anything here, the box included, so true means
    // just that pixels do not rule out a hit.
    if (!mask) return true;
    if (frameCount <= 0 || p.xScale == 0 || p.yScale == 0) return false;
    double dx = static_cast<double>(px) - F(p.x), dy = static_cast<double>(py) - F(p.y);
    double u, v;
    if (std::fabs(p.angle) < kAngleEpsilon)
    {
        u = dx / p.xScale + F(xOrigin);
        v = dy / p.yScale + F(yOrigin);
    }
    else
    {
        Rotation r = RotationOf(p.angle);
        u = (dx * r.c + dy * r.s) / p.xScale + F(xOrigin);
        v = (dy * r.c - dx * r.s) / p.yScale + F(yOrigin);
    }
    int32_t iu, iv;
    // Rounds down, so a point slightly left of the frame, at -0.3, lands on column -1 and misses.
    if (!FrameCoord(F(u), true, &iu) || !FrameCoord(F(v), true, &iv)) return false;
    return Solid(this, mask, iu, iv);
}

// Looks for a solid pixel of the sprite in the rectangle, or in the ellipse when one is given.
// Without a mask it answers true before looking at the rectangle.
bool CSprite::RectangleTest(const SpritePlacement& p, const SpriteRect& rect, const SpriteRect* ellipse) const
{
    const SpriteMask* mask = MaskFor(p.frame);
    if (!mask) return true;
    if (frameCount <= 0 || p.xScale == 0 || p.yScale == 0) return false;
    double cx = 0, cy = 0, rx = 0, ry = 0;
    if (ellipse)
    {
        // Centre and radii are whole numbers, summed in 64 bits so that far coordinates do not
        // overflow. Edges 0 and 9 give centre 4 and radius 4.
        cx = static_cast<double>((static_cast<int64_t>(ellipse->left) + ellipse->right) / 2);
        cy = static_cast<double>((static_cast<int64_t>(ellipse->top) + ellipse->bottom) / 2);
        rx = static_cast<double>((static_cast<int64_t>(ellipse->right) - ellipse->left) / 2);
        ry = static_cast<double>((static_cast<int64_t>(ellipse->bottom) - ellipse->top) / 2);
        // A flat ellipse has no inside.
        if (rx == 0 || ry == 0) return false;
    }
    SpriteRect r = Intersect(p.box, rect);
    if (Empty(r)) return false;
    bool plain = p.xScale == 1 && p.yScale == 1 && std::fabs(p.angle) < kAngleEpsilon;
    Rotation rot = RotationOf(p.angle);
    for (int64_t i = r.left; i <= r.right; ++i)
        for (int64_t j = r.top; j <= r.bottom; ++j)
        {
            if (ellipse)
            {
                // Scales the ellipse to a circle of radius 1. With centre 4 and radius 4, on the
                // middle row column 8 gives 1 and is inside, while column 9 gives 1.25 squared and
                // is skipped.
                double ex = (static_cast<double>(i) - cx) / rx, ey = (static_cast<double>(j) - cy) / ry;
                if (ex * ex + ey * ey > 1) continue;
            }
            int32_t u, v;
            if (plain)
            {
                if (!FrameCoord64(xOrigin - static_cast<int64_t>(p.x) + i, &u) ||
                    !FrameCoord64(yOrigin - static_cast<int64_t>(p.y) + j, &v))
                    continue;
            }
            else
            {
                double dx = F(i) - F(p.x), dy = F(j) - F(p.y);
                if (!FrameCoord(F((dx * rot.c + dy * rot.s) / p.xScale + F(xOrigin)), true, &u) ||
                    !FrameCoord(F((dy * rot.c - dx * rot.s) / p.yScale + F(yOrigin)), true, &v))
                    continue;
            }
            if (Solid(this, mask, u, v)) return true;
        }
    return false;
}

bool CSprite::CollisionRectangle(const SpritePlacement& p, const SpriteRect& r) const
{
    return RectangleTest(p, r, nullptr);
}

bool CSprite::CollisionEllipse(const SpritePlacement& p, const SpriteRect& r) const
{
    // The rectangle is passed twice: once to bound the search and once as the shape of the
    // ellipse.
    return RectangleTest(p, r, &r);
}

// Tests the pixels along a line by stepping one pixel at a time along its longer axis, so the
// steps leave no gaps. As in the other tests, no mask means true.
bool CSprite::CollisionLine(const SpritePlacement& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    const SpriteMask* mask = MaskFor(p.frame);
    if (!mask) return true;
    if (frameCount <= 0) return false;
    // A level or upright line is a rectangle one pixel thick. Its ends are put in order, as
    // RectangleTest would take a reversed rectangle for empty.
    if (x1 == x2 || y1 == y2)
    {
        SpriteRect r = {x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
        return RectangleTest(p, r, nullptr);
    }
    if (p.xScale == 0 || p.yScale == 0) return false;
    Rotation rot = RotationOf(p.angle);
    double px = F(p.x), py = F(p.y), xo = F(xOrigin), yo = F(yOrigin);
    // Takes an offset from the sprite's position, undoes rotation and scale, and looks the pixel
    // up. It divides by the scales, so the zero check has to come before its use.
    auto hit = [&](double dx, double dy)
    {
        int32_t u, v;
        return FrameCoord(F((dx * rot.c + dy * rot.s) / p.xScale + xo), true, &u) &&
               FrameCoord(F((dy * rot.c - dx * rot.s) / p.yScale + yo), true, &v) && Solid(this, mask, u, v);
    };
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    if (std::llabs(bx - ax) >= std::llabs(by - ay))
    {
        // Both ends are swapped as a pair, so the line stays the same while the loop can count
        // upwards.
        if (ax > bx)
        {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        float k = static_cast<float>((F(by) - F(ay)) / (F(bx) - F(ax)));
        // Clips the walk to the sprite's box along this axis. The other axis needs no clipping, as
        // Solid rejects pixels outside the frame.
        int64_t from = p.box.left > ax ? p.box.left : ax, to = p.box.right < bx ? p.box.right : bx;
        for (int64_t i = from; i <= to; ++i)
        {
            // Measured from the line's own start, not from the clipped one. From (0, 0) to (10, 4)
            // k is 0.4, so column 5 is tested at y = 2.
            double y = (F(i) - F(ax)) * k + F(ay);
            if (hit(F(i) - px, y - py)) return true;
        }
    }
    else
    {
        if (ay > by)
        {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        // For steep lines the roles change: the loop runs over rows and k is the step in x for
        // each row.
        float k = static_cast<float>((F(bx) - F(ax)) / (F(by) - F(ay)));
        int64_t from = p.box.top > ay ? p.box.top : ay, to = p.box.bottom < by ? p.box.bottom : by;
        for (int64_t j = from; j <= to; ++j)
        {
            double x = (F(j) - F(ay)) * k + F(ax);
            if (hit(x - px, F(j) - py)) return true;
        }
    }
    return false;
}

// ---- drawing ----
namespace
{
// Whether a point lies farther than d outside the room area being drawn.
bool Culled(float x, float y, double d)
{
    const RoomRect& r = RoomDrawRect;
    // A distance of exactly d still counts as visible. With the left edge at 0 and d = 23, a
    // sprite at x = -30 is 30 away and is culled. The negated form also culls a position that is
    // not a number.
    return !(r.top - static_cast<double>(y) <= d && y - static_cast<double>(r.bottom) <= d &&
             r.left - static_cast<double>(x) <= d && x - static_cast<double>(r.right) <= d);
}
} // namespace

void CSprite::Draw(int32_t frame, float x, float y) const
{
    if (frameCount <= 0) return;
    // RoomDrawRect describes the room view, so the test is left out while a surface is the target.
    if (GR_SurfaceTarget < 0 && !GR_NoCulling && Culled(x, y, radius)) return;
    int32_t f = WrapFrame(frame);
    // The plain draw calls take the top left corner, so the origin is taken off here instead of
    // being passed on.
    double dx = static_cast<double>(x) - xOrigin, dy = static_cast<double>(y) - yOrigin;
    if (fromPages)
        GR_TPAG_Draw(f < pageEntries.length ? pageEntries[f] : 0, dx, dy);
    else
        GR_Texture_Draw(GetTexture(f), dx, dy);
}

void CSprite::DrawExt(int32_t frame, float x, float y, float xs, float ys, float angle, uint32_t colour,
                      float alpha) const
{
    if (frameCount <= 0) return;
    // The radius grows with the larger scale, its sign ignored: radius 23 with scales 2 and -3
    // gives 69. That covers the sprite at any angle.
    double d =
        std::fmax(std::fabs(static_cast<double>(radius) * xs), std::fabs(static_cast<double>(radius) * ys));
    if (!GR_3D_Mode && !GR_NoCulling && Culled(x, y, d)) return;
    int32_t f = WrapFrame(frame);
    // The angle arrives in degrees, while the calls below are given radians.
    float a = Math_DegreesToRadians(angle);
    if (fromPages)
        GR_TPAG_Draw_Ext(f < pageEntries.length ? pageEntries[f] : 0, xOrigin, yOrigin, x, y, xs, ys, a,
                         colour, alpha);
    else
        GR_Texture_Draw_Ext(GetTexture(f), xOrigin, yOrigin, x, y, xs, ys, a, colour, alpha);
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, float alpha) const
{
    // Works for frames on texture pages; a sprite with bitmaps of its own draws nothing here.
    if (frameCount <= 0 || !fromPages) return;
    int32_t f = WrapFrame(frame);
    GR_TPAG_Draw_Quad(f < pageEntries.length ? pageEntries[f] : 0, x1, y1, x2, y2, x3, y3, x4, y4, alpha);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float w, float h, uint32_t colour,
                            float alpha) const
{
    // Sizes of zero or less draw nothing, and a positive width and height guard the divisions
    // below.
    if (frameCount <= 0 || w <= 0 || h <= 0 || width <= 0 || height <= 0) return;
    int32_t f = WrapFrame(frame);
    // The wanted size becomes a scale: 64 on a frame 32 wide is 2. The origin is passed as 0, so x
    // and y are the top left corner.
    double xs = static_cast<double>(w) / width, ys = static_cast<double>(h) / height;
    if (fromPages)
        GR_TPAG_Draw_Ext(f < pageEntries.length ? pageEntries[f] : 0, 0, 0, x, y, xs, ys, 0, colour, alpha);
    else
        GR_Texture_Draw_Ext(GetTexture(f), 0, 0, x, y, xs, ys, 0, colour, alpha);
}

void CSprite::DrawPart(int32_t frame, float left, float top, float w, float h, float x, float y, float xs,
                       float ys, uint32_t colour, float alpha) const
{
    // Neither the origin nor culling plays a part: the given part of the frame is placed straight
    // at x, y.
    if (frameCount <= 0) return;
    int32_t f = WrapFrame(frame);
    if (fromPages)
        GR_TPAG_Draw_Part(f < pageEntries.length ? pageEntries[f] : 0, left, top, w, h, x, y, xs, ys, colour,
                          alpha);
    else
        GR_Texture_Draw_Part(GetTexture(f), left, top, w, h, x, y, xs, ys, colour, alpha);
}

void CSprite::DrawGeneral(int32_t frame, float left, float top, float w, float h, float x, float y, float xs,
                          float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const
{
    if (frameCount <= 0) return;
    if (GR_SurfaceTarget < 0 && !GR_NoCulling)
    {
        const RoomRect& r = RoomDrawRect;
        // Each axis has its own distance here, unlike in DrawExt: radius 23 with scales 2 and 1
        // reaches 46 across and 23 down.
        double dy = std::fabs(static_cast<double>(radius) * ys),
               dx = std::fabs(static_cast<double>(radius) * xs);
        if (!(r.top - static_cast<double>(y) <= dy && y - static_cast<double>(r.bottom) <= dy &&
              r.left - static_cast<double>(x) <= dx && x - static_cast<double>(r.right) <= dx))
            return;
    }
    int32_t f = WrapFrame(frame);
    float a = Math_DegreesToRadians(angle);
    if (fromPages)
        GR_TPAG_Draw_General(f < pageEntries.length ? pageEntries[f] : 0, left, top, w, h, x, y, xs, ys, a,
                             c1, c2, c3, c4, alpha);
    else
        GR_Texture_Draw_General(GetTexture(f), left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha);
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xs, float ys, bool htiled, bool vtiled,
                        float left, float top, float w, float h, uint32_t colour, float alpha) const
{
    // There is no culling by position, since the repeated copies can cover the view even when x, y
    // lies far outside it.
    if (frameCount <= 0) return;
    int32_t f = WrapFrame(frame);
    if (fromPages)
        GR_TPAG_Draw_Tiled(f < pageEntries.length ? pageEntries[f] : 0, xOrigin, yOrigin, x, y, xs, ys,
                           htiled, vtiled, left, top, w, h, colour, alpha);
    else
        GR_Texture_Draw_Tiled(GetTexture(f), xOrigin, yOrigin, x, y, xs, ys, htiled, vtiled, left, top, w, h,
                              colour, alpha);
}
