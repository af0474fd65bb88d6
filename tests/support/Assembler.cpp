/*
 * Turns a line-based assembly text into bytecode for tests, either wrapped in a game file or
 * linked directly against the running tables. Assemble emits words in one pass, then patches
 * branches once all labels are known, and records where each name and string is used. AsmProgram
 * checks sources as they are added and assembles them again in AddTo, where the builder supplies
 * string indexes and the uses of each name are chained across blocks. AsmLink instead writes the
 * ids found by Code_Variable_Find and Code_Function_Find into those same operands. Both depend on
 * a name's operand sitting four bytes after its recorded instruction offset.
 */
#include "support/Assembler.h"

#include "Files/VM/VM_Buffer.h"
#include "Files/Variable/Variable.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <sstream>

namespace vl_test
{
namespace
{
std::string Trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// The position in the array is itself the type code, so the order must not change: "d" gives 0,
// "i" gives 2, "v" gives 5. An unknown suffix gives -1, which the caller reports.
int TypeOf(const std::string& suffix)
{
    static const char* names[] = {"d", "f", "i", "l", "b", "v", "s"};
    for (int i = 0; i < 7; ++i)
        if (suffix == names[i]) return i;
    if (suffix == "e") return VT_IMMEDIATE;
    return -1;
}

// Base 0 lets the prefix choose the radix: "0x10" is 16 and "010" is 8. The whole text must be
// consumed, so "12x" and an empty string fail, and the output is then left untouched.
bool ParseInt(const std::string& s, int64_t* out)
{
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != '\0') return false;
    *out = v;
    return true;
}

// <instance>.<name>[[]]: the reference bits, the immediate and the name.
bool ParseVariable(const std::string& text, uint32_t* ref, int32_t* immediate, std::string* name)
{
    std::string t = text;
    *ref = VARREF_NO_INDEX | VARREF_IMMEDIATE;
    // A trailing "[]" marks an indexed access by clearing VARREF_NO_INDEX, and is removed so that
    // it does not become part of the name.
    if (t.size() > 2 && t.substr(t.size() - 2) == "[]")
    {
        *ref &= ~VARREF_NO_INDEX;
        t = t.substr(0, t.size() - 2);
    }
    size_t dot = t.find('.');
    if (dot == std::string::npos) return false;
    std::string inst = t.substr(0, dot);
    *name = t.substr(dot + 1);
    static const std::pair<const char*, int32_t> named[] = {
        {"self", DESIGNATOR_SELF},   {"other", DESIGNATOR_OTHER},   {"all", DESIGNATOR_ALL},
        {"noone", DESIGNATOR_NOONE}, {"global", DESIGNATOR_GLOBAL}, {"default", DESIGNATOR_DEFAULT},
        {"local", DESIGNATOR_LOCAL}};
    *immediate = 0;
    // With "stack" the instance is not in the instruction, so the immediate stays 0 and
    // VARREF_IMMEDIATE is cleared.
    if (inst == "stack")
    {
        *ref &= ~VARREF_IMMEDIATE;
        return !name->empty();
    }
    for (auto& n : named)
        if (inst == n.first)
        {
            *immediate = n.second;
            return !name->empty();
        }
    int64_t v = 0;
    if (!ParseInt(inst, &v)) return false;
    // Instance ids start at 100000, too large for the 16 bits the caller keeps. The flag records
    // the kind and the offset is taken off: "100005.x" gives immediate 5 with VARREF_INSTANCE_ID,
    // while "5.x" gives immediate 5 without it.
    if (v >= 100000)
    {
        *ref |= VARREF_INSTANCE_ID;
        v -= 100000;
    }
    *immediate = int32_t(v);
    return !name->empty();
}

// Expects the surrounding quotes and drops them by position. An escape other than n, t or r stands
// for the character itself, so \" gives a quote. A backslash directly before the closing quote is
// kept as it is.
std::string Unquote(const std::string& s)
{
    std::string out;
    for (size_t i = 1; i + 1 < s.size(); ++i)
    {
        if (s[i] == '\\' && i + 2 < s.size())
        {
            char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        }
        else
            out += s[i];
    }
    return out;
}

// Appends low byte first: 0x11223344 becomes 44 33 22 11. The byte order is spelled out by shifts,
// so it does not depend on the host.
void PutWord(std::vector<uint8_t>& b, uint32_t w)
{
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(w >> (8 * i)));
}

