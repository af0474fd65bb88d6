// External definitions and calls against a library the tests build: the
// argument and result kinds in the combinations allowed, the limits, freeing
// by path, and calls switched off.
#include "Host/Dll/HostDll.h"

#include "Platform/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
const char* kLibrary = VL_TEST_EXTERNAL_LIBRARY;

// A script value: a real, or a string holding its own copy of the text.
ScriptValue Value(double real)
{
    return ScriptValue{VALUE_REAL, nullptr, real};
}
ScriptValue Value(const char* text)
{
    // A null text gives a string value without a block, which is not the same as an empty string.
    // Otherwise the block includes the ending zero and belongs to the value until
    // ScriptValue_FreeString.
    ScriptValue v{VALUE_STRING, nullptr, 0};
    if (text)
    {
        v.string = static_cast<char*>(VL_ALLOC(std::strlen(text) + 1, true));
        std::memcpy(v.string, text, std::strlen(text) + 1);
    }
    return v;
}

// The outcome of a call, copied out so that it stays valid after the script value is freed.
// hasText tells a null string from an empty one.
struct Result
{
    int32_t kind = VALUE_REAL;
    double real = 0;
    bool hasText = false;
    std::string text;
};

class Dll : public ::testing::Test
{
protected:
    // Resetting on both sides keeps definitions from leaking between tests, so the first index in
    // a test is 0.
    void SetUp() override { External_Reset(); }
    void TearDown() override { External_Reset(); }

    // Answers the index of the new definition, or -1 when it is refused.
    int32_t Define(const char* name, std::vector<int32_t> kinds, int32_t result, const char* path = kLibrary)
    {
        return External_Define(path, name, EXTERNAL_CDECL, static_cast<int32_t>(kinds.size()), kinds.data(),
                               result);
    }
    // Takes over the texts in args: the vector copies only their pointers, and they are freed
    // after the call. A string value must therefore not be passed to a second call.
    Result Call(int32_t index, std::vector<ScriptValue> args)
    {
        // Starts as real 0, the same answer that a refused call is expected to give.
        ScriptValue r{VALUE_REAL, nullptr, 0};
        External_Call(index, static_cast<int32_t>(args.size()), args.data(), &r);
        for (ScriptValue& v : args) ScriptValue_FreeString(&v);
        Result out;
        out.kind = r.kind;
        out.real = r.real;
        out.hasText = r.kind == VALUE_STRING && r.string;
        if (out.hasText) out.text = r.string;
        ScriptValue_FreeString(&r);
        return out;
    }
    // Reads the library's own counter. The function behind it does not count itself, so looking
    // does not change the number.
    double Calls() { return Call(Define("calls", {}, EXTERNAL_REAL), {}).real; }
};

constexpr int32_t R = EXTERNAL_REAL;
constexpr int32_t S = EXTERNAL_STRING;

TEST_F(Dll, CallsPassRealsAndStringsInTheirPlaces)
{
    EXPECT_EQ(Call(Define("forty_two", {}, R), {}).real, 42);
    EXPECT_EQ(Call(Define("length1", {S}, R), {Value("four")}).real, 4);
    // Each argument lands in its own decimal digit: 1 + 10·2 + 100·3 + 1000·4 = 4321. An exchanged
    // pair would give another number.
    EXPECT_EQ(Call(Define("mix4", {R, S, R, S}, R), {Value(1), Value("ab"), Value(3), Value("abcd")}).real,
              1 + 20 + 300 + 4000);
    const Result shown =
        Call(Define("show4", {S, R, S, R}, S), {Value("x"), Value(2.5), Value("y"), Value(-1)});
    EXPECT_EQ(shown.kind, VALUE_STRING);
    EXPECT_EQ(shown.text, "x|2.5|y|-1");
    EXPECT_EQ(Call(Define("join3", {S, S, S}, S), {Value("a"), Value("b"), Value("c")}).text, "a+b+c");
    // More than four arguments: reals only, up to sixteen.
    EXPECT_EQ(
        Call(Define("weigh5", {R, R, R, R, R}, R), {Value(1), Value(1), Value(1), Value(1), Value(2)}).real,
        1 + 2 + 3 + 4 + 10);
    EXPECT_EQ(
        Call(Define("name5", {R, R, R, R, R}, S), {Value(1), Value(2), Value(3), Value(4), Value(5)}).text,
        "1/2/3/4/5");
    // The values run 0, 1, 2, 0, 1, 2 and so on, each weighed by its place, for a sum of 130.
    // These are small whole numbers, so the doubles compare exactly.
    std::vector<ScriptValue> sixteen;
    double expected = 0;
    for (int i = 0; i < 16; ++i)
    {
        sixteen.push_back(Value(i % 3));
        expected += (i + 1) * (i % 3);
    }
    EXPECT_EQ(Call(Define("weigh16", std::vector<int32_t>(16, R), R), sixteen).real, expected);
}

