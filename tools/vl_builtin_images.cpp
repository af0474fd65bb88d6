// Draws the program's 17 built-in images (an empty DDS, 14 particle shapes, the
// glyph sheet of the built-in font, the splash picture) and writes them, with
// the glyph table that goes with the sheet, as a C++ source file:
//   vl_builtin_images src/Files/Graphics/Graphics_BuiltinImages.cpp
// Its output is committed, so a build needs neither this tool nor a font.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr double kPi = 3.14159265358979323846;

// An alpha mask: the particle shapes and the glyphs are white, their shape in alpha.
struct Mask
{
    int w, h;
    std::vector<double> a; // 0..1
    Mask(int width, int height) : w(width), h(height), a(size_t(width) * height, 0.0) {}
    double& at(int x, int y) { return a[size_t(y) * w + x]; }
};

void Fail(const char* what)
{
    std::fprintf(stderr, "vl_builtin_images: %s\n", what);
    std::exit(1);
}

// ---- DDS with DXT5 blocks ----
void Put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> EncodeDXT5(const Mask& m)
{
    std::vector<uint8_t> out;
    const char magic[4] = {'D', 'D', 'S', ' '};
    out.insert(out.end(), magic, magic + 4);
    Put32(out, 124);
    Put32(out, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000); // caps, height, width, pixel format, linear size
    Put32(out, uint32_t(m.h));
    Put32(out, uint32_t(m.w));
    Put32(out, uint32_t(m.w * m.h)); // bytes of the top level: 16 per 4 x 4 block
    Put32(out, 0);                   // depth
    Put32(out, 0);                   // mip levels
    for (int i = 0; i < 11; ++i) Put32(out, 0);
    Put32(out, 32);  // pixel format size
    Put32(out, 0x4); // four-character code follows
    const char dxt5[4] = {'D', 'X', 'T', '5'};
    out.insert(out.end(), dxt5, dxt5 + 4);
    for (int i = 0; i < 5; ++i) Put32(out, 0);
    Put32(out, 0x1000); // texture
    for (int i = 0; i < 4; ++i) Put32(out, 0);
    if (out.size() != 128) Fail("DDS header size");
    for (int by = 0; by < m.h; by += 4)
        for (int bx = 0; bx < m.w; bx += 4)
        {
            int alpha[16];
            for (int i = 0; i < 16; ++i)
                alpha[i] =
                    int(std::lround(std::clamp(m.a[size_t(by + i / 4) * m.w + bx + i % 4], 0.0, 1.0) * 255));
            int hi = *std::max_element(alpha, alpha + 16), lo = *std::min_element(alpha, alpha + 16);
            int levels[8] = {hi, lo};
            for (int i = 2; i < 8; ++i) levels[i] = ((8 - i) * hi + (i - 1) * lo) / 7;
            uint64_t bits = 0;
            for (int i = 0; i < 16 && hi > lo; ++i)
            {
                int best = 0;
                for (int k = 1; k < 8; ++k)
                    if (std::abs(levels[k] - alpha[i]) < std::abs(levels[best] - alpha[i])) best = k;
                bits |= uint64_t(best) << (3 * i);
            }
            out.push_back(uint8_t(hi));
            out.push_back(uint8_t(lo));
            for (int i = 0; i < 6; ++i) out.push_back(uint8_t(bits >> (8 * i)));
            // Colour: white at both ends, every index 0.
            const uint8_t white[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
            out.insert(out.end(), white, white + 8);
        }
    return out;
}

// ---- particle shapes ----
double Smooth(double edge0, double edge1, double x)
{
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// Deterministic value noise for the soft shapes.
double Hash(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double Noise(double x, double y, int seed)
{
    int xi = int(std::floor(x)), yi = int(std::floor(y));
    double fx = x - xi, fy = y - yi;
    double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    double a = Hash(xi, yi, seed), b = Hash(xi + 1, yi, seed), c = Hash(xi, yi + 1, seed),
           d = Hash(xi + 1, yi + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}
double Fractal(double x, double y, int seed)
{
    double sum = 0, amp = 0.5, f = 1;
    for (int o = 0; o < 4; ++o, amp *= 0.5, f *= 2) sum += amp * Noise(x * f, y * f, seed + o);
    return sum / 0.9375;
}

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    double dx = bx - ax, dy = by - ay;
    double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

bool InsideStar(double x, double y, int points, double outer, double inner)
{
    // Even-odd test against the star polygon.
    std::vector<double> vx, vy;
    for (int i = 0; i < points * 2; ++i)
    {
        double r = i % 2 ? inner : outer, ang = -kPi / 2 + i * kPi / points;
        vx.push_back(r * std::cos(ang));
        vy.push_back(r * std::sin(ang));
    }
    bool in = false;
    for (size_t i = 0, j = vx.size() - 1; i < vx.size(); j = i++)
        if ((vy[i] > y) != (vy[j] > y) && x < (vx[j] - vx[i]) * (y - vy[i]) / (vy[j] - vy[i]) + vx[i])
            in = !in;
    return in;
}

// Shape n (0 pixel ... 13 snow), sampled 4 x 4 per pixel where edges are hard.
Mask DrawShape(int n)
{
    Mask m(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
        {
            double sum = 0;
            for (int s = 0; s < 16; ++s)
            {
                double px = x + (s % 4 + 0.5) / 4 - 32, py = y + (s / 4 + 0.5) / 4 - 32;
                double r = std::hypot(px, py), ang = std::atan2(py, px), v = 0;
                switch (n)
                {
                    case 0:
                        v = std::fabs(px) < 2 && std::fabs(py) < 2;
                        break; // pixel
                    case 1:
                        v = r < 30;
                        break; // disk
                    case 2:
                        v = std::fabs(px) < 30 && std::fabs(py) < 30;
                        break; // square
                    case 3:
                        v = std::fabs(py) < 2 && std::fabs(px) < 31;
                        break; // line
                    case 4:
                        v = InsideStar(px, py, 5, 31, 12);
                        break; // star
                    case 5:
                        v = std::fabs(r - 28) < 2;
                        break; // circle
                    case 6:
                        v = std::exp(-std::pow((r - 22) / 5, 2));
                        break; // ring
                    case 7:
                        v = r < 30 ? std::sqrt(1 - r * r / 900) : 0;
                        break; // sphere
                    case 8:    // flare
                        v = std::exp(-r / 5) + 0.6 * std::exp(-r / 16) * (1 - Smooth(24, 31, r)) +
                            0.5 * std::exp(-std::fabs(px) / 1.2 - r / 24) +
                            0.5 * std::exp(-std::fabs(py) / 1.2 - r / 24);
                        break;
                    case 9: // spark: four thin rays
                        v = std::max(std::exp(-std::fabs(px) / 1.0), std::exp(-std::fabs(py) / 1.0)) *
                                (1 - Smooth(10, 31, r)) +
                            std::exp(-r / 3);
                        break;
                    case 10: // explosion: a ragged blob
                    {
                        double edge = 18 + 10 * Fractal(std::cos(ang) * 2 + 5, std::sin(ang) * 2 + 5, 11);
                        v = (1 - Smooth(edge - 6, edge, r)) *
                            (0.55 + 0.45 * Fractal(px / 9 + 3, py / 9 + 3, 12));
                        break;
                    }
                    case 11: // cloud
                        v = (1 - Smooth(12, 31, r)) *
                            Smooth(0.3, 0.75, Fractal(px / 14 + 7, py / 14 + 7, 21));
                        break;
                    case 12: // smoke: fainter and softer
                        v = 0.6 * (1 - Smooth(6, 31, r)) *
                            Smooth(0.2, 0.8, Fractal(px / 18 + 9, py / 18 + 9, 31));
                        break;
                    case 13: // snow: six arms with two branches each
                    {
                        double d = 1e9;
                        for (int k = 0; k < 6; ++k)
                        {
                            double c = std::cos(k * kPi / 3), sn = std::sin(k * kPi / 3);
                            d = std::min(d, SegmentDistance(px, py, 0, 0, 28 * c, 28 * sn));
                            for (double at : {12.0, 20.0})
                                for (double side : {-1.0, 1.0})
                                {
                                    double bc = std::cos(k * kPi / 3 + side * kPi / 4),
                                           bs = std::sin(k * kPi / 3 + side * kPi / 4);
                                    d = std::min(d, SegmentDistance(px, py, at * c, at * sn, at * c + 7 * bc,
                                                                    at * sn + 7 * bs));
                                }
                        }
                        v = d < 1.6;
                        break;
                    }
                    default:
                        break;
                }
                sum += std::clamp(v, 0.0, 1.0);
            }
            m.at(x, y) = sum / 16;
        }
    return m;
}

// ---- the glyph font: 5 x 7, one byte a column, bit 0 the top row ----
const uint8_t kFont5x7[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x32}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x04, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x08, 0x54, 0x54, 0x54, 0x3C},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x7F, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},
};

bool FontBit(int ch, int col, int row)
{
    if (ch < 32 || ch > 126) // a hollow box for the codes the font does not draw
        return col == 0 || col == 4 || row == 0 || row == 6;
    return (kFont5x7[ch - 32][col] >> row) & 1;
}

struct Glyph
{
    int x, y, w, h;
};

// The sheet's rows (y), each with its first x and its characters and widths.
// Glyphs are 12 high and lie side by side; the space sits in the empty last
// column of the first row.
struct SheetRow
{
    int y, x;
    std::vector<std::pair<int, int>> glyphs; // character, width
};

std::vector<SheetRow> SheetLayout()
{
    auto run = [](int from, int to, int width)
    {
        std::vector<std::pair<int, int>> g;
        for (int c = from; c <= to; ++c) g.push_back({c, width});
        return g;
    };
    auto cat = [](std::vector<std::pair<int, int>> a, const std::vector<std::pair<int, int>>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<SheetRow> rows;
    rows.push_back({0, 7, run('!', '/', 7)});
    rows.push_back({13, 0, run('0', '?', 11)});
    rows.push_back({26, 0, cat({{'@', 14}}, run('A', 'Q', 11))});
    rows.push_back({39, 0, cat(run('R', 'Z', 11), run('[', '_', 9))});
    rows.push_back({53, 0, {{'`', 11}, {'a', 9},  {'b', 11}, {'c', 11}, {'d', 11}, {'e', 11}, {'f', 11},
                            {'g', 11}, {'h', 12}, {'i', 5},  {'j', 7},  {'k', 11}, {'l', 5},  {'m', 11},
                            {'n', 11}, {'o', 11}, {'p', 11}, {'q', 11}, {'r', 11}, {'s', 11}}});
    rows.push_back({65, 0, cat(run('t', 'z', 11), run('{', '~', 9))});
    rows.push_back({81, 0, cat({{127, 13}}, run(128, 136, 11))});
    return rows;
}

Mask DrawGlyphSheet(std::vector<Glyph>& table)
{
    Mask m(256, 128);
    table.assign(136 - 32 + 1, Glyph{0, 0, 0, 0});
    table[0] = {255, 0, 7, 12};
    for (const SheetRow& row : SheetLayout())
    {
        int x = row.x;
        for (auto [ch, w] : row.glyphs)
        {
            if (x + w > 256) Fail("a sheet row is too wide");
            table[size_t(ch - 32)] = {x, row.y, w, 12};
            // Wide cells draw the 5 x 7 glyph twice as wide; every cell stretches
            // its 7 rows over 10.
            int scale = w >= 11 ? 2 : 1, left = x + (w - 5 * scale) / 2;
            for (int gy = 0; gy < 10; ++gy)
                for (int gx = 0; gx < 5 * scale; ++gx)
                    if (FontBit(ch, gx / scale, gy * 7 / 10)) m.at(left + gx, row.y + 1 + gy) = 1;
            x += w;
        }
    }
    // The rows the built-in font and the overlay rely on.
    auto check = [&](int ch, Glyph g)
    {
        const Glyph& t = table[size_t(ch - 32)];
        if (t.x != g.x || t.y != g.y || t.w != g.w || t.h != g.h) Fail("a fixed glyph moved");
    };
    check(' ', {255, 0, 7, 12});
    check('!', {7, 0, 7, 12});
    check('0', {0, 13, 11, 12});
    check('A', {14, 26, 11, 12});
    check('a', {11, 53, 9, 12});
    check('i', {98, 53, 5, 12});
    check(128, {13, 81, 11, 12});
    return m;
}

// ---- the splash picture: 512 x 384, 8-bit RGB ----
std::vector<uint8_t> DrawSplash()
{
    const int w = 512, h = 384;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    const char* title = "VANTALOOM";
    int len = int(std::strlen(title)), scale = 8, titleW = len * 6 * scale - scale;
    int tx = (w - titleW) / 2, ty = 140;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            double t = double(y) / (h - 1);
            double r = 18 + 40 * t, g = 22 + 18 * t, b = 60 + 70 * (1 - t);
            // Soft rings behind the title.
            double d = std::hypot(x - w / 2.0, y - h / 2.0);
            double ring = 0.5 + 0.5 * std::cos(d / 9);
            r += 10 * ring * std::exp(-d / 220);
            g += 14 * ring * std::exp(-d / 220);
            b += 24 * ring * std::exp(-d / 220);
            int cx = (x - tx) / scale, cy = (y - ty) / scale;
            if (x >= tx && y >= ty && cx < len * 6 && cy < 7 && cx % 6 < 5 &&
                FontBit(title[cx / 6], cx % 6, cy))
                r = 235, g = 225, b = 160;
            uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = uint8_t(std::clamp(r, 0.0, 255.0));
            p[1] = uint8_t(std::clamp(g, 0.0, 255.0));
            p[2] = uint8_t(std::clamp(b, 0.0, 255.0));
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) Fail("PNG size");
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr)) Fail("PNG");
    out.resize(size);
    return out;
}