void PutU32At(std::vector<uint8_t>& b, size_t at, uint32_t w)
{
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(w >> (8 * i));
}

uint32_t U32At(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= uint32_t(b[at + i]) << (8 * i);
    return w;
}
} // namespace

// Stops at the first bad line and returns the block with its error set, so callers must test error
// before using the bytes. Without a stringIndex callback, string operands are written as 0, which
// is enough for a syntax check.
AsmBlock Assemble(const std::string& source, const std::function<int32_t(const std::string&)>& stringIndex)
{
    AsmBlock out;
    std::map<std::string, uint32_t> labels;
    std::vector<std::pair<uint32_t, std::string>> fixups; // branch word offset, label
    std::istringstream lines(source);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why)
    {
        out.error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
        return out;
    };
    while (std::getline(lines, line))
    {
        ++lineNo;
        std::string t = line;
        bool inString = false;
        for (size_t i = 0; i < t.size(); ++i)
        {
            // Tracks quotes so that a semicolon inside a string operand does not start a comment.
            // A quote after a backslash does not toggle the state.
            if (t[i] == '"' && (i == 0 || t[i - 1] != '\\')) inString = !inString;
            if (!inString && t[i] == ';')
            {
                t = t.substr(0, i);
                break;
            }
        }
        t = Trim(t);
        if (t.empty()) continue;
        if (t.back() == ':')
        {
            // A label stands for the offset of whatever is emitted next, so it may also mark the
            // end of the block. Repeating a label moves it to the later place.
            labels[t.substr(0, t.size() - 1)] = uint32_t(out.bytes.size());
            continue;
        }
        size_t sp = t.find_first_of(" \t");
        std::string head = t.substr(0, sp), rest = sp == std::string::npos ? "" : Trim(t.substr(sp));
        std::vector<std::string> parts;
        // Only the part before the first blank is split at dots, so the dot in an operand such as
        // self.x is not taken for a type suffix.
        std::stringstream hs(head);
        for (std::string p; std::getline(hs, p, '.');) parts.push_back(p);
        if (parts.empty()) return fail("no mnemonic");
        // Emits raw words, letting a test place encodings that no mnemonic would produce. Each
        // number keeps its low 32 bits.
        if (parts[0] == "word")
        {
            std::istringstream ws(rest);
            for (std::string w; ws >> w;)
            {
                int64_t v;
                if (!ParseInt(w, &v)) return fail("bad word");
                PutWord(out.bytes, uint32_t(v));
            }
            continue;
        }
        const VMOpcodeInfo* m = nullptr;
        for (const VMOpcodeInfo& k : kVMOpcodes)
            if (parts[0] == k.mnemonic) m = &k;
        if (m == nullptr) return fail("unknown mnemonic");
        uint8_t op = m->op;
        uint32_t at = uint32_t(out.bytes.size());
        // A branch carries its distance inside its own word, which may not be known yet for a
        // forward label. The opcode is written now and the offset remembered for the patching
        // after the loop.
        if ((op & OPFLAG_BRANCH) && !(op & OPFLAG_OPERAND))
        {
            // This form takes no label: its operand bits hold a fixed marker, so no fixup is
            // recorded.
            if (op == OP_POPENV && parts.size() > 1 && parts[1] == "break")
            {
                PutWord(out.bytes, uint32_t(OP_POPENV) << 24 | uint32_t(POPENV_BREAKOUT) << 16);
                continue;
            }
            PutWord(out.bytes, uint32_t(op) << 24);
            fixups.push_back({at, rest});
            continue;
        }
        int lo = parts.size() > 1 ? TypeOf(parts[1]) : 0;
        int hi = parts.size() > 2 ? TypeOf(parts[2]) : 0;
        if (lo < 0 || hi < 0) return fail("bad type suffix");
        // The first suffix goes into the low four bits and the second into the high four: ".i.v"
        // gives 0x52. Missing suffixes count as 0, the code of "d".
        uint8_t types = uint8_t(hi << 4 | lo);
        // The immediate travels in the instruction word itself, so no operand word follows. It is
        // cut to 16 bits: -1 is stored as 0xFFFF.
        if (op == OP_PUSH && lo == VT_IMMEDIATE)
        {
            int64_t v;
            if (!ParseInt(rest, &v)) return fail("bad immediate");
            PutWord(out.bytes, VM_Word(op, types, uint16_t(v)));
            continue;
        }
        if (op == OP_CALL)
        {
            std::istringstream cs(rest);
            std::string name;
            int64_t argc = 0;
            std::string count;
            cs >> name >> count;
            if (name.empty() || !ParseInt(count, &argc))
                return fail("call needs a name and an argument count");
            PutWord(out.bytes, VM_Word(op, types, uint16_t(argc)));
            // Placeholder for the function, filled later with a chain distance by AddTo or an id
            // by AsmLink. It must be emitted even so, because both patch at + 4 in place.
            PutWord(out.bytes, 0);
            out.functionUses[name].push_back(at);
            continue;
        }
        // A pop takes a variable whatever its types are, whereas a push does so only for type "v";
        // other pushes fall through to the constants below.
        if ((op == OP_PUSH && lo == VT_VARIANT) || op == OP_POP)
        {
            uint32_t ref;
            int32_t immediate;
            std::string name;
            if (!ParseVariable(rest, &ref, &immediate, &name)) return fail("bad variable");
            PutWord(out.bytes, VM_Word(op, types, uint16_t(immediate)));
            PutWord(out.bytes, ref);
            out.variableUses[name].push_back(at);
            continue;
        }
        if (!(op & OPFLAG_OPERAND))
        {
            PutWord(out.bytes, VM_Word(op, types, 0));
            continue;
        }
        PutWord(out.bytes, VM_Word(op, types, 0));
        switch (lo)
        {
            case VT_DOUBLE:
            {
                double d = std::strtod(rest.c_str(), nullptr);
                uint64_t bits;
                // Copies the bit pattern rather than converting the value. The low half is written
                // first, so the eight bytes form one little-endian double.
                std::memcpy(&bits, &d, 8);
                PutWord(out.bytes, uint32_t(bits));
                PutWord(out.bytes, uint32_t(bits >> 32));
                break;
            }
            case VT_FLOAT:
            {
                float f = std::strtof(rest.c_str(), nullptr);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                PutWord(out.bytes, bits);
                break;
            }
            case VT_LONG:
            {
                int64_t v;
                if (!ParseInt(rest, &v)) return fail("bad number");
                PutWord(out.bytes, uint32_t(uint64_t(v)));
                PutWord(out.bytes, uint32_t(uint64_t(v) >> 32));
                break;
            }
            case VT_BOOL:
                PutWord(out.bytes, rest == "true" || rest == "1" ? 1 : 0);
                break;
            case VT_STRING:
            {
                if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
                    return fail("a string must be quoted");
                std::string text = Unquote(rest);
                // The place recorded is that of the operand word, not of the instruction as in the
                // variable and function lists.
                out.strings.push_back({at + 4, text});
                PutWord(out.bytes, stringIndex ? uint32_t(stringIndex(text)) : 0);
                break;
            }
            default:
            {
                int64_t v = 0;
                // An omitted operand is written as 0, whereas text that is not a number is an
                // error.
                if (!rest.empty() && !ParseInt(rest, &v)) return fail("bad number");
                PutWord(out.bytes, uint32_t(v));
                break;
            }
        }
    }
    for (auto& f : fixups)
    {
        auto it = labels.find(f.second);
        if (it == labels.end())
        {
            out.error = "unknown label " + f.second;
            return out;
        }
        // The distance counts words from the branch itself. A branch at byte 4 to a label at 12
        // gets 2; one at 8 back to 0 gets -2, stored as 0xFFFFFE. The division is exact because
        // everything is emitted in whole words.
        int32_t words = (int32_t(it->second) - int32_t(f.first)) / 4;
        uint32_t w = U32At(out.bytes, f.first);
        PutU32At(out.bytes, f.first, (w & 0xFF000000u) | (uint32_t(words) & 0xFFFFFFu));
    }
    return out;
}

