/*
 * Keeps a ranked score table in memory and moves it to and from a file in text form. Adding a
 * score searches the table from the top and shifts the lower entries down, so it relies on the
 * entries standing best first. Saving builds the raw bytes, expands their line feeds and puts a
 * tag and length in front; loading undoes the expansion and parses everything into locals before
 * it touches the table. The table owns its name strings, which are released or handed on whenever
 * an entry is replaced.
 */
#include "Files/Run/Run_Score.h"

#include "Files/Base/Base.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

HighscoreState g_Highscore;

namespace
{
const char kFileName[] = "hiscore.dat";

bool InPlace(int32_t place)
{
    return place >= 1 && place <= kHighscoreCount;
}

// Appends the four bytes in the machine's own order, the same order in which loading copies them
// back.
void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Text form on disk: every LF becomes CR LF.
std::vector<uint8_t> ToText(const std::vector<uint8_t>& raw)
{
    std::vector<uint8_t> out;
    out.reserve(raw.size() + 16);
    for (uint8_t c : raw)
    {
        if (c == 10) out.push_back(13);
        out.push_back(c);
    }
    return out;
}

// Back from text form: CR LF becomes LF; a byte 26 is kept as data.
std::vector<uint8_t> FromText(const uint8_t* data, size_t n)
{
    std::vector<uint8_t> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        // Only the CR is skipped here; the LF is added on the next turn. A CR without an LF after
        // it stays, so data holding 13 10 is saved as 13 13 10 and comes back as 13 10.
        if (data[i] == 13 && i + 1 < n && data[i + 1] == 10) continue;
        out.push_back(data[i]);
    }
    return out;
}
} // namespace

void Highscore_Clear()
{
    for (HighscoreEntry& e : g_Highscore.entries)
    {
        VL_STRASSIGN(&e.name, "<nobody>");
        e.score = 0;
    }
}

void Highscore_Init()
{
    Highscore_Clear();
}

void Highscore_Reset()
{
    Highscore_Clear();
}

// Overwrites the one place without moving the others. Callers that mix this with Highscore_Add
// must keep the scores descending themselves.
void Highscore_Set(int32_t place, const char* name, int32_t score)
{
    if (!InPlace(place)) return;
    HighscoreEntry& e = g_Highscore.entries[place - 1];
    VL_STRASSIGN(&e.name, name ? name : "");
    e.score = score;
}

void Highscore_Add(const char* name, int32_t score)
{
    int32_t place = 0;
    // The comparison is strict, so a tie goes below the older entry: adding 40 to 50, 40, 40, 10
    // takes place 4 and the 10 moves to place 5.
    for (int32_t i = 0; i < kHighscoreCount; ++i)
        if (g_Highscore.entries[i].score < score)
        {
            place = i + 1;
            break;
        }
    if (place == 0) return;
    HighscoreEntry* e = g_Highscore.entries;
    // The last entry drops out of the table, and the shift would overwrite the only pointer to its
    // name.
    VL_FREE(e[kHighscoreCount - 1].name);
    for (int32_t i = kHighscoreCount - 1; i >= place; --i)
        e[i] = e[i - 1]; // the names move with their entries
    // After a shift this pointer also belongs to the entry below. It is cleared first so that the
    // assignment cannot release the name that moved.
    e[place - 1].name = nullptr;
    VL_STRASSIGN(&e[place - 1].name, name ? name : "");
    e[place - 1].score = score;
}

int32_t Highscore_Value(int32_t place)
{
    return InPlace(place) ? g_Highscore.entries[place - 1].score : 0;
}

const char* Highscore_Name(int32_t place)
{
    if (!InPlace(place)) return "";
    const char* n = g_Highscore.entries[place - 1].name;
    return n ? n : "";
}

void Highscore_Show() {}

bool Highscore_Save(const char* path)
{
    if (!path || !*path) return false;
    std::vector<uint8_t> entries;
    for (const HighscoreEntry& e : g_Highscore.entries)
    {
        // A null name and an empty one both get length 0, so both come back as null.
        int32_t n = e.name ? static_cast<int32_t>(std::strlen(e.name)) : 0;
        PutI32(entries, n);
        if (n > 0) entries.insert(entries.end(), e.name, e.name + n);
        PutI32(entries, e.score);
    }
    std::vector<uint8_t> body = ToText(entries);
    // The length counts the file as it lies on disk, its own field included,
    // whose bytes may themselves grow in text form.
    int32_t total = static_cast<int32_t>(8 + body.size());
    std::vector<uint8_t> head;
    // The length is itself expanded when one of its bytes is 10. A body of 2552 bytes gives 2560,
    // stored as 0, 10, 0, 0; the head grows to 9 bytes, and the second pass agrees on 2561.
    for (int pass = 0; pass < 4; ++pass)
    {
        std::vector<uint8_t> raw = {'H', 'I', 'S', 'C'};
        PutI32(raw, total);
        head = ToText(raw);
        int32_t next = static_cast<int32_t>(head.size() + body.size());
        if (next == total) break;
        total = next;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // Buffered bytes may reach the disk only at the close, so a full disk can show up here first.
    if (std::fclose(f) != 0) ok = false;
    return ok;
}

bool Highscore_Load(const char* path)
{
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path, &size);
    if (!bytes) return false;
    std::vector<uint8_t> data = FromText(bytes, static_cast<size_t>(size));
    VL_FREE(bytes);
    if (data.size() < 8 || std::memcmp(data.data(), "HISC", 4) != 0) return false;

    // The whole table is read before any entry changes: a damaged file leaves it as it was.
    size_t pos = 8;
    // Since pos moves only after a check against the bytes left, it never passes the end and the
    // unsigned subtraction cannot wrap.
    auto readI32 = [&](int32_t& v)
    {
        if (data.size() - pos < 4) return false;
        std::memcpy(&v, data.data() + pos, 4);
        pos += 4;
        return true;
    };
    std::string names[kHighscoreCount];
    bool hasName[kHighscoreCount] = {};
    int32_t scores[kHighscoreCount] = {};
    for (int32_t i = 0; i < kHighscoreCount; ++i)
    {
        int32_t n = 0;
        // The sign is tested before the cast, because a negative length would turn into a huge
        // unsigned one.
        if (!readI32(n) || n < 0 || static_cast<size_t>(n) > data.size() - pos) return false;
        hasName[i] = n > 0;
        names[i].assign(reinterpret_cast<const char*>(data.data() + pos), static_cast<size_t>(n));
        pos += static_cast<size_t>(n);
        if (!readI32(scores[i])) return false;
    }
    for (int32_t i = 0; i < kHighscoreCount; ++i)
    {
        HighscoreEntry& e = g_Highscore.entries[i];
        VL_FREE(e.name);
        e.name = hasName[i] ? VL_STRDUP(names[i].c_str()) : nullptr;
        e.score = scores[i];
    }
    return true;
}

void Highscore_SaveFile()
{
    char path[kLoadSave_PathSize];
    LoadSave_ResolveWritePath(path, sizeof path, kFileName);
    if (path[0]) (void)Highscore_Save(path);
}

void Highscore_LoadFile()
{
    char path[kLoadSave_PathSize];
    // The write path is used for reading too, so this opens the same file that Highscore_SaveFile
    // writes.
    LoadSave_ResolveWritePath(path, sizeof path, kFileName);
    if (path[0]) (void)Highscore_Load(path);
}
