/*
 * Checks colour conversion, vector arithmetic and 4x4 matrix builders against worked results. In
 * the HSV tests a colour is an integer with red in its low byte, then green, then blue. Matrices
 * are sixteen floats stored row by row with the translation in the last row, and points are row
 * vectors multiplied from the left. Many matrix tests push points through Transform, so they check
 * what a matrix does as well as its elements; a tolerance of 0 asks for exact values.
 */
#include "Files/Base/Base_Colour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(Colour, SetAndPackKeepTheirByteOrder)
{
    uint8_t t[3];
    Colour_Set(t, 1, 2, 0x1FF);
    EXPECT_EQ(t[0], 1);
    EXPECT_EQ(t[1], 2);
    EXPECT_EQ(t[2], 0xFF) << "cut to a byte";
    // Pack puts the first byte highest, so {1, 2, 0xFF} gives 0x0102FF.
    EXPECT_EQ(Colour_Pack(t), 0x0102FF);
    // The arguments are stored last to first, so after packing the first one, 0x11, ends up in the
    // low byte.
    Colour_SetReversed(t, 0x11, 0x22, 0x33);
    EXPECT_EQ(t[0], 0x33);
    EXPECT_EQ(t[2], 0x11);
    EXPECT_EQ(Colour_Pack(t), 0x332211);
}

TEST(Colour, GetHSV)
{
    // Hue maps 360 degrees onto 255, and results are truncated. For 0x804020 blue is 128, green 64
    // and red 32: saturation is 96/128 * 255 = 191.25, giving 191, and hue is 240 - 60 * 32/96 =
    // 220 degrees, or 155.8, giving 155.
    struct
    {
        int32_t colour;
        int h, s, v;
    } cases[] = {
        {0x0000FF, 0, 255, 255},   // red
        {0x00FF00, 85, 255, 255},  // green
        {0xFF0000, 170, 255, 255}, // blue
        {0x00FFFF, 42, 255, 255},  // yellow: 60 degrees, 42.5 truncated
        {0xFFFF00, 127, 255, 255}, // cyan: 180 degrees, 127.5 truncated
        {0xFF00FF, 212, 255, 255}, // magenta: -60 wraps to 300 degrees
        {0xFFFFFF, 0, 0, 255},     // white
        {0x000000, 0, 0, 0},       // black
        {0x808080, 0, 0, 128},     // grey
        {0x804020, 155, 191, 128}, // blue wins: 220 degrees, saturation 0.75
        {0x123456, 21, 201, 86},   // red wins: 30 degrees
        {0x010203, 21, 169, 3},    // saturation 2/3 falls just below 170 in single precision
        {-1, 0, 0, 255},           // bits above the blue byte are ignored
    };
    for (const auto& c : cases)
    {
        uint8_t hsv[3];
        Colour_GetHSV(c.colour, hsv);
        EXPECT_EQ(hsv[0], c.h) << std::hex << c.colour;
        EXPECT_EQ(hsv[1], c.s) << std::hex << c.colour;
        EXPECT_EQ(hsv[2], c.v) << std::hex << c.colour;
    }
}

TEST(Colour, FromHSV)
{
    // Going through HSV and back is not exact, because the hue was truncated. Yellow's hue of 42
    // stands for 59.3 degrees, so green returns as 0xFC instead of 0xFF, and 0x804020 returns as
    // 0x804120.
    struct
    {
        uint8_t h, s, v;
        int32_t colour;
    } cases[] = {
        {0, 255, 255, 0x0000FF},   {255, 255, 255, 0x0000FF}, // hue 255 is 360 degrees, taken as 0
        {7, 0, 128, 0x808080},     {200, 0, 128, 0x808080},   // no saturation: grey whatever the hue
        {85, 255, 255, 0x00FF00},  {170, 255, 255, 0xFF0000}, {42, 255, 255, 0x00FCFF},
        {128, 255, 255, 0xFFFB00}, {212, 255, 255, 0xFF00FC}, {155, 191, 128, 0x804120},
        {100, 100, 100, 0x4A643C}, {30, 200, 250, 0x35C0FA},  {0, 0, 0, 0x000000},
        {200, 255, 1, 0x010000},
    };
    for (const auto& c : cases)
    {
        const uint8_t hsv[3] = {c.h, c.s, c.v};
        EXPECT_EQ(Colour_FromHSV(hsv), c.colour) << int(c.h) << "," << int(c.s) << "," << int(c.v);
    }
}

