// Decoding of a code buffer into the form the machine runs: operands read,
// branch targets as instruction indices, a handler for each instruction and
// the fused forms of the sequences loops are made of.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/VM/VM_Local.h"
#include "Files/Variable/Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

namespace
{
// Slots the instruction takes, by the opcode list; what a variable reference
// leaves to the stack counts only for a well-formed one.
int32_t PopsOf(const VMInstr& in)
{
    const VMOpcodeInfo* info = VM_OpcodeInfo(in.op);
    if (info == nullptr) return 0;
    bool variant = (in.types & 0x0F) == VT_VARIANT;
    int32_t reference =
        ((in.operand.u & VARREF_NO_INDEX) ? 0 : 1) + ((in.operand.u & VARREF_IMMEDIATE) ? 0 : 1);
    switch (info->pops)
    {
        case POPS_READ:
            return variant ? reference : 0;
        case POPS_STORE:
            return variant ? 1 + reference : 0;
        case POPS_ARGS:
            return in.argc;
        default:
            return info->pops;
    }
}

// An immediate designator, no index: local, or self with a script variable
// (default too: the instance's own variable unless the name is a globalvar,
// which the handlers test as they run). An index with the instance on the
// stack, as the compiler writes every element access: the handler looks at
// the instance there.
uint8_t ScalarAccess(const VMInstr& in, bool read)
{
    uint32_t ref = in.operand.u;
    if (!(ref & VARREF_IMMEDIATE))
        return (ref & VARREF_NO_INDEX) ? H_GENERIC : (read ? H_PUSHV_STACK_INDEX : H_POPV_STACK_INDEX);
    if (!(ref & VARREF_NO_INDEX))
        return in.imm == DESIGNATOR_LOCAL ? (read ? H_PUSHV_LOCAL_INDEX : H_POPV_LOCAL_INDEX) : H_GENERIC;
    if (in.imm == DESIGNATOR_LOCAL) return read ? H_PUSHV_LOCAL : H_POPV_LOCAL;
    if ((in.imm == DESIGNATOR_SELF || in.imm == DESIGNATOR_DEFAULT) && in.id >= kBuiltinIdLimit)
        return read ? H_PUSHV_SELF : H_POPV_SELF;
    // Built-in ids are never globalvars: default is self for them.
    if ((in.imm == DESIGNATOR_SELF || in.imm == DESIGNATOR_OTHER || in.imm == DESIGNATOR_DEFAULT) &&
        in.id >= 0 && in.id < kBuiltinIdLimit)
        return read ? H_PUSHV_BUILTIN : H_POPV_BUILTIN;
    return H_GENERIC;
}

bool IsNumberType(uint8_t t)
{
    return t == VT_DOUBLE || t == VT_INT || t == VT_VARIANT;
}

uint8_t HandlerOf(const VMInstr& in)
{
    uint8_t lo = in.types & 0x0F, hi = in.types >> 4;
    switch (in.op)
    {
        case OP_PUSH:
            switch (lo)
            {
                case VT_INT:
                case VT_BOOL:
                    return H_PUSH_INT;
                case VT_IMMEDIATE:
                    return H_PUSH_E;
                case VT_DOUBLE:
                    return H_PUSH_D;
                case VT_VARIANT:
                    return ScalarAccess(in, true);
                default:
                    return H_GENERIC;
            }
        case OP_POP:
            if (lo == VT_VARIANT && (hi == VT_DOUBLE || hi == VT_INT || hi == VT_VARIANT))
                return ScalarAccess(in, false);
            return H_GENERIC;
        case OP_ADD:
        case OP_SUB:
        case OP_MUL:
            return IsNumberType(lo) && IsNumberType(hi) ? H_ARITH : H_GENERIC;
        case OP_SLT:
        case OP_SLE:
        case OP_SEQ:
        case OP_SNE:
        case OP_SGE:
        case OP_SGT:
            return IsNumberType(lo) && IsNumberType(hi) ? H_CMP : H_GENERIC;
        case OP_CONV:
        {
            auto ok = [](uint8_t t)
            { return t == VT_DOUBLE || t == VT_INT || t == VT_BOOL || t == VT_VARIANT; };
            return lo != hi && ok(lo) && ok(hi) ? H_CONV : H_GENERIC;
        }
        case OP_B:
            return H_B;
        case OP_BT:
            return H_BT;
        case OP_BF:
            return H_BF;
        case OP_POPZ:
            return lo == VT_VARIANT ? H_POPZ_V : H_GENERIC;
        case OP_CALL:
            if (lo == VT_INT && in.operand.i >= 0 && in.operand.i < kScriptFunctionBase)
                return H_CALL_BUILTIN;
            return lo == VT_INT && in.operand.i >= kScriptFunctionBase &&
                           in.operand.i < kExtensionFunctionBase && in.argc <= kArgumentSlotsSaved
                       ? H_CALL_SCRIPT
                       : H_GENERIC;
        case OP_RET:
            return H_RET;
        case OP_POPENV:
            return in.types == POPENV_BREAKOUT ? H_GENERIC : H_POPENV;
        default:
            return H_GENERIC;
    }
}

bool IsIntConstant(const VMInstr& in, int32_t* k)
{
    if (in.h == H_PUSH_E)
        *k = in.imm;
    else if (in.op == OP_PUSH && (in.types & 0x0F) == VT_INT)
        *k = in.operand.i;
    else
        return false;
    return true;
}

// Compare and branch has a handler for each comparison: no switch on the kind
// at run time; those of an argument slot read it without a variable's lookup.
VMHandler CompareBranchHandler(uint8_t op, bool argument)
{
    switch (op)
    {
        case OP_SLT:
            return argument ? H_CMPBR_ARG : H_CMPBR;
        case OP_SLE:
            return argument ? H_CMPBR_ARG_LE : H_CMPBR_LE;
        case OP_SEQ:
            return argument ? H_CMPBR_ARG_EQ : H_CMPBR_EQ;
        case OP_SNE:
            return argument ? H_CMPBR_ARG_NE : H_CMPBR_NE;
        case OP_SGE:
            return argument ? H_CMPBR_ARG_GE : H_CMPBR_GE;
        default:
            return argument ? H_CMPBR_ARG_GT : H_CMPBR_GT;
    }
}

// The same for a counter's increment joined with its loop's test.
VMHandler IncLoopHandler(uint8_t op)
{
    switch (op)
    {
        case OP_SLT:
            return H_INC_LOOP;
        case OP_SLE:
            return H_INC_LOOP_LE;
        case OP_SEQ:
            return H_INC_LOOP_EQ;
        case OP_SNE:
            return H_INC_LOOP_NE;
        case OP_SGE:
            return H_INC_LOOP_GE;
        default:
            return H_INC_LOOP_GT;
    }
}

// The element accesses of local arrays as the compiler writes them, from the
// push.e -7 at k: a[i] (push.v local.i; conv.v.i) and a[i, j] (that, then
// push.i k; mul.i.i; push.v local.j; conv.v.i; add.i.i), ending with the
// read or the store of the element. True when k starts one.
bool FuseLocalElement(std::vector<VMInstr>& out, size_t k)
{
    auto at = [&](size_t n) -> const VMInstr* { return k + n < out.size() ? &out[k + n] : nullptr; };
    auto indexConv = [](const VMInstr* x)
    { return x && x->op == OP_CONV && x->types == (VT_INT << 4 | VT_VARIANT); };
    auto localRead = [](const VMInstr* x) { return x && x->h == H_PUSHV_LOCAL; };
    auto access = [](const VMInstr* x)
    {
        if (x && x->h == H_PUSHV_STACK_INDEX) return 1;
        if (x && x->h == H_POPV_STACK_INDEX && x->types == (VT_VARIANT << 4 | VT_VARIANT)) return 2;
        return 0;
    };
    auto intOp = [](const VMInstr* x, uint8_t op)
    { return x && x->op == op && x->types == (VT_INT << 4 | VT_INT) && x->h == H_ARITH; };
    VMInstr& a = out[k];
    if (!localRead(at(1)) || !indexConv(at(2))) return false;
    if (int kind = access(at(3)))
    {
        a.h = kind == 1 ? H_PUSH_ELEM_S : H_POP_ELEM_S;
        a.span = 4;
        return true;
    }
    const VMInstr* row = at(3);
    if (!(row && row->op == OP_PUSH && (row->types & 0x0F) == VT_INT) || !intOp(at(4), OP_MUL) ||
        !localRead(at(5)) || !indexConv(at(6)) || !intOp(at(7), OP_ADD))
        return false;
    if (int kind = access(at(8)))
    {
        a.h = kind == 1 ? H_PUSH_ELEM2 : H_POP_ELEM2;
        a.span = 9;
        return true;
    }
    return false;
}

// Fused forms of the sequences loops are made of; the instructions stay in
// place, so a branch into the middle of one still runs them one by one.
void Fuse(std::vector<VMInstr>& out)
{
    for (size_t k = 0; k + 3 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        const VMInstr &b = out[k + 1], &c = out[k + 2], &d = out[k + 3];
        int32_t constant;
        bool argument = a.h == H_PUSHV_BUILTIN && a.argSlot >= 0;
        // b = c op k for built-in b and c, as x += 1 and y = x * 2 compile.
        if (a.h == H_PUSHV_BUILTIN && !argument && IsIntConstant(b, &constant) &&
            (c.op == OP_ADD || c.op == OP_SUB || c.op == OP_MUL) && c.h == H_ARITH &&
            c.types == (VT_VARIANT << 4 | VT_INT) && d.h == H_POPV_BUILTIN &&
            d.types == (VT_VARIANT << 4 | VT_VARIANT))
        {
            a.h = H_BUILTIN_OPK;
            a.span = 4;
            a.kd = double(constant);
            a.cmp = c.op;
            continue;
        }
        if (a.h != H_PUSHV_LOCAL && a.h != H_PUSHV_SELF && !argument) continue;
        bool sameScalar =
            d.op == OP_POP && d.types == (VT_VARIANT << 4 | VT_VARIANT) && d.id == a.id && d.imm == a.imm &&
            ((a.h == H_PUSHV_LOCAL && d.h == H_POPV_LOCAL) || (a.h == H_PUSHV_SELF && d.h == H_POPV_SELF));
        if (b.op == OP_PUSH && (b.types & 0x0F) == VT_STRING && c.op == OP_ADD &&
            c.types == (VT_VARIANT << 4 | VT_STRING) && sameScalar)
        {
            a.hBase = a.h;
            a.h = H_APPEND;
            a.span = 4;
            a.k = b.operand.i; // the string's index
            continue;
        }
        bool comparison = c.op >= OP_SLT && c.op <= OP_SGT && c.h == H_GENERIC;
        if ((a.h == H_PUSHV_LOCAL || a.h == H_PUSHV_SELF) && b.op == OP_PUSH &&
            (b.types & 0x0F) == VT_STRING && comparison && c.types == (VT_VARIANT << 4 | VT_STRING) &&
            (d.op == OP_BT || d.op == OP_BF))
        {
            a.hBase = a.h;
            a.h = H_CMPBR_S;
            a.span = 4;
            a.k = b.operand.i; // the string's index
            a.cmp = c.op;
            a.sense = d.op == OP_BT;
            a.target = d.target;
            continue;
        }
        if (!IsIntConstant(b, &constant)) continue;
        a.kd = double(constant);
        if (c.h == H_CMP && c.types == (VT_VARIANT << 4 | VT_INT) && (d.op == OP_BT || d.op == OP_BF))
        {
            a.hBase = a.h;
            a.h = CompareBranchHandler(c.op, argument);
            a.span = 4;
            a.k = constant;
            a.cmp = c.op;
            a.sense = d.op == OP_BT;
            a.target = d.target;
        }
        else if (c.op == OP_ADD && c.types == (VT_VARIANT << 4 | VT_INT) && d.op == OP_POP &&
                 d.types == (VT_VARIANT << 4 | VT_VARIANT) && d.id == a.id && d.imm == a.imm &&
                 ((a.h == H_PUSHV_LOCAL && d.h == H_POPV_LOCAL) ||
                  (a.h == H_PUSHV_SELF && d.h == H_POPV_SELF)))
        {
            a.hBase = a.h;
            a.h = H_INC;
            a.span = 4;
            a.k = constant;
            // The b that closes a loop after its counter's increment.
            if (k + 4 < out.size() && out[k + 4].h == H_B)
            {
                a.sense = 1;
                a.target = out[k + 4].target;
            }
        }
        else if ((c.op == OP_ADD || c.op == OP_SUB || c.op == OP_MUL) &&
                 c.types == (VT_VARIANT << 4 | VT_INT))
        {
            a.hBase = a.h;
            a.h = H_PUSH_OPK;
            a.span = 3;
            a.k = constant;
            a.cmp = c.op;
        }
    }
    // Array elements indexed by a local, and arithmetic stored straight into a
    // variable, where no form above took the instruction.
    for (size_t k = 0; k + 1 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        const VMInstr& b = out[k + 1];
        if (a.h != a.hBase) continue;
        if (a.h == H_PUSH_E && a.imm == DESIGNATOR_LOCAL && FuseLocalElement(out, k)) continue;
        if ((a.h == H_PUSHV_LOCAL || a.h == H_PUSHV_SELF) && b.h == H_POPV_BUILTIN &&
            b.types == (VT_VARIANT << 4 | VT_VARIANT))
        {
            a.h = H_SET_BUILTIN;
            a.span = 2;
            continue;
        }
        if (a.h == H_PUSHV_BUILTIN && a.argSlot >= 0 && b.h == H_RET && b.types == VT_VARIANT)
        {
            a.h = H_RET_ARG;
            a.span = 2;
            continue;
        }
        // return x op y, as a recursion adds the results of its calls.
        if (a.h == H_ARITH && a.types == (VT_VARIANT << 4 | VT_VARIANT) && b.h == H_RET &&
            b.types == VT_VARIANT)
        {
            a.h = H_ARITH_RET;
            a.span = 2;
            continue;
        }
        if (a.h == H_ARITH && ((a.types & 0x0F) == VT_VARIANT || (a.types >> 4) == VT_VARIANT) &&
            (b.h == H_POPV_LOCAL || b.h == H_POPV_SELF) && b.types == (VT_VARIANT << 4 | VT_VARIANT))
        {
            a.h = H_ARITH_POP;
            a.span = 2;
            continue;
        }
        if (k + 2 >= out.size() || a.h != H_PUSHV_LOCAL || b.op != OP_CONV ||
            b.types != (VT_INT << 4 | VT_VARIANT))
            continue;
        const VMInstr& c = out[k + 2];
        if (c.h == H_PUSHV_LOCAL_INDEX)
        {
            a.h = H_PUSH_ELEM;
            a.span = 3;
        }
        else if (c.h == H_POPV_LOCAL_INDEX && c.types == (VT_VARIANT << 4 | VT_VARIANT))
        {
            a.h = H_POP_ELEM;
            a.span = 3;
        }
    }
    // x = x op (y op k), as x += y * 2 and x = x + y * 2 compile: a variable
    // read, a fused y op k, the arithmetic fused with the store into x.
    for (size_t k = 0; k + 5 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        const VMInstr &y = out[k + 1], &op = out[k + 4], &store = out[k + 5];
        bool scalar = a.h == H_PUSHV_LOCAL || a.h == H_PUSHV_SELF;
        if (!scalar || a.h != a.hBase || y.h != H_PUSH_OPK ||
            (y.hBase != H_PUSHV_LOCAL && y.hBase != H_PUSHV_SELF) || op.h != H_ARITH_POP ||
            op.types != (VT_VARIANT << 4 | VT_VARIANT) || store.id != a.id || store.imm != a.imm ||
            store.types != (VT_VARIANT << 4 | VT_VARIANT) ||
            store.h != (a.h == H_PUSHV_LOCAL ? H_POPV_LOCAL : H_POPV_SELF))
            continue;
        a.h = H_UPDATE;
        a.span = 6;
        a.cmp = op.op;
    }
    auto scalar = [](const VMInstr& x)
    { return (x.h == H_PUSHV_LOCAL || x.h == H_PUSHV_SELF) && x.h == x.hBase; };
    auto sameStore = [](const VMInstr& read, const VMInstr& store)
    {
        return store.id == read.id && store.imm == read.imm &&
               store.types == (VT_VARIANT << 4 | VT_VARIANT) &&
               store.h == (read.h == H_PUSHV_LOCAL ? H_POPV_LOCAL : H_POPV_SELF);
    };
    auto arith = [](const VMInstr& x) {
        return (x.op == OP_ADD || x.op == OP_SUB || x.op == OP_MUL) &&
               x.types == (VT_VARIANT << 4 | VT_VARIANT);
    };
    for (size_t k = 0; k + 2 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        if (!scalar(a)) continue;
        const VMInstr& e = out[k + 1];
        // x = x op a[...], as x += a[i] compiles: the element read fused, then the arithmetic fused with the
        // store.
        if (e.h == H_PUSH_ELEM_S || e.h == H_PUSH_ELEM2)
        {
            size_t op = k + 1 + e.span;
            if (op + 1 < out.size() && out[op].h == H_ARITH_POP && arith(out[op]) &&
                sameStore(a, out[op + 1]))
            {
                a.h = H_ELEM_UPDATE;
                a.span = uint8_t(e.span + 3);
                a.cmp = out[op].op;
            }
            continue;
        }
        // a[...] = x and a[...] = x op y: the value from one or two variables, then the fused store.
        if (e.h == H_POP_ELEM_S || e.h == H_POP_ELEM2)
        {
            a.h = H_ELEM_SET;
            a.span = uint8_t(1 + e.span);
            a.k = 1;
            continue;
        }
        const VMInstr& f = out[k + 2];
        if (k + 3 < out.size() && scalar(e) && arith(f) && f.h == H_ARITH &&
            (out[k + 3].h == H_POP_ELEM_S || out[k + 3].h == H_POP_ELEM2))
        {
            a.h = H_ELEM_SET;
            a.span = uint8_t(3 + out[k + 3].span);
            a.k = 3;
            a.cmp = f.op;
        }
    }
    // A counter's increment whose b goes back to the loop's test of that
    // counter: the test runs in the same step.
    // When the loop's body between the test and the increment is one fused
    // form, the whole loop can run in one step.
    for (size_t k = 0; k < out.size(); ++k)
    {
        VMInstr& a = out[k];
        if (a.h != H_INC || !a.sense || (a.hBase != H_PUSHV_LOCAL && a.hBase != H_PUSHV_SELF)) continue;
        if (a.target < 0 || size_t(a.target) >= out.size()) continue;
        const VMInstr& t = out[size_t(a.target)];
        bool test = t.h == H_CMPBR || (t.h >= H_CMPBR_LE && t.h <= H_CMPBR_GT);
        if (!test || t.hBase != a.hBase || t.id != a.id || t.imm != a.imm) continue;
        a.h = IncLoopHandler(t.cmp);
        size_t body = size_t(a.target) + t.span;
        if (body < k && body + out[body].span == k &&
            (out[body].h == H_UPDATE || out[body].h == H_ELEM_SET || out[body].h == H_ELEM_UPDATE ||
             (out[body].h == H_INC && !out[body].sense &&
              (out[body].hBase == H_PUSHV_LOCAL || out[body].hBase == H_PUSHV_SELF))))
            a.h = H_LOOP;
    }
    // x = x op f(...): the call knows that the arithmetic fused with the store follows.
    for (size_t k = 0; k + 2 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        const VMInstr &op = out[k + 1], &store = out[k + 2];
        if (a.h == H_CALL_BUILTIN && op.h == H_ARITH_POP && op.types == (VT_VARIANT << 4 | VT_VARIANT) &&
            (store.h == H_POPV_LOCAL || store.h == H_POPV_SELF))
            a.sense = 1;
    }
    // f(x - 1), as a recursion calls itself: the argument's arithmetic and the call in one step.
    for (size_t k = 0; k + 3 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        if (a.h == H_PUSH_OPK && out[k + 3].h == H_CALL_SCRIPT && out[k + 3].argc == 1)
        {
            a.h = a.hBase == H_PUSHV_BUILTIN ? H_CALL_OPK_ARG : H_CALL_OPK;
            a.span = 4;
            // x - k as x + (-k), the same double: the call's arithmetic is an add or a multiply.
            if (a.cmp == OP_SUB)
            {
                a.cmp = OP_ADD;
                a.kd = -a.kd;
            }
        }
        else if (a.h == H_PUSH_OPK && out[k + 3].h == H_CALL_BUILTIN && out[k + 3].argc == 1)
        {
            a.h = H_CALL_BUILTIN_OPK;
            a.span = 4;
        }
    }
    // x = x op f(y op k), as s += abs(i - k) compiles: x's read joins the call.
    for (size_t k = 0; k + 6 < out.size(); ++k)
    {
        VMInstr& a = out[k];
        if (scalar(a) && out[k + 1].h == H_CALL_BUILTIN_OPK && out[k + 4].sense && sameStore(a, out[k + 6]))
        {
            a.h = H_BUILTIN_UPDATE;
            a.span = 7;
        }
    }
}

} // namespace

