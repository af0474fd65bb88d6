// A bytecode assembler for tests and benchmarks: one instruction per line,
// written with the mnemonics and type suffixes of the bytecode format.
//
//   loop:                     a label
//   push.v local.i            variable: <instance>.<name>, [] for an index on the stack;
//                             instance: self other all noone global default local,
//                             stack (popped), an object index or an instance id
//   push.e 1                  constants: push.d push.f push.i push.l push.b push.e
//   push.s "text\n"           a string (its STRG entry)
//   add.i.v                   two types: low nibble (right operand) first, then high
//   pop.v.i local.i           store: the value's type is the second suffix
//   call.i name 2             a function or script by name, with its argument count
//   bf done / b loop          branches; pushenv end / popenv body / popenv.break
//   ret.v  exit.i  popz.v  dup.i  conv.i.v  neg.d  not.b
//   word 0x45020000 7         raw words (for odd or unknown instructions)
//   ; comment
//
// Assemble gives the bytes with the uses of every variable, function and
// string; AsmProgram lays several blocks out as the CODE, VARI, SCPT and FUNC
// chunks of a game file, linking the use chains as the loader expects.
#pragma once

#include "support/GameFileBuilder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vl_test
{
struct AsmBlock
{
    std::vector<uint8_t> bytes;
    // Offsets of the instruction words that use each name, in order.
    std::map<std::string, std::vector<uint32_t>> variableUses;
    std::map<std::string, std::vector<uint32_t>> functionUses;
    std::vector<std::pair<uint32_t, std::string>> strings; // operand offset, text
    std::string error;                                     // empty when assembled
};

// Assembles one block. Variable and function operands hold 0 and string
// operands the index given by stringIndex (or 0 without one).
AsmBlock Assemble(const std::string& source,
                  const std::function<int32_t(const std::string&)>& stringIndex = {});

// One VARI or FUNC entry as it will be written; tests may change it.
struct AsmUseEntry
{
    std::string name;
    uint32_t uses = 0;      // written as the count
    int32_t block = 0;      // block of the first use
    uint32_t first = 0;     // offset of the first use in its block
    int32_t firstDelta = 0; // moves the first use named in the file (within its block)
};

struct AsmLayout
{
    std::vector<std::vector<uint8_t>> code; // per block, use chains linked in
    std::vector<AsmUseEntry> variables;
    std::vector<AsmUseEntry> functions;
};

class AsmProgram
{
public:
    // Adds a code block (its entry index is its position); false with error set when it does not assemble.
    bool Add(const std::string& name, const std::string& source);
    // Makes block index the code of a script of that name (script index = call order).
    void Script(const std::string& name, int32_t block);
    // Changes the layout before it is written (corrupt files for tests).
    std::function<void(AsmLayout&)> tamper;
    // Writes VARI before CODE instead of after it.
    bool variablesFirst = false;
    // Writes CODE and VARI, then SCPT when scripts were given, then FUNC.
    void AddTo(GameFileBuilder& builder) const;
    std::string error;

private:
    std::vector<std::pair<std::string, std::string>> m_Sources;
    std::vector<std::pair<std::string, int32_t>> m_Scripts;
};

// A whole test game file: header, options, then the program's chunks.
std::vector<uint8_t> AsmGameFile(const AsmProgram& program);
} // namespace vl_test

namespace vl_test
{
// A block assembled and linked in memory (names resolved now, strings in a
// table of its own), to run on the machine without a game file.
struct AsmLinked
{
    std::vector<uint8_t> bytes;
    std::vector<std::string> strings;
    std::vector<const char*> table;
    std::string error;
};
bool AsmLink(const std::string& source, AsmLinked* out);
} // namespace vl_test
