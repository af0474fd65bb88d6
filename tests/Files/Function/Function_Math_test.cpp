/*
 * Calls the built-in math functions by name and compares kind and value exactly, mostly through
 * tables of name, arguments and expected result. Table rows run top to bottom in one call, so rows
 * that draw random numbers or read the stored seed depend on the rows before them. Functions that
 * report a problem are followed by a read of the error text, and later checks expect that text to
 * be empty again. The last tests run the functions from compiled source and check how the function
 * table is filled.
 */
#include "Files/Trundor/Trundor.h"
#include "Files/Base/Base_Random.h"
#include "FunctionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vl_test::Arg;

// One table row. The argument list does not own its values: an initializer_list refers to a
// temporary array that ends with the full Check(...) expression, so a row must not be kept beyond
// that call.
struct RealCase
{
    const char* name;
    std::initializer_list<Arg> args;
    // A NaN here means that the function has to return NaN.
    double out;
};
} // namespace

class MathTable : public vl_test::FunctionTest
{
public:
    // Mismatches are recorded without stopping, so one bad row does not hide the next ones; each
    // message carries the function name because a loop gives the same source position for all
    // rows.
    void Check(std::initializer_list<RealCase> cases)
    {
        for (const RealCase& k : cases)
        {
            vl_test::Out o = Call(k.name, k.args);
            // The kind is compared as well, since a string result could still carry a matching
            // number in its real field.
            EXPECT_EQ(o.kind, VALUE_REAL) << k.name;
            // NaN compares unequal even to itself, so an equality check would fail on the right
            // answer.
            if (std::isnan(k.out))
                EXPECT_TRUE(std::isnan(o.real)) << k.name << " gave " << o.real;
            else
                EXPECT_EQ(o.real, k.out) << k.name << " (" << k.args.size() << " arguments)";
        }
    }
};

TEST_F(MathTable, TheFirstDrawsAfterTheStartSeedAreTheGenerators)
{
    // Every function below takes one draw; after the seed the draws are
    // 15734, 17252, 2291, 16046, 9465, 19351, 15218, 12336, 30389, 8156.
    Call("random_set_seed", {2101988});
    // A draw is used as a fraction of 32768: random(32768) gives back the raw 15734, and the next
    // row uses 17252 / 32768 = 0.5265. irandom truncates its bound and adds 1, so irandom(99)
    // spans 100 values and 52.65 becomes 52. Inserting, removing or reordering a row shifts the
    // draws of all later rows and of choose below.
    Check({
        {"random", {32768}, 15734},
        {"irandom", {99}, 52},                        // 0.5264892578125 * 100
        {"irandom_range", {1, 6}, 1},                 // 0.069915771484375 * 6
        {"random_range", {20, 10}, 14.8968505859375}, // from the smaller bound
        {"irandom", {2.9}, 0},                        // the bound is truncated: 0.2888 * 3
        {"irandom_range", {1.7, 3}, 2},               // 1 + trunc(0.5905 * 3)
        {"random", {-2}, -0.9288330078125},
        {"irandom", {-3}, 0}, // 0.376 * -2 truncates toward zero
        {"random", {1}, 0.927398681640625},
    });
    // choose takes the tenth draw: 0.2489 * 5 picks the second argument, kind and all.
    vl_test::Out chosen = Call("choose", {"a", "b", 3, 4, 5});
    EXPECT_EQ(chosen.text, "b");
    EXPECT_EQ(chosen.kind, VALUE_STRING);
}

// Two states are kept apart here: the seed that random_get_seed answers, and the state of the
// generator itself. Seeding the generator directly leaves the first one alone, while
// random_set_seed changes both.
TEST_F(MathTable, TheStoredSeedIsOnlyWhatTheSeedFunctionsWrote)
{
    Check({{"random_set_seed", {12.9}, 0}});
    CRT_Srand(2101988); // as start-up seeds the generator: not a stored seed
    // 12.9 was truncated to 12, and the direct seeding in between did not replace it.
    Check({{"random_get_seed", {}, 12}});
    // Seeds wrap to 32 unsigned bits: -1 reads back as 4294967295, and 4294967303.9 in the next
    // line loses its fraction and then 2^32, leaving 7.
    Check({{"random_set_seed", {-1}, 0}, {"random_get_seed", {}, 4294967295.0}});
    Check({{"random_set_seed", {4294967296.0 + 7.9}, 0}, {"random_get_seed", {}, 7}});
    EXPECT_EQ(CRT_GetSeed(), 7u);
    // randomize answers a 64-bit value whose lower half is the seed.
    const double seed = Real("randomize");
    // The cast goes through int64_t because converting a negative or too large double straight to
    // an unsigned type is undefined; narrowing the integer afterwards keeps the lower 32 bits.
    EXPECT_EQ(Real("random_get_seed"), double(uint32_t(uint64_t(int64_t(seed)))));
    EXPECT_EQ(uint32_t(Real("random_get_seed")), CRT_GetSeed());
}

