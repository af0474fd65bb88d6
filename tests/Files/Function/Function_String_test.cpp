/*
 * Runs the script string functions through tables of calls and compares each answer in its printed
 * form, so that the text '7' and the number 7 differ. Check makes the calls and reads the error
 * report after the whole table. The tables cover number formatting, character positions in UTF-8,
 * editing, filters and replacing, and the last test chains the functions in game code through Run.
 */
#include "FunctionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using vl_test::Arg;

// One call and its expected answer. The initializer_list doesn't own its arguments, which live
// only as long as the braced table they are written in, so a Case must not be kept after Check
// returns.
struct Case
{
    const char* name;
    std::initializer_list<Arg> args;
    const char* out; // as Show prints it: 'text' or a number
};

class StringFunctions : public vl_test::FunctionTest
{
public:
    void Check(std::initializer_list<Case> cases)
    {
        for (const Case& k : cases)
        {
            std::string args;
            for (const Arg& a : k.args)
                args += (a.kind == VALUE_STRING ? "'" + std::string(a.text ? a.text : "<none>") + "'"
                                                : vl_test::Show(ScriptValue{VALUE_REAL, nullptr, a.real})) +
                        " ";
            EXPECT_EQ(Call(k.name, k.args).shown, k.out) << k.name << " " << args;
        }
        // The report is read once per table, so a failure here doesn't say which row caused it.
        EXPECT_EQ(LastError(), "") << "string functions report nothing";
    }
};
// A text argument that has no text. It mostly acts like "", but not as the search text of
// string_replace: there kNone leaves 'abc' alone, while "" gives 'yabc'.
const Arg kNone = Arg::NoText();

// e-acute (2 bytes) and the euro sign (3 bytes).
#define E_ACUTE "\xC3\xA9"
// These are macros so that they join neighbouring literals. Keeping them as separate literals also
// ends the hex escape: written as one literal, \xA9 followed by BC would be read as a single
// longer escape.
#define EURO "\xE2\x82\xAC"

TEST_F(StringFunctions, NumbersToTextAndBack)
{
    // real reads the longest decimal prefix after white space, so "1e" gives 1 and "0x10" stops at
    // the x. string_format pads to the width minus the decimals: 8 and 2 give 6 characters, 3 and
    // -2 give 5, and -10 and 2 give -12, which is 12 characters aligned left. ansi_char keeps the
    // low byte, so 322 becomes 66, 'B'.
    Check({
        {"real", {" \t12.5xyz  "}, "12.5"},
        {"real", {""}, "0"},
        {"real", {"abc"}, "0"},
        {"real", {"-3e2"}, "-300"},
        {"real", {"1e"}, "1"},
        {"real", {"0x10"}, "0"}, // decimal only
        {"real", {"inf"}, "0"},
        {"real", {kNone}, "0"},
        {"real", {7}, "7"},
        {"string", {0}, "'0'"},
        {"string", {-7}, "'-7'"},
        {"string", {2147483647}, "'2147483647'"},
        {"string", {-2147483648.0}, "'-2147483648'"},
        {"string", {2147483648.0}, "'2147483648.00'"}, // past the integers: two decimals
        {"string", {-2.5}, "'-2.50'"},
        {"string", {"abc"}, "'abc'"},
        {"string", {kNone}, "''"},
        {"string_format", {3.14159, 8, 2}, "'  3.14'"},
        {"string_format", {3.14159, 6, 2}, "'3.14'"},
        {"string_format", {1, -10, 2}, "'1.00        '"},
        {"string_format", {"text", 8, 2}, "'text'"},
        {"string_format", {2.5, 3, -2}, "'    2'"}, // width 5, negative decimals count as none
        {"chr", {65}, "'A'"},
        {"chr", {0x20AC}, "'" EURO "'"},
        {"chr", {0xE9}, "'" E_ACUTE "'"},
        {"chr", {0}, "''"},
        {"chr", {-1}, "'\x7F'"},
        {"chr", {65.9}, "'A'"},       // truncated, not rounded
        {"ansi_char", {65.5}, "'B'"}, // rounded, ties to even
        {"ansi_char", {256 + 66}, "'B'"},
        {"ansi_char", {0}, "''"},
        {"ord", {""}, "0"},
        {"ord", {EURO "x"}, "8364"},
        {"ord", {kNone}, "0"},
    });
    // Text longer than the number buffer is cut, never written past it.
    EXPECT_EQ(Str("string_format", {1e300, 300, 2}).size(), 255u);
    // Each call passes the limit in its own way: a width of 1000, a width below the 32-bit range,
    // 1000 decimals, and a number with 301 digits before the point.
    EXPECT_EQ(Str("string_format", {1, 1000, 0}).size(), 255u);
    EXPECT_EQ(Str("string_format", {1, -1e12, 0}).size(), 255u);
    EXPECT_EQ(Str("string_format", {1, 4, 1000}).size(), 255u);
    EXPECT_EQ(Str("string", {1e300}).size(), 255u);
}

