#include "Files/Graphics/Graphics.h"
#include "Host/Image/HostImage.h"
#include "Platform/MemoryManager.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
TEST(HostImage, OnlyTheFormatsOfGamePicturesReachADecoder)
{
    // Texts the image library could decode but no game picture comes in; its
    // decoders for them are not handed outside bytes.
    const std::string refused[] = {
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
        "<rect width=\"4\" height=\"4\" fill=\"red\"/></svg>",
        "/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n",
    };
    for (const std::string& text : refused)
    {
        SDL_Surface* s = IMG_Load_RW(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1);
        ASSERT_NE(s, nullptr) << "the library decodes it: " << text;
        SDL_FreeSurface(s);
        EXPECT_EQ(HostImage_Load(text.data(), static_cast<int32_t>(text.size())), nullptr) << text;
    }

    // A portable pixmap and a BMP are read.
    const char ppm[] = "P6 2 1 255\n\xff\x00\x00\x00\x00\xff";
    HostImage* img = HostImage_Load(ppm, static_cast<int32_t>(sizeof ppm - 1));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(HostImage_Width(img), 2);
    EXPECT_EQ(HostImage_Frame(img, 0)[0], 0xFFFF0000u);
    HostImage_Free(img);

    uint32_t pixels[4] = {0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u};
    int32_t size = 0;
    uint8_t* bmp = GR_Encode_BMP(pixels, 2, 2, &size);
    img = HostImage_Load(bmp, size);
    VL_FREE(bmp);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(HostImage_Height(img), 2);
    HostImage_Free(img);
}
TEST(HostImage, TheImageLibraryTakesNoBlockLargerThanAnyPicture)
{
    void* before = SDL_malloc(16); // taken before the bound: still freed by its own allocator
    ASSERT_NE(before, nullptr);

    // A BMP header that declares 30000 x 30000 pixels and holds none.
    std::vector<uint8_t> bmp(54, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bmp.data() + at, &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 30000);
    put32(22, 30000);
    bmp[26] = 1;
    bmp[28] = 32;
    EXPECT_EQ(HostImage_Load(bmp.data(), static_cast<int32_t>(bmp.size())), nullptr);

    EXPECT_EQ(SDL_malloc(size_t(300) << 20), nullptr);
    EXPECT_EQ(SDL_calloc(size_t(1) << 20, 300), nullptr);
    EXPECT_EQ(SDL_realloc(nullptr, size_t(300) << 20), nullptr);
    void* large = SDL_malloc(size_t(64) << 20);
    EXPECT_NE(large, nullptr);
    SDL_free(large);
    SDL_free(before);
}
} // namespace
