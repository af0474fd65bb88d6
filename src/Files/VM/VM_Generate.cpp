/*
 * Turns a code tree into words for the stack machine by walking it recursively, while a type stack
 * mirrors what the machine will hold at each point. Expression emitters leave the type of their
 * result on that stack, and the next emitter reads it to choose conversions and type nibbles, so
 * the order of emitting, pushing and popping types must match the machine's own. Statements leave
 * the stack as they found it. Jumps go through labels, which hold unfilled branches until their
 * target is placed. The first error sets a flag that ends the walk, and VM_Generate then hands out
 * no buffers.
 */
#include "Files/VM/VM_Generate.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Phase1.h"
#include "Files/Code/Code_CompileError.h"
#include "Files/Variable/Variable.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

VMCodeWriter::VMCodeWriter(int32_t capacity) : VMWriteBuffer(capacity) {}

VMCodeWriter::~VMCodeWriter()
{
    for (int32_t i = 0; i < m_StringCount; ++i) VL_FREE(m_pOwnedStrings[i]);
    VL_FREE(m_pOwnedStrings);
}

// Stores a copy of the text and returns its index, which a string push carries as its operand.
// Equal texts are not merged, so each call takes a new index, and a null text still takes one with
// a null entry. The table grows 8, 16, 32 and so on.
int32_t VMCodeWriter::AddString(const char* text)
{
    if (m_StringCount == m_StringCapacity)
    {
        m_StringCapacity = m_StringCapacity > 0 ? m_StringCapacity * 2 : 8;
        m_pOwnedStrings =
            static_cast<char**>(VL_REALLOC(m_pOwnedStrings, sizeof(char*) * size_t(m_StringCapacity)));
    }
    m_pOwnedStrings[m_StringCount] = text != nullptr ? VL_STRDUP(text) : nullptr;
    // Set again on each call, since the reallocation above may have moved the table.
    m_pStrings = m_pOwnedStrings;
    return m_StringCount++;
}

VMGenerator::VMGenerator(CCode* code)
    : m_pCode(new VMCodeWriter(16)), m_pLines(new VMWriteBuffer(16)), m_Types{}, m_TypeDepth(0),
      m_pContinue(nullptr), m_pBreak(nullptr), m_pCodeObject(code), m_Position(0), m_Failed(false)
{
}

VMGenerator::~VMGenerator()
{
    delete m_pCode;
    delete m_pLines;
}

// Hands the code buffer to the caller, who then owns it. Clearing the member keeps the destructor
// from freeing it, and also means that nothing may be emitted through this generator afterwards.
VMBuffer* VMGenerator::TakeCode()
{
    VMCodeWriter* code = m_pCode;
    m_pCode = nullptr;
    if (code != nullptr) code->Finish();
    return code;
}

VMBuffer* VMGenerator::TakeLineTable()
{
    VMWriteBuffer* lines = m_pLines;
    m_pLines = nullptr;
    if (lines != nullptr) lines->Finish();
    return lines;
}

