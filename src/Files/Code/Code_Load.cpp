#include "Files/Code/Code_Load.h"

#include "Files/Base/Base.h"
#include "Files/Base/Base_Exit.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/GameFile/GameFile.h"
#include "Files/VM/VM_Buffer.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Marks of the words of the code image.
constexpr uint8_t MARK_START = 1;  // an instruction word
constexpr uint8_t MARK_LINKED = 2; // its operand was linked by a use chain

struct CodeEntry
{
    const char* name = nullptr; // in the file
    uint32_t start = 0;         // file offset of the bytecode
    uint32_t length = 0;        // bytes of bytecode
};

struct CodeState
{
    bool compiled = false;
    std::vector<CodeEntry> entries;
    uint32_t imageStart = 0; // file offset of the image's first byte
    uint32_t imageSize = 0;
    uint8_t* image = nullptr; // managed copy of the bytes every entry's bytecode lies in
    // One per 4-byte word of the image; a walk of entries in order clears them as it goes.
    std::unique_ptr<uint8_t[]> marks;
    // What the load's walk saw of string operands, so that the code chunk's string check
    // can skip a second walk: the largest index, and whether a linked operand may change one.
    bool stringsWalked = false;
    int64_t stringMax = -1;
    bool stringsLinked = false;
    // The image as the file has it, no use linked yet: the file's bytes it was copied from, and
    // how many.
    bool pristine = false;
    const uint8_t* source = nullptr;
    uint32_t sourceBytes = 0;
};
CodeState g_Code;

std::vector<const char*> g_Strings; // STRG entries' first characters, in the file

struct SideFile
{
    ByteReader file;
    ChunkTable sources; // "SCPT"
    ChunkTable lines;   // "DBGI"
    bool hasSources = false, hasLines = false;
};
SideFile g_Side;

bool Bad(const char* format, uint32_t a, uint32_t b = 0)
{
    char text[256];
    std::snprintf(text, sizeof(text), format, a, b);
    g_pConsole->Output("Bad game file: %s\n", text);
    return false;
}

uint32_t ReadImage(uint32_t fileOffset)
{
    uint32_t v;
    std::memcpy(&v, g_Code.image + (fileOffset - g_Code.imageStart), 4);
    return v;
}

// The mark of the word at a file offset, or null when it is not a word of the image.
uint8_t* MarkAt(uint32_t fileOffset)
{
    if (g_Code.image == nullptr || fileOffset < g_Code.imageStart ||
        fileOffset - g_Code.imageStart >= g_Code.imageSize || (fileOffset - g_Code.imageStart) % 4 != 0)
        return nullptr;
    return &g_Code.marks[(fileOffset - g_Code.imageStart) / 4];
}

// Walks one entry's instructions, marking their words and handing each to
// visit(pc, word, bytes of the instruction); false when one does not fit.
// The image, the marks and the entry are held in locals: a store to a mark
// (a byte) could otherwise alias them and have them read again every word.
template <typename Visit> bool MarkEntry(int32_t index, Visit visit)
{
    const CodeEntry& e = g_Code.entries[index];
    const uint32_t length = e.length, base = e.start - g_Code.imageStart;
    const uint8_t* const image = g_Code.image;
    uint8_t* const marks = g_Code.marks.get();
    for (uint32_t pc = 0; pc < length;)
    {
        if (length - pc < 4 || (base + pc) % 4 != 0)
            return Bad("code entry %u: instruction at %u runs past the end of the entry", index, pc);
        const uint8_t* at = image + base + pc;
        uint32_t word;
        std::memcpy(&word, at, 4);
        uint32_t size = uint32_t(VM_InstructionSize(word));
        if (size > length - pc)
            return Bad("code entry %u: instruction at %u runs past the end of the entry", index, pc);
        marks[(base + pc) / 4] |= MARK_START;
        visit(pc, word, at);
        pc += size;
    }
    return true;
}

bool IsStart(const CodeEntry& e, int64_t pc)
{
    if (pc == int64_t(e.length)) return true; // the end of the code: the run ends there
    if (pc < 0 || pc > int64_t(e.length)) return false;
    uint8_t* m = MarkAt(e.start + uint32_t(pc));
    return m != nullptr && (*m & MARK_START);
}

