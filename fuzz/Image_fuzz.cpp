// Images from outside: encoded pictures (PNG, GIF with frames, BMP, DDS, the
// image library's other formats) through the image loader into engine bitmaps
// with every transparency pass, the two stream forms of an engine bitmap, and
// BMP bytes read into a platform bitmap.
//
// Input: one byte that picks the reader (its value modulo 3), then its bytes.
// Round trips that must hold are checked.
#include "FuzzTarget.h"

#include "Files/Graphics/CBitmap32.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <memory>

namespace
{
[[noreturn]] void Broken()
{
    __builtin_trap();
}

// Every engine bitmap made from a platform one: pixels, box and the platform
// bitmaps it converts back into.
void UseBitmap(const TBitmap* t)
{
    // A large picture is read correctly but slowly; the passes are fuzzed on small ones.
    if (int64_t(t->GetWidth()) * t->GetHeight() > 1 << 16) return;
    const int32_t keep[3] = {0, 1, 1};
    const bool smooth[3] = {false, true, false};
    for (int k = 0; k < 3; ++k)
    {
        CBitmap32 b(t, true, smooth[k], keep[k]);
        if (b.valid && (b.width != t->GetWidth() || b.height != t->GetHeight())) Broken();
        VL_FREE(b.GetBoundingBox());
        std::unique_ptr<TBitmap> back(b.ToTBitmap32());
        if (back && std::memcmp(back->pixels, b.pixels, static_cast<size_t>(b.byteLength)) != 0) Broken();
    }
}

void Decode(const uint8_t* data, size_t size)
{
    std::unique_ptr<BitmapLoader> loader(
        BitmapLoader_CreateFromMemory(size ? data : nullptr, static_cast<int32_t>(size)));
    loader->IsAnimated();
    int32_t n = loader->GetFrameCount();
    for (int32_t i = 0; i < n && i < 8; ++i)
    {
        std::unique_ptr<TBitmap> frame(loader->GetFrame(i));
        if (!frame) Broken(); // every counted frame is there
        UseBitmap(frame.get());
        frame->Assign(frame.get());
        UseBitmap(frame.get());
    }
    if (loader->GetFrame(n)) Broken();
}

// A bitmap read from a stream writes the form that reads back the same.
void Stream(const uint8_t* data, size_t size)
{
    CStream s;
    if (size) s.Write(data, static_cast<int32_t>(size));
    s.SetPosition(0);
    CBitmap32 b(&s);
    // A short block may stand for a large picture (the rest is 0): reading it is
    // fuzzed, the slow compress and inflate of the round trip only on small ones.
    if (!b.valid || int64_t(b.width) * b.height > 1 << 16) return;
    CStream saved;
    b.Save(&saved);
    saved.SetPosition(0);
    CBitmap32 again(&saved);
    if (!again.valid || again.width != b.width || again.height != b.height ||
        std::memcmp(again.pixels, b.pixels, static_cast<size_t>(b.byteLength)) != 0)
        Broken();
}

void Bmp(const uint8_t* data, size_t size)
{
    CStream s;
    if (size) s.Write(data, static_cast<int32_t>(size));
    s.SetPosition(0);
    TBitmap t;
    t.LoadFromStream(&s);
    UseBitmap(&t);
    TBitmap copy;
    copy.Assign(&t);
    UseBitmap(&copy);
}
} // namespace

VL_FUZZ_TARGET(image)
{
    Fuzz_Setup();
    if (size < 1) return 0;
    switch (data[0] % 3)
    {
        case 0:
            Decode(data + 1, size - 1);
            break;
        case 1:
            Stream(data + 1, size - 1);
            break;
        default:
            Bmp(data + 1, size - 1);
            break;
    }
    return 0;
}