namespace
{
// ---- Type stack ----

constexpr uint8_t kEmptyType = VT_IMMEDIATE; // what an empty type stack gives

// Reports only the first error, at the position of the node begun last. Callers go on running
// after it, so the flag is what makes the dispatchers return early and VM_Generate drop the
// result.
void Fail(VMGenerator* g, const char* message)
{
    if (g->m_Failed) return;
    g->m_Failed = true;
    CodeTree_Error(g->m_pCodeObject, g->m_Position, message);
}

void PushType(VMGenerator* g, uint8_t type)
{
    if (g->m_TypeDepth >= kVMTypeStackSize) return Fail(g, "Expression is too complex.");
    g->m_Types[g->m_TypeDepth++] = type;
}

uint8_t PopType(VMGenerator* g)
{
    // An empty stack gives kEmptyType instead of reading below the array, which can happen when a
    // node that emits nothing was expected to push a value.
    return g->m_TypeDepth > 0 ? g->m_Types[--g->m_TypeDepth] : kEmptyType;
}

uint8_t TopType(const VMGenerator* g)
{
    return g->m_TypeDepth > 0 ? g->m_Types[g->m_TypeDepth - 1] : kEmptyType;
}

void PopTypes(VMGenerator* g, int32_t n)
{
    for (int32_t i = 0; i < n; ++i) PopType(g);
}

// ---- Emitting ----

uint8_t TypePair(uint8_t high, uint8_t low)
{
    // Packs two types into one byte: 5 and 2 give 0x52. Conversions put the new type in the high
    // half and the old one in the low half; two-operand instructions put the left operand high and
    // the right one low.
    return uint8_t((high << 4) | (low & 0x0F));
}

void Emit(VMGenerator* g, uint8_t op, uint8_t types, uint16_t immediate = 0)
{
    g->m_pCode->EmitWord(VM_Word(op, types, immediate));
}

void EmitConv(VMGenerator* g, uint8_t to)
{
    uint8_t from = PopType(g);
    Emit(g, OP_CONV, TypePair(to, from));
    PushType(g, to);
}

void ConvertTo(VMGenerator* g, uint8_t to)
{
    if (TopType(g) != to) EmitConv(g, to);
}

// The machine's arithmetic has no rule for bools: they take part as ints.
void BoolToInt(VMGenerator* g)
{
    if (TopType(g) == VT_BOOL) EmitConv(g, VT_INT);
}

// push.i with its 4-byte operand.
void PushInt(VMGenerator* g, int32_t v)
{
    Emit(g, OP_PUSH, VT_INT);
    g->m_pCode->EmitInt(v);
    PushType(g, VT_INT);
}

// The shortest push of an int: the immediate when it fits.
void PushSmallest(VMGenerator* g, int32_t v)
{
    // The immediate is 16 bits with a sign, so -1 is stored as 0xFFFF and 32768 already needs the
    // 4-byte form. The type stack gets VT_INT in both cases, since the immediate form only
    // shortens the instruction.
    if (v >= -32768 && v <= 32767)
    {
        Emit(g, OP_PUSH, VT_IMMEDIATE, uint16_t(int16_t(v)));
        PushType(g, VT_INT);
    }
    else
        PushInt(g, v);
}

// Two-operand instruction over the two top types; the result replaces them.
void EmitBinary(VMGenerator* g, uint8_t op, uint8_t result)
{
    // The right operand was pushed last, so it must come off first; the two declarators run in
    // order.
    uint8_t right = PopType(g), left = PopType(g);
    Emit(g, op, TypePair(left, right));
    PushType(g, result);
}

// ---- Labels ----

constexpr int32_t kBranchLimit = 1 << 23; // words a branch offset can reach either way

// Fills in the low 24 bits of a branch word that was already emitted, leaving the opcode byte
// alone. The offset counts 4-byte words from the branch itself: a branch at 8 to 20 stores 3, and
// one at 20 back to 8 stores -3, which is 0xFFFFFD in 24 bits.
void WriteBranch(VMGenerator* g, int32_t at, int32_t target)
{
    int32_t words = (target - at) / 4;
    uint32_t word;
    std::memcpy(&word, g->m_pCode->m_pBuffer + at, 4);
    // A popenv whose offset bits read as the break-out type byte would be taken for that form.
    bool breakOutLike =
        uint8_t(word >> 24) == OP_POPENV && ((uint32_t(words) >> 16) & 0xFF) == POPENV_BREAKOUT;
    if (words >= kBranchLimit || words < -kBranchLimit || breakOutLike) Fail(g, "Code is too long.");
    word = (word & 0xFF000000u) | (uint32_t(words) & 0xFFFFFFu);
    std::memcpy(g->m_pCode->m_pBuffer + at, &word, 4);
}

// Emits a branch word (types gives bits 16-23, only the break-out popenv has any).
void Branch(VMGenerator* g, uint8_t op, VMLabel* label, uint8_t types = 0)
{
    // Taken before the word is emitted, because offsets are measured from the branch's own start.
    // A backward branch gets its offset at once; a forward one waits in m_Pending until Place
    // knows the target.
    int32_t at = g->m_pCode->Written();
    Emit(g, op, types);
    if (label->m_Placed)
        WriteBranch(g, at, label->m_Position);
    else
        label->m_Pending.push_back(at);
}

// Fixes the label at the next word to be written and fills in the branches waiting for it. A label
// that is branched to must be placed sooner or later, or those branches keep an unfilled offset.
void Place(VMGenerator* g, VMLabel* label)
{
    label->m_Position = g->m_pCode->Written();
    label->m_Placed = 1;
    for (int32_t at : label->m_Pending) WriteBranch(g, at, label->m_Position);
    label->m_Pending.clear();
}

// Makes the labels current for a loop body; Restore puts the enclosing ones back.
void EnterLoop(VMGenerator* g, VMLabel* next, VMLabel* end)
{
    if (next != nullptr)
    {
        next->m_pEnclosing = g->m_pContinue;
        // Remembers how many switch values lie on the stack outside this loop, so that Continue
        // drops only those of switches opened inside its body.
        next->m_SwitchDepth = int32_t(g->m_SwitchTypes.size());
        g->m_pContinue = next;
    }
    end->m_pEnclosing = g->m_pBreak;
    g->m_pBreak = end;
}

void LeaveLoop(VMGenerator* g, VMLabel* next, VMLabel* end)
{
    if (next != nullptr) g->m_pContinue = next->m_pEnclosing;
    g->m_pBreak = end->m_pEnclosing;
}

// ---- Expressions ----

void Expression(VMGenerator* g, const CodeNode* n)
{
    VM_CompileExpressionNode(g, n);
}

void Condition(VMGenerator* g, const CodeNode* n)
{
    Expression(g, n);
    ConvertTo(g, VT_BOOL);
}

void Constant(VMGenerator* g, const CodeNode* n)
{
    if (n->m_Value.kind == VALUE_STRING)
    {
        int32_t index = g->m_pCode->AddString(n->m_Value.string);
        Emit(g, OP_PUSH, VT_STRING);
        g->m_pCode->EmitInt(index);
        PushType(g, VT_STRING);
        return;
    }
    // The condition below tests the range before it casts, because converting a double outside
    // int64 is undefined. The upper bound is exclusive since 2 to the power 63 does not fit.
    double v = n->m_Value.real;
    // Integral values within int64 take the integer pushes; the rest (and NaN) a double.
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0 && v == double(int64_t(v)))
    {
        int64_t i = int64_t(v);
        // So 5 becomes an immediate, 40000 a 4-byte int and 3000000000 a long, while 0.5 fails the
        // test above and is pushed as a double. Negative zero equals 0 and becomes the int 0.
        if (i >= INT32_MIN && i <= INT32_MAX) return PushSmallest(g, int32_t(i));
        Emit(g, OP_PUSH, VT_LONG);
        g->m_pCode->EmitInt64(i);
        PushType(g, VT_LONG);
        return;
    }
    Emit(g, OP_PUSH, VT_DOUBLE);
    g->m_pCode->EmitDouble(v);
    PushType(g, VT_DOUBLE);
}

