// The string functions of game code: numbers to text and back, characters and
// code points, length, search, copy, deletion, insertion, case, filters,
// repetition, replacement and counting. Positions count characters from 1.
#include "Files/Base/Base.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Local.h"
#include "Files/Base/Base_UTF8.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using CodePoints = std::vector<uint16_t>;

// Turns UTF-8 text into one 16-bit value for each character, so that an index is a character
// position. Null gives an empty list, the same as empty text. The loop ends because each decode
// moves the pointer forward.
CodePoints Decode(const char* text)
{
    CodePoints out;
    if (!text) return out;
    const char* p = text;
    while (*p) out.push_back(UTF8_DecodeChar(&p));
    return out;
}

void Append(std::string* out, const uint16_t* cps, size_t n)
{
    // Three bytes are enough because a 16-bit code never needs more in UTF-8: 0x20AC becomes E2 82
    // AC.
    char bytes[3];
    for (size_t i = 0; i < n; ++i)
    {
        char* q = bytes;
        UTF8_EncodeChar(&q, cps[i]);
        out->append(bytes, static_cast<size_t>(q - bytes));
    }
}

void SetText(ScriptValue* result, const std::string& text)
{
    ScriptValue_SetString(result, text.c_str());
}

#define STRING_FN(name)                                                                                      \
    void name(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)

// ---- Numbers and text ----