bool IsBranch(uint32_t word)
{
    // Only the branch opcodes have targets (an unknown opcode is skipped
    // whatever its bits); the break-out popenv's offset bits carry its type byte.
    uint8_t op = uint8_t(word >> 24);
    bool branch = op == OP_B || op == OP_BT || op == OP_BF || op == OP_PUSHENV || op == OP_POPENV;
    return branch && !(op == OP_POPENV && uint8_t(word >> 16) == POPENV_BREAKOUT);
}

// Branch targets must be instructions of the same entry (or its end): the first
// branch of a marked entry that leaves it, or -1.
int64_t FirstBadBranch(int32_t index)
{
    const CodeEntry& e = g_Code.entries[index];
    for (uint32_t pc = 0; pc < e.length;)
    {
        uint32_t word = ReadImage(e.start + pc);
        if (IsBranch(word) && !IsStart(e, int64_t(pc) + 4 * int64_t(VM_BranchOffset(word)))) return pc;
        pc += uint32_t(VM_InstructionSize(word));
    }
    return -1;
}

bool CheckBranches(int32_t index)
{
    int64_t pc = FirstBadBranch(index);
    return pc < 0 || Bad("code entry %u: the branch at %u leaves the code", uint32_t(index), uint32_t(pc));
}

// True when the entries with code lie one after another without sharing bytes.
bool EntriesInOrder()
{
    uint64_t end = 0;
    for (const CodeEntry& e : g_Code.entries)
    {
        if (e.length == 0) continue;
        if (e.start < end) return false;
        end = uint64_t(e.start) + e.length;
    }
    return true;
}

// What the walk needs of an instruction word, by its opcode's high nibble (which holds the
// operand flag) and its type nibble: its size in words, and kRare for a branch or a string
// operand. One look-up in place of the size's shifts and the two tests.
constexpr uint8_t kRare = 0x80;
constexpr uint8_t kWordsMask = 0x03;
struct WalkClasses
{
    uint8_t of[256];
};
constexpr WalkClasses MakeWalkClasses()
{
    WalkClasses t{};
    for (uint32_t high = 0; high < 16; ++high)
        for (uint32_t type = 0; type < 16; ++type)
        {
            const bool operand = (high << 4) & OPFLAG_OPERAND;
            uint8_t c = uint8_t(VM_InstructionSize((high << 28) | (type << 16)) / 4);
            // 0xB0 to 0xBF: the branch opcodes and a few unknown ones, which NoteRare passes over.
            if (high == 0xB || (operand && type == VT_STRING)) c |= kRare;
            t.of[high << 4 | type] = c;
        }
    return t;
}
constexpr WalkClasses kWalkClasses = MakeWalkClasses();
inline uint8_t WalkClass(uint32_t word)
{
    return kWalkClasses.of[((word >> 24) & 0xF0) | ((word >> 16) & 0x0F)];
}

// One entry's walk in progress: where it is, what it noted and where it stopped.
struct EntryWalk
{
    static constexpr uint32_t kBranchesNoted = 64;
    int32_t index = 0;
    uint32_t base = 0;                 // image offset of the entry's first byte
    bool cut = false;                  // an instruction runs past the end
    uint32_t cutPc = 0;                // where
    uint32_t branchCount = 0;          // branches met, noted or not
    uint32_t branches[kBranchesNoted]; // the first ones' entry offsets
};

// Entries walked side by side: each entry's instructions follow one another, so that one entry's walk
// waits at every instruction for the size of the last; walks of several entries overlap those waits.
constexpr int kWalkLanes = 4;

// Notes a branch or a string operand of the instruction at image offset pos.
void NoteRare(EntryWalk& w, uint32_t pos, uint32_t word, const uint8_t* image, int64_t& stringMax,
              bool& stringsLinked)
{
    const uint8_t op = uint8_t(word >> 24);
    if (IsBranch(word))
    {
        if (w.branchCount < EntryWalk::kBranchesNoted) w.branches[w.branchCount] = pos - w.base;
        ++w.branchCount;
    }
    if ((op & OPFLAG_OPERAND) && (uint8_t(word >> 16) & 0x0F) == VT_STRING)
    {
        // Linking rewrites the operands of pops and calls: those are checked after it.
        if (op == OP_POP || op == OP_CALL)
            stringsLinked = true;
        else
        {
            uint32_t k;
            std::memcpy(&k, image + pos + 4, 4);
            stringMax = std::max<int64_t>(stringMax, k);
        }
    }
}