void Call(VMGenerator* g, const CodeNode* n)
{
    // Arguments go out last to first, so the first one ends on top. The machine's stack grows
    // downwards, which leaves them in order from the stack top up, as VM_Enter copies them. Each
    // must be a variant, since VM_EnterScript counts 16 stack bytes per argument.
    for (int32_t i = n->m_ChildCount - 1; i >= 0; --i)
    {
        Expression(g, &n->m_pChildren[i]);
        ConvertTo(g, VT_VARIANT);
    }
    Emit(g, OP_CALL, VT_INT, uint16_t(n->m_ChildCount));
    g->m_pCode->EmitInt(n->m_Op);
    PopTypes(g, n->m_ChildCount);
    PushType(g, VT_VARIANT);
}

// The instance and index code of a kind-7 variable; returns the reference.
uint32_t VariableAddress(VMGenerator* g, const CodeNode* n)
{
    // The instance is pushed first and the index above it. Two indices are folded into one as
    // first * 32000 + second, so [2, 5] becomes 64005. With no index the reference carries
    // VARREF_NO_INDEX, and AddressSlots then counts one value fewer.
    Expression(g, &n->m_pChildren[0]);
    ConvertTo(g, VT_INT);
    uint32_t ref = uint32_t(n->m_Op) & VARREF_ID_MASK;
    if (n->m_ChildCount == 1) return ref | VARREF_NO_INDEX;
    Expression(g, &n->m_pChildren[1]);
    ConvertTo(g, VT_INT);
    if (n->m_ChildCount >= 3)
    {
        PushInt(g, 32000);
        EmitBinary(g, OP_MUL, VT_INT);
        Expression(g, &n->m_pChildren[2]);
        ConvertTo(g, VT_INT);
        EmitBinary(g, OP_ADD, VT_INT);
    }
    return ref;
}

// Values on the stack that a variable reference takes (index, instance).
int32_t AddressSlots(uint32_t ref)
{
    return ((ref & VARREF_NO_INDEX) ? 0 : 1) + ((ref & VARREF_IMMEDIATE) ? 0 : 1);
}

// The immediate field holds a designator, an object index up to 32,767 or an
// instance id up to 132,767. Any other constant instance goes on the stack,
// so that it never reaches another instance through a cut value.
constexpr int32_t kFirstInstanceId = 100000;