TEST_F(MathTable, RoundingPowersAndTrigonometry)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ties round to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. 1e10 does not fit 32 bits
    // and comes out as the lowest int32, -2147483648. Several results pass through single
    // precision: 3.1415927410125732 is pi as a float, which an exact comparison tells apart from
    // the double. The sine of the double nearest pi is about 1.2e-16, hence the snap to 0.
    Check({
        {"round", {2.5}, 2},
        {"round", {3.5}, 4},
        {"round", {-0.5}, 0},
        {"round", {-2.5}, -2},
        {"round", {1e10}, -2147483648.0},
        {"floor", {-0.5}, -1},
        {"floor", {1e10}, -2147483648.0},
        {"ceil", {-0.5}, 0},
        {"ceil", {2.1}, 3},
        {"abs", {0.1}, 0.10000000149011612}, // single precision
        {"abs", {-3}, 3},
        {"sign", {-0.001}, -1},
        {"sign", {0}, 0},
        {"frac", {-1.25}, -0.25},
        {"sqrt", {-1}, nan},
        {"sqr", {-3}, 9},
        {"log2", {8}, 3},
        {"log10", {1000}, 3},
        {"logn", {8, 2}, 3},
        {"power", {2, 10}, 1024},
        {"sin", {3.141592653589793}, 0}, // snapped
        {"cos", {0}, 1},
        {"tan", {0}, 0},
        {"arctan2", {1, 0}, double(float(3.141592653589793 / 2))},
        {"degtorad", {180}, 3.1415927410125732},
        {"radtodeg", {3.1415927410125732}, 180},
        {"is_real", {1}, 1},
        {"is_real", {"1"}, 0},
        {"is_string", {"1"}, 1},
    });
    // Also covers sqrt(-1) above, which answers NaN without a report, unlike arcsin and arccos
    // below.
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Real("arcsin", {1.5}), 0);
    EXPECT_EQ(LastError(), "Error in function arcsin().");
    EXPECT_EQ(Real("arccos", {-1.01}), 0);
    EXPECT_EQ(LastError(), "Error in function arccos().");
    // The limit 1 itself is still in range: it gives a quarter turn in single precision and raises
    // no error.
    EXPECT_EQ(Real("arcsin", {1}), double(float(3.141592653589793 / 2)));
    EXPECT_EQ(LastError(), "");
}

TEST_F(MathTable, CollectionsOfArguments)
{
    // With an even count, median takes the upper of the two middle values: 1, 2, 3, 4 gives 3, not
    // 2.5. clamp raises to the lower bound before cutting to the upper one, so 5 with bounds 10
    // and 0 becomes 10 and then 0. mean of "x" and 4 is (0 + 4) / 2 = 2.
    Check({
        {"min", {}, 0},
        {"min", {3, -1, 2}, -1},
        {"max", {3, -1, 2}, 3},
        {"min3", {5, 4, 6}, 4},
        {"mean", {1, 2, 6}, 3},
        {"mean", {"x", 4}, 2}, // a string counts as 0
        {"median", {1, 2, 3, 4}, 3},
        {"median", {4, 1, 3}, 3},
        {"median", {5}, 5},
        {"median", {}, 0},
        {"clamp", {5, 10, 0}, 0}, // the upper bound wins
        {"clamp", {-5, 0, 10}, 0},
        {"clamp", {5, 0, 10}, 5},
        {"clamp", {}, 0},
        {"lerp", {10, 20, 0.25}, 12.5},
        {"lerp", {10, 20}, 0}, // only with three arguments
        {"choose", {}, 0},
    });
    // The string given to mean in the table raised no report; min and max below refuse strings.
    EXPECT_EQ(LastError(), "");
    EXPECT_EQ(Real("min", {1, "a"}), 0);
    EXPECT_EQ(LastError(), "Error min(): illegal argument; strings not permitted");
    // min3 reports under the name min, so a search for the text "min3()" finds nothing.
    EXPECT_EQ(Real("min3", {"a", 1, 2}), 0);
    EXPECT_EQ(LastError(), "Error min(): illegal argument; strings not permitted");
    EXPECT_EQ(Real("max", {1, "a"}), 0);
    EXPECT_EQ(LastError(), "Error max(): illegal argument; strings not permitted");
}

