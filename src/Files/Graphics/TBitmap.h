// The platform bitmap (TBitmap behind IBitmap), which holds either a block laid
// out like a BMP file without its "BM" signature or a decoded image, and the
// image loader (BitmapLoader behind IBitmapLoader), which decodes an image file
// or encoded bytes and hands out its frames as TBitmaps.
#pragma once

#include <cstdint>

class CStream;
class TBitmap;
struct HostImage;
struct Texture;                 // a native texture of the device
using TNativeTexture = Texture; // the name the runtime knew it by

// Pixel format codes: bits per pixel 1, 4, 8, 15, 16, 24, 32.
enum : int32_t
{
    kPixelFormat1 = 1,
    kPixelFormat4 = 2,
    kPixelFormat8 = 3,
    kPixelFormat15 = 4,
    kPixelFormat16 = 5,
    kPixelFormat24 = 6,
    kPixelFormat32 = 7,
};
int32_t TBitmap_BitsOfFormat(int32_t format); // any code outside 1 to 6: 32
int32_t TBitmap_FormatOfBits(int32_t bits);   // any depth not 1, 4, 8, 15, 16, 24: code 7

// The DIB block: a 52-byte header (BMP file header without the signature, then
// the 40-byte information header), then the rows.
constexpr int32_t kDIBHeaderSize = 52;
constexpr int32_t kDIBPixelOffset = 54; // counted from the missing signature, as in a BMP file

class IBitmap
{
public:
    virtual ~IBitmap() = default;
    virtual void LoadFromFile(const char* fileName) = 0;
    virtual bool LoadFromResource(int32_t id, const char* type) = 0;
    virtual void LoadFromStream(CStream* stream) = 0;
    virtual bool SaveToFile(const char* fileName) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() const = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() const = 0;
    virtual void SetPixelFormat(int32_t format) = 0;
    virtual int32_t GetPixelFormat() const = 0;
    // The address of row firstRow and the bytes between rows; the token goes to Unlock.
    virtual void* Lock(int32_t firstRow, uint8_t** pixels, int32_t* stride) = 0;
    virtual void Unlock(void* token) = 0;
    virtual void Assign(TBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual TNativeTexture* CreateTexture() = 0;
    virtual HostImage* GetImage() const = 0;
    virtual void AttachBlock(uint8_t* block, int32_t blockSize) = 0;
};

class TBitmap : public IBitmap
{
public:
    uint8_t* block = nullptr;        // DIB block (memory manager, owned); null
    HostImage* image = nullptr;      // decoded one-frame image (owned); null
    uint8_t* pixels = nullptr;       // first byte of the rows inside the DIB block; null
    int32_t blockSize = 0;           // bytes of the DIB block; 0
    int32_t format = kPixelFormat32; // pixel format code; 7
    int32_t width = 0;               // pixels; 0
    int32_t height = 0;              // pixels; 0
    int32_t stride = 0;              // bytes per row; 0
    int32_t appliedChanges = -1;     // change counter of the last (re)allocation; -1
    int32_t requestedChanges = -1;   // bumped by every size or format change and every free; -1

    TBitmap() = default;
    explicit TBitmap(HostImage* decoded); // takes the one-frame image as its own
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    ~TBitmap() override;

    void LoadFromFile(const char* fileName) override;
    bool LoadFromResource(int32_t id, const char* type) override;
    void LoadFromStream(CStream* stream) override;
    bool SaveToFile(const char* fileName) override;
    void SetWidth(int32_t w) override;
    int32_t GetWidth() const override { return width; }
    void SetHeight(int32_t h) override;
    int32_t GetHeight() const override { return height; }
    void SetPixelFormat(int32_t code) override;
    int32_t GetPixelFormat() const override { return format; }
    void* Lock(int32_t firstRow, uint8_t** rowPixels, int32_t* rowStride) override;
    void Unlock(void* token) override;
    void Assign(TBitmap* other) override;
    void FreePixels() override;
    TNativeTexture* CreateTexture() override;
    HostImage* GetImage() const override { return image; }
    void AttachBlock(uint8_t* dib, int32_t dibSize) override;

    // Every pixel as 0xAARRGGBB, rows from the top, into width * height words;
    // formats without alpha give alpha 255. False when there are no pixels.
    bool ReadPixels32(uint32_t* out) const;

private:
    void Reallocate();
    bool TakeBMP(const uint8_t* bytes, int64_t length);
};

// A new empty bitmap: no pixels, size 0, format 7, both change counters -1.
TBitmap* TBitmap_Create();
// A new 32-bit bitmap of w x h holding a copy of the 0xAARRGGBB pixels (rows from the top).
TBitmap* TBitmap_CreateFromPixels(const uint32_t* pixels, int32_t w, int32_t h);

class IBitmapLoader
{
public:
    virtual ~IBitmapLoader() = default;
    virtual bool IsAnimated() = 0;
    virtual int32_t GetFrameCount() const = 0;
    virtual TBitmap* GetFrame(int32_t index) const = 0;
};

class BitmapLoader : public IBitmapLoader
{
public:
    HostImage* image = nullptr;  // the decoded image (owned), null when decoding failed; null
    uint8_t* rawBlock = nullptr; // 32-bit DIB block of a loader over raw pixels (owned); null
    int32_t rawBlockSize = 0;    // bytes of rawBlock; 0
    int32_t frameCount = 0;      // set by IsAnimated; 0
    int32_t rawPixels = 0;       // 1 for a loader over raw pixels; 0

    BitmapLoader() = default;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;
    ~BitmapLoader() override;
    // Counts the frames; it must run before GetFrameCount or GetFrame give any.
    bool IsAnimated() override;
    int32_t GetFrameCount() const override { return frameCount; }
    // A new bitmap of frame index that the caller deletes; null outside the frames.
    TBitmap* GetFrame(int32_t index) const override;
};

BitmapLoader* BitmapLoader_CreateFromFile(const char* fileName);
BitmapLoader* BitmapLoader_CreateFromMemory(const void* bytes, int32_t length);
BitmapLoader* BitmapLoader_CreateFromPixels(const uint32_t* pixels, int32_t w, int32_t h);
