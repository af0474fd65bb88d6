/*
 * Checks the instruction format at the level of single words and bytes. The first two tests call
 * the naming, sizing, buffer and line table helpers directly, while the fixture tests assemble
 * short programs, some with hand-encoded words, run them and compare the value or error text that
 * comes back. The expected numbers are the encoding itself, so a change to the format has to be
 * made here as well.
 */
#include "VMFixture.h"

#include "Files/Run/Instance.h"

#include <cstring>

using vl_test::VMTest;

TEST(Bytecode, NamesSizesAndBuffers)
{
    EXPECT_STREQ(VM_TypeName(7), "");
    EXPECT_STREQ(VM_TypeName(VT_IMMEDIATE), ".e");
    EXPECT_STREQ(VM_OpcodeName(0), "unknown");
    EXPECT_STREQ(VM_OpcodeName(OP_PUSHENV), "pushenv");
    // Opcode and type nibble decide the size together: the first word adds a four-byte operand to
    // its own four bytes, while an immediate type keeps its value inside the word and adds
    // nothing.
    EXPECT_EQ(VM_InstructionSize(0x45020000), 8);
    EXPECT_EQ(VM_InstructionSize(0x470F0000), 4);
    EXPECT_EQ(VM_InstructionSize(0xC00F0000), 4); // push.e has no operand
    EXPECT_EQ(VM_InstructionSize(0xC0000000), 12);
    // Only the low nibble of the type byte names the operand's type.
    const int32_t operandBytes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int32_t n = 0; n < 16; ++n) EXPECT_EQ(VM_OperandSize(uint8_t(0xF0 | n)), operandBytes[n]) << n;
    VMWriteBuffer w(16);
    // Twenty words take 80 bytes; 16 doubled three times gives 128, the first such size that holds
    // them.
    for (uint32_t i = 0; i < 20; ++i) w.EmitWord(i);
    w.Finish();
    EXPECT_EQ(w.m_Capacity, 128);
    EXPECT_EQ(w.m_Size, 80);
    // The low 24 bits are a signed count of words, so all ones is -1.
    EXPECT_EQ(VM_BranchOffset(0xB7FFFFFF), -1);
}

TEST(Bytecode, LineTables)
{
    // Pairs of code offset and text offset. A lookup takes the last entry at or before the pc, so
    // 0 and 4 find none, 12 finds the entry at 8 and 99 the one at 16.
    int32_t entries[] = {8, 0, 16, 3};
    VMBuffer table(reinterpret_cast<uint8_t*>(entries), sizeof(entries), false);
    for (int32_t pc : {0, 4})
    {
        const LineTableEntry* e = DebugInfo_FindEntry(&table, pc);
        EXPECT_EQ(e, nullptr);
        EXPECT_EQ(DebugInfo_LineNumber(e, "x"), -1);
        EXPECT_STREQ(DebugInfo_SourceLine(e, "x"), "<unknown source line>");
    }
    EXPECT_EQ(DebugInfo_FindEntry(&table, 12)->codeOffset, 8);
    EXPECT_EQ(DebugInfo_FindEntry(&table, 99)->codeOffset, 16);
    const char* text = "a\r\nb";
    LineTableEntry at3{0, 3}, at0{0, 0};
    EXPECT_EQ(DebugInfo_LineNumber(&at3, text), 1);
    EXPECT_STREQ(DebugInfo_SourceLine(&at3, text), "b");
    EXPECT_EQ(DebugInfo_LineNumber(&at0, text), 0);
    EXPECT_STREQ(DebugInfo_SourceLine(&at0, text), "a");
    LineTableEntry beyond{0, 50};
    EXPECT_STREQ(DebugInfo_SourceLine(&beyond, text), "b");
}

TEST_F(VMTest, ImmediateInstanceIdsAndBranchOffsets)
{
    // Bits 29, 30 and 31 with immediate 16: instance 100,016, the built-in argument5, no index.
    CInstance inst(0, 0, 100016, 0, true);
    World_AddActive(&inst);
    Code_Argument_Set(5, VALUE_REAL, 77, nullptr);
    char operand[16];
    std::snprintf(operand, sizeof operand, "0x%08X",
                  0xE0000000u | uint32_t(Variable_BuiltIn_Find("argument5")));
    EXPECT_EQ(Run(std::string("word 0xC0050010 ") + operand + "\nret.v").real, 77);
    // Offset 1 goes to the next word, -1 to the word before.
    EXPECT_EQ(Run("push.e 1\nword 0xB7000001\nb done\npush.e 2\ndone:\nconv.i.v").real, 1);
    // Offsets count from the branch's own word: -3 passes back over ret.v and conv.i.v and lands
    // on push.e 6.
    EXPECT_EQ(Run("b start\nback:\npush.e 6\nconv.i.v\nret.v\nstart:\nword 0xB7FFFFFD").real, 6);
}

// Every opcode of the format by its byte: its name in listings, the byte its
// mnemonic assembles to, and whether it takes a slot an empty stack lacks.
TEST_F(VMTest, EveryOpcodeByItsByte)
{
    const struct
    {
        uint8_t op;
        const char* source; // the instruction alone, on an empty stack
        bool pops;
    } opcodes[] = {
        {0x03, "conv.i.d", true},  {0x04, "mul.i.i", true},         {0x05, "div.i.i", true},
        {0x06, "rem.i.i", true},   {0x07, "mod.i.i", true},         {0x08, "add.i.i", true},
        {0x09, "sub.i.i", true},   {0x0A, "and.i.i", true},         {0x0B, "or.i.i", true},
        {0x0C, "xor.i.i", true},   {0x0D, "neg.i", true},           {0x0E, "not.i", true},
        {0x0F, "shl.i.i", true},   {0x10, "shr.i.i", true},         {0x11, "slt.i.i", true},
        {0x12, "sle.i.i", true},   {0x13, "seq.i.i", true},         {0x14, "sne.i.i", true},
        {0x15, "sge.i.i", true},   {0x16, "sgt.i.i", true},         {0x41, "pop.v.i local.x", true},
        {0x82, "dup.i", true},     {0x9D, "ret.v", true},           {0x9E, "exit.i", false},
        {0x9F, "popz.v", true},    {0xB7, "b end", false},          {0xB8, "bt end", true},
        {0xB9, "bf end", true},    {0xBB, "pushenv end", true},     {0xBC, "popenv end", false},
        {0xC0, "push.i 1", false}, {0xDA, "call.i callee 1", true}, {0xFF, "break.i 7", false},
    };
    AddScript("callee", "exit.i");
    bool listed[256] = {};
    for (const auto& o : opcodes)
    {
        listed[o.op] = true;
        // The label gives each branch a target just past itself, so a jump that is taken ends the
        // program.
        std::string source = std::string(o.source) + "\nend:\n";
        std::string mnemonic(o.source, std::strcspn(o.source, ". "));
        EXPECT_STREQ(VM_OpcodeName(o.op), mnemonic.c_str());
        vl_test::AsmBlock block = vl_test::Assemble(source);
        ASSERT_TRUE(block.error.empty()) << block.error;
        // Words are stored low byte first, which puts the opcode, the top byte, fourth.
        EXPECT_EQ(block.bytes[3], o.op) << o.source;
        EXPECT_EQ(RunError(source), o.pops ? "Stack underflow in " + mnemonic : "") << o.source;
    }
    for (int op = 0; op < 256; ++op)
    {
        if (listed[op]) continue;
        EXPECT_STREQ(VM_OpcodeName(uint8_t(op)), "unknown") << op;
    }
}
