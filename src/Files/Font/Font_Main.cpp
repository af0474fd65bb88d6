// The font list: the FONT chunk's fonts, fonts added at run time, and their names.
#include "Files/Font/Font.h"
#include "Files/Font/Font_Local.h"
#include "Files/GameFile/GameFile.h"
#include "Files/GameFile/GameFile_NameIndex.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A slot outlives its font: deleting empties it without removing it, so the indexes of the other
// fonts never shift.
struct FontSlot
{
    std::unique_ptr<CFontVL> font; // null: an empty index
    std::string name;
};
std::vector<FontSlot> s_Fonts;
CNameIndex s_FontIndex;            // the slots' names to their indexes, every name change through SetName
std::vector<uint16_t> s_CharTable; // the FONT chunk's 256 character codes; empty without one

// 256 codes of two bytes each.
constexpr uint32_t kCharTableBytes = 512;

// The old name must leave the index before it is overwritten, since Remove needs it to find the
// entry. The index must be in range; nothing here checks it.
void SetName(int32_t index, std::string name)
{
    FontSlot& slot = s_Fonts[static_cast<size_t>(index)];
    s_FontIndex.Remove(slot.name.c_str(), index);
    slot.name = std::move(name);
    s_FontIndex.Add(slot.name.c_str(), index);
}
} // namespace

bool Font_InRange(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(s_Fonts.size());
}

int32_t Font_Append(CFontVL* font)
{
    int32_t index = static_cast<int32_t>(s_Fonts.size());
    s_Fonts.push_back(FontSlot{std::unique_ptr<CFontVL>(font), "__newfont" + std::to_string(index)});
    // Added directly and not through SetName, because a new slot has no earlier name to remove.
    s_FontIndex.Add(s_Fonts.back().name.c_str(), index);
    return index;
}

bool Font_Put(int32_t index, CFontVL* font)
{
    // Ownership is taken before the range check, so a font refused for a bad index is deleted and
    // not leaked.
    std::unique_ptr<CFontVL> owned(font);
    if (!Font_InRange(index)) return false;
    FontSlot& slot = s_Fonts[static_cast<size_t>(index)];
    // A deleted index brought back gets a name again.
    if (!slot.font) SetName(index, "__newfont" + std::to_string(index));
    slot.font = std::move(owned);
    return true;
}

void Font_DeleteAll()
{
    // Destroying the slots destroys their fonts, whose destructor frees any texture of their own.
    // The name index goes too, as its entries refer to these slots.
    s_Fonts.clear();
    s_FontIndex.Clear();
    s_CharTable.clear();
}

// The old list is dropped first, so any failure leaves no fonts and no character table.
bool Font_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    Font_DeleteAll();
    ChunkTable t;
    if (!Chunk_RelocateTable(file, offset, length, &t)) return false;
    // The character table fills the chunk's last 512 bytes, after the offsets.
    uint64_t tableEnd = uint64_t(t.entries) + uint64_t(t.count) * 4u;
    // The offset list may not run into the character table. For a chunk at 1000 with length 2000
    // it must end by 1000 + 2000 - 512 = 2488.
    if (length < kCharTableBytes || tableEnd > uint64_t(offset) + length - kCharTableBytes) return false;
    s_CharTable.resize(256);
    for (uint32_t i = 0; i < 256; ++i) file.U16(offset + length - kCharTableBytes + i * 2, s_CharTable[i]);
    // All slots exist before the loop, as SetName needs them. A zero entry stays an empty slot, so
    // later fonts keep their chunk index.
    s_Fonts.resize(t.count);
    for (uint32_t i = 0; i < t.count; ++i)
    {
        uint32_t entry = ChunkTable_Entry(file, t, i);
        if (entry == 0) continue;
        uint32_t nameOff = 0;
        const char* name = file.U32(entry, nameOff) ? Chunk_Text(file, nameOff) : nullptr;
        auto font = std::make_unique<CFontVL>();
        if (!name || !font->LoadFromChunk(file, entry))
        {
            Font_DeleteAll();
            return false;
        }
        SetName(static_cast<int32_t>(i), name);
        s_Fonts[i].font = std::move(font);
    }
    return true;
}

void Font_InitTextures()
{
    // Fonts from the chunk have a page item, so MakeTexture creates nothing for them.
    for (FontSlot& s : s_Fonts)
        if (s.font) s.font->MakeTexture();
}

int32_t Font_Find(const char* name)
{
    return s_FontIndex.Lowest(name,
                              [name](int32_t i)
                              {
                                  const FontSlot& s = s_Fonts[static_cast<size_t>(i)];
                                  // Deleted slots stay in the index under an empty name, so a
                                  // candidate must still hold a font as well as match exactly.
                                  return Font_Exists(i) && s.name == name;
                              });
}

int32_t Font_Count()
{
    return static_cast<int32_t>(s_Fonts.size());
}

void Font_Finalise()
{
    // FreeTexture sets the id to -1, so the destructors run by Font_DeleteAll do not free it
    // again.
    for (FontSlot& s : s_Fonts)
        if (s.font) s.font->FreeTexture();
    Font_DeleteAll();
}

bool Font_Exists(int32_t index)
{
    return Font_InRange(index) && s_Fonts[static_cast<size_t>(index)].font != nullptr;
}

const char* Font_Name(int32_t index)
{
    // The pointer belongs to the slot: renaming it or adding fonts can invalidate it, so it is not
    // for keeping.
    return Font_Exists(index) ? s_Fonts[static_cast<size_t>(index)].name.c_str() : "<undefined>";
}

CFontVL* Font_Data(int32_t index)
{
    // The list keeps ownership. The pointer survives added fonts, since only the slots move, but
    // not a replace or delete of this index.
    return Font_InRange(index) ? s_Fonts[static_cast<size_t>(index)].font.get() : nullptr;
}

int32_t Font_Add(const char* faceName, int32_t size, bool bold, bool italic, int32_t first, int32_t last)
{
    return Font_Append(new CFontVL(faceName, size, bold, italic, first, last));
}

bool Font_Replace(int32_t index, const char* faceName, int32_t size, bool bold, bool italic, int32_t first,
                  int32_t last)
{
    // Tested before the font is built, to avoid making one only for Font_Put to delete.
    if (!Font_InRange(index)) return false;
    return Font_Put(index, new CFontVL(faceName, size, bold, italic, first, last));
}

bool Font_Delete(int32_t index)
{
    if (!Font_Exists(index)) return false;
    s_Fonts[static_cast<size_t>(index)].font.reset();
    // The name is emptied so that the index no longer lists it here; Font_Put gives a fresh one if
    // the slot is filled again.
    SetName(index, std::string());
    return true;
}

const uint16_t* Font_CharacterTable()
{
    return s_CharTable.empty() ? nullptr : s_CharTable.data();
}
