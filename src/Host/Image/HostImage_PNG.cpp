// PNG decoding through libpng's simplified reader, bounded by the image limit
// before any pixel block is taken.
#include "Host/Image/HostImage.h"
#include "Host/Image/HostImage_Local.h"

#include <png.h>

bool HostImage_DecodePNG(const uint8_t* bytes, size_t length, int32_t* width, int32_t* height, bool* hasAlpha,
                         std::vector<uint32_t>* pixels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, length)) return false;
    size_t count = size_t(image.width) * image.height;
    if (image.width == 0 || image.height == 0 || image.width > 0x7FFFFFFF || image.height > 0x7FFFFFFF ||
        count > kHostImageMaxBlock / 4)
    {
        png_image_free(&image);
        return false;
    }
    *hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Bytes blue, green, red, alpha: the 0xAARRGGBB words of a little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    pixels->assign(count, 0);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr))
    {
        png_image_free(&image);
        pixels->clear();
        return false;
    }
    *width = static_cast<int32_t>(image.width);
    *height = static_cast<int32_t>(image.height);
    return true;
}