bool ImmediateInstance(int32_t instance, uint16_t* immediate, uint32_t* flags)
{
    // Examples: 100005 is stored as 5 with VARREF_INSTANCE_ID, 132767 as 32767, and -1 as 0xFFFF
    // without that flag. 132768 and 40000 fit neither form and return false, which leaves both
    // outputs untouched.
    if (instance >= kFirstInstanceId)
    {
        int64_t rest = int64_t(instance) - kFirstInstanceId;
        if (rest > 32767) return false;
        *immediate = uint16_t(rest);
        *flags = VARREF_IMMEDIATE | VARREF_INSTANCE_ID;
        return true;
    }
    if (instance < -32768 || instance > 32767) return false;
    *immediate = uint16_t(int16_t(instance));
    *flags = VARREF_IMMEDIATE;
    return true;
}

// The address of a kind-8 variable: the immediate form, or the instance pushed.
uint32_t ConstantAddress(VMGenerator* g, const CodeNode* n, uint16_t* immediate)
{
    uint32_t flags = 0;
    *immediate = 0;
    uint32_t ref = (uint32_t(n->m_Op) & VARREF_ID_MASK) | VARREF_NO_INDEX;
    if (ImmediateInstance(n->m_Instance, immediate, &flags)) return ref | flags;
    // The reference returned here lacks VARREF_IMMEDIATE, so AddressSlots counts this pushed
    // instance and the caller takes its type off again.
    PushSmallest(g, n->m_Instance);
    return ref;
}

void ReadVariable(VMGenerator* g, const CodeNode* n)
{
    uint16_t immediate = 0;
    uint32_t ref =
        n->m_Kind == NODE_CONST_VARIABLE ? ConstantAddress(g, n, &immediate) : VariableAddress(g, n);
    Emit(g, OP_PUSH, VT_VARIANT, immediate);
    g->m_pCode->EmitInt(int32_t(ref));
    PopTypes(g, AddressSlots(ref));
    PushType(g, VT_VARIANT);
}

// Stores the value on top of the stack into the target variable.
void StoreVariable(VMGenerator* g, const CodeNode* target)
{
    // Must be read before the address code runs, since that may push an instance and an index
    // above the value. The value is therefore computed before the target's index expressions. For
    // an indexed variable with its instance on the stack, three types come off at the end: two for
    // the address and one for the value.
    uint8_t valueType = TopType(g);
    uint16_t immediate = 0;
    uint32_t ref = target->m_Kind == NODE_CONST_VARIABLE ? ConstantAddress(g, target, &immediate)
                                                         : VariableAddress(g, target);
    Emit(g, OP_POP, TypePair(valueType, VT_VARIANT), immediate);
    g->m_pCode->EmitInt(int32_t(ref));
    PopTypes(g, AddressSlots(ref) + 1);
}

// Logical and bitwise not share OP_NOT, and the type in the instruction tells them apart: numbers
// become bool for the first, and doubles, floats and variants become int for the second. The
// result takes the operand's place on the type stack, so nothing is popped or pushed here.
void Unary(VMGenerator* g, const CodeNode* n)
{
    Expression(g, &n->m_pChildren[0]);
    uint8_t t = TopType(g);
    switch (n->m_Op)
    {
        case TOKEN_NOT:
            if (t == VT_DOUBLE || t == VT_FLOAT || t == VT_INT || t == VT_LONG || t == VT_VARIANT)
                EmitConv(g, VT_BOOL);
            Emit(g, OP_NOT, TopType(g));
            break;
        case TOKEN_MINUS:
            Emit(g, OP_NEG, t);
            break;
        case TOKEN_BIT_NOT:
            if (t == VT_DOUBLE || t == VT_FLOAT || t == VT_VARIANT) EmitConv(g, VT_INT);
            Emit(g, OP_NOT, TopType(g));
            break;
        default: // + changes nothing
            break;
    }
}

// Stack bytes of a value, used by Binary to choose the wider operand type as the result. An int
// with a double gives a double; a double with a long is a tie at 8 bytes, which goes to the left
// operand.
uint8_t SlotSize(uint8_t type)
{
    switch (type)
    {
        case VT_VARIANT:
            return 16;
        case VT_DOUBLE:
        case VT_LONG:
            return 8;
        default:
            return 4;
    }
}