TEST(Colour, Merge)
{
    // Each channel is a + (b - a) * t, rounded to the nearest integer with ties to even. The
    // weight is not clamped, so values outside 0 to 1 can overflow a channel, which then keeps
    // just its low byte.
    struct
    {
        int32_t a, b;
        float t;
        int32_t expect;
    } cases[] = {
        {0x000000, 0x0000FF, 0.5f, 0x000080}, // 127.5 rounds to even 128
        {0x000000, 0x050301, 0.5f, 0x020200}, // 0.5, 1.5, 2.5 round to 0, 2, 2
        {0x0000FF, 0xFF0000, 0.5f, 0x800080},  {0x123456, 0xABCDEF, 0.0f, 0x123456},
        {0x123456, 0xABCDEF, 1.0f, 0xABCDEF},  {0x000000, 0x0000FF, 0.25f, 0x000040}, // 63.75
        {0x000000, 0x0000FF, 2.0f, 0x0000FE},  // 510 keeps its low byte
        {0x000000, 0x0000FF, -1.0f, 0x000001}, // -255 keeps its low byte
        {0x000000, 0x0000FF, NAN, 0x000000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Colour_Merge(c.a, c.b, c.t), c.expect) << std::hex << c.a << " " << c.b << " " << c.t;
}

// ---- Vectors ----

void ExpectVector(const Vector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-6f);
    EXPECT_NEAR(v.y, y, 1e-6f);
    EXPECT_NEAR(v.z, z, 1e-6f);
}

TEST(Vector3, Operations)
{
    const Vector3 a{1, 2, 3}, b{4, 5, 6};
    Vector3 out;
    // Sub takes its output first, whereas Cross below takes it last; all three parameters are
    // vector pointers, so a swapped call would still compile if the inputs were not const.
    Vector3_Sub(&out, &a, &b);
    ExpectVector(out, -3, -3, -3);
    EXPECT_EQ(Vector3_Dot(&a, &b), 32.0f);
    Vector3_Cross(&a, &b, &out);
    ExpectVector(out, -3, 6, -3);
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    Vector3_Cross(&x, &y, &out);
    ExpectVector(out, 0, 0, 1);

    Vector3 v{3, 0, -4};
    // With a separate output the input stays as it was, which the check on v confirms; the
    // one-argument form overwrites its vector. The length here is 5.
    Vector3_Normalise(&out, &v);
    ExpectVector(out, 0.6f, 0, -0.8f);
    ExpectVector(v, 3, 0, -4);
    Vector3_Normalise(&v);
    ExpectVector(v, 0.6f, 0, -0.8f);

    Vector3 zero{0, 0, 0};
    Vector3_Normalise(&zero);
    EXPECT_FALSE(std::isfinite(zero.x)) << "no check is made for a zero vector";
}

// ---- Matrices ----

struct Row
{
    float v[4];
};

// Multiplies a row vector by the matrix: result j sums p[k] * m[4k + j]. The result starts at zero
// because it accumulates, and w is returned undivided, so perspective results still need dividing
// by it.
Row Transform(const float* m, Row p)
{
    Row r{};
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.v[j] += p.v[k] * m[4 * k + j];
    return r;
}

void ExpectRow(const Row& r, float x, float y, float z, float w, float tolerance = 1e-6f)
{
    EXPECT_NEAR(r.v[0], x, tolerance);
    EXPECT_NEAR(r.v[1], y, tolerance);
    EXPECT_NEAR(r.v[2], z, tolerance);
    EXPECT_NEAR(r.v[3], w, tolerance);
}