// Walks kWalkLanes entries (or fewer, the rest empty) side by side: marks their instructions and
// notes branches and string operands; an entry's walk stops at a cut instruction. first[] is each
// walk's first word, ends[] the byte past its entry.
void WalkLanes(EntryWalk* walks, const uint32_t* first, const uint32_t* ends, int64_t& stringMax,
               bool& stringsLinked)
{
    const uint8_t* const image = g_Code.image;
    uint8_t* const marks = g_Code.marks.get();
    // Kept in locals, which the byte stores of the marks cannot alias.
    uint32_t at[kWalkLanes], end[kWalkLanes];
    for (int l = 0; l < kWalkLanes; ++l)
    {
        at[l] = first[l];
        end[l] = ends[l];
    }
    // The entry's marks are clear and only its own walk sets them.
    auto step = [&](int l)
    {
        uint32_t word;
        std::memcpy(&word, image + size_t(at[l]) * 4, 4);
        const uint8_t c = WalkClass(word);
        marks[at[l]] = MARK_START;
        if (c & kRare) [[unlikely]]
            NoteRare(walks[l], at[l] * 4, word, image, stringMax, stringsLinked);
        at[l] += c & kWordsMask;
    };
    // While three words are left to every walk, any instruction fits.
    uint32_t roomy[kWalkLanes];
    for (int l = 0; l < kWalkLanes; ++l) roomy[l] = end[l] / 4 >= 3 ? end[l] / 4 - 3 : 0;
    for (;;)
    {
        bool all = true;
        for (int l = 0; l < kWalkLanes; ++l) all &= at[l] < roomy[l];
        if (!all) break;
#pragma GCC unroll 4
        for (int l = 0; l < kWalkLanes; ++l) step(l);
    }
    for (int l = 0; l < kWalkLanes; ++l)
    {
        while (at[l] < roomy[l]) step(l);
        while (at[l] * 4 < end[l])
        {
            uint32_t word;
            std::memcpy(&word, image + size_t(at[l]) * 4, 4);
            if (uint32_t(WalkClass(word) & kWordsMask) * 4 > end[l] - at[l] * 4)
            {
                walks[l].cut = true;
                walks[l].cutPc = at[l] * 4 - walks[l].base;
                break;
            }
            step(l);
        }
    }
}

// One walk of each entry marks its words, checks its branches against its own marks
// and notes its string operands. Entries in order are complete once walked, so
// the faults reported are those of a walk that marks every entry before checking
// any branch: a bad instruction anywhere first, else the first bad branch.
// The image is copied from the file a few entries at a time as the walk reaches them, so that
// each entry's bytes are walked while they are still in the cache.
bool WalkEntriesOnce(const ByteReader& file)
{
    int64_t badBranchEntry = -1;
    uint32_t badBranchPc = 0;
    size_t copied = 0;  // bytes of the image copied so far
    size_t cleared = 0; // marks cleared so far
    int64_t stringMax = -1;
    bool stringsLinked = false;
    EntryWalk walks[kWalkLanes];
    const int32_t count = int32_t(g_Code.entries.size());
    for (int32_t next = 0; next < count;)
    {
        // The next entries with code, and how far the image must be copied for them.
        uint32_t at[kWalkLanes], end[kWalkLanes];
        int lanes = 0;
        size_t groupEnd = copied;
        for (; next < count && lanes < kWalkLanes; ++next)
        {
            const CodeEntry& e = g_Code.entries[next];
            if (e.length == 0) continue;
            EntryWalk& w = walks[lanes];
            w.index = next;
            w.base = e.start - g_Code.imageStart;
            w.cut = false;
            w.branchCount = 0;
            at[lanes] = w.base / 4;
            end[lanes] = w.base + e.length;
            groupEnd = size_t(end[lanes]);
            // Every instruction is a multiple of four bytes, so the entry's words are aligned
            // throughout when its first one is.
            if (w.base % 4 != 0)
            {
                w.cut = true;
                w.cutPc = 0;
                end[lanes] = 0;
            }
            ++lanes;
        }
        for (int l = lanes; l < kWalkLanes; ++l) at[l] = end[l] = 0;
        if (lanes == 0) break;
        std::memcpy(g_Code.image + copied, file.data + g_Code.imageStart + copied, groupEnd - copied);
        copied = groupEnd;
        const size_t words = (groupEnd + 3) / 4;
        std::memset(g_Code.marks.get() + cleared, 0, words - cleared);
        cleared = words;

        WalkLanes(walks, at, end, stringMax, stringsLinked);

        for (int l = 0; l < lanes; ++l)
            if (walks[l].cut)
                return Bad("code entry %u: instruction at %u runs past the end of the entry",
                           uint32_t(walks[l].index), walks[l].cutPc);
        for (int l = 0; l < lanes && badBranchEntry < 0; ++l)
        {
            const EntryWalk& w = walks[l];
            const CodeEntry& e = g_Code.entries[w.index];
            int64_t bad = -1;
            if (w.branchCount > EntryWalk::kBranchesNoted)
                bad = FirstBadBranch(w.index);
            else
                for (uint32_t k = 0; k < w.branchCount && bad < 0; ++k)
                    if (!IsStart(e, int64_t(w.branches[k]) +
                                        4 * int64_t(VM_BranchOffset(ReadImage(e.start + w.branches[k])))))
                        bad = w.branches[k];
            if (bad >= 0)
            {
                badBranchEntry = w.index;
                badBranchPc = uint32_t(bad);
            }
        }
    }
    if (g_Code.image != nullptr)
    {
        std::memset(g_Code.marks.get() + cleared, 0, g_Code.imageSize / 4 - cleared);
        // The pad to a whole word past the last entry.
        std::memset(g_Code.image + copied, 0, g_Code.imageSize - copied);
    }
    g_Code.stringMax = stringMax;
    g_Code.stringsLinked = stringsLinked;
    if (badBranchEntry >= 0)
        return Bad("code entry %u: the branch at %u leaves the code", uint32_t(badBranchEntry), badBranchPc);
    g_Code.stringsWalked = true;
    return true;
}