void Binary(VMGenerator* g, const CodeNode* n)
{
    enum Conversion
    {
        TO_BOOL,
        TO_INT,
        BOOL_TO_INT,
        NONE,
    };
    Conversion conversion;
    uint8_t op;
    switch (n->m_Op)
    {
        case TOKEN_AND:
        case TOKEN_OR:
        case TOKEN_XOR:
            conversion = TO_BOOL;
            op = n->m_Op == TOKEN_AND ? OP_AND : n->m_Op == TOKEN_OR ? OP_OR : OP_XOR;
            break;
        case TOKEN_BIT_AND:
        case TOKEN_BIT_OR:
        case TOKEN_BIT_XOR:
            conversion = TO_INT;
            op = n->m_Op == TOKEN_BIT_AND ? OP_AND : n->m_Op == TOKEN_BIT_OR ? OP_OR : OP_XOR;
            break;
        case TOKEN_SHIFT_LEFT:
        case TOKEN_SHIFT_RIGHT:
            conversion = TO_INT;
            op = n->m_Op == TOKEN_SHIFT_LEFT ? OP_SHL : OP_SHR;
            break;
        case TOKEN_PLUS:
            conversion = BOOL_TO_INT, op = OP_ADD;
            break;
        case TOKEN_MINUS:
            conversion = BOOL_TO_INT, op = OP_SUB;
            break;
        case TOKEN_TIMES:
            conversion = BOOL_TO_INT, op = OP_MUL;
            break;
        case TOKEN_DIVIDE:
            conversion = BOOL_TO_INT, op = OP_DIV;
            break;
        // Despite the names, TOKEN_DIV goes out as OP_REM; OP_DIV belongs to TOKEN_DIVIDE.
        case TOKEN_DIV:
            conversion = BOOL_TO_INT, op = OP_REM;
            break;
        case TOKEN_MOD:
            conversion = BOOL_TO_INT, op = OP_MOD;
            break;
        // Inside an expression the assignment token compares; stores come only from Assignment.
        case TOKEN_ASSIGN:
        case TOKEN_EQUAL:
            conversion = NONE, op = OP_SEQ;
            break;
        case TOKEN_NOT_EQUAL:
            conversion = NONE, op = OP_SNE;
            break;
        case TOKEN_LESS:
            conversion = NONE, op = OP_SLT;
            break;
        case TOKEN_LESS_EQUAL:
            conversion = NONE, op = OP_SLE;
            break;
        case TOKEN_GREATER_EQUAL:
            conversion = NONE, op = OP_SGE;
            break;
        case TOKEN_GREATER:
            conversion = NONE, op = OP_SGT;
            break;
        default:
            return;
    }
    auto convert = [&]()
    {
        if (conversion == TO_BOOL)
            ConvertTo(g, VT_BOOL);
        else if (conversion == TO_INT)
            ConvertTo(g, VT_INT);
        else if (conversion == BOOL_TO_INT)
            BoolToInt(g);
    };
    // Each operand is converted as soon as it is pushed, because a conversion works on the top of
    // the stack and could not reach the left operand once the right one lies above it. Both
    // operands are evaluated even for the logical operators: there is no branch between them.
    Expression(g, &n->m_pChildren[0]);
    convert();
    Expression(g, &n->m_pChildren[1]);
    convert();
    uint8_t right = TopType(g);
    uint8_t left = g->m_TypeDepth >= 2 ? g->m_Types[g->m_TypeDepth - 2] : kEmptyType;
    uint8_t result;
    if (conversion == TO_BOOL || conversion == NONE)
        result = VT_BOOL;
    else if (conversion == TO_INT)
        result = VT_INT;
    else
        result = SlotSize(right) > SlotSize(left) ? right : left;
    EmitBinary(g, op, result);
}

// ---- Statements ----

void Statement(VMGenerator* g, const CodeNode* n)
{
    VM_CompileStatement(g, n);
}

void Assignment(VMGenerator* g, const CodeNode* n)
{
    const CodeNode* target = &n->m_pChildren[0];
    const CodeNode* value = &n->m_pChildren[1];
    if (n->m_Op == TOKEN_ASSIGN)
    {
        Expression(g, value);
        return StoreVariable(g, target);
    }
    uint8_t op;
    bool bitwise = false;
    switch (n->m_Op)
    {
        case TOKEN_ASSIGN_PLUS:
            op = OP_ADD;
            break;
        case TOKEN_ASSIGN_MINUS:
            op = OP_SUB;
            break;
        case TOKEN_ASSIGN_TIMES:
            op = OP_MUL;
            break;
        case TOKEN_ASSIGN_DIVIDE:
            op = OP_DIV;
            break;
        case TOKEN_ASSIGN_OR:
            op = OP_OR, bitwise = true;
            break;
        case TOKEN_ASSIGN_AND:
            op = OP_AND, bitwise = true;
            break;
        case TOKEN_ASSIGN_XOR:
            op = OP_XOR, bitwise = true;
            break;
        default:
            return;
    }
    // The target's address code is emitted twice, here to read and again in StoreVariable, since
    // the read uses up the first address.
    Expression(g, target);
    Expression(g, value);
    // Only the value just pushed needs converting. The target below it was read as a variant,
    // which is also why the result is marked as one.
    if (!bitwise)
        BoolToInt(g);
    else if (TopType(g) != VT_INT && TopType(g) != VT_LONG)
        EmitConv(g, VT_INT);
    EmitBinary(g, op, VT_VARIANT);
    StoreVariable(g, target);
}