// This assembly is only a check and its bytes are discarded; the source is kept for AddTo, which
// needs the builder's string indexes. A rejected source is not stored, so it takes no block
// number.
bool AsmProgram::Add(const std::string& name, const std::string& source)
{
    AsmBlock b = Assemble(source);
    if (!b.error.empty())
    {
        error = name + ": " + b.error;
        return false;
    }
    m_Sources.push_back({name, source});
    return true;
}

void AsmProgram::Script(const std::string& name, int32_t block)
{
    m_Scripts.push_back({name, block});
}

// Blocks keep the order in which they were added, and that order numbers the code entries.
void AsmProgram::AddTo(GameFileBuilder& builder) const
{
    std::vector<AsmBlock> blocks;
    for (auto& s : m_Sources)
        blocks.push_back(Assemble(s.second, [&](const std::string& t) { return builder.StringIndex(t); }));
    // Positions inside the CODE chunk's body: the table, then each entry {name, length, bytes}.
    std::vector<uint32_t> starts;
    // These positions must match what the CODE writer below emits. With two blocks the count and
    // table take 12 bytes, so the first entry starts at 12 and its code at 20. If that code is 16
    // bytes long, the second entry starts at 36 and its code at 44.
    uint32_t pos = 4 + 4 * uint32_t(blocks.size());
    for (auto& b : blocks)
    {
        starts.push_back(pos + 8);
        pos += 8 + uint32_t(b.bytes.size());
    }
    AsmLayout layout;
    for (auto& b : blocks) layout.code.push_back(b.bytes);
    // Chains: every use but the last holds the distance to the next use of the name.
    auto chain = [&](bool variables, std::vector<AsmUseEntry>& entries)
    {
        std::map<std::string, std::vector<std::pair<int32_t, uint32_t>>> uses;
        // Keeps names in the order they are first met while walking the blocks, since iterating
        // the map would give alphabetical order across the whole program.
        std::vector<std::string> order;
        for (size_t k = 0; k < blocks.size(); ++k)
            for (auto& u : variables ? blocks[k].variableUses : blocks[k].functionUses)
            {
                if (!uses.count(u.first)) order.push_back(u.first);
                for (uint32_t at : u.second) uses[u.first].push_back({int32_t(k), at});
            }
        for (const std::string& name : order)
        {
            auto& list = uses[name];
            for (size_t i = 0; i + 1 < list.size(); ++i)
            {
                // Distances run between instructions in chunk positions, so they may cross blocks.
                // With code at 20 and 44, a use at 4 in the first block and one at 0 in the second
                // are 20 apart.
                int64_t from = starts[list[i].first] + list[i].second;
                int64_t to = starts[list[i + 1].first] + list[i + 1].second;
                auto& code = layout.code[list[i].first];
                uint32_t operand = U32At(code, list[i].second + 4);
                uint32_t distance = uint32_t(int32_t(to - from));
                // A variable operand shares its word with the reference flags, which must survive,
                // so only the id bits are replaced. A function operand is the distance alone.
                PutU32At(code, list[i].second + 4,
                         variables ? (operand & ~VARREF_ID_MASK) | (distance & VARREF_ID_MASK) : distance);
            }
            entries.push_back(AsmUseEntry{name, uint32_t(list.size()), list[0].first, list[0].second, 0});
        }
    };
    chain(true, layout.variables);
    chain(false, layout.functions);
    // Runs after the chains are written and before anything is copied to the builder, so a test
    // can damage a finished layout. The chain distances are not computed again afterwards.
    if (tamper) tamper(layout);
    // The builder writes the chunks later, when it builds the file.
    auto kept = std::make_shared<std::pair<AsmLayout, std::vector<std::string>>>();
    kept->first = layout;
    for (auto& src : m_Sources) kept->second.push_back(src.first);
    auto uses = [&](const char* chunk, const std::vector<AsmUseEntry>& list, const char* prefix)
    {
        builder.Chunk(chunk,
                      [entries = list, prefix](ChunkWriter& w)
                      {
                          // The entries are captured by copy because the local layout is gone when
                          // the builder runs this. The prefix keeps a variable and a function of
                          // the same name from sharing a label.
                          for (auto& e : entries)
                          {
                              w.String(e.name);
                              w.U32(e.uses);
                              w.Offset(std::string("asm:") + prefix + e.name);
                          }
                      });
    };
    // Either chunk order works, because the offsets of first uses are given as labels and not as
    // numbers.
    if (variablesFirst) uses("VARI", layout.variables, "v:");
    builder.Chunk(
        "CODE",
        [kept](ChunkWriter& w)
        {
            const AsmLayout& layout = kept->first;
            const std::vector<std::string>& names = kept->second;
            size_t count = layout.code.size();
            // Each entry's first uses, gathered in one pass so that big generated games build in linear time.
            std::vector<std::vector<std::pair<uint32_t, std::string>>> marksOf(count);
            for (const std::vector<AsmUseEntry>* list : {&layout.variables, &layout.functions})
                for (auto& e : *list)
                    if (e.block >= 0 && size_t(e.block) < count)
                        marksOf[size_t(e.block)].push_back(
                            {uint32_t(int32_t(e.first) + e.firstDelta),
                             "asm:" + std::string(list == &layout.variables ? "v:" : "f:") + e.name});
            w.U32(uint32_t(count));
            for (size_t k = 0; k < count; ++k) w.Offset("asm:entry" + std::to_string(k));
            for (size_t k = 0; k < count; ++k)
            {
                w.Label("asm:entry" + std::to_string(k));
                w.String(names[k]);
                w.U32(uint32_t(layout.code[k].size()));
                // Labels at the first uses, so VARI and FUNC can name their file offsets.
                std::vector<std::pair<uint32_t, std::string>>& marks = marksOf[k];
                // Code is written strictly forward, so marks must come in ascending offset. With
                // marks at 0 and 8 in 12 bytes, the output is a label, 8 bytes, a label, then the
                // last 4 bytes.
                std::sort(marks.begin(), marks.end());
                uint32_t written = 0;
                for (auto& m : marks)
                {
                    // An offset past the end, possible after tampering, is held at the end of the
                    // code, so the label lands there and no byte beyond the block is read.
                    uint32_t upto = std::min<uint32_t>(m.first, uint32_t(layout.code[k].size()));
                    if (upto > written) w.Bytes(layout.code[k].data() + written, upto - written);
                    written = std::max(written, upto);
                    w.Label(m.second);
                }
                if (layout.code[k].size() > written)
                    w.Bytes(layout.code[k].data() + written, layout.code[k].size() - written);
            }
        });
    if (!variablesFirst) uses("VARI", layout.variables, "v:");
    // Without scripts the chunk is left out altogether, not written as an empty table.
    if (!m_Scripts.empty())
        builder.Chunk("SCPT",
                      [scripts = m_Scripts](ChunkWriter& w)
                      {
                          std::vector<std::function<void(ChunkWriter&)>> entries;
                          for (auto& s : scripts)
                              entries.push_back(
                                  [s](ChunkWriter& e)
                                  {
                                      e.String(s.first);
                                      e.U32(uint32_t(s.second));
                                  });
                          w.Table(entries);
                      });
    uses("FUNC", layout.functions, "f:");
}

