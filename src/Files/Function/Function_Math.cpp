// The number functions of game code: kind tests, the random generator, rounding,
// powers and logarithms, trigonometry, collections of arguments and the 2D and
// 3D geometry of the game's degrees (y pointing down). The registrar also
// enters the string functions.
#include "Files/Base/Base.h"
#include "Files/Base/Base_Math.h"
#include "Files/Base/Base_Random.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Init.h"
#include "Files/Function/Function_Local.h"
#include "Files/Support/Support_File.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// Trigonometric answers smaller than this become exactly 0.
constexpr float kTrigSnap = 0.00001f;
// lengthdir answers this close to an integer become that integer.
constexpr double kLengthDirSnap = 0.0001;

// One file-wide instance, s_Math, holds this. The stored seed is a record beside the generator's
// own state: drawing numbers does not change it, so random_get_seed keeps answering the last seed
// set, not the generator's current position.
struct MathState
{
    uint32_t storedSeed = 0; // what random_get_seed answers; written only by the seed functions
};
MathState s_Math;

// Narrowing happens on purpose before the arithmetic, so the callers round their inputs to single
// precision first. Removing a call would change the last digits of answers that game code may
// compare.
float Single(double v)
{
    return static_cast<float>(v);
}

// Gives the handlers the signature the function tables need. The two instances are unnamed because
// no function here uses them. A handler that indexes args directly has to check argc first.
#define MATH_FN(name) void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

// ---- Kind tests and random numbers ----

MATH_FN(F_IsReal)
{
    // The argc test comes first so that args[0] is not read in a call without arguments; such a
    // call answers 0.
    Function_SetReal(result, argc >= 1 && args[0].kind == VALUE_REAL ? 1 : 0);
}

MATH_FN(F_IsString)
{
    Function_SetReal(result, argc >= 1 && args[0].kind == VALUE_STRING ? 1 : 0);
}

MATH_FN(F_Random)
{
    double f = Random_Fraction();
    Function_SetReal(result, f * Function_ArgReal(argc, args, 0));
}

MATH_FN(F_RandomRange)
{
    double a = Function_ArgReal(argc, args, 0);
    double b = Function_ArgReal(argc, args, 1);
    double f = Random_Fraction();
    // Taking the smaller bound and the absolute distance makes the order of the bounds irrelevant:
    // with a fraction of 0.25, both (10, 20) and (20, 10) give 10 + 0.25 * 10 = 12.5.
    Function_SetReal(result, std::fmin(a, b) + f * std::fabs(a - b));
}

MATH_FN(F_IRandom)
{
    double t = std::trunc(Function_ArgReal(argc, args, 0));
    double f = Random_Fraction();
    // The + 1 lets the upper bound itself come up: for an argument of 5, a fraction of 0.99 gives
    // 5.94, which truncates to 5. Without it the same fraction would give 4.
    Function_SetReal(result, std::trunc(f * (t + 1)));
}

MATH_FN(F_IRandomRange)
{
    double ta = std::trunc(Function_ArgReal(argc, args, 0));
    double tb = std::trunc(Function_ArgReal(argc, args, 1));
    double f = Random_Fraction();
    // The width counts both ends. For 2 and 4 it is 3, so a fraction of 0.9 gives 2.7, truncated
    // to 2, and the answer is 4. Both bounds lose their fractions before this.
    Function_SetReal(result, ta + std::trunc(f * (tb - ta + 1)));
}

// The one place that seeds the generator. Recording and seeding stay together here so that
// random_get_seed cannot disagree with the seed last handed to CRT_Srand.
void SeedWith(uint32_t seed)
{
    s_Math.storedSeed = seed;
    CRT_Srand(seed);
}

MATH_FN(F_RandomSetSeed)
{
    // Truncated, then taken modulo 2^32, so -1 is 4,294,967,295.
    double m = std::fmod(std::trunc(Function_ArgReal(argc, args, 0)), 4294967296.0);
    // fmod keeps the sign of its dividend, so a negative remainder is moved up into 0 to
    // 4,294,967,295 before the cast; casting a negative double to an unsigned type is undefined.
    if (m < 0) m += 4294967296.0;
    // An infinite or NaN argument comes out of fmod as NaN, which has no valid integer cast; seed
    // 0 is used for it.
    SeedWith(std::isfinite(m) ? static_cast<uint32_t>(m) : 0u);
    Function_SetReal(result, 0);
}

