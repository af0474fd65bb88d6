// Image decoding: PNG through libpng, DDS by our own reader, the other formats
// of game pictures through the image library. Every decoder is bounded by the
// same limit on the blocks it takes.
#include "Host/Image/HostImage.h"
#include "Host/Image/HostImage_Local.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>
#include <vector>

struct HostImage
{
    int32_t width = 0;
    int32_t height = 0;
    bool animated = false;
    bool hasAlpha = false;
    std::vector<std::vector<uint32_t>> frames;
};

namespace
{
// The image library's blocks are bounded too: 64 million pixels of 4 bytes is
// more than any texture holds, and a damaged or hostile header that declares a
// bigger picture then fails to decode instead of taking the memory it names.
constexpr size_t kMaxImageBlock = kHostImageMaxBlock;

SDL_malloc_func s_Malloc = nullptr;
SDL_calloc_func s_Calloc = nullptr;
SDL_realloc_func s_Realloc = nullptr;

void* SDLCALL BoundedMalloc(size_t n)
{
    return n > kMaxImageBlock ? nullptr : s_Malloc(n);
}
void* SDLCALL BoundedCalloc(size_t n, size_t size)
{
    return (size && n > kMaxImageBlock / size) ? nullptr : s_Calloc(n, size);
}
void* SDLCALL BoundedRealloc(void* p, size_t n)
{
    return n > kMaxImageBlock ? nullptr : s_Realloc(p, n);
}

// The bound wraps the library's own allocator, so blocks taken before it was
// set are still freed by the function that took them.
void BoundImageAllocations()
{
    if (s_Malloc) return;
    SDL_free_func freeFunction = nullptr;
    SDL_GetMemoryFunctions(&s_Malloc, &s_Calloc, &s_Realloc, &freeFunction);
    SDL_SetMemoryFunctions(BoundedMalloc, BoundedCalloc, BoundedRealloc, freeFunction);
}

bool AddFrame(HostImage* img, SDL_Surface* s)
{
    if (s->format->Amask != 0 || SDL_HasColorKey(s)) img->hasAlpha = true;
    // A picture without pixels has no rows to copy and makes no frame.
    if (s->w < 1 || s->h < 1) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!c) return false;
    if (img->frames.empty())
    {
        img->width = c->w;
        img->height = c->h;
    }
    if (c->w != img->width || c->h != img->height)
    {
        SDL_FreeSurface(c);
        return false;
    }
    std::vector<uint32_t> px(size_t(c->w) * c->h);
    SDL_LockSurface(c);
    for (int y = 0; y < c->h; ++y)
        std::memcpy(px.data() + size_t(y) * c->w, static_cast<uint8_t*>(c->pixels) + size_t(y) * c->pitch,
                    size_t(c->w) * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    img->frames.push_back(std::move(px));
    return true;
}

// The other image formats a game's pictures come in: those the platform's image
// decoder and the texture loader read (TGA, which has no signature, is tried
// last, as the texture loader does). The image library's other decoders are
// never handed outside bytes; PNG and DDS never reach it.
struct ImageFormat
{
    const char* type;
    int (*is)(SDL_RWops*);
};
const ImageFormat kFormats[] = {{"JPG", IMG_isJPG}, {"BMP", IMG_isBMP}, {"GIF", IMG_isGIF},
                                {"TIF", IMG_isTIF}, {"ICO", IMG_isICO}, {"CUR", IMG_isCUR},
                                {"PNM", IMG_isPNM}};

const char* FormatOf(SDL_RWops* rw)
{
    for (const ImageFormat& f : kFormats)
        if (f.is(rw)) return f.type; // each test puts the read position back
    return "TGA";
}

HostImage* DecodeWithLibrary(const uint8_t* bytes, int32_t length)
{
    BoundImageAllocations();
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, length);
    if (!rw) return nullptr;
    HostImage* img = new HostImage();
    const char* type = FormatOf(rw);
    // An animated GIF keeps all its frames, each composed over the one before.
    if (std::strcmp(type, "GIF") == 0)
    {
        Sint64 start = SDL_RWtell(rw);
        if (IMG_Animation* a = IMG_LoadGIFAnimation_RW(rw))
        {
            // Every frame is kept whole, so the frames together are held to the
            // limit of one decoded block; a few bytes can claim far more.
            uint64_t pixels = 0;
            for (int i = 0; i < a->count; ++i)
                pixels += uint64_t(a->frames[i]->w) * uint64_t(a->frames[i]->h);
            if (pixels > kMaxImageBlock / 4)
            {
                IMG_FreeAnimation(a);
                SDL_RWclose(rw);
                delete img;
                return nullptr;
            }
            for (int i = 0; i < a->count; ++i) AddFrame(img, a->frames[i]);
            img->animated = a->count > 1;
            IMG_FreeAnimation(a);
        }
        SDL_RWseek(rw, start, RW_SEEK_SET);
    }
    if (img->frames.empty())
    {
        if (SDL_Surface* s = IMG_LoadTyped_RW(rw, 0, type))
        {
            AddFrame(img, s);
            SDL_FreeSurface(s);
        }
    }
    SDL_RWclose(rw);
    if (img->frames.empty())
    {
        delete img;
        return nullptr;
    }
    return img;
}