bool ReadEntries(const ByteReader& file, const ChunkTable& table)
{
    uint64_t lo = UINT64_MAX, hi = 0;
    // The table's count is bounded by the chunk's bytes (four for each entry's offset).
    g_Code.entries.reserve(table.count);
    for (uint32_t i = 0; i < table.count; ++i)
    {
        CodeEntry e;
        uint32_t at = ChunkTable_Entry(file, table, i);
        if (at != 0)
        {
            uint32_t nameOffset = 0;
            if (!file.U32(at, nameOffset) || !file.U32(at + 4, e.length) || !file.Has(at + 8, e.length))
                return Bad("code entry %u lies outside the file", i);
            e.name = Chunk_Text(file, nameOffset);
            if (e.name == nullptr) return Bad("code entry %u has no name", i);
            e.start = at + 8;
            if (e.length > 0)
            {
                lo = std::min<uint64_t>(lo, e.start);
                hi = std::max<uint64_t>(hi, uint64_t(e.start) + e.length);
            }
        }
        else
            e.name = "";
        g_Code.entries.push_back(e);
    }
    const bool inOrder = EntriesInOrder();
    if (lo < hi)
    {
        // Instructions start on 4-byte boundaries from the image's start.
        g_Code.imageStart = uint32_t(lo);
        g_Code.imageSize = uint32_t((hi - lo + 3) & ~uint64_t(3));
        g_Code.source = file.data + lo;
        g_Code.sourceBytes = uint32_t(hi - lo);
        // Every byte is written once: entries in order are copied as they are walked, and
        // the pad past the last one is cleared.
        g_Code.image = static_cast<uint8_t*>(VL_ALLOC(g_Code.imageSize, false));
        if (!inOrder)
        {
            std::memcpy(g_Code.image, file.data + lo, size_t(hi - lo));
            std::memset(g_Code.image + (hi - lo), 0, size_t(g_Code.imageSize - (hi - lo)));
        }
        g_Code.marks.reset(new uint8_t[g_Code.imageSize / 4]);
        if (!inOrder) std::memset(g_Code.marks.get(), 0, g_Code.imageSize / 4);
    }
    if (!inOrder)
    {
        // Entries sharing bytes are only complete once all are marked.
        for (int32_t i = 0; i < int32_t(g_Code.entries.size()); ++i)
            if (!MarkEntry(i, [](uint32_t, uint32_t, const uint8_t*) {})) return false;
        for (int32_t i = 0; i < int32_t(g_Code.entries.size()); ++i)
            if (!CheckBranches(i)) return false;
        return true;
    }
    return WalkEntriesOnce(file);
}

