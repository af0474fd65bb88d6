/*
 * Provides string helpers on managed memory, random numbers scaled from CRT_Rand, and a message
 * function that goes to a hook or to the console. Functions that return a new string allocate it
 * through MemoryManager, and the caller then owns the block. String_Assign and VCL_Trim instead
 * work on a holder, a pointer to the caller's owned string, which they reuse, replace or set to
 * null. Text_HashToNewline rewrites its text in place and allocates nothing.
 */
#include "Files/Base/Base.h"

#include "Files/Base/Base_Random.h"
#include "Files/Base/Console.h"
#include "Files/Base/Base_UTF8.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

ShowMessageHook g_ShowMessageHook = nullptr;

// Joins up to ten strings into held's block, resized to fit; null and empty arguments add nothing.
// The caller must go on with the returned pointer, as resizing may move the block. With held "ab"
// as s1 and "cd" as s2, total is 4, five bytes are requested, and "cd" is written at position 2.
char* String_Concat(char* held, const char* s1, const char* s2, const char* s3, const char* s4,
                    const char* s5, const char* s6, const char* s7, const char* s8, const char* s9,
                    const char* s10)
{
    const char* args[10] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
    size_t lengths[10];
    size_t total = 0;
    bool any = false;
    for (int i = 0; i < 10; ++i)
    {
        // Lengths are taken before anything is written, since appending overwrites the terminator
        // of the held text.
        lengths[i] = (args[i] && *args[i]) ? std::strlen(args[i]) : 0;
        if (lengths[i]) any = true;
        total += lengths[i];
    }
    if (!any) return nullptr;
    // Resizing keeps the held text at the start, so a held first argument is appended to.
    bool heldFirst = held && args[0] == held;
    char* block = static_cast<char*>(MemoryManager::ReAlloc(held, total + 1, __FILE__, __LINE__));
    if (!block) return nullptr;
    size_t pos = 0;
    for (int i = 0; i < 10; ++i)
    {
        if (!lengths[i]) continue;
        // The held pointer may be stale after the resize, so an argument equal to it is read from
        // the new block: held "ab" given as both s1 and s2 yields "abab".
        const char* src = args[i] == held ? block : args[i];
        if (i == 0 && heldFirst)
        {
            pos = lengths[0];
            continue;
        }
        std::memmove(block + pos, src, lengths[i]);
        pos += lengths[i];
    }
    block[pos] = 0;
    return block;
}

char16_t* String_ToWide(const char* s)
{
    if (!s) s = "";
    size_t n = std::strlen(s);
    char16_t* w =
        static_cast<char16_t*>(MemoryManager::Alloc((n + 1) * sizeof(char16_t), __FILE__, __LINE__, false));
    if (!w) return nullptr;
    // Bytes widen unsigned: 0x80..0xFF become U+0080..U+00FF.
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<char16_t>(static_cast<unsigned char>(s[i]));
    w[n] = 0;
    return w;
}

int String_Length16(const char16_t* w)
{
    int n = 0;
    if (w)
        while (w[n]) ++n;
    return n;
}

// Keeps only the low byte of each unit, so it reverses String_ToWide exactly, but U+0141 comes out
// as byte 0x41.
char* String_FromWide(const char16_t* w)
{
    int n = String_Length16(w);
    char* s = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(n) + 1, __FILE__, __LINE__, false));
    if (!s) return nullptr;
    for (int i = 0; i < n; ++i) s[i] = static_cast<char>(w[i] & 0xFF);
    s[n] = 0;
    return s;
}

// Positions count bytes from 1, leaving 0 free for "not found": "b" in "abc" gives 2. An empty
// needle matches at 1.
int String_Pos(const char* needle, const char* haystack)
{
    if (!needle || !haystack) return 0;
    const char* hit = std::strstr(haystack, needle);
    return hit ? static_cast<int>(hit - haystack) + 1 : 0;
}

char* String_Duplicate(const char* s, const char* file, int line)
{
    if (!s) return nullptr;
    size_t n = std::strlen(s);
    char* d = static_cast<char*>(MemoryManager::Alloc(n + 1, file, line, false));
    if (d) std::memcpy(d, s, n + 1);
    return d;
}