TEST_F(Dll, StringArgumentsThatAreNotTextPassAnEmptyText)
{
    // The real 7 is not turned into the text "7": it and the string without a block both arrive as
    // empty texts, leaving only the two plus signs and "z".
    const int32_t join = Define("join3", {S, S, S}, S);
    ScriptValue noText{VALUE_STRING, nullptr, 0};
    EXPECT_EQ(Call(join, {Value(7), noText, Value("z")}).text, "++z");
}

TEST_F(Dll, DefinitionsOutsideTheRulesFail)
{
    // Each row breaks one rule: the limit of sixteen arguments, reals only above four, an exported
    // name, and a library that can be loaded.
    const struct
    {
        const char* what;
        const char* name;
        std::vector<int32_t> kinds;
        const char* path;
    } cases[] = {
        {"seventeen arguments", "weigh16", std::vector<int32_t>(17, R), kLibrary},
        {"a string among five", "weigh5", {R, R, R, R, S}, kLibrary},
        {"a function not exported", "not_there", {}, kLibrary},
        {"a library that is not there", "forty_two", {}, "/nonexistent/library.so"},
    };
    for (const auto& c : cases) EXPECT_EQ(Define(c.name, c.kinds, R, c.path), -1) << c.what;
    // A failed definition takes no index: the next one gets the first.
    EXPECT_EQ(Define("forty_two", {}, R), 0);
    EXPECT_EQ(External_Count(), 1);
}

TEST_F(Dll, ABadCallAnswersRealZeroAndCallsNothing)
{
    // The three calls below are refused for two arguments instead of five, an index past the end
    // and a negative index. An unchanged counter shows that no library function was entered.
    const int32_t weigh = Define("weigh5", {R, R, R, R, R}, R);
    const double before = Calls();
    EXPECT_EQ(Call(weigh, {Value(1), Value(2)}).real, 0); // another argument count
    EXPECT_EQ(Call(99, {}).real, 0);
    EXPECT_EQ(Call(-1, {}).real, 0);
    EXPECT_EQ(Calls(), before);
    // This function does run and returns null. The result keeps its string kind without text,
    // unlike the real 0 of a refused call.
    const Result none = Call(Define("no_text", {}, S), {});
    EXPECT_EQ(none.kind, VALUE_STRING);
    EXPECT_FALSE(none.hasText);
}

TEST_F(Dll, OneLoadPerPathAndFreeingDisablesEveryDefinitionOfIt)
{
    const int32_t a = Define("forty_two", {}, R);
    const int32_t b = Define("length1", {S}, R);
    // Two definitions from one path share a module. Freeing the path clears it in both records,
    // while their indices stay valid and calls answer 0.
    EXPECT_EQ(External_Get(a)->module, External_Get(b)->module);
    External_Free(kLibrary);
    EXPECT_EQ(External_Get(a)->module, nullptr);
    EXPECT_EQ(External_Get(b)->module, nullptr);
    EXPECT_EQ(Call(a, {}).real, 0);
    EXPECT_EQ(Call(b, {Value("abc")}).real, 0);
    // Defining again loads the library anew.
    EXPECT_EQ(Call(Define("forty_two", {}, R), {}).real, 42);
}

TEST_F(Dll, CallsOffLoadsNothingAndCallsNothing)
{
    // While calls are off, even the missing library that is otherwise refused gets an index.
    External_SetCallsOff(true);
    const int32_t a = Define("forty_two", {}, R, "/nonexistent/library.so");
    EXPECT_GE(a, 0);
    const Result r = Call(Define("join3", {S, S, S}, S), {Value("a"), Value("b"), Value("c")});
    // The definition declares a string result, yet a call that is switched off answers a real.
    EXPECT_EQ(r.kind, VALUE_REAL);
    EXPECT_EQ(r.real, 0);
    EXPECT_EQ(Call(a, {}).real, 0);
    External_SetCallsOff(false);
    EXPECT_EQ(Call(a, {}).real, 0); // still defined without a library
}

TEST_F(Dll, DecoratedNamesCountEightPerRealAndFourPerString)
{
    const int32_t kinds[] = {R, S};
    // One real and one string give 8 + 4 = 12, the number a 32-bit stdcall name carries after its
    // @ sign.
    EXPECT_EQ(External_ArgBytes(2, kinds), 12);
    EXPECT_EQ(External_ArgBytes(0, kinds), 0);
}
} // namespace
