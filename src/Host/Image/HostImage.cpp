#include "Host/Image/HostImage.h"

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
// The largest block the image library may take: 64 million pixels of 4 bytes,
// more than any texture holds. A damaged or hostile header that declares a
// bigger picture then fails to decode instead of taking the memory it names.
constexpr size_t kMaxImageBlock = size_t(256) << 20;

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

// The image formats a game's pictures come in: those the platform's image
// decoder and the texture loader read (TGA, which has no signature, is tried
// last, as the texture loader does). The image library's other decoders are
// never handed outside bytes.
struct ImageFormat
{
    const char* type;
    int (*is)(SDL_RWops*);
};
const ImageFormat kFormats[] = {{"PNG", IMG_isPNG}, {"JPG", IMG_isJPG}, {"BMP", IMG_isBMP},
                                {"GIF", IMG_isGIF}, {"TIF", IMG_isTIF}, {"ICO", IMG_isICO},
                                {"CUR", IMG_isCUR}, {"PNM", IMG_isPNM}};

const char* FormatOf(SDL_RWops* rw)
{
    for (const ImageFormat& f : kFormats)
        if (f.is(rw)) return f.type; // each test puts the read position back
    return "TGA";
}

HostImage* Decode(SDL_RWops* (*open)(const void*), const void* src)
{
    BoundImageAllocations();
    HostImage* img = new HostImage();
    SDL_RWops* rw = open(src);
    if (!rw)
    {
        delete img;
        return nullptr;
    }
    const char* type = FormatOf(rw);
    // An animated GIF keeps all its frames.
    if (std::strcmp(type, "GIF") == 0)
    {
        Sint64 start = SDL_RWtell(rw);
        if (IMG_Animation* a = IMG_LoadGIFAnimation_RW(rw))
        {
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

struct MemSource
{
    const void* bytes;
    int32_t length;
};
} // namespace

HostImage* HostImage_Load(const void* bytes, int32_t length)
{
    if (!bytes || length <= 0) return nullptr;
    MemSource m{bytes, length};
    return Decode(
        [](const void* p)
        {
            const MemSource* s = static_cast<const MemSource*>(p);
            return SDL_RWFromConstMem(s->bytes, s->length);
        },
        &m);
}

HostImage* HostImage_LoadFile(const char* path)
{
    if (!path || !*path) return nullptr;
    return Decode([](const void* p) { return SDL_RWFromFile(static_cast<const char*>(p), "rb"); }, path);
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