void ExpectMatrix(const float* m, const float (&expect)[16], float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(m[i], expect[i], tolerance) << "element " << i / 4 << "," << i % 4;
}

TEST(Matrix, MultiplyIsRowTimesColumnAndMayAlias)
{
    float a[16];
    for (int i = 0; i < 16; ++i) a[i] = float(i + 1);
    const float square[16] = {90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398, 440, 426, 484, 542, 600};
    float out[16];
    EXPECT_EQ(Matrix_Multiply(out, a, a), out);
    ExpectMatrix(out, square);
    // Output and both inputs are the same array here, so an element already written must not feed
    // a later sum. The first element is 1*1 + 2*5 + 3*9 + 4*13 = 90.
    Matrix_Multiply(a, a, a);
    ExpectMatrix(a, square);

    // With row vectors the left matrix acts first: translate by (1, 2, 3), then scale by 2.
    const float translate[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
    Matrix_Multiply(out, translate, scale);
    // The origin moves to (1, 2, 3) and is then doubled. In the other order the scale leaves the
    // origin in place and only the translation shows.
    ExpectRow(Transform(out, {{0, 0, 0, 1}}), 2, 4, 6, 1);
    Matrix_Multiply(out, scale, translate);
    ExpectRow(Transform(out, {{0, 0, 0, 1}}), 1, 2, 3, 1);
}

TEST(Matrix, AxisRotationsCarryTheirSineSigns)
{
    float m[16];
    struct
    {
        // Each builder returns the matrix it was given, so the call can be passed straight to
        // Transform.
        float* (*rotate)(float*, double);
        Row in;
        float x, y, z;
    } cases[] = {
        {Matrix_RotationX, {{0, 1, 0, 1}}, 0, 0, -1}, {Matrix_RotationX, {{0, 0, 1, 1}}, 0, 1, 0},
        {Matrix_RotationY, {{1, 0, 0, 1}}, 0, 0, 1},  {Matrix_RotationY, {{0, 0, 1, 1}}, -1, 0, 0},
        {Matrix_RotationZ, {{1, 0, 0, 1}}, 0, -1, 0}, {Matrix_RotationZ, {{0, 1, 0, 1}}, 1, 0, 0},
    };
    for (const auto& c : cases) ExpectRow(Transform(c.rotate(m, 90.0), c.in), c.x, c.y, c.z, 1);

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(Matrix_RotationZ(m, 0.0), identity, 0);
    Matrix_RotationX(m, 30.0);
    // The expected sine and cosine use single-precision radians because the comparison allows no
    // tolerance; double precision could differ in the last bits.
    const float c30 = std::cos(30.0f * 0.017453292f), s30 = std::sin(30.0f * 0.017453292f);
    const float x30[16] = {1, 0, 0, 0, 0, c30, -s30, 0, 0, s30, c30, 0, 0, 0, 0, 1};
    ExpectMatrix(m, x30, 0);
}

TEST(Matrix, RotationAxisNormalisesItsAxisAndTurnsTheOtherWay)
{
    float m[16], z[16];
    Vector3 axis{0, 0, 2};
    Matrix_RotationAxis(m, &axis, 90.0);
    // The caller's axis is itself normalised, from length 2 to 1, so pass a copy when the original
    // must survive.
    ExpectVector(axis, 0, 0, 1);
    ExpectRow(Transform(m, {{1, 0, 0, 1}}), 0, 1, 0, 1);

    // The negated angle matches the plain rotations, which is how the 3D transforms use it.
    const struct
    {
        Vector3 axis;
        float* (*rotate)(float*, double);
    } cases[] = {
        {{3, 0, 0}, Matrix_RotationX}, {{0, 0.5f, 0}, Matrix_RotationY}, {{0, 0, 1}, Matrix_RotationZ}};
    for (const auto& c : cases)
    {
        // The call writes to its axis, and the cases are const, so it gets a copy.
        Vector3 a = c.axis;
        float expect[16];
        c.rotate(expect, 37.0);
        Matrix_RotationAxis(z, &a, -37.0);
        for (int i = 0; i < 16; ++i) EXPECT_NEAR(z[i], expect[i], 1e-6f) << i;
    }

    // A diagonal axis keeps points on it and turns the others about it.
    Vector3 diagonal{1, 1, 1};
    Matrix_RotationAxis(m, &diagonal, 120.0);
    ExpectRow(Transform(m, {{2, 2, 2, 1}}), 2, 2, 2, 1, 1e-5f);
    // A turn of 120 degrees about (1, 1, 1) cycles the axes, taking x to y.
    ExpectRow(Transform(m, {{1, 0, 0, 1}}), 0, 1, 0, 1, 1e-6f);
}

TEST(Matrix, LookAt)
{
    float m[16];
    const Vector3 eye{0, 0, -10}, target{0, 0, 0}, up{0, 5, 0};
    const float straight[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    ExpectMatrix(Matrix_LookAt(m, &eye, &target, &up), straight);

    // Looking along +x from (2, 3, 4): forward becomes view z, and world +z lies to the left.
    const Vector3 eye2{2, 3, 4}, target2{7, 3, 4}, up2{0, 1, 0};
    Matrix_LookAt(m, &eye2, &target2, &up2);
    // The view axes form the columns, and the last row is minus the eye's dot product with each.
    // View x is (0, 0, -1), which gives 4 for the eye (2, 3, 4); up gives -3 and forward -2.
    const float sideways[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 4, -3, -2, 1};
    ExpectMatrix(m, sideways);
    ExpectRow(Transform(m, {{7, 3, 4, 1}}), 0, 0, 5, 1);
    ExpectRow(Transform(m, {{2, 3, 5, 1}}), -1, 0, 0, 1);

    // An up vector that leans forward is made perpendicular.
    const Vector3 up3{0, 1, 1};
    Matrix_LookAt(m, &eye, &target, &up3);
    ExpectMatrix(m, straight);
}

TEST(Matrix, Projections)
{
    float m[16];
    // The arguments are width, height, near and far: half the width or height maps to 1, and depth
    // runs from 0 at near to 1 at far.
    Matrix_Ortho(m, 640, 480, 0, 1);
    ExpectRow(Transform(m, {{320, 240, 0, 1}}), 1, 1, 0, 1);
    ExpectRow(Transform(m, {{-320, 240, 1, 1}}), -1, 1, 1, 1);
    const float ortho[16] = {2.0f / 640, 0, 0, 0, 0, 2.0f / 480, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrix(m, ortho, 0);
    // A negative height flips y: 25 * 2 / -50 = -1.
    Matrix_Ortho(m, 100, -50, 1, 32000);
    ExpectRow(Transform(m, {{50, 25, 1, 1}}), 1, -1, 0, 1);
    ExpectRow(Transform(m, {{0, 0, 32000, 1}}), 0, 0, 1, 1);

    Matrix_Perspective(m, 2, 4, 1, 101);
    const float persp[16] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
    ExpectMatrix(m, persp);
    ExpectRow(Transform(m, {{1, 2, 1, 1}}), 1, 1, 0, 1); // the near plane's corner
    // w takes the view depth, so depth is right only after the division: z = 101 * 1.01 - 1.01 =
    // 101 and w = 101, giving 1 at the far plane.
    Row far = Transform(m, {{0, 0, 101, 1}});
    EXPECT_NEAR(far.v[2] / far.v[3], 1.0f, 1e-6f);

    // This angle is in radians, unlike the rotations' degrees. A vertical field of 90 degrees
    // gives a y scale of 1, and the aspect of 2 halves the x scale.
    Matrix_PerspectiveFov(m, 1.5707964f, 2, 1, 101);
    const float fov[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0};
    ExpectMatrix(m, fov);
}
} // namespace
