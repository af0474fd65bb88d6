// An ini file held in memory: a list of sections, each a list of key/value
// strings. Read from the save area first, else the game directory; saved to the
// save area. Lines end in CR LF; there is no quoting or escaping.
#pragma once

#include <cstdint>

struct IniKey
{
    IniKey* m_pNext; // next key of the section
    char* m_pKey;    // key name, managed
    char* m_pValue;  // value text, managed (never null)
};

struct IniSection
{
    IniSection* m_pNext; // next section
    IniKey* m_pKeys;     // first key: the newest
    char* m_pName;       // section name, managed
};

class IniFile
{
public:
    char* m_pFilename;       // the document's copy of its file name, managed; null after Close
    int32_t m_Size;          // bytes of the text being parsed; 0 otherwise
    IniSection* m_pSections; // first section: the newest (a parsed file's last)
    int32_t m_Cursor;        // parse position in the text, bytes
    uint8_t* m_pText;        // the whole file while parsing, managed; null otherwise
    int32_t m_Line;          // line ends and comments passed while parsing
    bool m_Dirty;            // changed since the last successful save; false

    // Copies the name and parses the file; with dump the text also goes to the console.
    IniFile(const char* fileName, bool dump = false);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Loads and parses the text; false (and an empty document) when it cannot be read.
    bool Parse();
    IniSection* FindSection(const char* section) const;
    IniKey* FindKey(const char* section, const char* key) const;
    int32_t ReadInt(const char* section, const char* key, int32_t def) const;
    float ReadReal(const char* section, const char* key, float def) const;
    // The document's own value string (not a copy), or def.
    const char* ReadString(const char* section, const char* key, const char* def) const;
    bool Write(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // Writes the document when it is dirty. False when the write failed; the
    // document then stays dirty.
    bool Save();
    void Close();
    int32_t GetSaveSize() const;

private:
    bool Load();
    void Skip();
    bool ReadSection();
    IniKey* ReadEntry();
};