void WriteBytes(FILE* f, const std::vector<uint8_t>& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        std::fprintf(f, "%u,%s", bytes[i], (i % 32 == 31 || i + 1 == bytes.size()) ? "\n" : "");
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vl_builtin_images <output .cpp>\n");
        return 2;
    }
    if (!kFont5x7[94][1]) Fail("the font table lost its last glyph");
    std::vector<std::vector<uint8_t>> images;
    images.push_back(EncodeDXT5(Mask(64, 64)));
    for (int shape = 0; shape < 14; ++shape) images.push_back(EncodeDXT5(DrawShape(shape)));
    std::vector<Glyph> glyphs;
    images.push_back(EncodeDXT5(DrawGlyphSheet(glyphs)));
    images.push_back(DrawSplash());

    std::vector<uint8_t> table;
    Put32(table, uint32_t(images.size()));
    uint32_t offset = 4 + 8 * uint32_t(images.size());
    for (const auto& img : images)
    {
        Put32(table, uint32_t(img.size()));
        Put32(table, offset);
        offset += (uint32_t(img.size()) + 3) & ~3u;
    }
    for (const auto& img : images)
    {
        table.insert(table.end(), img.begin(), img.end());
        table.resize((table.size() + 3) & ~size_t(3), 0);
    }

    FILE* f = std::fopen(argv[1], "w");
    if (!f) Fail("cannot write the output");
    std::fprintf(f, "// The program's built-in images and the glyph table of the built-in font.\n"
                    "// Written by tools/vl_builtin_images.cpp; run it again rather than editing this file.\n"
                    "#include \"Files/Graphics/Graphics.h\"\n"
                    "#include \"Files/Graphics/Graphics_BuiltinImages.h\"\n\n"
                    "// clang-format off\n");
    std::fprintf(f, "const uint8_t kBuiltinGlyphTable[(136 - 32 + 1) * 4] = {\n");
    for (const Glyph& g : glyphs) std::fprintf(f, "%d,%d,%d,%d,\n", g.x, g.y, g.w, g.h);
    std::fprintf(f, "};\n\nalignas(4) const uint8_t kBuiltinImageTable[%zu] = {\n", table.size());
    WriteBytes(f, table);
    std::fprintf(
        f, "};\nconst uint32_t kBuiltinImageTableSize = sizeof kBuiltinImageTable;\n// clang-format on\n");
    if (std::fclose(f) != 0) Fail("cannot finish the output");
    return 0;
}
