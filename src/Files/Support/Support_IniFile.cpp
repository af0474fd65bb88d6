/*
 * Turns ini text into linked lists of sections and keys, answers typed lookups from them, and
 * writes the lists back as text. The constructor parses at once: the loading step fills the text
 * buffer, the section and entry readers walk it through one shared cursor, and the buffer is freed
 * when parsing ends. From then on lookups and edits touch only the lists. Edits reach the disk
 * only through an explicit save, and closing frees everything without saving.
 */
#include "Files/Support/Support_IniFile.h"

#include "Files/Base/Base.h"
#include "Files/Base/Console.h"
#include "Files/Support/Support_File.h"
#include "Platform/MemoryManager.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Separators and comment starts; bytes of 128 and above are always text.
static inline bool IsSeparator(uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';';
}

// Copies the bytes from `from` up to but not including `to`. An empty or reversed range gives an
// empty string, so null means only that the allocation failed.
static char* CopyText(const uint8_t* text, int32_t from, int32_t to)
{
    size_t n = to > from ? static_cast<size_t>(to - from) : 0;
    auto* s = static_cast<char*>(VL_ALLOC(n + 1, false));
    if (!s) return nullptr;
    if (n) std::memcpy(s, text + from, n);
    s[n] = 0;
    return s;
}

IniFile::IniFile(const char* fileName, bool dump)
    : m_pFilename(VL_STRDUP(fileName)), m_Size(0), m_pSections(nullptr), m_Cursor(0), m_pText(nullptr),
      m_Line(0), m_Dirty(false)
{
    // Loading here leaves the text in place for Parse, which then does not read the file again.
    // The length is passed to the console because the text is not promised to end in a zero.
    if (dump && Load())
        g_pConsole->Output("%s file contents: %.*s\n", m_pFilename, static_cast<int>(m_Size),
                           reinterpret_cast<const char*>(m_pText));
    Parse();
}

IniFile::~IniFile()
{
    Close();
}

bool IniFile::Load()
{
    if (!m_pFilename) return false;
    int32_t size = 0;
    // A copy in the save area hides the one shipped with the game, so what Save wrote is what the
    // next load reads.
    uint8_t* text = LoadSave_SaveAreaFileExists(m_pFilename) ? LoadSave_ReadSaveAreaFile(m_pFilename, &size)
                                                             : LoadSave_ReadBundleFile(m_pFilename, &size);
    if (!text) return false;
    m_pText = text;
    m_Size = size;
    return true;
}

// Moves over separators and comments; every line end and comment counts a line.
void IniFile::Skip()
{
    while (m_Cursor < m_Size && IsSeparator(m_pText[m_Cursor]))
    {
        uint8_t c = m_pText[m_Cursor];
        // A comment runs up to its line end and then shares the line-end code below, so "#x" with
        // CR LF counts one line, not two.
        if (c == '#' || c == ';')
            while (m_Cursor < m_Size && m_pText[m_Cursor] != '\r' && m_pText[m_Cursor] != '\n') ++m_Cursor;
        else if (c != '\r' && c != '\n')
        {
            ++m_Cursor;
            continue;
        }
        // The line end: CR LF, a lone LF or a lone CR.
        if (m_Cursor < m_Size && m_pText[m_Cursor] == '\r') ++m_Cursor;
        if (m_Cursor < m_Size && m_pText[m_Cursor] == '\n') ++m_Cursor;
        ++m_Line;
    }
}

bool IniFile::ReadSection()
{
    // Passing leading comments first keeps a '[' inside one of them from opening a section. Other
    // text before the bracket is ignored.
    Skip();
    while (m_Cursor < m_Size && m_pText[m_Cursor] != '[') ++m_Cursor;
    if (m_Cursor >= m_Size) return false;
    int32_t start = m_Cursor + 1;
    int32_t end = start;
    while (end < m_Size && m_pText[end] != ']') ++end;
    if (end >= m_Size)
    {
        m_Cursor = m_Size;
        return false;
    }
    m_Cursor = end + 1;
    // The new section becomes the list head, which is where Parse attaches the keys that follow.
    // The name is kept exactly as written, blanks included.
    m_pSections = new IniSection{m_pSections, nullptr, CopyText(m_pText, start, end)};
    return true;
}