void ForgetCode()
{
    VL_FREE(g_Code.image);
    g_Code = CodeState();
}

// The 12-byte entries of "VARI" and "FUNC": {name, uses, first use}.
struct UseEntry
{
    const char* name;
    uint32_t uses;
    uint32_t first;
};

bool ReadUseEntry(const ByteReader& file, uint32_t at, UseEntry* out, const char* chunk)
{
    uint32_t nameOffset = 0;
    file.U32(at, nameOffset);
    file.U32(at + 4, out->uses);
    file.U32(at + 8, out->first);
    out->name = Chunk_Text(file, nameOffset);
    if (out->name == nullptr)
    {
        g_pConsole->Output("Bad game file: a %s entry at %u has no name\n", chunk, at);
        return false;
    }
    return true;
}

[[noreturn]] void FailLink(const char* what, const char* name)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "Error on load\nUnable to find %s %s\n", what, name);
    Code_Error_Raise(text, true);
    Process_Exit(1);
}

// Follows a use chain, calling link(operand bytes, operand, word) for each use, which
// rewrites the operand and returns the distance to the next use; the uses must be
// instructions accepted by want, with an operand to rewrite, and not linked before. The image and the marks
// are held in locals, which the byte stores of the marks cannot alias.
template <typename Want, typename Link>
bool FollowChain(const UseEntry& u, const char* chunk, Want want, Link link)
{
    uint8_t* const image = g_Code.image;
    uint8_t* const marks = g_Code.marks.get();
    const uint32_t imageStart = g_Code.imageStart, imageSize = g_Code.imageSize;
    uint32_t use = u.first;
    for (uint32_t k = 0; k < u.uses; ++k)
    {
        const uint32_t at = use - imageStart;
        uint8_t* mark =
            image != nullptr && use >= imageStart && at < imageSize && at % 4 == 0 ? &marks[at / 4] : nullptr;
        uint32_t word = 0, operand = 0;
        if (mark != nullptr) std::memcpy(&word, image + at, 4);
        if (mark == nullptr || !(*mark & MARK_START) || (*mark & MARK_LINKED) || !want(word) ||
            VM_InstructionSize(word) < 8)
        {
            g_pConsole->Output(
                "Bad game file: use %u of %s \"%s\" at %u is not an instruction that uses it\n", k, chunk,
                u.name, use);
            return false;
        }
        *mark |= MARK_LINKED;
        std::memcpy(&operand, image + at + 4, 4);
        int64_t next = int64_t(use) + link(image + at + 4, operand, word);
        if (k + 1 < u.uses)
        {
            if (next < 0 || next > int64_t(UINT32_MAX))
            {
                g_pConsole->Output("Bad game file: a use chain of %s leaves the file at use %u\n", chunk, k);
                return false;
            }
            use = uint32_t(next);
        }
    }
    return true;
}
} // namespace

bool String_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    g_Strings.clear();
    ChunkTable table;
    if (!Chunk_RelocateTable(file, offset, length, &table)) return false;
    for (uint32_t i = 0; i < table.count; ++i)
    {
        uint32_t at = ChunkTable_Entry(file, table, i);
        const char* s = nullptr;
        if (at != 0)
        {
            uint32_t n = 0;
            if (!file.U32(at, n) || !file.Has(at + 4, n) || n == UINT32_MAX || !file.Has(at + 4, n + 1) ||
                file.data[at + 4 + n] != 0)
                return Bad("string %u of the string chunk is damaged", i);
            s = reinterpret_cast<const char*>(file.data + at + 4);
        }
        g_Strings.push_back(s);
    }
    return true;
}

