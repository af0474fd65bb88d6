// Native textures: made from sizes, 32-bit pixels, "RAW " blocks or image
// files; uploads; render targets with their own (possibly multisampled)
// colour surface resolved into the texture when it is next used; the stack
// of saved render targets.
#include "Files/Graphics/Graphics_Local.h"

#include "Files/Base/Console.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace
{
// Texture objects sit on one linked list from creation until Texture_Free, which also cleans up
// after a creation that failed halfway. Uploaded pixels pass through the texture's own memory
// block to the device, while decoded images go to the device directly. Drawing into a target lands
// on its separate surface: RenderTarget_Set marks the texture dirty, and Texture_Resolve copies
// the surface into the texture before it is read. The stack of saved targets holds references on
// device surfaces, so a push must be matched by a pop or a cut to give them back.
Texture* s_Textures = nullptr; // every texture, newest first

// A saved colour and depth pair. The entry owns one reference on each surface it holds; depth may
// be null when the device had none bound.
struct TargetEntry
{
    D3D::Surface* colour = nullptr;
    D3D::Surface* depth = nullptr;
};
TargetEntry s_Stack[kRenderTargetDepth];
int32_t s_StackDepth = 0;

// Codes 0 to 11 index the table, so 6 gives A8R8G8B8 and 11 gives A4R4G4B4. Any other value is
// passed on unchanged as a device format.
uint32_t DeviceFormat(int32_t code)
{
    static const uint32_t kFormats[12] = {
        D3D::FMT_UNKNOWN,  D3D::FMT_DXT1, D3D::FMT_DXT2,  D3D::FMT_DXT3, D3D::FMT_DXT4, D3D::FMT_DXT5,
        D3D::FMT_A8R8G8B8, D3D::FMT_D32,  D3D::FMT_D24S8, D3D::FMT_R16F, D3D::FMT_R32F, D3D::FMT_A4R4G4B4};
    return (code >= 0 && code < 12) ? kFormats[code] : static_cast<uint32_t>(code);
}

// Walks the links rather than the nodes, so removing the head needs no special case. A texture
// that is not on the list changes nothing.
void Unlink(Texture* t)
{
    for (Texture** p = &s_Textures; *p; p = &(*p)->next)
        if (*p == t)
        {
            *p = t->next;
            return;
        }
}

// A texture object linked into the list, with a zeroed pixel block when asked.
Texture* NewTexture(int32_t width, int32_t height, int32_t formatCode, bool pixelBlock)
{
    auto* t = new Texture();
    t->formatCode = formatCode;
    // Both dimensions are stored less one, width in the low 13 bits and height above them, so 8192
    // still fits. 128 x 64 packs as 127 | 63 << 13 = 516223.
    t->size = uint32_t(width - 1) | uint32_t(height - 1) << 13;
    if (pixelBlock)
    {
        // The 16 spare bytes leave room to round the pixel pointer up to a 16-byte boundary. The
        // unrounded pointer must be kept, since that is the one to free.
        t->pixelBlock = VL_ALLOC(size_t(width) * size_t(height) * 4 + 16, true);
        t->pixels =
            reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(t->pixelBlock) + 15) & ~uintptr_t(15));
    }
    t->next = s_Textures;
    s_Textures = t;
    return t;
}

// Clears the entry after releasing, so a slot above the stack's top never keeps a stale pointer.
void ReleaseEntry(TargetEntry& e)
{
    if (e.colour) e.colour->Release();
    if (e.depth) e.depth->Release();
    e = TargetEntry();
}

int32_t NextPow2Any(int32_t v) // the device's own rounding: any power of two up to the largest size
{
    int32_t p = 1;
    while (p < v && p < D3D::kMaxSize) p <<= 1;
    return p;
}
} // namespace

// Starts at 64 and stops at 4096: 50 becomes 64, 100 becomes 128, and 5000 stays at 4096.
int32_t Texture_NextPow2(int32_t size)
{
    int32_t p = 64;
    while (p < size && p < 4096) p <<= 1;
    return p;
}

Texture* Texture_List()
{
    return s_Textures;
}