using OwnDecoder = bool (*)(const uint8_t*, size_t, int32_t*, int32_t*, bool*, std::vector<uint32_t>*);

HostImage* DecodeOwn(OwnDecoder decode, const uint8_t* bytes, int32_t length)
{
    HostImage* img = new HostImage();
    std::vector<uint32_t> px;
    if (!decode(bytes, size_t(length), &img->width, &img->height, &img->hasAlpha, &px))
    {
        delete img;
        return nullptr;
    }
    img->frames.push_back(std::move(px));
    return img;
}

bool IsPNG(const uint8_t* bytes, int32_t length)
{
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return length >= 8 && std::memcmp(bytes, kSignature, 8) == 0;
}
} // namespace

HostImage* HostImage_Load(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0) return nullptr;
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    if (IsPNG(b, length)) return DecodeOwn(HostImage_DecodePNG, b, length);
    if (HostImage_IsDDS(b, size_t(length))) return DecodeOwn(HostImage_DecodeDDS, b, length);
    return DecodeWithLibrary(b, length);
}

HostImage* HostImage_LoadFile(const char* path)
{
    if (!path || !*path) return nullptr;
    SDL_RWops* rw = SDL_RWFromFile(path, "rb");
    if (!rw) return nullptr;
    Sint64 size = SDL_RWsize(rw);
    std::vector<uint8_t> bytes;
    bool ok = size > 0 && size <= 0x7FFFFFFF;
    if (ok)
    {
        bytes.resize(size_t(size));
        ok = SDL_RWread(rw, bytes.data(), 1, bytes.size()) == bytes.size();
    }
    SDL_RWclose(rw);
    return ok ? HostImage_Load(bytes.data(), static_cast<int32_t>(bytes.size())) : nullptr;
}

void HostImage_Free(HostImage* image)
{
    delete image;
}
bool HostImage_IsAnimated(const HostImage* image)
{
    return image && image->animated;
}
int32_t HostImage_FrameCount(const HostImage* image)
{
    return image ? int32_t(image->frames.size()) : 0;
}
int32_t HostImage_Width(const HostImage* image)
{
    return image ? image->width : 0;
}
int32_t HostImage_Height(const HostImage* image)
{
    return image ? image->height : 0;
}
bool HostImage_HasAlpha(const HostImage* image)
{
    return image && image->hasAlpha;
}

const uint32_t* HostImage_Frame(const HostImage* image, int32_t i)
{
    if (!image || i < 0 || i >= int32_t(image->frames.size())) return nullptr;
    return image->frames[size_t(i)].data();
}

uint32_t* HostImage_FramePixels(HostImage* image, int32_t i)
{
    if (!image || i < 0 || i >= int32_t(image->frames.size())) return nullptr;
    return image->frames[size_t(i)].data();
}

HostImage* HostImage_CopyFrame(const HostImage* image, int32_t i)
{
    if (!image || i < 0 || i >= int32_t(image->frames.size())) return nullptr;
    HostImage* copy = new HostImage();
    copy->width = image->width;
    copy->height = image->height;
    copy->hasAlpha = image->hasAlpha;
    copy->frames.push_back(image->frames[size_t(i)]);
    return copy;
}