// Null has several meanings: a section starts here, the text ended, or the entry was dropped.
// Parse tells them apart by looking at the cursor. For "a = 1 ; note" the key is trimmed to "a",
// the value stops at ';' and is trimmed to "1".
IniKey* IniFile::ReadEntry()
{
    Skip();
    if (m_Cursor >= m_Size || m_pText[m_Cursor] == '[') return nullptr;
    int32_t keyStart = m_Cursor;
    int32_t eq = keyStart;
    while (eq < m_Size && m_pText[eq] != '=') ++eq;
    if (eq >= m_Size)
    {
        m_Cursor = m_Size;
        return nullptr;
    }
    int32_t keyEnd = eq;
    while (keyEnd > keyStart && IsSeparator(m_pText[keyEnd - 1])) --keyEnd;
    m_Cursor = eq + 1;
    // Skip may run on into later lines while looking for the value; comparing the line count
    // before and after reveals that.
    int32_t line = m_Line;
    Skip();
    // Nothing after "=" on its own line: the entry has no value and is dropped.
    if (m_Line != line) return nullptr;
    int32_t valueStart = m_Cursor;
    while (m_Cursor < m_Size)
    {
        uint8_t c = m_pText[m_Cursor];
        if (c == '\r' || c == '\n' || c == '#' || c == ';') break;
        ++m_Cursor;
    }
    int32_t valueEnd = m_Cursor;
    while (valueEnd > valueStart && (m_pText[valueEnd - 1] == ' ' || m_pText[valueEnd - 1] == '\t'))
        --valueEnd;
    return new IniKey{nullptr, CopyText(m_pText, keyStart, keyEnd), CopyText(m_pText, valueStart, valueEnd)};
}

bool IniFile::Parse()
{
    if (!m_pText && !Load()) return false;
    m_Cursor = 0;
    m_Line = 0;
    if (ReadSection())
    {
        while (m_Cursor < m_Size)
        {
            // Keys are pushed at the front, so when a key repeats within a section, lookups find
            // the one nearest the end of the file. A dropped entry has already moved the cursor
            // forward, so the loop still advances.
            if (IniKey* key = ReadEntry())
            {
                key->m_pNext = m_pSections->m_pKeys;
                m_pSections->m_pKeys = key;
            }
            else if (m_Cursor < m_Size && m_pText[m_Cursor] == '[')
            {
                if (!ReadSection()) break;
            }
        }
    }
    VL_FREE(m_pText);
    m_pText = nullptr;
    m_Size = 0;
    m_Cursor = 0;
    return true;
}

// Names must match exactly, including case. With repeated sections the newest one wins and hides
// the others.
IniSection* IniFile::FindSection(const char* section) const
{
    if (!section) return nullptr;
    for (IniSection* s = m_pSections; s; s = s->m_pNext)
        if (s->m_pName && !std::strcmp(s->m_pName, section)) return s;
    return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniKey* k = s->m_pKeys; k; k = k->m_pNext)
        if (k->m_pKey && !std::strcmp(k->m_pKey, key)) return k;
    return nullptr;
}