Texture* Texture_Create(int32_t width, int32_t height, int32_t, uint32_t flags, int32_t formatCode)
{
    // Bit 0 asks for a render target, which keeps its exact size; other textures are rounded up
    // below.
    bool rt = (flags & 1) != 0;
    if (width < 1 || height < 1 || width > D3D::kMaxSize || height > D3D::kMaxSize)
    {
        g_pConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(D3D::ERR_INVALIDCALL));
        return nullptr;
    }
    if (!rt)
    {
        width = Texture_NextPow2(width);
        height = Texture_NextPow2(height);
    }
    D3D::Device* d = g_Gfx.device;
    if (!d) return nullptr; // before the device exists nothing is made
    uint32_t format = DeviceFormat(formatCode);
    Texture* t = NewTexture(width, height, formatCode, true);
    int32_t r = D3D::OK;
    t->texture = d->CreateTexture(width, height, format, rt, &r);
    if (t->texture && rt)
    {
        // Drawing goes to this surface, since it can be multisampled. The depth surface takes the
        // same sample count because Direct3D requires the two to match.
        t->renderSurface = d->CreateRenderTarget(width, height, format, g_Gfx.multisampleCount, &r);
        if (t->renderSurface)
            t->depthSurface = d->CreateDepthStencilSurface(width, height, g_Gfx.params.autoDepthStencilFormat,
                                                           g_Gfx.multisampleCount, &r);
    }
    // A later creation runs only when the one before it gave an object, so the result still holds
    // the first failure.
    if (r != D3D::OK)
    {
        g_pConsole->Output("CreateTexture failed - %08x\n", static_cast<uint32_t>(r));
        Texture_Free(t); // handed to no one
        return nullptr;
    }
    // A plain texture keeps a reference on its own level 0, so Texture_Free can release this field
    // the same way for both kinds.
    if (!t->renderSurface) t->renderSurface = t->texture->GetSurfaceLevel(0);
    t->flags = 0;
    return t;
}

bool Texture_Upload(Texture* t, int32_t level, int32_t width, int32_t height, const void* pixels)
{
    // Textures made without a pixel block, such as decoded images, are refused here, and so is any
    // level but 0.
    if (!t || !t->texture || !t->pixels || !pixels || level != 0 || width < 1 || height < 1) return false;
    int32_t tw = t->Width(), th = t->Height();
    // Rows and columns beyond the texture are not copied.
    int32_t cw = width < tw ? width : tw, ch = height < th ? height : th;
    const uint8_t* src = static_cast<const uint8_t*>(pixels);
    if (t->formatCode == 11)
    {
        for (int32_t y = 0; y < ch; ++y)
            std::memcpy(t->pixels + size_t(y) * tw * 2, src + size_t(y) * width * 2, size_t(cw) * 2);
        return t->texture->Upload(t->pixels, tw * 2);
    }
    // Source and destination rows differ in length, so they are copied one by one. A 100-wide
    // image in a 128-wide texture copies 400 bytes into rows 512 bytes apart, and the remainder
    // keeps its earlier contents.
    for (int32_t y = 0; y < ch; ++y)
        std::memcpy(t->pixels + size_t(y) * tw * 4, src + size_t(y) * width * 4, size_t(cw) * 4);
    return t->texture->Upload(t->pixels, tw * 4);
}

Texture* Texture_CreateFromPixels(const uint32_t* pixels, int32_t width, int32_t height, ImageInfo* info)
{
    Texture* t = Texture_Create(width, height, 1, 0, 6);
    if (!t) return nullptr;
    Texture_Upload(t, 0, width, height, pixels);
    if (info)
    {
        *info = ImageInfo();
        // The size reported is the texture's after rounding: 100 x 50 pixels report 128 x 64.
        info->width = t->Width();
        info->height = t->Height();
        info->format = 6;
    }
    return t;
}

bool Texture_ReadRawHeader(const void* bytes, int32_t count, int32_t* width, int32_t* height, int32_t* mode)
{
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    if (!b || count < 16 || std::memcmp(b, "RAW ", 4) != 0) return false;
    // The fields are copied out bytewise because the block need not be aligned. The outputs are
    // written even when the values then fail the range check.
    std::memcpy(width, b + 4, 4);
    std::memcpy(height, b + 8, 4);
    std::memcpy(mode, b + 12, 4);
    return (*mode == 0 || *mode == 1) && *width >= 1 && *height >= 1 && *width <= D3D::kMaxSize &&
           *height <= D3D::kMaxSize;
}