VMProgram* VM_Decode(const VMBuffer* code)
{
    auto* p = new VMProgram();
    int32_t size = code->m_Size > 0 && code->m_pBuffer != nullptr ? code->m_Size : 0;
    p->codeSize = size;
    std::vector<int32_t> indexOf(size_t(size / 4) + 1, -1);
    std::vector<VMInstr> out;
    for (int32_t pc = 0; pc + 4 <= size;)
    {
        uint32_t word;
        std::memcpy(&word, code->m_pBuffer + pc, 4);
        int32_t length = VM_InstructionSize(word);
        if (length > size - pc) break; // a cut instruction ends the code
        VMInstr in{};
        in.op = uint8_t(word >> 24);
        in.types = uint8_t(word >> 16);
        in.argc = uint16_t(word & 0xFFFF);
        in.imm = int16_t(word & 0xFFFF);
        in.pc = pc;
        if ((in.op & OPFLAG_OPERAND) && length > 4)
            std::memcpy(&in.operand, code->m_pBuffer + pc + 4, size_t(length - 4));
        if ((in.op & OPFLAG_BRANCH) && !(in.op & OPFLAG_OPERAND))
            in.target = pc + 4 * VM_BranchOffset(word); // an offset until resolved below
        if ((in.op == OP_PUSH && (in.types & 0x0F) == VT_VARIANT) || in.op == OP_POP)
        {
            in.id = int32_t(in.operand.u & VARREF_ID_MASK);
            if (in.operand.u & VARREF_IMMEDIATE)
                in.imm += (in.operand.u & VARREF_INSTANCE_ID) ? kScriptVariableBase : 0;
        }
        in.pops = PopsOf(in);
        in.popBytes = in.pops * int32_t(sizeof(ScriptValue));
        in.span = 1;
        in.h = HandlerOf(in);
        in.hBase = in.h;
        // Arithmetic and comparisons: the stack bytes of their two operands.
        if (in.h == H_ARITH || in.h == H_CMP)
            in.k = VM_SlotBytes(in.types & 0x0F) + VM_SlotBytes(in.types >> 4);
        in.argSlot = -1;
        if (in.h == H_PUSHV_BUILTIN && in.id < g_BuiltinVariableCount)
            in.argSlot = int8_t(Code_Argument_SlotOfGetter(g_BuiltinVariables[in.id].getter));
        if (in.argSlot >= 0)
        {
            in.argGetter = Code_Argument_Getter(in.argSlot);
            in.argGeneration = Variable_BuiltIn_Generation;
            in.argValue = &Code_Arguments[in.argSlot];
        }
        indexOf[size_t(pc / 4)] = int32_t(out.size());
        out.push_back(in);
        pc += length;
    }
    int32_t count = int32_t(out.size());
    for (VMInstr& in : out)
        if ((in.op & OPFLAG_BRANCH) && !(in.op & OPFLAG_OPERAND))
        {
            int32_t t = in.target;
            // A target that is no instruction ends the run.
            if (t >= 0 && t < size && t % 4 == 0 && indexOf[size_t(t / 4)] >= 0)
                in.target = indexOf[size_t(t / 4)];
            else
                in.target = count;
        }
    Fuse(out);
    // A sentinel ends every program, so the run loop needs no bound test; a
    // branch to the end of the code lands on it.
    VMInstr sentinel{};
    sentinel.h = sentinel.hBase = H_END;
    sentinel.span = 1;
    sentinel.pc = size;
    out.push_back(sentinel);
    p->count = count;
    p->ins = static_cast<VMInstr*>(VL_ALLOC(sizeof(VMInstr) * out.size(), true));
    std::memcpy(p->ins, out.data(), sizeof(VMInstr) * out.size());
    return p;
}

void VM_ReleaseProgram(VMProgram* p)
{
    if (p == nullptr) return;
    VL_FREE(p->ins);
    delete p;
}