namespace
{
// A variable chunk met before the code chunk waits for the code to link into.
struct PendingVariables
{
    bool waiting = false;
    ByteReader file;
    uint32_t offset = 0, length = 0;
};
PendingVariables g_PendingVariables;

bool IsVariableUse(uint32_t word)
{
    uint8_t op = uint8_t(word >> 24), types = uint8_t(word >> 16);
    return (op == OP_PUSH && (types & 0x0F) == VT_VARIANT) || op == OP_POP;
}

// The distance to the next use that a variable use's operand holds.
int64_t VariableDistance(uint32_t operand)
{
    return int32_t(operand << 3) >> 3;
}

// Links one variable entry's chain on its own, with every fault reported.
bool LinkVariable(const UseEntry& u)
{
    int32_t id = Code_Variable_Find(u.name);
    if (id < 0) FailLink("variable", u.name);
    return FollowChain(u, "variable", IsVariableUse,
                       [id](uint8_t* bytes, uint32_t operand, uint32_t)
                       {
                           uint32_t linked = (operand & ~VARREF_ID_MASK) | (uint32_t(id) & VARREF_ID_MASK);
                           std::memcpy(bytes, &linked, 4);
                           return VariableDistance(operand);
                       });
}

bool LinkVariablesOneByOne(const ByteReader& file, uint32_t offset, uint32_t length)
{
    for (uint32_t at = offset; at < offset + length; at += 12)
    {
        UseEntry u;
        if (!ReadUseEntry(file, at, &u, "variable") || !LinkVariable(u)) return false;
    }
    return true;
}

// A game's variables are used all over its code, so that each chain runs through the whole image:
// chains followed one after another read it from memory once each. A batch of chains goes through
// it together, each chain as far as a window ahead of the lowest next use, so that the image is
// read once for the batch and each chain's steps find it in the cache.
constexpr int kBatchChains = 16;
constexpr uint32_t kChainWindow = 16384; // bytes

// Links a batch of chains together; false, with nothing reported, at the first use that
// FollowChain would refuse. Without one, the chains of a batch meet no word twice, so that they
// link as they would one by one.
bool LinkChainsTogether(const UseEntry* entries, const int32_t* ids, int count)
{
    uint8_t* const image = g_Code.image;
    uint8_t* const marks = g_Code.marks.get();
    const uint32_t imageStart = g_Code.imageStart, imageSize = g_Code.imageSize;
    uint32_t next[kBatchChains], left[kBatchChains];
    int order[kBatchChains];
    int active = 0;
    for (int c = 0; c < count; ++c)
        if (entries[c].uses > 0)
        {
            next[c] = entries[c].first;
            left[c] = entries[c].uses;
            order[active++] = c;
        }
    if (active > 0 && image == nullptr) return false;
    while (active > 0)
    {
        uint32_t lowest = UINT32_MAX;
        for (int i = 0; i < active; ++i) lowest = std::min(lowest, next[order[i]]);
        const uint64_t windowEnd = uint64_t(lowest) + kChainWindow;
        // Two chains at a time, step by step, so that one's wait for its next use overlaps the other's.
        for (int i = 0; i < active; i += 2)
        {
            const int c0 = order[i], c1 = i + 1 < active ? order[i + 1] : c0;
            const uint32_t id0 = uint32_t(ids[c0]) & VARREF_ID_MASK, id1 = uint32_t(ids[c1]) & VARREF_ID_MASK;
            uint32_t use0 = next[c0], n0 = left[c0], use1 = next[c1], n1 = c1 != c0 ? left[c1] : 0;
            // One use: false at a fault; n is left 0 at the chain's end.
            auto step = [&](uint32_t& use, uint32_t& n, uint32_t id)
            {
                const uint32_t at = use - imageStart;
                if (use < imageStart || at >= imageSize || at % 4 != 0) return false;
                uint8_t& mark = marks[at / 4];
                uint32_t word, operand;
                std::memcpy(&word, image + at, 4);
                if ((mark & (MARK_START | MARK_LINKED)) != MARK_START || !IsVariableUse(word) ||
                    VM_InstructionSize(word) < 8)
                    return false;
                mark |= MARK_LINKED;
                std::memcpy(&operand, image + at + 4, 4);
                const uint32_t linked = (operand & ~VARREF_ID_MASK) | id;
                std::memcpy(image + at + 4, &linked, 4);
                if (--n == 0) return true;
                const int64_t after = int64_t(use) + VariableDistance(operand);
                if (after < 0 || after > int64_t(UINT32_MAX)) return false;
                use = uint32_t(after);
                return true;
            };
            while (n0 > 0 && n1 > 0 && use0 < windowEnd && use1 < windowEnd)
                if (!step(use0, n0, id0) || !step(use1, n1, id1)) return false;
            while (n0 > 0 && use0 < windowEnd)
                if (!step(use0, n0, id0)) return false;
            while (n1 > 0 && use1 < windowEnd)
                if (!step(use1, n1, id1)) return false;
            next[c0] = use0;
            left[c0] = n0;
            if (c1 != c0)
            {
                next[c1] = use1;
                left[c1] = n1;
            }
        }
        for (int i = 0; i < active;)
            if (left[order[i]] == 0)
                order[i] = order[--active];
            else
                ++i;
    }
    return true;
}

// Links the entries in order. While no use of the image is linked yet, batches of chains are
// linked side by side; should any of them meet a fault, the image is put back as the file has it
// and the entries are linked again one by one, which reports what a walk of one chain after
// another reports and leaves what it leaves.
bool LinkVariables(const ByteReader& file, uint32_t offset, uint32_t length)
{
    if (!g_Code.pristine || g_Code.image == nullptr || g_Code.source == nullptr ||
        g_Code.source < file.data || g_Code.source + g_Code.sourceBytes > file.data + file.size)
    {
        g_Code.pristine = false;
        return LinkVariablesOneByOne(file, offset, length);
    }
    g_Code.pristine = false;
    UseEntry entries[kBatchChains];
    int32_t ids[kBatchChains];
    bool together = true;
    for (uint32_t at = offset; together && at < offset + length;)
    {
        // The next entries, up to one without a name or whose name cannot be entered: those are
        // reported one by one.
        int count = 0;
        for (; together && count < kBatchChains && at < offset + length; ++count, at += 12)
        {
            uint32_t nameOffset = 0;
            UseEntry& u = entries[count];
            file.U32(at, nameOffset);
            file.U32(at + 4, u.uses);
            file.U32(at + 8, u.first);
            u.name = Chunk_Text(file, nameOffset);
            ids[count] = u.name != nullptr ? Code_Variable_Find(u.name) : -1;
            together = ids[count] >= 0;
        }
        together = together && LinkChainsTogether(entries, ids, count);
    }
    if (together) return true;
    // Back to the file's bytes and no use linked.
    std::memcpy(g_Code.image, g_Code.source, g_Code.sourceBytes);
    uint8_t* const marks = g_Code.marks.get();
    for (uint32_t k = 0; k < g_Code.imageSize / 4; ++k) marks[k] &= MARK_START;
    return LinkVariablesOneByOne(file, offset, length);
}
} // namespace

