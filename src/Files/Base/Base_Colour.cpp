/*
 * Converts colours between packed integers, byte triples and HSV, and builds the vectors and 4x4
 * matrices used for 3D views. Matrices are 16 floats stored row by row, with translation in the
 * last row, so a point is a row vector multiplied from the left. The matrix builders fill a buffer
 * supplied by the caller and return it, which allows calls to be nested. Matrix_LookAt and
 * Matrix_RotationAxis rely on the vector functions, and the rotation builders take degrees whereas
 * Matrix_PerspectiveFov takes radians.
 */
#include "Files/Base/Base_Colour.h"

#include <cmath>
#include <cstring>

namespace
{
// A packed colour holds red in its low byte, then green, then blue, so 0x0000FF is pure red. The
// masks drop anything above bit 23.
inline int Red(int32_t c)
{
    return c & 0xFF;
}
inline int Green(int32_t c)
{
    return (c >> 8) & 0xFF;
}
inline int Blue(int32_t c)
{
    return (c >> 16) & 0xFF;
}

// Low byte of a real rounded to the nearest integer, ties to even. A non-finite
// value gives 0, as the hardware's integer conversion of it does.
int RoundToLowByte(double v)
{
    if (!std::isfinite(v)) return 0;
    double m = std::fmod(std::nearbyint(v), 256.0);
    // fmod keeps the sign of its input, so -10 is brought to 246, the low byte of the integer -10.
    if (m < 0) m += 256.0;
    return static_cast<int>(m);
}

// Drops the fraction, so 212.5 becomes 212. Going through int means only the low byte of a larger
// value is kept.
inline uint8_t TruncToByte(float v)
{
    return static_cast<uint8_t>(static_cast<int>(v));
}

// Degrees to radians with the single-precision factor, rounded to single precision.
inline float Radians(double degrees)
{
    return static_cast<float>(degrees * static_cast<double>(0.017453292f));
}

inline float* Zero(float* out)
{
    std::memset(out, 0, 16 * sizeof(float));
    return out;
}
} // namespace

// ---- Colours ----

void Colour_Set(uint8_t* triple, int32_t a, int32_t b, int32_t c)
{
    triple[0] = static_cast<uint8_t>(a);
    triple[1] = static_cast<uint8_t>(b);
    triple[2] = static_cast<uint8_t>(c);
}

// Stores the triple so that Colour_Pack puts a in the low byte: 255, 0, 0 is stored as 0, 0, 255
// and packs to 255, which Red reads back as 255.
void Colour_SetReversed(uint8_t* triple, int32_t a, int32_t b, int32_t c)
{
    Colour_Set(triple, c, b, a);
}

// The first byte lands highest: 1, 2, 3 gives 65536 + 512 + 3 = 66051.
int32_t Colour_Pack(const uint8_t* triple)
{
    return triple[0] * 65536 + triple[1] * 256 + triple[2];
}

// Hue, saturation and value are each scaled to 0..255. Pure green has hue 120 degrees, stored as
// 120 * 255 / 360 = 85, with saturation and value 255.
void Colour_GetHSV(int32_t colour, uint8_t* hsv)
{
    const float r = Red(colour) / 255.0f, g = Green(colour) / 255.0f, b = Blue(colour) / 255.0f;
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    const float v = max;
    float s = 0.0f, h = 0.0f;
    // Black would divide by zero here, and a grey, with saturation 0, would do so in the hue
    // below; both keep hue 0.
    if (max != 0.0f)
    {
        s = (max - min) / max;
        if (s != 0.0f)
        {
            const float d = max - min;
            if (r == max)
                h = (g - b) * 60.0f / d;
            else if (g == max)
                h = (b - r) * 60.0f / d + 120.0f;
            else
                h = (r - g) * 60.0f / d + 240.0f;
            // Hues between magenta and red come out negative: red and blue at full give -60, which
            // becomes 300 and is stored as 212.
            if (h < 0.0f) h += 360.0f;
        }
    }
    hsv[0] = TruncToByte(h * 255.0f / 360.0f);
    hsv[1] = TruncToByte(s * 255.0f);
    hsv[2] = TruncToByte(v * 255.0f);
}