TEST_F(StringFunctions, PositionsCountCharactersNotBytes)
{
    const char* word = "h" E_ACUTE "llo"; // 5 characters, 6 bytes
    // In word, "lo" starts at the fifth byte but is the fourth character, and string_pos answers
    // 4. string_copy treats an index below 1 as 1 and cuts a count that runs past the end, so 2, 5
    // gives 'ello', yet a count above the length of the whole text gives nothing.
    Check({
        {"string_length", {word}, "5"},
        {"string_length", {kNone}, "0"},
        {"string_length", {3}, "0"},
        {"string_byte_length", {word}, "6"},
        {"string_byte_length", {kNone}, "0"},
        {"string_pos", {"lo", "hello"}, "4"},
        {"string_pos", {"lo", word}, "4"},
        {"string_pos", {"lo!", "hello"}, "0"},
        {"string_pos", {"", "hello"}, "1"},
        {"string_pos", {"", ""}, "0"},
        {"string_pos", {"a", kNone}, "0"},
        {"string_pos", {EURO, "a" EURO}, "2"},
        {"string_copy", {"hello", 2, 3}, "'ell'"},
        {"string_copy", {"hello", 2, 5}, "'ello'"},
        {"string_copy", {"hello", 2, 6}, "''"}, // a count above the whole length
        {"string_copy", {"hello", 0, 2}, "'he'"},
        {"string_copy", {"hello", 6, 1}, "''"},
        {"string_copy", {"hello", 1, -1}, "''"},
        {"string_copy", {word, 2, 2}, "'" E_ACUTE "l'"},
        {"string_copy", {"hello", "2", 2}, "''"}, // index must be a real
        {"string_copy", {"hello", 2}, "''"},      // exactly three arguments
        {"string_char_at", {"hello", 0}, "'h'"},
        {"string_char_at", {"hello", 1}, "'h'"},
        {"string_char_at", {word, 2}, "'" E_ACUTE "'"},
        {"string_char_at", {"hello", 6}, "''"},
        {"string_char_at", {"hello", -1e10}, "'h'"},
        {"string_char_at", {"hello"}, "''"},
        {"string_byte_at", {word, 2}, "'\xC3'"}, // the lead byte alone
        {"string_byte_at", {word, 0}, "'h'"},
        {"string_byte_at", {word, 7}, "''"},
        {"string_byte_at", {kNone, 1}, "''"},
    });
}

TEST_F(StringFunctions, DeletingAndInsertingCharacters)
{
    // string_delete leaves the text alone for an index below 1, where string_copy would start at
    // 1. string_insert instead clamps its position, so -5 puts the text in front and 99 puts it at
    // the end.
    Check({
        {"string_delete", {"hello", 2, 2}, "'hlo'"},
        {"string_delete", {"hello", 0, 2}, "'hello'"},
        {"string_delete", {"hello", 4, 10}, "'hel'"},
        {"string_delete", {"hello", 3, -1}, "'hello'"},
        {"string_delete", {"hello", 6, 1}, "'hello'"},
        {"string_delete", {"a" EURO "b", 2, 1}, "'ab'"},
        {"string_delete", {kNone, 1, 1}, "''"},
        {"string_insert", {"XY", "hello", 1}, "'XYhello'"},
        {"string_insert", {"XY", "hello", 99}, "'helloXY'"},
        {"string_insert", {"XY", "hello", -5}, "'XYhello'"},
        {"string_insert", {"XY", "hello", 3}, "'heXYllo'"},
        {"string_insert", {EURO, "a" E_ACUTE "b", 3}, "'a" E_ACUTE EURO "b'"},
        {"string_insert", {"", "hello", 3}, "'hello'"},
        {"string_insert", {kNone, "hello", 3}, "'hello'"},
        {"string_insert", {"XY", kNone, 3}, "'XY'"},
        {"string_insert", {kNone, kNone, 3}, "''"},
    });
}