// Each type popped after a conditional branch mirrors the condition that the machine takes off.
// Both arms start at that depth and leave it unchanged, so the stack agrees where they meet.
// Without an else, both labels fall on the same place.
void If(VMGenerator* g, const CodeNode* n)
{
    VMLabel otherwise("Else"), end("End");
    Condition(g, &n->m_pChildren[0]);
    Branch(g, OP_BF, &otherwise);
    PopType(g);
    Statement(g, &n->m_pChildren[1]);
    if (n->m_ChildCount >= 3)
    {
        Branch(g, OP_B, &end);
        Place(g, &otherwise);
        Statement(g, &n->m_pChildren[2]);
    }
    else
        Place(g, &otherwise);
    Place(g, &end);
}

void While(VMGenerator* g, const CodeNode* n)
{
    VMLabel repeat("Repeat"), end("End");
    // Placed before the condition, so both the jump at the end of the body and a continue test it
    // again.
    Place(g, &repeat);
    Condition(g, &n->m_pChildren[0]);
    Branch(g, OP_BF, &end);
    PopType(g);
    EnterLoop(g, &repeat, &end);
    Statement(g, &n->m_pChildren[1]);
    LeaveLoop(g, &repeat, &end);
    Branch(g, OP_B, &repeat);
    Place(g, &end);
}

void Do(VMGenerator* g, const CodeNode* n)
{
    VMLabel repeat("Repeat"), next("Start"), end("End");
    Place(g, &repeat);
    EnterLoop(g, &next, &end);
    Statement(g, &n->m_pChildren[0]);
    LeaveLoop(g, &next, &end);
    // A continue lands on the condition, not on the start of the body, while a break skips past
    // it. The loop runs again as long as the condition is false.
    Place(g, &next);
    Condition(g, &n->m_pChildren[1]);
    Branch(g, OP_BF, &repeat);
    PopType(g);
    Place(g, &end);
}

void For(VMGenerator* g, const CodeNode* n)
{
    VMLabel start("Start"), repeat("Repeat"), end("End");
    Statement(g, &n->m_pChildren[0]);
    Place(g, &start);
    Condition(g, &n->m_pChildren[1]);
    Branch(g, OP_BF, &end);
    PopType(g);
    EnterLoop(g, &repeat, &end);
    // The children are stored as start, condition, step, body, so the body is compiled ahead of
    // the step. A continue goes to the label placed between the two, and the step still runs.
    Statement(g, &n->m_pChildren[3]);
    LeaveLoop(g, &repeat, &end);
    Place(g, &repeat);
    Statement(g, &n->m_pChildren[2]);
    Branch(g, OP_B, &start);
    Place(g, &end);
}

// The counter stays on the stack, below whatever the body pushes.
void Repeat(VMGenerator* g, const CodeNode* n)
{
    VMLabel repeat("Repeat"), next("Start"), end("End");
    // With a count of 3, the copy tested against 0 lets the body run. The counter then drops to 2,
    // 1 and 0, and a copy of it turned to bool decides each time whether to go round again. A
    // count of zero or less jumps straight to the end.
    Expression(g, &n->m_pChildren[0]);
    ConvertTo(g, VT_INT);
    Emit(g, OP_DUP, VT_INT);
    PushType(g, VT_INT);
    PushInt(g, 0);
    EmitBinary(g, OP_SLE, VT_BOOL);
    Branch(g, OP_BT, &end);
    PopType(g);
    Place(g, &repeat);
    EnterLoop(g, &next, &end);
    Statement(g, &n->m_pChildren[1]);
    LeaveLoop(g, &next, &end);
    Place(g, &next);
    PushInt(g, 1);
    EmitBinary(g, OP_SUB, VT_INT);
    Emit(g, OP_DUP, VT_INT);
    PushType(g, VT_INT);
    EmitConv(g, VT_BOOL);
    Branch(g, OP_BT, &repeat);
    PopType(g);
    Place(g, &end);
    // The early exit, the normal end and a break all arrive here with just the counter left from
    // this loop, so one pop serves all three.
    Emit(g, OP_POPZ, PopType(g));
}