MATH_FN(F_RandomGetSeed)
{
    (void)argc;
    (void)args;
    Function_SetReal(result, s_Math.storedSeed);
}

// Mixes the timer's two halves into a seed. For a timer value of 0x0000000100020003 the halves add
// up to 0x00020004, the low half with its 16-bit parts swapped is 0x00030002, and their exclusive
// or gives the seed 0x00010006, answered as 65542.
MATH_FN(F_Randomize)
{
    (void)argc;
    (void)args;
    const uint64_t t = static_cast<uint64_t>(Timer_Get());
    const int32_t hi = static_cast<int32_t>(t >> 32);
    const uint32_t lo = static_cast<uint32_t>(t);
    int64_t sum = static_cast<int64_t>(hi) + static_cast<int64_t>(lo);
    const uint32_t low = static_cast<uint32_t>(sum) ^ ((lo << 16) | (lo >> 16));
    // Only the low 32 bits are replaced; a carry or a negative high half stays in the upper bits
    // of the answer. Passing that answer to random_set_seed still gives the same seed, because the
    // modulo there drops the upper bits.
    sum = static_cast<int64_t>((static_cast<uint64_t>(sum) & 0xFFFFFFFF00000000ull) | low);
    SeedWith(low);
    Function_SetReal(result, static_cast<double>(sum));
}

// ---- Rounding, powers and logarithms ----

// A real as a signed 32-bit integer; outside that range -2,147,483,648.
double AsInt32(double v)
{
    // Written as a negated range test so that NaN, which fails every comparison, also takes the
    // out-of-range answer.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return INT32_MIN;
    return v;
}