TEST_F(StringFunctions, CaseFiltersAndRepetitionActOnAsciiBytes)
{
    // Bytes outside ASCII pass through the case functions unchanged, but the letter and digit
    // filters drop them.
    Check({
        {"string_lower", {E_ACUTE "BC"}, "'" E_ACUTE "bc'"},
        {"string_upper", {"a" E_ACUTE "z9"}, "'A" E_ACUTE "Z9'"},
        {"string_lower", {5}, "''"},
        {"string_letters", {"a1" E_ACUTE "B-2"}, "'aB'"},
        {"string_letters", {7}, "''"},
        {"string_digits", {"a1b2"}, "'12'"},
        {"string_digits", {"a1b2", 0}, "''"}, // exactly one argument
        {"string_lettersdigits", {"a1" EURO "_B2"}, "'a1B2'"},
        {"string_repeat", {"ab", 3}, "'ababab'"},
        {"string_repeat", {"ab", 2.5}, "'abab'"},
        {"string_repeat", {"ab", 0}, "''"},
        {"string_repeat", {"ab", -2}, "''"},
        {"string_repeat", {"", 5}, "''"},
        {"string_repeat", {kNone, 5}, "''"},
        // Far beyond any text: refused before anything is allocated.
        {"string_repeat", {"abcd", 2e9}, "''"},
        {"string_repeat", {"ab", 1e12}, "''"},
    });
    EXPECT_EQ(Str("string_repeat", {"xyz", 1000}).size(), 3000u);
}

TEST_F(StringFunctions, ReplacingAndCountingRunsOfBytes)
{
    // string_count counts overlapping matches, so "aa" occurs 3 times in "aaaa", while
    // string_replace_all goes on after the match it replaced: "aaa" becomes 'a' plus the remaining
    // 'a'. The argument order differs too: string_count takes the search text first, the replace
    // functions take it second.
    Check({
        {"string_replace", {"aaa", "a", "b"}, "'baa'"},
        {"string_replace_all", {"aaa", "a", "b"}, "'bbb'"},
        {"string_replace_all", {"aaa", "aa", "a"}, "'aa'"}, // the new text is not searched again
        {"string_replace_all", {"abc", "b", ""}, "'ac'"},
        {"string_replace_all", {"abcb", "b", kNone}, "'ac'"},
        {"string_replace_all", {"a" EURO "b" EURO, EURO, "-"}, "'a-b-'"},
        {"string_replace", {"abc", "x", "y"}, "'abc'"},
        {"string_replace", {"abc", kNone, "y"}, "'abc'"},
        {"string_replace", {kNone, "a", "y"}, "''"},
        {"string_replace", {"abc", "", "y"}, "'yabc'"},
        {"string_replace_all", {"abc", "", "y"}, "'yabc'"}, // ends
        {"string_count", {"aa", "aaaa"}, "3"},
        {"string_count", {"", "abc"}, "0"},
        {"string_count", {"b", "abcb"}, "2"},
        {"string_count", {"a", kNone}, "0"},
    });
}

TEST_F(StringFunctions, GameCodeBuildsTextsWithThem)
{
    // string_copy gives 'ell', upper case makes it 'ELL', and the five characters of the second
    // word add '5'.
    EXPECT_EQ(
        Run("return string_upper(string_copy('hello', 2, 3)) + string(string_length('h" E_ACUTE "llo'))"),
        "'ELL5'");
    EXPECT_EQ(Run("return string_replace_all(string_repeat('ab', 3), 'b', '-') + chr(33)"), "'a-a-a-!'");
    // The width is 6 - 3 = 3, shorter than "2.500", so nothing is padded; real reads 2.5 back and
    // doubling gives 5.
    EXPECT_EQ(Run("return real(string_format(2.5, 6, 3)) * 2"), "5");
}
} // namespace