// The default covers only a missing key: text without a leading number gives 0, and "12abc" gives
// 12. Values beyond 32 bits are clamped, so "3000000000" reads as 2147483647.
int32_t IniFile::ReadInt(const char* section, const char* key, int32_t def) const
{
    IniKey* k = FindKey(section, key);
    if (!k) return def;
    long long v = std::strtoll(k->m_pValue, nullptr, 10);
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

float IniFile::ReadReal(const char* section, const char* key, float def) const
{
    IniKey* k = FindKey(section, key);
    return k ? static_cast<float>(std::atof(k->m_pValue)) : def;
}

// The returned pointer belongs to the key, so don't hold it across a Write to that key, a deletion
// or Close.
const char* IniFile::ReadString(const char* section, const char* key, const char* def) const
{
    IniKey* k = FindKey(section, key);
    return k ? k->m_pValue : def;
}

bool IniFile::Write(const char* section, const char* key, const char* value)
{
    // Set before the command check, so the flush command writes the file even if nothing else has
    // changed.
    m_Dirty = true;
    // This section name is reserved for commands and is never stored in the lists.
    if (section && !std::strcmp(section, "SYSTEM_COMMAND"))
    {
        if (key && value && !std::strcmp(key, "INI_FILE_FLUSH") && !std::strcmp(value, "NOW")) return Save();
        return true;
    }
    if (!section || !key) return false;
    IniKey* k = FindKey(section, key);
    if (!k)
    {
        IniSection* s = FindSection(section);
        if (!s)
        {
            s = new IniSection{m_pSections, nullptr, VL_STRDUP(section)};
            m_pSections = s;
        }
        k = new IniKey{s->m_pKeys, VL_STRDUP(key), nullptr};
        s->m_pKeys = k;
    }
    // A null value is stored as empty text, because the readers and SaveSize use the value without
    // a null check.
    VL_STRASSIGN(&k->m_pValue, value ? value : "");
    return true;
}

// The strings come from the memory manager but the node from new, so each is released its own way.
static void FreeKey(IniKey* k)
{
    VL_FREE(k->m_pKey);
    VL_FREE(k->m_pValue);
    delete k;
}

static void FreeSection(IniSection* s)
{
    for (IniKey* k = s->m_pKeys; k;)
    {
        IniKey* next = k->m_pNext;
        FreeKey(k);
        k = next;
    }
    VL_FREE(s->m_pName);
    delete s;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    // Walking the links rather than the nodes lets the first key be unlinked like any other. Only
    // the first match goes; an older duplicate then becomes the one found.
    for (IniKey** link = &s->m_pKeys; *link; link = &(*link)->m_pNext)
        if (!std::strcmp((*link)->m_pKey, key))
        {
            IniKey* k = *link;
            *link = k->m_pNext;
            FreeKey(k);
            m_Dirty = true;
            return true;
        }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section) return false;
    for (IniSection** link = &m_pSections; *link; link = &(*link)->m_pNext)
        if (!std::strcmp((*link)->m_pName, section))
        {
            IniSection* s = *link;
            *link = s->m_pNext;
            FreeSection(s);
            m_Dirty = true;
            return true;
        }
    return false;
}

// Must agree byte for byte with what Save writes: 4 extra per section for the brackets and CR LF,
// 3 per key for '=' and CR LF. A section "A" holding x=10 takes 5 + 6 = 11 bytes.
static int64_t SaveSize(const IniSection* sections)
{
    int64_t total = 0;
    for (const IniSection* s = sections; s; s = s->m_pNext)
    {
        total += static_cast<int64_t>(std::strlen(s->m_pName)) + 4;
        for (const IniKey* k = s->m_pKeys; k; k = k->m_pNext)
            total += static_cast<int64_t>(std::strlen(k->m_pKey) + std::strlen(k->m_pValue)) + 3;
    }
    return total;
}

int32_t IniFile::GetSaveSize() const
{
    int64_t total = SaveSize(m_pSections);
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

// Copies without the terminator and returns the new end, so calls can be nested. It checks no
// bounds; the buffer must already be large enough.
static char* Append(char* out, const char* s)
{
    size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return out + n;
}

bool IniFile::Save()
{
    if (!m_Dirty) return true;
    if (!m_pFilename) return false;
    int64_t total = SaveSize(m_pSections);
    // The write call takes a 32-bit count, so a larger document is refused before anything is
    // allocated.
    if (total > INT32_MAX) return false;
    char* buffer = total > 0 ? static_cast<char*>(VL_ALLOC(static_cast<size_t>(total), false)) : nullptr;
    if (total > 0 && !buffer) return false;
    char* out = buffer;
    for (const IniSection* s = m_pSections; s; s = s->m_pNext)
    {
        out = Append(Append(Append(out, "["), s->m_pName), "]\r\n");
        for (const IniKey* k = s->m_pKeys; k; k = k->m_pNext)
            out = Append(Append(Append(Append(out, k->m_pKey), "="), k->m_pValue), "\r\n");
    }
    // The folders above the file are made for the name resolved into the save
    // area, never for the name as the game gave it.
    bool ok = LoadSave_WriteFile(m_pFilename, buffer, static_cast<int32_t>(total));
    VL_FREE(buffer);
    if (ok) m_Dirty = false;
    return ok;
}

// The pointers are nulled because the destructor runs this again after an explicit call. Without a
// file name, later loads fail, and so does saving a changed document.
void IniFile::Close()
{
    for (IniSection* s = m_pSections; s;)
    {
        IniSection* next = s->m_pNext;
        FreeSection(s);
        s = next;
    }
    m_pSections = nullptr;
    VL_FREE(m_pFilename);
    m_pFilename = nullptr;
    VL_FREE(m_pText);
    m_pText = nullptr;
    m_Size = 0;
}