bool VARI_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    if (length % 12 != 0) return Bad("the variable chunk's length %u is not a multiple of 12", length);
    if (!g_Code.compiled)
    {
        g_PendingVariables = PendingVariables{true, file, offset, length};
        return true;
    }
    return LinkVariables(file, offset, length);
}

bool Code_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    ForgetCode();
    g_Code.compiled = true;
    ChunkTable table;
    if (!Chunk_RelocateTable(file, offset, length, &table)) return false;
    if (!ReadEntries(file, table))
    {
        ForgetCode();
        g_Code.compiled = true;
        return false;
    }
    g_Code.pristine = true;
    PendingVariables pending = g_PendingVariables;
    g_PendingVariables = PendingVariables();
    // Only a chunk of this same file is linked (another file's may be gone).
    if (!pending.waiting || pending.file.data != file.data || pending.file.size != file.size) return true;
    return LinkVariables(file, pending.offset, pending.length);
}

bool Chunk_LoadCode(const ByteReader&, uint32_t, uint32_t)
{
    if (g_Code.stringsWalked && !g_Code.stringsLinked)
    {
        // Every string operand is at most stringMax: when those strings all exist, none is missing.
        bool present = g_Code.stringMax < int64_t(g_Strings.size());
        for (int64_t k = 0; present && k <= g_Code.stringMax; ++k) present = g_Strings[size_t(k)] != nullptr;
        if (present) return true;
    }
    for (size_t i = 0; i < g_Code.entries.size(); ++i)
    {
        const CodeEntry& e = g_Code.entries[i];
        for (uint32_t pc = 0; pc < e.length;)
        {
            uint32_t word = ReadImage(e.start + pc);
            uint8_t op = uint8_t(word >> 24), types = uint8_t(word >> 16);
            if ((op & OPFLAG_OPERAND) && (types & 0x0F) == VT_STRING)
            {
                uint32_t k = ReadImage(e.start + pc + 4);
                if (k >= g_Strings.size() || g_Strings[k] == nullptr)
                    return Bad("code entry %u names string %u, which the string chunk lacks", uint32_t(i), k);
            }
            pc += uint32_t(VM_InstructionSize(word));
        }
    }
    return true;
}