void With(VMGenerator* g, const CodeNode* n)
{
    VMLabel start("Start"), popEnv("PopEnv"), end("End"), cleanUpEnd("CleanUpEnd");
    Expression(g, &n->m_pChildren[0]);
    ConvertTo(g, VT_INT);
    // Jumps to the popenv when the body is skipped. The popenv jumps back to the start while
    // further instances remain, so a continue aims at it to move on to the next one.
    Branch(g, OP_PUSHENV, &popEnv);
    PopType(g);
    Place(g, &start);
    EnterLoop(g, &popEnv, &end);
    Statement(g, &n->m_pChildren[1]);
    LeaveLoop(g, &popEnv, &end);
    Place(g, &popEnv);
    Branch(g, OP_POPENV, &start);
    // The count is known only after the body has been compiled. Breaks need a popenv of their own
    // that ends the with-state without visiting the remaining instances, and the normal path must
    // jump over it because its state has already ended.
    if (end.m_BreakCount > 0)
    {
        Branch(g, OP_B, &cleanUpEnd);
        Place(g, &end);
        Emit(g, OP_POPENV, POPENV_BREAKOUT);
        Place(g, &cleanUpEnd);
    }
    else
        Place(g, &end);
}

bool IsLabel(const CodeNode* n)
{
    return n->m_Kind == NODE_CASE || n->m_Kind == NODE_CASE_CONSTANT || n->m_Kind == NODE_DEFAULT;
}

// Works in two passes: first a row of tests that branch to clause labels, then the bodies in
// source order, which lets one body run on into the next. The switched value stays on the stack
// throughout; each test compares a copy of it.
void Switch(VMGenerator* g, const CodeNode* n)
{
    Expression(g, &n->m_pChildren[0]);
    uint8_t c = TopType(g);
    int32_t labels = 0;
    for (int32_t i = 1; i < n->m_ChildCount; ++i)
        if (IsLabel(&n->m_pChildren[i])) ++labels;
    std::vector<VMLabel> clauses;
    clauses.reserve(size_t(labels));
    VMLabel end("End");
    for (int32_t i = 1; i < n->m_ChildCount && !g->m_Failed; ++i)
    {
        const CodeNode* child = &n->m_pChildren[i];
        if (!IsLabel(child)) continue;
        g->m_Position = child->m_Position;
        if (child->m_Kind == NODE_DEFAULT)
        {
            clauses.emplace_back("Switch Default");
            Branch(g, OP_B, &clauses.back());
            continue;
        }
        clauses.emplace_back("Switch Clause");
        Emit(g, OP_DUP, c);
        PushType(g, c);
        if (child->m_ChildCount > 0) Expression(g, &child->m_pChildren[0]);
        EmitBinary(g, OP_SEQ, VT_BOOL);
        Branch(g, OP_BT, &clauses.back());
        PopType(g);
    }
    Branch(g, OP_B, &end);
    // Only break is redirected here. A continue still belongs to the enclosing loop, and the type
    // recorded in m_SwitchTypes lets it drop this switch's value on the way out.
    end.m_pEnclosing = g->m_pBreak;
    g->m_pBreak = &end;
    g->m_SwitchTypes.push_back(c);
    size_t placed = 0, met = 0;
    for (int32_t i = 1; i < n->m_ChildCount && !g->m_Failed; ++i)
    {
        const CodeNode* child = &n->m_pChildren[i];
        if (IsLabel(child))
        {
            ++met;
            continue;
        }
        // Labels met since the last statement are all placed at this one, so case 1 followed
        // directly by case 2 shares a single body.
        for (; placed < met; ++placed) Place(g, &clauses[placed]);
        Statement(g, child);
    }
    g->m_SwitchTypes.pop_back();
    g->m_pBreak = end.m_pEnclosing;
    // Labels after the last statement have no body and lead to the end.
    for (; placed < clauses.size(); ++placed) Place(g, &clauses[placed]);
    Place(g, &end);
    Emit(g, OP_POPZ, PopType(g));
}

// continue may sit inside switch statements of its loop body: their values
// are dropped on the way so that the loop sees the stack it left.
void Continue(VMGenerator* g)
{
    VMLabel* target = g->m_pContinue;
    if (target == nullptr) return;
    // With two switches open inside the loop and a recorded depth of 0, this emits two pops, the
    // inner value first. The type stack is left alone, because statements after the continue are
    // still compiled with those values in place.
    for (int32_t k = int32_t(g->m_SwitchTypes.size()) - 1; k >= target->m_SwitchDepth; --k)
        Emit(g, OP_POPZ, g->m_SwitchTypes[size_t(k)]);
    Branch(g, OP_B, target);
}
} // namespace