// Splits the hue circle into six sectors of 60 degrees and blends within one. Stored hue 85 is 120
// degrees, so sector 2 with fraction 0: red and blue are 0, green is full, and the result is
// 65280. Saturation 0 skips this and returns a grey.
int32_t Colour_FromHSV(const uint8_t* hsv)
{
    const float s = hsv[1] / 255.0f, v = hsv[2] / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f)
    {
        float e = hsv[0] * 360.0f / 255.0f;
        // A stored hue of 255 is a full turn and means the same red as 0. The wrap also keeps
        // sector within 0..5, leaving 5 for the default case.
        if (e == 360.0f) e = 0.0f;
        const float f = e / 60.0f;
        const int sector = static_cast<int>(f);
        const float fraction = f - static_cast<float>(sector);
        const float p = (1.0f - s) * v;
        const float q = (1.0f - fraction * s) * v;
        const float t = (1.0f - (1.0f - fraction) * s) * v;
        switch (sector)
        {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return TruncToByte(r * 255.0f) + TruncToByte(g * 255.0f) * 256 + TruncToByte(b * 255.0f) * 65536;
}

// Blends each channel on its own: t = 0 gives a, t = 1 gives b, and 0 with 255 at 0.5 is 127.5,
// rounded to 128. For t outside 0..1 a channel wraps instead of clamping, so 0 and 255 at t = 2
// give 510, kept as 254.
int32_t Colour_Merge(int32_t a, int32_t b, float t)
{
    const float u = 1.0f - t;
    auto mix = [&](int ca, int cb)
    { return RoundToLowByte(double(ca) * double(u) + double(cb) * double(t)); };
    return mix(Red(a), Red(b)) | mix(Green(a), Green(b)) << 8 | mix(Blue(a), Blue(b)) << 16;
}

// ---- Vectors ----

void Vector3_Sub(Vector3* out, const Vector3* a, const Vector3* b)
{
    *out = Vector3{a->x - b->x, a->y - b->y, a->z - b->z};
}

float Vector3_Dot(const Vector3* a, const Vector3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

// v must not have length zero: the factor would be infinite and the result not a number. out may
// be v, because the new vector is complete before it is stored.
void Vector3_Normalise(Vector3* out, const Vector3* v)
{
    const float factor = 1.0f / std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    *out = Vector3{v->x * factor, v->y * factor, v->z * factor};
}

void Vector3_Normalise(Vector3* v)
{
    Vector3_Normalise(v, v);
}

// The order of a and b sets the sign: x cross y gives +z, y cross x gives -z. out may be either
// input.
void Vector3_Cross(const Vector3* a, const Vector3* b, Vector3* out)
{
    *out = Vector3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
}

// ---- Matrices ----

float* Matrix_Multiply(float* out, const float* a, const float* b)
{
    // Built aside so that out may be a or b without reading half-written rows.
    float m[16];
    // With row vectors the product applies a first and then b, so swapping the arguments changes
    // the result.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) sum += a[4 * i + k] * b[4 * k + j];
            m[4 * i + j] = sum;
        }
    std::memcpy(out, m, sizeof m);
    return out;
}

// At 90 degrees +y turns to -z; the sign of s in out[6] and out[9] sets that direction.
float* Matrix_RotationX(float* out, double degrees)
{
    const float r = Radians(degrees), c = std::cos(r), s = std::sin(r);
    Zero(out);
    out[0] = 1.0f;
    out[5] = c;
    out[6] = -s;
    out[9] = s;
    out[10] = c;
    out[15] = 1.0f;
    return out;
}

// At 90 degrees +x turns to +z.
float* Matrix_RotationY(float* out, double degrees)
{
    const float r = Radians(degrees), c = std::cos(r), s = std::sin(r);
    Zero(out);
    out[0] = c;
    out[2] = s;
    out[5] = 1.0f;
    out[8] = -s;
    out[10] = c;
    out[15] = 1.0f;
    return out;
}

// At 90 degrees +x turns to -y.
float* Matrix_RotationZ(float* out, double degrees)
{
    const float r = Radians(degrees), c = std::cos(r), s = std::sin(r);
    Zero(out);
    out[0] = c;
    out[1] = -s;
    out[4] = s;
    out[5] = c;
    out[10] = 1.0f;
    out[15] = 1.0f;
    return out;
}

// Normalises the caller's axis in place, so the vector passed in changes and must not be zero. The
// sine terms have the opposite sign to the three functions above: for axis (1, 0, 0) out[6] is +s,
// where Matrix_RotationX stores -s, so equal angles turn opposite ways.
float* Matrix_RotationAxis(float* out, Vector3* axis, double degrees)
{
    Vector3_Normalise(axis);
    const float r = Radians(degrees), c = std::cos(r), s = std::sin(r), k = 1.0f - c;
    const float x = axis->x, y = axis->y, z = axis->z;
    Zero(out);
    out[0] = c + x * x * k;
    out[1] = x * y * k + s * z;
    out[2] = x * z * k - s * y;
    out[4] = x * y * k - s * z;
    out[5] = c + y * y * k;
    out[6] = y * z * k + s * x;
    out[8] = x * z * k + s * y;
    out[9] = y * z * k - s * x;
    out[10] = c + z * z * k;
    out[15] = 1.0f;
    return out;
}

// Builds the camera's axes: z points from eye to target, x is up cross z, and y is z cross x. The
// last row moves the eye to the origin. With eye (0, 0, -10), target at the origin and up +y, the
// axes stay unturned and the target lands at depth 10. eye and target must differ, and up must not
// be parallel to the view, or a zero vector gets normalised.
float* Matrix_LookAt(float* out, const Vector3* eye, const Vector3* target, const Vector3* up)
{
    Vector3 z, u, x, y, t;
    Vector3_Sub(&z, target, eye);
    Vector3_Normalise(&z);
    Vector3_Normalise(&u, up);
    Vector3_Cross(&u, &z, &t);
    Vector3_Normalise(&x, &t);
    Vector3_Cross(&z, &x, &t);
    Vector3_Normalise(&y, &t);
    const float rows[16] = {x.x,
                            y.x,
                            z.x,
                            0.0f,
                            x.y,
                            y.y,
                            z.y,
                            0.0f,
                            x.z,
                            y.z,
                            z.z,
                            0.0f,
                            -Vector3_Dot(&x, eye),
                            -Vector3_Dot(&y, eye),
                            -Vector3_Dot(&z, eye),
                            1.0f};
    std::memcpy(out, rows, sizeof rows);
    return out;
}

// out[11] copies z into w for the perspective divide, after which depth runs from 0 at zNear to 1
// at zFar. With planes 1 and 3, out[10] is 1.5 and out[14] is -1.5: z = 1 gives 0, z = 3 gives 3 /
// 3 = 1. aspect must not be 0, nor the planes equal.
float* Matrix_PerspectiveFov(float* out, float fovY, float aspect, float zNear, float zFar)
{
    const float y = 1.0f / std::tan(fovY / 2.0f);
    Zero(out);
    out[0] = y / aspect;
    out[5] = y;
    out[10] = zFar / (zFar - zNear);
    out[11] = 1.0f;
    out[14] = -zNear * zFar / (zFar - zNear);
    return out;
}

// width and height are measured on the near plane: a point at x = width / 2, z = zNear becomes
// zNear / zNear = 1, the edge of the view.
float* Matrix_Perspective(float* out, float width, float height, float zNear, float zFar)
{
    Zero(out);
    out[0] = 2.0f * zNear / width;
    out[5] = 2.0f * zNear / height;
    out[10] = zFar / (zFar - zNear);
    out[11] = 1.0f;
    out[14] = -zNear * zFar / (zFar - zNear);
    return out;
}

float* Matrix_Ortho(float* out, float width, float height, float zNear, float zFar)
{
    Zero(out);
    out[0] = 2.0f / width;
    out[5] = 2.0f / height;
    out[10] = 1.0f / (zFar - zNear);
    out[14] = zNear / (zNear - zFar);
    out[15] = 1.0f;
    return out;
}