Texture* Texture_CreateFromImage(void* bytes, int32_t count, ImageInfo* info, int32_t formatCode)
{
    if (info) *info = ImageInfo();
    if (!bytes || count <= 0) return nullptr;
    uint8_t* b = static_cast<uint8_t*>(bytes);
    if (count >= 4 && std::memcmp(b, "RAW ", 4) == 0)
    {
        int32_t w = 0, h = 0, mode = 0;
        if (!Texture_ReadRawHeader(b, count, &w, &h, &mode)) return nullptr;
        // Mode 0 holds four bytes a pixel and mode 1 two. The 64-bit product below cannot
        // overflow: a 2 x 2 block of mode 0 must be 16 + 16 = 32 bytes.
        int64_t bpp = mode == 0 ? 4 : 2;
        // The block must hold exactly its pixels.
        if (int64_t(count) - 16 != int64_t(w) * h * bpp)
        {
            g_pConsole->Output("RAW image of %dx%d does not match its %d bytes\n", w, h, count);
            return nullptr;
        }
        // Channels are reordered inside the caller's buffer, which must be writable. Decoding the
        // same buffer a second time would put them back.
        uint8_t* px = b + 16;
        size_t n = size_t(w) * size_t(h);
        if (mode == 0)
            for (size_t i = 0; i < n; ++i) std::swap(px[i * 4], px[i * 4 + 2]);
        else
            for (size_t i = 0; i < n; ++i)
            {
                uint16_t p;
                std::memcpy(&p, px + i * 2, 2);
                // Reverses the order of the four 4-bit channels: 0x1234 becomes 0x4321.
                p = uint16_t((p & 0xF) << 12 | ((p >> 4) & 0xF) << 8 | ((p >> 8) & 0xF) << 4 | (p >> 12));
                std::memcpy(px + i * 2, &p, 2);
            }
        Texture* t = Texture_Create(w, h, 1, 0, mode == 0 ? 6 : 11);
        if (!t) return nullptr;
        Texture_Upload(t, 0, w, h, px);
        if (info) info->width = w, info->height = h;
        return t;
    }
    // Any other image: decoded, scaled up to a power-of-two size, one level.
    HostImage* img = HostImage_Load(bytes, count);
    int32_t iw = img ? HostImage_Width(img) : 0, ih = img ? HostImage_Height(img) : 0;
    const uint32_t* src = img ? HostImage_Frame(img, 0) : nullptr;
    if (info) info->width = iw, info->height = ih;
    Texture* t = nullptr;
    if (src && iw > 0 && ih > 0 && iw <= D3D::kMaxSize && ih <= D3D::kMaxSize && g_Gfx.device)
    {
        int32_t tw = NextPow2Any(iw), th = NextPow2Any(ih);
        // The object records the image's own size while the device texture has the enlarged one.
        t = NewTexture(iw, ih, formatCode, false);
        int32_t r = 0;
        t->texture = g_Gfx.device->CreateTexture(tw, th, D3D::FMT_A8R8G8B8, false, &r);
        if (t->texture)
        {
            // Nearest-pixel scaling: a row 3 wide stretched to 4 reads source columns 0, 0, 1, 2,
            // so the index stays inside the image.
            uint32_t* scaled = static_cast<uint32_t*>(VL_ALLOC(size_t(tw) * size_t(th) * 4, false));
            for (int32_t y = 0; y < th; ++y)
                for (int32_t x = 0; x < tw; ++x)
                    scaled[size_t(y) * tw + x] =
                        src[size_t(int64_t(y) * ih / th) * iw + size_t(int64_t(x) * iw / tw)];
            t->texture->Upload(scaled, tw * 4);
            VL_FREE(scaled);
            t->renderSurface = t->texture->GetSurfaceLevel(0);
        }
    }
    else if (g_Gfx.device)
        t = NewTexture(iw > 0 && iw <= D3D::kMaxSize ? iw : 1, ih > 0 && ih <= D3D::kMaxSize ? ih : 1,
                       formatCode,
                       false); // drawn with no texture on the stage
    if (img) HostImage_Free(img);
    return t;
}