MATH_FN(F_Abs)
{
    Function_SetReal(result, std::fabs(Single(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Round)
{
    // The rounding is left to Function_ArgInt, so this follows the same conversion as the integer
    // arguments other functions read through it.
    Function_SetReal(result, Function_ArgInt(argc, args, 0));
}
MATH_FN(F_Floor)
{
    // Flooring is done in double precision and the range is checked on the result, so
    // 3,000,000,000.5 answers -2,147,483,648 and not 3,000,000,000.
    Function_SetReal(result, AsInt32(std::floor(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Ceil)
{
    Function_SetReal(result, AsInt32(std::ceil(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Sign)
{
    double x = Function_ArgReal(argc, args, 0);
    // Zero and NaN both fail the two comparisons and answer 0.
    Function_SetReal(result, x < 0 ? -1 : (x > 0 ? 1 : 0));
}
MATH_FN(F_Frac)
{
    double x = Function_ArgReal(argc, args, 0);
    // Truncation goes toward zero, so the fraction keeps the sign of x: -2.75 gives -0.75.
    Function_SetReal(result, x - std::trunc(x));
}
MATH_FN(F_Sqrt)
{
    Function_SetReal(result, std::sqrt(Function_ArgReal(argc, args, 0)));
}
MATH_FN(F_Sqr)
{
    double x = Function_ArgReal(argc, args, 0);
    Function_SetReal(result, x * x);
}
MATH_FN(F_Exp)
{
    Function_SetReal(result, std::exp(Function_ArgReal(argc, args, 0)));
}
MATH_FN(F_Ln)
{
    Function_SetReal(result, std::log(Function_ArgReal(argc, args, 0)));
}
MATH_FN(F_Log2)
{
    // A quotient of two natural logarithms; its last digits can differ from those of std::log2,
    // even for exact powers of two.
    Function_SetReal(result, std::log(Function_ArgReal(argc, args, 0)) / std::log(2.0));
}
MATH_FN(F_Log10)
{
    Function_SetReal(result, std::log10(Function_ArgReal(argc, args, 0)));
}
MATH_FN(F_Power)
{
    // A negative base with a fractional exponent gives NaN, which is passed on as the answer
    // without a report.
    Function_SetReal(result, std::pow(Function_ArgReal(argc, args, 0), Function_ArgReal(argc, args, 1)));
}
MATH_FN(F_Logn)
{
    // The value comes first and the base second: logn(8, 2) is ln 8 / ln 2, about 3.
    Function_SetReal(result,
                     std::log(Function_ArgReal(argc, args, 0)) / std::log(Function_ArgReal(argc, args, 1)));
}

// ---- Trigonometry (single precision, tiny answers snapped to 0) ----

void SetTrig(ScriptValue* result, float v)
{
    // Hides the rounding error of single precision: the sine of pi as a float is about
    // -0.00000009, and game code gets exactly 0.
    Function_SetReal(result, std::fabs(v) < kTrigSnap ? 0.0 : static_cast<double>(v));
}

MATH_FN(F_Sin)
{
    SetTrig(result, std::sin(Single(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Cos)
{
    SetTrig(result, std::cos(Single(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Tan)
{
    SetTrig(result, std::tan(Single(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Arcsin)
{
    // Narrowing before the range test lets a value just over the limit pass: 1.00000001 becomes
    // 1.0f.
    float x = Single(Function_ArgReal(argc, args, 0));
    // The negated test also catches NaN. After the report the function returns without writing
    // result, so result keeps what the caller put there.
    if (!(x >= -1.0f && x <= 1.0f))
    {
        Code_Error_Report("Error in function arcsin().", false);
        return;
    }
    SetTrig(result, std::asin(x));
}
MATH_FN(F_Arccos)
{
    float x = Single(Function_ArgReal(argc, args, 0));
    // Same test and same early return as in arcsin: NaN is refused too, and result stays
    // unwritten.
    if (!(x >= -1.0f && x <= 1.0f))
    {
        Code_Error_Report("Error in function arccos().", false);
        return;
    }
    SetTrig(result, std::acos(x));
}
MATH_FN(F_Arctan)
{
    SetTrig(result, std::atan(Single(Function_ArgReal(argc, args, 0))));
}
MATH_FN(F_Arctan2)
{
    // The vertical part is the first argument and the horizontal part the second, in the order of
    // std::atan2.
    SetTrig(result,
            std::atan2(Single(Function_ArgReal(argc, args, 0)), Single(Function_ArgReal(argc, args, 1))));
}
MATH_FN(F_DegToRad)
{
    Function_SetReal(result, Function_ArgReal(argc, args, 0) * kPi / 180.0);
}
MATH_FN(F_RadToDeg)
{
    Function_SetReal(result, Function_ArgReal(argc, args, 0) * 180.0 / kPi);
}

// ---- Collections of arguments ----

// The smallest (sign 1) or largest (sign -1) argument, the first of equal ones.
void Extreme(ScriptValue* result, int32_t argc, const ScriptValue* args, int sign, const char* error)
{
    // Without arguments there is no first value to start from, so result is left as it was.
    if (argc <= 0) return;
    // All kinds are checked before the comparison starts, so a string in any position stops the
    // call with nothing written to result.
    for (int32_t i = 0; i < argc; ++i)
        if (args[i].kind == VALUE_STRING)
        {
            Code_Error_Report(error, false);
            return;
        }
    double best = args[0].real;
    // Multiplying both sides by -1 turns the search for the smallest into one for the largest: for
    // max(2, 7), -7 < -2 holds and 7 is taken. The strict comparison keeps the first of equal
    // values.
    for (int32_t i = 1; i < argc; ++i)
        if (sign * args[i].real < sign * best) best = args[i].real;
    Function_SetReal(result, best);
}

MATH_FN(F_Min)
{
    Extreme(result, argc, args, 1, "Error min(): illegal argument; strings not permitted");
}
MATH_FN(F_Max)
{
    Extreme(result, argc, args, -1, "Error max(): illegal argument; strings not permitted");
}

MATH_FN(F_Mean)
{
    if (argc <= 0) return;
    double sum = 0;
    for (int32_t i = 0; i < argc; ++i) sum += args[i].real;
    Function_SetReal(result, sum / argc);
}

MATH_FN(F_Median)
{
    if (argc <= 0) return;
    // Selection of the smallest remaining value, up to the middle one.
    const int32_t n = argc;
    // Works on a copy, so the swaps below do not reorder the caller's arguments.
    std::vector<double> values(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) values[i] = args[i].real;
    // Each pass puts the next smallest value at position i, so sorting can stop at n / 2. For 5,
    // 1, 4, 2 the passes leave 1, 2, 4 in front and the answer is values[2] = 4, the upper of the
    // two middle values.
    for (int32_t i = 0; i <= n / 2; ++i)
    {
        int32_t least = i;
        for (int32_t j = i + 1; j < n; ++j)
            if (values[j] < values[least]) least = j;
        double t = values[i];
        values[i] = values[least];
        values[least] = t;
    }
    Function_SetReal(result, values[n / 2]);
}

MATH_FN(F_Choose)
{
    if (argc <= 0) return;
    int32_t i = Random_Int(argc);
    // Both clamps keep the index inside args whatever Random_Int answers.
    if (i > argc - 1) i = argc - 1;
    if (i < 0) i = 0;
    // Copies the whole value instead of its number, so strings can be chosen too.
    Function_SetCopy(result, &args[i]);
}

MATH_FN(F_Clamp)
{
    if (argc <= 0) return;
    double x = args[0].real;
    double lo = Function_ArgReal(argc, args, 1);
    double hi = Function_ArgReal(argc, args, 2);
    // The upper bound is applied last and wins if the bounds are crossed: clamp(5, 8, 3) goes up
    // to 8 and then down to 3.
    if (x < lo) x = lo;
    if (x > hi) x = hi;
    Function_SetReal(result, x);
}

MATH_FN(F_Lerp)
{
    // The three values are read straight from args, so any other count leaves result untouched.
    if (argc != 3) return;
    double a = args[0].real;
    // The amount is not limited to 0 to 1: from 10 to 20, 0.25 gives 12.5 and 1.5 gives 25.
    Function_SetReal(result, a + (args[1].real - a) * args[2].real);
}

// ---- Geometry ----

MATH_FN(F_PointDistance)
{
    // Coordinates are narrowed one by one before the subtraction, and the rest is also single
    // precision. Offsets of 3 and 4 give 5.
    float dx = Single(Function_ArgReal(argc, args, 2)) - Single(Function_ArgReal(argc, args, 0));
    float dy = Single(Function_ArgReal(argc, args, 3)) - Single(Function_ArgReal(argc, args, 1));
    Function_SetReal(result, std::sqrt(dx * dx + dy * dy));
}

MATH_FN(F_PointDistance3D)
{
    float dx = Single(Function_ArgReal(argc, args, 3)) - Single(Function_ArgReal(argc, args, 0));
    float dy = Single(Function_ArgReal(argc, args, 4)) - Single(Function_ArgReal(argc, args, 1));
    float dz = Single(Function_ArgReal(argc, args, 5)) - Single(Function_ArgReal(argc, args, 2));
    Function_SetReal(result, std::sqrt(dx * dx + dy * dy + dz * dz));
}

MATH_FN(F_PointDirection)
{
    float dx = Single(Function_ArgReal(argc, args, 2)) - Single(Function_ArgReal(argc, args, 0));
    float dy = Single(Function_ArgReal(argc, args, 3)) - Single(Function_ArgReal(argc, args, 1));
    // Vertical directions are answered exactly, without the rounding of atan2. With y pointing
    // down, a positive dy is 270 and a negative one 90; two equal points answer 0.
    if (dx == 0.0f)
    {
        Function_SetReal(result, dy > 0 ? 270 : (dy < 0 ? 90 : 0));
        return;
    }
    float a = Single(std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
    float degrees = Single(static_cast<double>(a) * 180.0 / kPi);
    // Turns the angle round because y points down, and keeps it from 0 up to 360. An offset of (1,
    // -1) has an angle of -45 and answers 45; (1, 1) has 45 and answers 315. Zero belongs to the
    // first branch, or pointing right would answer 360.
    Function_SetReal(result, degrees <= 0 ? -degrees : 360.0f - degrees);
}

// len times the cosine (x) or minus the sine (y) of dir, snapped to an integer
// when it lies that close to one.
double LengthDir(double len, double dir, bool y)
{
    float radians = Single(static_cast<double>(Single(dir)) * kPi / 180.0);
    float f = y ? std::sin(radians) : std::cos(radians);
    float v = f * Single(len);
    // The sign flips because y points down: length 10 at 90 degrees gives -10, which is up on the
    // screen.
    if (y) v = -v;
    float whole = std::trunc(v);
    float fraction = v - whole;
    // The test uses what is left after truncation toward zero: 5.00003 becomes 5, and the tiny
    // cosine left over at 90 degrees becomes 0.
    return std::fabs(fraction) < kLengthDirSnap ? whole : v;
}

MATH_FN(F_LengthDirX)
{
    Function_SetReal(result,
                     LengthDir(Function_ArgReal(argc, args, 0), Function_ArgReal(argc, args, 1), false));
}
MATH_FN(F_LengthDirY)
{
    Function_SetReal(result,
                     LengthDir(Function_ArgReal(argc, args, 0), Function_ArgReal(argc, args, 1), true));
}

MATH_FN(F_DotProduct)
{
    double r = 0;
    // The first vector's components come before the second's, hence the offset of 2: for 1, 2, 3,
    // 4 the sum is 1 * 3 + 2 * 4 = 11. This stays in double precision, unlike the normalised form.
    for (int32_t i = 0; i < 2; ++i)
        r += Function_ArgReal(argc, args, i) * Function_ArgReal(argc, args, i + 2);
    Function_SetReal(result, r);
}
MATH_FN(F_DotProduct3D)
{
    double r = 0;
    for (int32_t i = 0; i < 3; ++i)
        r += Function_ArgReal(argc, args, i) * Function_ArgReal(argc, args, i + 3);
    Function_SetReal(result, r);
}

// The dot product of two n-vectors (n 2 or 3) over the product of their lengths.
void DotNormalised(ScriptValue* result, int32_t argc, const ScriptValue* args, int32_t n)
{
    // Room for three components, so n must not exceed 3.
    float a[3] = {}, b[3] = {};
    for (int32_t i = 0; i < n; ++i)
    {
        a[i] = Single(Function_ArgReal(argc, args, i));
        b[i] = Single(Function_ArgReal(argc, args, i + n));
    }
    double dot = 0;
    float la = 0, lb = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        dot += static_cast<double>(a[i]) * b[i];
        la += a[i] * a[i];
        lb += b[i] * b[i];
    }
    la = std::sqrt(la);
    lb = std::sqrt(lb);
    // For (3, 4) and (4, 3) the dot product is 24 and both lengths are 5, so the answer is 24 / 25
    // = 0.96.
    Function_SetReal(result, dot / (static_cast<double>(la) * lb));
}
MATH_FN(F_DotProductNormalised)
{
    DotNormalised(result, argc, args, 2);
}
MATH_FN(F_DotProduct3DNormalised)
{
    DotNormalised(result, argc, args, 3);
}
#undef MATH_FN
} // namespace

// Enters the functions in a fixed order: the first table, the string functions, then the geometry.
// A count of -1 goes with handlers that work from argc, such as min and choose; min3 and max3
// share the handlers of min and max with a fixed count.
void Function_Math_Init()
{
    static const FunctionEntry kBefore[] =
        {
            {"is_real", F_IsReal, 1},
            {"is_string", F_IsString, 1},
            {"random", F_Random, 1},
            {"random_range", F_RandomRange, 2},
            {"irandom", F_IRandom, 1},
            {"irandom_range", F_IRandomRange, 2},
            {"random_set_seed", F_RandomSetSeed, 1},
            {"random_get_seed", F_RandomGetSeed, 0},
            {"randomize", F_Randomize, 0},
            {"abs", F_Abs, 1},
            {"round", F_Round, 1},
            {"floor", F_Floor, 1},
            {"ceil", F_Ceil, 1},
            {"sign", F_Sign, 1},
            {"frac", F_Frac, 1},
            {"sqrt", F_Sqrt, 1},
            {"sqr", F_Sqr, 1},
            {"exp", F_Exp, 1},
            {"ln", F_Ln, 1},
            {"log2", F_Log2, 1},
            {"log10", F_Log10, 1},
            {"sin", F_Sin, 1},
            {"cos", F_Cos, 1},
            {"tan", F_Tan, 1},
            {"arcsin", F_Arcsin, 1},
            {"arccos", F_Arccos, 1},
            {"arctan", F_Arctan, 1},
            {"arctan2", F_Arctan2, 2},
            {"degtorad", F_DegToRad, 1},
            {"radtodeg", F_RadToDeg, 1},
            {"power", F_Power, 2},
            {"logn", F_Logn, 2},
            {"min", F_Min, -1},
            {"max", F_Max, -1},
            {"min3", F_Min, 3},
            {"max3", F_Max, 3},
            {"mean", F_Mean, -1},
            {"median", F_Median, -1},
            {"choose", F_Choose, -1},
            {"clamp", F_Clamp, 3},
            {"lerp", F_Lerp, 3},
        },
                               kAfter[] = {
                                   {"point_distance", F_PointDistance, 4},
                                   {"point_direction", F_PointDirection, 4},
                                   {"lengthdir_x", F_LengthDirX, 2},
                                   {"lengthdir_y", F_LengthDirY, 2},
                                   {"point_distance_3d", F_PointDistance3D, 6},
                                   {"dot_product", F_DotProduct, 4},
                                   {"dot_product_normalised", F_DotProductNormalised, 4},
                                   {"dot_product_3d", F_DotProduct3D, 6},
                                   {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
                               };
    Function_AddAll(kBefore);
    Function_String_Register();
    Function_AddAll(kAfter);
}