void VM_CompileExpressionNode(VMGenerator* g, const CodeNode* n)
{
    if (g->m_Failed) return;
    // Kept up to date at each node, so that an error is reported where the walk stands. Nodes with
    // too few children emit no code and push no type.
    g->m_Position = n->m_Position;
    switch (n->m_Kind)
    {
        case NODE_CONSTANT:
            return Constant(g, n);
        case NODE_CALL:
            return Call(g, n);
        case NODE_VARIABLE:
            if (n->m_ChildCount < 1) return;
            return ReadVariable(g, n);
        case NODE_CONST_VARIABLE:
            return ReadVariable(g, n);
        case NODE_UNARY:
            if (n->m_ChildCount < 1) return;
            return Unary(g, n);
        case NODE_BINARY:
            if (n->m_ChildCount < 2) return;
            return Binary(g, n);
        default:
            return;
    }
}

void VM_CompileStatement(VMGenerator* g, const CodeNode* n)
{
    if (g->m_Failed) return;
    g->m_Position = n->m_Position;
    switch (n->m_Kind)
    {
        case NODE_BLOCK:
            for (int32_t i = 0; i < n->m_ChildCount; ++i) VM_CompileStatement(g, &n->m_pChildren[i]);
            return;
        case NODE_CALL:
            Call(g, n);
            // A call leaves its result on the stack; as a statement it has to drop it.
            Emit(g, OP_POPZ, PopType(g));
            return;
        case NODE_ASSIGN:
            if (n->m_ChildCount >= 2) Assignment(g, n);
            return;
        case NODE_EXIT:
            // Neither exit nor return drops the repeat counters or switch values still on the
            // stack: VM_LeaveFrame releases them and ends the open with-states.
            return Emit(g, OP_EXIT, VT_INT);
        case NODE_RETURN:
            if (n->m_ChildCount < 1) return;
            Expression(g, &n->m_pChildren[0]);
            ConvertTo(g, VT_VARIANT);
            Emit(g, OP_RET, PopType(g));
            return;
        case NODE_BREAK:
            if (g->m_pBreak == nullptr) return;
            // With reads this count to decide whether it needs the break-out popenv.
            ++g->m_pBreak->m_BreakCount;
            return Branch(g, OP_B, g->m_pBreak);
        case NODE_CONTINUE:
            return Continue(g);
        case NODE_GLOBALVAR:
            // Takes effect while compiling and emits no code, so it holds even where the statement
            // would never be reached at run time.
            for (int32_t i = 0; i < n->m_ChildCount; ++i) Variable_GlobalVar_Declare(n->m_pChildren[i].m_Op);
            return;
        case NODE_IF:
            if (n->m_ChildCount >= 2) If(g, n);
            return;
        case NODE_WHILE:
            if (n->m_ChildCount >= 2) While(g, n);
            return;
        case NODE_DO:
            if (n->m_ChildCount >= 2) Do(g, n);
            return;
        case NODE_FOR:
            if (n->m_ChildCount >= 4) For(g, n);
            return;
        case NODE_REPEAT:
            if (n->m_ChildCount >= 2) Repeat(g, n);
            return;
        case NODE_WITH:
            if (n->m_ChildCount >= 2) With(g, n);
            return;
        case NODE_SWITCH:
            if (n->m_ChildCount >= 1) Switch(g, n);
            return;
        default: // declarations, empty statements, labels outside a switch
            return;
    }
}

bool VM_CompileProgram(VMGenerator* g, const CodeNode* root)
{
    // A root that is not a block compiles to nothing and still counts as success.
    if (root->m_Kind == NODE_BLOCK) VM_CompileStatement(g, root);
    return !g->m_Failed;
}

bool VM_CompileExpression(VMGenerator* g, const CodeNode* root)
{
    VM_CompileExpressionNode(g, root);
    // Leaves the value on the stack as a variant, with no return instruction after it.
    if (!g->m_Failed) ConvertTo(g, VT_VARIANT);
    return !g->m_Failed;
}

// Both outputs are cleared first, so a failure leaves them null, and the generator's destructor
// frees the partial buffers. On success the caller owns what it gets. The bytecode may still be
// null when there was nothing to emit, so callers must go by the return value and not by that
// pointer.
bool VM_Generate(CCode* code, const CodeNode* root, bool expression, VMBuffer** bytecode,
                 VMBuffer** lineTable)
{
    *bytecode = nullptr;
    *lineTable = nullptr;
    VMGenerator g(code);
    bool ok = expression ? VM_CompileExpression(&g, root) : VM_CompileProgram(&g, root);
    if (!ok) return false;
    VMBuffer* generated = g.TakeCode();
    if (generated->m_Size == 0)
        delete generated;
    else
        *bytecode = generated;
    *lineTable = g.TakeLineTable();
    return true;
}