TEST_F(MathTable, DirectionsAndLengthsInTheGamesDegrees)
{
    // The y axis points down, so (0, -1) is up and gives 90, and lengthdir_y(10, 90) is -10. From
    // (5, 5) to (4, 6) goes left and down, hence 225. Snapping to whole numbers is one-sided:
    // 3.00004 becomes 3, but 2.99996 stays as its single-precision value.
    Check({
        {"point_direction", {0, 0, 1, 0}, 0},
        {"point_direction", {0, 0, 0, -1}, 90},
        {"point_direction", {0, 0, -1, 0}, 180},
        {"point_direction", {0, 0, 0, 1}, 270},
        {"point_direction", {0, 0, 0, 0}, 0},
        {"point_direction", {0, 0, 1, -1}, 45},
        {"point_direction", {0, 0, 1, 1}, 315},
        {"point_direction", {5, 5, 4, 6}, 225},
        {"point_distance", {0, 0, 3, 4}, 5},
        {"point_distance_3d", {1, 1, 1, 3, 4, 7}, 7},
        {"lengthdir_x", {10, 90}, 0}, // snapped from a tiny cosine
        {"lengthdir_y", {10, 90}, -10},
        {"lengthdir_x", {10, 180}, -10},
        {"lengthdir_y", {10, 0}, 0},
        {"lengthdir_x", {3.00004, 0}, 3},
        {"lengthdir_x", {2.99996, 0}, double(2.99996f)}, // not near enough from below
        {"dot_product", {1, 2, 3, 4}, 11},
        {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"dot_product_normalised", {2, 0, 0, 5}, 0},
        {"dot_product_normalised", {3, 0, -7, 0}, -1},
        {"dot_product_3d_normalised", {0, 0, 2, 0, 0, 9}, 1},
    });
    EXPECT_TRUE(std::isnan(Real("dot_product_normalised", {0, 0, 1, 0}))); // 0 / 0, no report
    EXPECT_EQ(LastError(), "");
}

// Nothing is compared here: each function is called with no arguments and has to return. One that
// read its arguments without looking at the count would go past the array.
TEST_F(MathTable, FunctionsCalledWithoutTheirArgumentsReadNothingPastTheArray)
{
    // From bytecode the registered count is not enforced.
    for (const char* name : {"random", "irandom_range", "abs", "power", "arctan2", "clamp", "point_direction",
                             "lengthdir_y", "dot_product_3d_normalised", "is_real", "string_format"})
        Call(name);
}

TEST_F(MathTable, GameCodeCallsThemByName)
{
    // 2 + 4 * 10 = 42; the next lines add 90 + 10 = 100 and 5 + 2 * 3 = 11.
    EXPECT_EQ(Run("return round(2.5) + round(3.5) * 10"), "42");
    EXPECT_EQ(Run("return point_direction(0, 0, 0, -10) + lengthdir_y(10, 270)"), "100");
    EXPECT_EQ(Run("return median(9, 1, 5) + min(4, 2, 8) * max(1, 3)"), "11");
    // The compiler holds source calls to the registered count.
    EXPECT_NE(Run("return lerp(1, 2)").find("Wrong number of arguments"), std::string::npos);
}

TEST(FunctionRegistrars, EnterEachNameOnceInTheirOrder)
{
    Game_Reset();
    // Runs one registrar and returns how many entries it added, so the counts below do not depend
    // on what the table held before.
    auto entered = [](void (*registrar)())
    {
        const int32_t before = g_FunctionCount;
        registrar();
        return g_FunctionCount - before;
    };
    EXPECT_EQ(entered(Function_Math_Init), 41 + 23 + 9);
    EXPECT_EQ(entered(Function_Misc_Init), 95);
    EXPECT_EQ(entered(Function_Data_Structures_Init), 110);
    // Compares each pair once over the whole table, so a name entered by two different registrars
    // is caught as well.
    for (int32_t i = 0; i < g_FunctionCount; ++i)
        for (int32_t j = i + 1; j < g_FunctionCount; ++j)
            EXPECT_STRNE(g_FunctionTable[i].name, g_FunctionTable[j].name);
    int32_t lerp, real, count, distance, clipboard, date;
    // The indices are uninitialised until found, so a missing name has to end the test before they
    // are compared.
    ASSERT_TRUE(Code_Function_Find("lerp", &lerp) && Code_Function_Find("real", &real) &&
                Code_Function_Find("string_count", &count) &&
                Code_Function_Find("point_distance", &distance) &&
                Code_Function_Find("clipboard_get_text", &clipboard) &&
                Code_Function_Find("date_current_datetime", &date));
    // These neighbours pin the order of registration: each pair must have adjacent indices, so an
    // entry slipped in between fails here even if the totals were adjusted.
    EXPECT_EQ(real, lerp + 1);
    EXPECT_EQ(distance, count + 1);
    EXPECT_EQ(date, clipboard + 1);
    Game_Reset();
}
