// Colour packing and HSV conversions, colour blending, three-component vectors
// and the 4 x 4 transform matrices of the drawing code.
//
// Colours are packed 0x00BBGGRR (red in the low byte). A byte triple is three
// consecutive bytes; an HSV triple holds hue, saturation and value, each 0..255
// (hue 0..255 spans 0..360 degrees). Matrices are 16 floats, row-major
// (m[r][c] at 4r + c), for row vectors: a point is (x, y, z, 1) times the
// matrix, so translations stand in row 3.
#pragma once

#include <cstdint>

struct Vector3
{
    float x; // first component; uninitialised
    float y; // second component; uninitialised
    float z; // third component; uninitialised
};

// ---- Colours ----
void Colour_Set(uint8_t* triple, int32_t a, int32_t b, int32_t c);         // (a, b, c), each cut to a byte
void Colour_SetReversed(uint8_t* triple, int32_t a, int32_t b, int32_t c); // (c, b, a)
int32_t Colour_Pack(const uint8_t* triple); // first * 65536 + second * 256 + third
void Colour_GetHSV(int32_t colour, uint8_t* hsv);
int32_t Colour_FromHSV(const uint8_t* hsv);
// Per channel round(a * (1 - t) + b * t), ties to even, keeping the low byte.
int32_t Colour_Merge(int32_t a, int32_t b, float t);

// ---- Vectors ----
void Vector3_Sub(Vector3* out, const Vector3* a, const Vector3* b); // out := a - b
float Vector3_Dot(const Vector3* a, const Vector3* b);
// Scales by 1 / length; a zero vector becomes non-finite (callers avoid it).
void Vector3_Normalise(Vector3* v);
void Vector3_Normalise(Vector3* out, const Vector3* v);
void Vector3_Cross(const Vector3* a, const Vector3* b, Vector3* out); // out := a x b

// ---- Matrices: each writes all 16 elements of out and returns out ----
// Angles in degrees are turned into radians in single precision. The X, Y and Z
// rotations carry the sine with the opposite sign of the usual row-vector form.
float* Matrix_Multiply(float* out, const float* a, const float* b); // out := a . b
float* Matrix_RotationX(float* out, double degrees);
float* Matrix_RotationY(float* out, double degrees);
float* Matrix_RotationZ(float* out, double degrees);
float* Matrix_RotationAxis(float* out, Vector3* axis, double degrees); // normalises axis in place
float* Matrix_LookAt(float* out, const Vector3* eye, const Vector3* target, const Vector3* up); // left-handed
float* Matrix_PerspectiveFov(float* out, float fovY, float aspect, float zNear,
                             float zFar); // fovY in radians
float* Matrix_Perspective(float* out, float width, float height, float zNear, float zFar);
float* Matrix_Ortho(float* out, float width, float height, float zNear, float zFar);