// The longest prefix of text that reads as a decimal number: a sign, digits,
// a point, digits, and an exponent only when digits follow it.
size_t NumberPrefix(const char* t)
{
    // The digits before and after the point are counted together, so ".5" and "5." both read as
    // numbers. "-12.5abc" gives a prefix of 5.
    size_t i = 0, digits = 0;
    if (t[i] == '+' || t[i] == '-') ++i;
    while (t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    if (t[i] == '.')
    {
        ++i;
        while (t[i] >= '0' && t[i] <= '9') ++i, ++digits;
    }
    // A lone sign or point is not a number, so "-" and "." give 0 here and real answers 0 for
    // them.
    if (digits == 0) return 0;
    if (t[i] == 'e' || t[i] == 'E')
    {
        // A second index looks ahead, and the prefix grows only once a digit is found. "1e+5"
        // gives 4, while "1e+" stops at 1, before the letter.
        size_t j = i + 1;
        if (t[j] == '+' || t[j] == '-') ++j;
        if (t[j] >= '0' && t[j] <= '9')
        {
            while (t[j] >= '0' && t[j] <= '9') ++j;
            i = j;
        }
    }
    return i;
}

STRING_FN(F_Real)
{
    if (argc < 1) return;
    // Anything that is not a string is answered with its real value, without a check of its kind.
    if (args[0].kind != VALUE_STRING)
    {
        Function_SetReal(result, args[0].real);
        return;
    }
    char* trimmed = nullptr;
    // The trimmed copy belongs to this function and is freed below. If none was made, the answer
    // stays 0.
    VCL_Trim(&trimmed, args[0].string);
    double v = 0;
    if (trimmed)
    {
        // Only the decimal form is read (no hexadecimal, no inf or nan words).
        std::string number(trimmed, NumberPrefix(trimmed));
        // Text with no leading number leaves v at 0, so "abc" reads as 0 while " 3.5kg" reads as
        // 3.5.
        if (!number.empty()) v = std::strtod(number.c_str(), nullptr);
    }
    VL_FREE(trimmed);
    Function_SetReal(result, v);
}

STRING_FN(F_StringFormat)
{
    // The default answer goes in first, so every early return leaves a string and not an unset
    // result. Many functions below open the same way.
    ScriptValue_SetString(result, "");
    if (argc < 1) return;
    if (args[0].kind == VALUE_STRING)
    {
        ScriptValue_SetString(result, args[0].string ? args[0].string : "");
        return;
    }
    // The text lives in 256 bytes, so a wider field or more decimals could never show.
    int64_t p = Function_TruncToInt(Function_ArgReal(argc, args, 2));
    // The subtraction is done in 64 bits, where two extreme 32-bit arguments cannot overflow.
    int64_t w = static_cast<int64_t>(Function_TruncToInt(Function_ArgReal(argc, args, 1))) - p;
    // Negative widths are kept down to -255 because printf takes a negative * width as a request
    // to align left in a field of that size.
    w = std::clamp<int64_t>(w, -255, 255);
    p = std::clamp<int64_t>(p, 0, 255);
    char text[256];
    std::snprintf(text, sizeof text, "%*.*f", static_cast<int>(w), static_cast<int>(p), args[0].real);
    ScriptValue_SetString(result, text);
}

STRING_FN(F_Chr)
{
    ScriptValue_SetString(result, "");
    const int32_t code = Function_TruncToInt(Function_ArgReal(argc, args, 0));
    unsigned char bytes[4] = {};
    // Negative codes land in this branch too and are masked to seven bits: -1 becomes 127. The
    // array starts zeroed, so the text is terminated in all three branches.
    if (code <= 127)
        bytes[0] = static_cast<unsigned char>(code & 0x7F);
    else if (code <= 0x7FF)
    {
        // The two-byte form: 233 gives 0xC3 from its high bits and 0xA9 from its low six.
        bytes[0] = static_cast<unsigned char>(0xC0 + ((code >> 6) & 0x1F));
        bytes[1] = static_cast<unsigned char>(0x80 + (code & 0x3F));
    }
    else
    {
        // The three-byte form, used from 0x800 up: 0x20AC gives E2, 82 and AC.
        bytes[0] = static_cast<unsigned char>(0xE0 + ((code >> 12) & 0x0F));
        bytes[1] = static_cast<unsigned char>(0x80 + ((code >> 6) & 0x3F));
        bytes[2] = static_cast<unsigned char>(0x80 + (code & 0x3F));
    }
    ScriptValue_SetString(result, reinterpret_cast<const char*>(bytes));
}

STRING_FN(F_AnsiChar)
{
    ScriptValue_SetString(result, "");
    // The code is cut to one byte, so 321 gives 65, the letter A. The byte is stored as it is,
    // unlike in chr, which encodes codes above 127 as UTF-8.
    const char bytes[2] = {static_cast<char>(static_cast<uint8_t>(Function_ArgInt(argc, args, 0))), 0};
    ScriptValue_SetString(result, bytes);
}

STRING_FN(F_Ord)
{
    const char* t = Function_ArgText(argc, args, 0);
    // Null or empty text returns without writing the result, which keeps whatever the caller put
    // there.
    if (!t || !*t) return;
    Function_SetReal(result, UTF8_DecodeChar(&t));
}

// ---- Length, search and parts ----

STRING_FN(F_StringLength)
{
    Function_SetReal(result, UTF8_Length(Function_ArgText(argc, args, 0)));
}

STRING_FN(F_StringByteLength)
{
    const char* t = Function_ArgText(argc, args, 0);
    // Counts bytes and not characters: a text holding just é gives 2 here and 1 in string_length.
    Function_SetReal(result, t ? static_cast<double>(std::strlen(t)) : 0);
}

STRING_FN(F_StringPos)
{
    const char* sub = Function_ArgText(argc, args, 0);
    const char* text = Function_ArgText(argc, args, 1);
    if (!sub || !text || !*text) return;
    // Both texts are decoded so that the hit is a character position: looking for "b" in "aéb"
    // gives 3, where a byte search would give 4. When nothing is found the result is not written,
    // and an empty pattern is found at 1.
    const CodePoints s = Decode(sub), t = Decode(text);
    auto hit = std::search(t.begin(), t.end(), std::boyer_moore_horspool_searcher(s.begin(), s.end()));
    if (hit != t.end()) Function_SetReal(result, static_cast<double>(hit - t.begin()) + 1);
}

STRING_FN(F_StringCopy)
{
    ScriptValue_SetString(result, "");
    // Stricter than its neighbours: a wrong argument count or kind answers the empty string
    // instead of being converted.
    if (argc != 3 || args[0].kind != VALUE_STRING || args[1].kind != VALUE_REAL || args[2].kind != VALUE_REAL)
        return;
    const CodePoints t = Decode(args[0].string);
    const int64_t length = static_cast<int64_t>(t.size());
    // A start below 1 is moved to 1, and the count is not shortened to make up for it.
    int64_t i = std::max<int64_t>(ScriptValue_RoundToInt(args[1].real), 1);
    int64_t n = ScriptValue_RoundToInt(args[2].real);
    // A count above the whole length gives nothing, as does one below 0.
    if (i > length || n < 0 || n > length) return;
    // Cuts the count to what is left from the start position. For "hello" from 4 with a count of
    // 5, that is 5 - 4 + 1 = 2, which gives "lo".
    n = std::min(n, length - i + 1);
    std::string out;
    Append(&out, t.data() + (i - 1), static_cast<size_t>(n));
    SetText(result, out);
}

STRING_FN(F_StringCharAt)
{
    ScriptValue_SetString(result, "");
    if (argc != 2 || args[0].kind != VALUE_STRING || !args[0].string || args[1].kind != VALUE_REAL) return;
    // Widened before the subtraction, so the lowest integer does not wrap. Positions of 0 and
    // below read the first character.
    const int64_t p = std::max<int64_t>(static_cast<int64_t>(ScriptValue_RoundToInt(args[1].real)) - 1, 0);
    const char* cursor = args[0].string;
    // Walks to the position without decoding the rest of the text. It stops at the terminator, so
    // a position past the end answers the empty string.
    for (int64_t k = 0; k < p && *cursor; ++k) UTF8_DecodeChar(&cursor);
    if (!*cursor) return;
    const uint16_t cp = UTF8_DecodeChar(&cursor);
    std::string out;
    Append(&out, &cp, 1);
    SetText(result, out);
}

STRING_FN(F_StringByteAt)
{
    ScriptValue_SetString(result, "");
    const char* t = Function_ArgText(argc, args, 0);
    if (!t) return;
    const int64_t p = std::max<int64_t>(static_cast<int64_t>(Function_ArgInt(argc, args, 1)) - 1, 0);
    if (p >= static_cast<int64_t>(std::strlen(t))) return;
    // One raw byte, which may be just a piece of a longer character. Use string_char_at for whole
    // characters.
    const char bytes[2] = {t[p], 0};
    ScriptValue_SetString(result, bytes);
}

STRING_FN(F_StringDelete)
{
    ScriptValue_SetString(result, "");
    CodePoints t = Decode(Function_ArgText(argc, args, 0));
    const int64_t length = static_cast<int64_t>(t.size());
    const int64_t p = static_cast<int64_t>(Function_ArgInt(argc, args, 1)) - 1;
    const int64_t count = Function_ArgInt(argc, args, 2);
    // A position outside the text or a count below 1 deletes nothing and the whole text comes
    // back; position 0 is not moved to 1 as in string_copy. "hello" from 2 with a count of 3 gives
    // "ho".
    if (p >= 0 && p < length && count >= 1)
        t.erase(t.begin() + p, t.begin() + p + std::min(count, length - p));
    std::string out;
    Append(&out, t.data(), t.size());
    SetText(result, out);
}

STRING_FN(F_StringInsert)
{
    ScriptValue_SetString(result, "");
    const char* sub = Function_ArgText(argc, args, 0);
    const char* text = Function_ArgText(argc, args, 1);
    if (!sub && !text) return;
    const CodePoints t = Decode(text), s = Decode(sub);
    const int64_t length = static_cast<int64_t>(t.size());
    int64_t p = static_cast<int64_t>(Function_ArgInt(argc, args, 2)) - 1;
    // A position below 1 inserts at the front and one past the end appends. "X" put into "abc" at
    // 2 gives "aXbc".
    p = std::clamp<int64_t>(p, 0, length);
    if (s.empty()) p = length;
    std::string out;
    Append(&out, t.data(), static_cast<size_t>(p));
    Append(&out, s.data(), s.size());
    Append(&out, t.data() + p, static_cast<size_t>(length - p));
    SetText(result, out);
}

// ---- Case, filters and repetition ----

void ChangeCase(ScriptValue* result, int32_t argc, const ScriptValue* args, bool upper)
{
    ScriptValue_SetString(result, "");
    const char* t = Function_ArgText(argc, args, 0);
    if (!t) return;
    std::string out(t);
    // Working on single bytes does not damage UTF-8, because each byte of a longer character is
    // above 127 and matches neither range. Accented letters therefore keep their case.
    for (char& c : out)
    {
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    SetText(result, out);
}

STRING_FN(F_StringLower)
{
    ChangeCase(result, argc, args, false);
}
STRING_FN(F_StringUpper)
{
    ChangeCase(result, argc, args, true);
}

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Keeps the ASCII letters, digits or both. Longer characters drop out entirely, since none of
// their bytes passes either test: the digits of "a1é-2" are "12".
void Filter(ScriptValue* result, const char* t, bool letters, bool digits)
{
    ScriptValue_SetString(result, "");
    if (!t || !*t) return;
    std::string out;
    for (const char* p = t; *p; ++p)
        if ((letters && IsLetter(*p)) || (digits && IsDigit(*p))) out += *p;
    SetText(result, out);
}

STRING_FN(F_StringLetters)
{
    Filter(result, Function_ArgText(argc, args, 0), true, false);
}
STRING_FN(F_StringDigits)
{
    // Any argument count other than one becomes null here, which Filter answers with the empty
    // string.
    Filter(result, argc == 1 ? Function_ArgText(argc, args, 0) : nullptr, false, true);
}
STRING_FN(F_StringLettersDigits)
{
    Filter(result, Function_ArgText(argc, args, 0), true, true);
}

STRING_FN(F_StringRepeat)
{
    ScriptValue_SetString(result, "");
    const char* t = Function_ArgText(argc, args, 0);
    const int32_t count = Function_ArgInt(argc, args, 1);
    if (!t || !*t || count < 1) return;
    const int64_t length = static_cast<int64_t>(std::strlen(t));
    // Checked before anything is allocated: a huge count answers the empty string.
    if (length > kFunctionMaxStringBytes / count) return;
    // Cannot overflow, because the limit was divided by the count above instead of multiplying
    // first.
    const int64_t total = length * count;
    char* block = static_cast<char*>(VL_ALLOC(static_cast<size_t>(total) + 1, false));
    if (!block) return;
    std::memcpy(block, t, static_cast<size_t>(length));
    // Doubles the filled part at each step, and the min trims the last copy. "ab" repeated 5 times
    // makes 10 bytes by copying 2, 4 and then 2. Source and target never overlap, as no copy is
    // longer than what is already filled.
    for (int64_t done = length; done < total; done *= 2)
        std::memcpy(block + done, block, static_cast<size_t>(std::min(done, total - done)));
    block[total] = '\0';
    // The result takes over the block, so it must not be freed here.
    Function_SetOwnedString(result, block);
}

// ---- Replacement and counting (byte-wise) ----

void Replace(ScriptValue* result, int32_t argc, const ScriptValue* args, bool all)
{
    ScriptValue_SetString(result, "");
    const char* text = Function_ArgText(argc, args, 0);
    const char* sub = Function_ArgText(argc, args, 1);
    const char* with = Function_ArgText(argc, args, 2);
    if (!text) return;
    // Without a pattern the text comes back unchanged, while a missing replacement below counts as
    // empty and so deletes the hits.
    if (!sub)
    {
        ScriptValue_SetString(result, text);
        return;
    }
    if (!with) with = "";
    const size_t subLength = std::strlen(sub);
    std::string out;
    const char* rest = text;
    for (;;)
    {
        const char* hit = std::strstr(rest, sub);
        if (!hit) break;
        out.append(rest, static_cast<size_t>(hit - rest));
        out += with;
        // The search goes on after the hit in the source, so inserted text is never searched
        // again. Replacing "a" with "aa" therefore comes to an end.
        rest = hit + subLength;
        // Tested after each hit, so a growing result stops early. The answer is then the empty
        // string set at the top, not a partly replaced text.
        if (static_cast<int64_t>(out.size()) > kFunctionMaxStringBytes) return;
        // An empty pattern is found once, at the start: the search could never move on.
        if (!all || subLength == 0) break;
    }
    // Adds what follows the last hit, or the whole text when there was none.
    out += rest;
    SetText(result, out);
}

STRING_FN(F_StringReplace)
{
    Replace(result, argc, args, false);
}
STRING_FN(F_StringReplaceAll)
{
    Replace(result, argc, args, true);
}

STRING_FN(F_StringCount)
{
    const char* sub = Function_ArgText(argc, args, 0);
    const char* text = Function_ArgText(argc, args, 1);
    if (!sub || !*sub || !text || !*text) return;
    // "aa" in "aaaa" counts 3, although string_replace_all would replace only 2, since it skips
    // past each hit.
    double n = 0;
    // Each search starts one byte after the previous hit, so overlapping hits count.
    for (const char* hit = std::strstr(text, sub); hit; hit = std::strstr(hit + 1, sub)) ++n;
    Function_SetReal(result, n);
}
#undef STRING_FN
} // namespace

// Defined outside the unnamed namespace, so other parts of the program can call it as well as
// scripts. A string comes back as it is, whole numbers print without decimals and other numbers
// with two: 3 gives "3" and 2.5 gives "2.50".
void F_String(ScriptValue* result, CInstance*, CInstance*, int32_t argc, ScriptValue* args)
{
    if (argc < 1 || args[0].kind == VALUE_STRING)
    {
        ScriptValue_SetString(result, argc >= 1 && args[0].string ? args[0].string : "");
        return;
    }
    double x = args[0].real;
    char text[256];
    size_t length;
    int32_t n = ScriptValue_RoundToInt(x);
    // True only for a whole number that fits in 32 bits. 10000000000 fails the test and prints as
    // "10000000000.00".
    if (static_cast<double>(n) == x)
    {
        // "%d" by hand: the whole numbers games turn into text most.
        char digits[12];
        // The digits are written from the end of the buffer backwards, as the lowest one comes out
        // first. The longest case, -2147483648, takes 11 of the 12 bytes.
        char* p = digits + sizeof digits;
        // Negated as unsigned, because the lowest integer has no positive counterpart in 32 signed
        // bits.
        uint32_t u = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
        // The loop body runs before the test, so that 0 still produces one digit.
        do *--p = static_cast<char>('0' + u % 10);
        while ((u /= 10) != 0);
        if (n < 0) *--p = '-';
        length = static_cast<size_t>(digits + sizeof digits - p);
        std::memcpy(text, p, length);
    }
    else
    {
        int written = std::snprintf(text, sizeof text, "%.2f", x); // cut to 255 characters
        // snprintf returns the length the full text would have had, so it is capped to what the
        // buffer really holds; a negative return means an error and gives empty text.
        length = written < 0 ? 0 : std::min(static_cast<size_t>(written), sizeof text - 1);
    }
    // One block of the text's own size, as the general copy would make it.
    auto* block = static_cast<char*>(VL_ALLOC(length + 1, false));
    std::memcpy(block, text, length);
    block[length] = '\0';
    Function_SetOwnedString(result, block);
}

void Function_String_Register()
{
    static const FunctionEntry kFunctions[] = {
        {"real", F_Real, 1},
        {"string", F_String, 1},
        {"string_format", F_StringFormat, 3},
        {"chr", F_Chr, 1},
        {"ansi_char", F_AnsiChar, 1},
        {"ord", F_Ord, 1},
        {"string_length", F_StringLength, 1},
        {"string_pos", F_StringPos, 2},
        {"string_copy", F_StringCopy, 3},
        {"string_char_at", F_StringCharAt, 2},
        {"string_byte_length", F_StringByteLength, 1},
        {"string_byte_at", F_StringByteAt, 2},
        {"string_delete", F_StringDelete, 3},
        {"string_insert", F_StringInsert, 3},
        {"string_lower", F_StringLower, 1},
        {"string_upper", F_StringUpper, 1},
        {"string_repeat", F_StringRepeat, 2},
        {"string_letters", F_StringLetters, 1},
        {"string_digits", F_StringDigits, 1},
        {"string_lettersdigits", F_StringLettersDigits, 1},
        {"string_replace", F_StringReplace, 3},
        {"string_replace_all", F_StringReplaceAll, 3},
        {"string_count", F_StringCount, 2},
    };
    // The table is static, so its entries remain valid after this function returns.
    Function_AddAll(kFunctions);
}
