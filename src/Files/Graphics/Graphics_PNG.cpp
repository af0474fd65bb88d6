// write_png_file: a CBitmap32 as an 8-bit RGBA PNG file (sprite_save_strip).
#include "Files/Base/Console.h"
#include "Files/Graphics/CBitmap32.h"
#include "Platform/MemoryManager.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace
{
// Stages that run under the library's error jump. Only plain data lives in
// this frame, so leaving it by longjmp skips no destructor.
bool WriteStages(png_structp png, png_infop info, FILE* file, const CBitmap32* bitmap, png_bytep* rows)
{
    const char* volatile stage = "[write_png_file] Error during init_io\n";
    if (setjmp(png_jmpbuf(png)))
    {
        g_pConsole->Output(stage);
        return false;
    }
    png_init_io(png, file);
    stage = "[write_png_file] Error during writing header\n";
    png_set_IHDR(png, info, static_cast<png_uint_32>(bitmap->width), static_cast<png_uint_32>(bitmap->height),
                 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    stage = "[write_png_file] Error during writing bytes\n";
    // Stored pixels are bytes blue, green, red, alpha; the file's samples are red first.
    png_set_bgr(png);
    png_write_image(png, rows);
    stage = "[write_png_file] Error during end of write\n";
    png_write_end(png, nullptr);
    return true;
}
} // namespace

bool write_png_file(const CBitmap32* bitmap, const char* fileName)
{
    if (!bitmap || !bitmap->valid || !fileName) return false;
    FILE* file = std::fopen(fileName, "wb");
    if (!file)
    {
        g_pConsole->Output("[write_png_file] File %s could not be opened for writing\n", fileName);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
    {
        g_pConsole->Output("[write_png_file] png_create_write_struct failed\n");
        std::fclose(file);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        g_pConsole->Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    auto* rows =
        static_cast<png_bytep*>(VL_ALLOC(sizeof(png_bytep) * static_cast<size_t>(bitmap->height), true));
    for (int32_t y = 0; y < bitmap->height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(bitmap->pixels + static_cast<int64_t>(y) * bitmap->width);
    bool ok = WriteStages(png, info, file, bitmap, rows);
    png_destroy_write_struct(&png, &info);
    VL_FREE(rows);
    // A file that could not be flushed to the end is a failed write too.
    if (std::fclose(file) != 0) ok = false;
    return ok;
}