// Wraps the program in a file with a default header and options, for tests that need nothing else
// in it.
std::vector<uint8_t> AsmGameFile(const AsmProgram& program)
{
    GameFileBuilder b;
    b.Header({});
    b.Options({});
    program.AddTo(b);
    return b.Build();
}
} // namespace vl_test

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"

namespace vl_test
{
// Links against the variable and function tables as they stand now, so whatever a source names
// must be registered first. Strings are numbered from 0 as they are met, and a repeated text gets
// a new number. On failure the bytes and table stay empty.
bool AsmLink(const std::string& source, AsmLinked* out)
{
    *out = AsmLinked();
    AsmBlock b = Assemble(source,
                          [out](const std::string& t)
                          {
                              out->strings.push_back(t);
                              return int32_t(out->strings.size() - 1);
                          });
    if (!b.error.empty())
    {
        out->error = b.error;
        return false;
    }
    for (auto& u : b.variableUses)
    {
        int32_t id = Code_Variable_Find(u.first.c_str());
        for (uint32_t at : u.second)
        {
            uint32_t ref = U32At(b.bytes, at + 4);
            // Swaps in the id and keeps the flag bits that ParseVariable set, such as the one for
            // an indexed access.
            PutU32At(b.bytes, at + 4, (ref & ~VARREF_ID_MASK) | (uint32_t(id) & VARREF_ID_MASK));
        }
    }
    for (auto& u : b.functionUses)
    {
        int32_t id = -1;
        if (!Code_Function_Find(u.first.c_str(), &id))
        {
            out->error = "unknown function " + u.first;
            return false;
        }
        for (uint32_t at : u.second) PutU32At(b.bytes, at + 4, uint32_t(id));
    }
    out->bytes = b.bytes;
    // Filled only once the strings are complete, because a growing vector moves its strings and
    // would leave these pointers dangling. They stay valid only while the strings in out are
    // unchanged.
    for (auto& s : out->strings) out->table.push_back(s.c_str());
    return true;
}
} // namespace vl_test