void String_Assign(char** holder, const char* s, const char* file, int line)
{
    if (!s)
    {
        MemoryManager::Free(*holder);
        *holder = nullptr;
        return;
    }
    size_t n = std::strlen(s);
    if (*holder && static_cast<size_t>(MemoryManager::GetSize(*holder)) >= n + 1)
    {
        // memmove, because s may point into the held block itself, for example at its own tail.
        std::memmove(*holder, s, n + 1);
        return;
    }
    char* d = static_cast<char*>(MemoryManager::Alloc(n + 1, file, line, false));
    if (d) std::memcpy(d, s, n + 1);
    // The old block goes even when the allocation failed, which leaves the holder null.
    MemoryManager::Free(*holder);
    *holder = d;
}

void String_CopyBounded(char* dest, int size, const char* src)
{
    if (!dest || size <= 0) return;
    if (!src) src = "";
    size_t n = std::strlen(src);
    // One byte is reserved for the terminator: size 4 and "hello" store "hel". The cut counts
    // bytes, not characters.
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    std::memcpy(dest, src, n);
    dest[n] = 0;
}

// Only control characters and the blank trim; bytes of 128 and above are text.
static inline bool IsTrimByte(unsigned char c)
{
    return c <= 32;
}

// Text made up of blanks alone becomes an empty string, while a null source frees the held string
// and makes the holder null. If the allocation fails, the holder keeps its old text.
void VCL_Trim(char** holder, const char* s)
{
    if (!s)
    {
        MemoryManager::Free(*holder);
        *holder = nullptr;
        return;
    }
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    size_t n = std::strlen(s);
    size_t start = 0;
    while (start < n && IsTrimByte(b[start])) ++start;
    size_t end = n;
    while (end > start && IsTrimByte(b[end - 1])) --end;
    size_t len = end - start;
    // Copy out first: the source may be the held block itself.
    char* out = static_cast<char*>(MemoryManager::Alloc(len + 1, __FILE__, __LINE__, false));
    if (!out) return;
    std::memcpy(out, s + start, len);
    out[len] = 0;
    if (*holder && static_cast<size_t>(MemoryManager::GetSize(*holder)) >= len + 1)
    {
        std::memcpy(*holder, out, len + 1);
        MemoryManager::Free(out);
        return;
    }
    MemoryManager::Free(*holder);
    *holder = out;
}

// Turns each '#' into a carriage return and "\#" into a plain '#', and returns the number of
// characters left. For "a\#b#c" the text becomes a, #, b, return, c and the result is 5. The
// escaped hash is not counted again, because its backslash already was.
int Text_HashToNewline(char* text)
{
    if (!text) return 0;
    const char* in = text;
    char* out = text;
    int count = 0;
    bool first = true;
    bool prevBackslash = false;
    while (*in)
    {
        const char* before = in;
        uint16_t c = UTF8_DecodeChar(&in);
        if (c == '#')
        {
            if (!first && prevBackslash)
            {
                // Replace the backslash just written (one byte) by the hash.
                --out;
                *out++ = '#';
                // Cleared so that the escape covers one hash only: in "\##" the second becomes a
                // carriage return.
                prevBackslash = false;
                first = false;
                continue;
            }
            *out++ = 13;
            ++count;
        }
        else
        {
            // Writing in place is safe only while the output never outgrows the input:
            // a sequence cut short by the terminator is kept as its raw bytes.
            size_t consumed = static_cast<size_t>(in - before);
            // Bytes UTF-8 needs for a 16-bit character: one below 0x80, two below 0x800, otherwise
            // three.
            size_t needed = c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
            if (needed > consumed)
            {
                std::memmove(out, before, consumed);
                out += consumed;
            }
            else
                UTF8_EncodeChar(&out, c);
            ++count;
        }
        prevBackslash = (c == '\\');
        first = false;
    }
    *out = 0;
    return count;
}

float Random_Fraction()
{
    return static_cast<float>(CRT_Rand()) * (1.0f / 32768.0f);
}

// Scales the fraction by n and cuts toward zero, so a positive n gives 0 up to n - 1 for small n:
// a raw 16384 is 0.5, and n = 6 gives 3.
int Random_Int(int n)
{
    float f = static_cast<float>(CRT_Rand()) * (1.0f / 32768.0f);
    // Keeps the fraction below 1, as a fraction of 1 would return n itself.
    if (f >= 1.0f) f = 0.9999f;
    float nf = static_cast<float>(n);
    return static_cast<int>(std::trunc(static_cast<double>(nf) * static_cast<double>(f)));
}

void ShowMessage(const char* text)
{
    Console_Flush(); // the log is up to date while the message waits for the user
    if (g_ShowMessageHook)
        g_ShowMessageHook(text ? text : "");
    else
        g_pConsole->Output("%s\n", text ? text : "");
}