bool Function_Load(const ByteReader& file, uint32_t offset, uint32_t length)
{
    if (length % 12 != 0) return Bad("the function chunk's length %u is not a multiple of 12", length);
    auto isCall = [](uint32_t word) { return uint8_t(word >> 24) == OP_CALL; };
    g_Code.pristine = false;
    for (uint32_t at = offset; at < offset + length; at += 12)
    {
        UseEntry u;
        if (!ReadUseEntry(file, at, &u, "function")) return false;
        int32_t id = -1;
        if (!Code_Function_Find(u.name, &id)) FailLink("function", u.name);
        bool tooMany = false;
        bool ok = FollowChain(u, "function", isCall,
                              [&](uint8_t* bytes, uint32_t operand, uint32_t word)
                              {
                                  // Arguments beyond 16 have no argument slots to go to.
                                  if (id >= kScriptFunctionBase && id < kExtensionFunctionBase &&
                                      (word & 0xFFFF) > 16)
                                      tooMany = true;
                                  uint32_t linked = uint32_t(id);
                                  std::memcpy(bytes, &linked, 4);
                                  return int64_t(int32_t(operand));
                              });
        if (tooMany) return Bad("a call of script at %u passes more than 16 arguments", at);
        if (!ok) return false;
    }
    return true;
}

bool ProcessDebugChunks(const ByteReader& side)
{
    g_Side = SideFile();
    uint32_t declared = 0;
    if (side.size < 8 || !side.U32(4, declared) || declared != side.size - 8) return true;
    g_Side.file = side;
    for (uint32_t pos = 8; side.size - pos >= 8;)
    {
        char name[5] = {};
        std::memcpy(name, side.data + pos, 4);
        uint32_t length = 0;
        side.U32(pos + 4, length);
        if (length > side.size - pos - 8) break;
        g_pConsole->Output("Process Chunk: %s   %d\n", name, int32_t(length));
        uint32_t body = pos + 8;
        if (length > 0)
        {
            if (std::strcmp(name, "DBGI") == 0)
                g_Side.hasLines = Chunk_RelocateTable(side, body, length, &g_Side.lines);
            else if (std::strcmp(name, "SCPT") == 0)
                g_Side.hasSources = Chunk_RelocateTable(side, body, length, &g_Side.sources);
        }
        pos = body + length;
    }
    return true;
}

void Code_ForgetDebugChunks()
{
    g_Side = SideFile();
}

bool Code_HasDebugInfo()
{
    return g_Side.hasSources || g_Side.hasLines;
}

bool Code_GetEntry(int32_t index, PrecompiledEntry* out)
{
    *out = PrecompiledEntry();
    if (index < 0 || index >= int32_t(g_Code.entries.size())) return false;
    const CodeEntry& e = g_Code.entries[index];
    out->name = e.name;
    out->length = int32_t(e.length);
    out->bytes = e.length > 0 ? g_Code.image + (e.start - g_Code.imageStart) : nullptr;
    out->strings = g_Strings.empty() ? nullptr : g_Strings.data();
    out->stringCount = int32_t(g_Strings.size());
    const ByteReader& s = g_Side.file;
    if (g_Side.hasSources)
    {
        uint32_t at = ChunkTable_Entry(s, g_Side.sources, uint32_t(index)), text = 0;
        if (at != 0 && s.U32(at, text)) out->source = s.CString(text);
    }
    if (g_Side.hasLines)
    {
        uint32_t at = ChunkTable_Entry(s, g_Side.lines, uint32_t(index)), n = 0;
        if (at != 0 && s.U32(at, n) && n <= (s.size - at - 4) / 8)
        {
            out->lineTable = s.data + at + 4;
            out->lineTableBytes = int32_t(n * 8);
        }
    }
    return true;
}

int32_t Code_EntryCount()
{
    return int32_t(g_Code.entries.size());
}

bool Code_HasCompiledCode()
{
    return g_Code.compiled;
}

void Code_LoadFree()
{
    ForgetCode();
    g_PendingVariables = PendingVariables();
    g_Strings.clear();
    g_Side = SideFile();
}