void Texture_Resolve(Texture* t)
{
    if (!t || !g_Gfx.device) return;
    // A texture that is still the target stays dirty: what is drawn into it next (itself, say) needs
    // another copy before it is bound again.
    D3D::Surface* current = g_Gfx.device->GetRenderTarget(0);
    // Bit 0 is the dirty mark set by RenderTarget_Set.
    if (current != t->renderSurface || !current) t->flags &= ~1u;
    if (current) current->Release();
    if (!t->texture || !t->renderSurface || !t->texture->renderTarget) return;
    D3D::Surface* level = t->texture->GetSurfaceLevel(0);
    if (!level) return;
    // The stretch also turns a multisampled surface into the single-sampled texture level.
    if (level != t->renderSurface) g_Gfx.device->StretchRect(t->renderSurface, nullptr, level, nullptr, true);
    level->Release();
}

void Texture_Free(Texture* t)
{
    if (!t) return;
    // Pending batch work may still refer to this texture, so the batcher is told before anything
    // is released.
    Batch_ForgetTexture(t);
    if (t->renderSurface) t->renderSurface->Release();
    if (t->depthSurface) t->depthSurface->Release();
    if (t->texture)
    {
        if (g_Gfx.device) g_Gfx.device->SetTexture(0, nullptr); // it may be bound
        t->texture->Release();
    }
    if (t->pixelBlock) VL_FREE(t->pixelBlock);
    Unlink(t);
    delete t;
}

void Texture_PreLoad(Texture*) {}
void Texture_SetPriority(Texture*, uint32_t) {}

bool RenderTarget_Push()
{
    D3D::Device* d = g_Gfx.device;
    if (!d) return false;
    if (s_StackDepth >= kRenderTargetDepth)
    {
        g_pConsole->Output("RenderTarget_Push: the stack of %d targets is full\n", kRenderTargetDepth);
        return false;
    }
    TargetEntry& e = s_Stack[s_StackDepth];
    e.colour = d->GetRenderTarget(0);
    // Nothing is pushed without a colour target, so a saved entry always has one to restore.
    if (!e.colour) return false;
    e.depth = d->GetDepthStencilSurface();
    ++s_StackDepth;
    return true;
}

bool RenderTarget_Pop()
{
    D3D::Device* d = g_Gfx.device;
    if (!d || s_StackDepth == 0) return false;
    // Queued vertices belong to the target still bound, so they are drawn before it changes.
    Batch_Flush();
    TargetEntry& e = s_Stack[--s_StackDepth];
    bool ok = d->SetRenderTarget(0, e.colour) == D3D::OK;
    d->SetDepthStencilSurface(e.depth);
    // Released only after the device has been given both surfaces.
    ReleaseEntry(e);
    return ok;
}

// Goes from newest to oldest. With no device a pop leaves its entry in place, so the fallback
// releases it and the loop still ends.
void RenderTarget_PopAll()
{
    while (s_StackDepth > 0)
        if (!RenderTarget_Pop() && s_StackDepth > 0) ReleaseEntry(s_Stack[--s_StackDepth]);
}

// Discards the newest entries without binding them, so the device's current target stays: cutting
// 5 entries to 2 releases 3.
void RenderTarget_CutTo(int32_t depth)
{
    while (s_StackDepth > depth && s_StackDepth > 0) ReleaseEntry(s_Stack[--s_StackDepth]);
}

int32_t RenderTarget_Depth()
{
    return s_StackDepth;
}

bool RenderTarget_Set(Texture* t)
{
    D3D::Device* d = g_Gfx.device;
    if (!d || !t || !t->renderSurface) return false;
    // Earlier draws must reach the old target first.
    Batch_Flush();
    bool ok = d->SetRenderTarget(0, t->renderSurface) == D3D::OK;
    d->SetDepthStencilSurface(t->depthSurface);
    t->flags |= 1;
    return ok;
}
