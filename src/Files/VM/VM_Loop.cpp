// Counted loops whose body is one fused form, run whole: the counter and the
// variable the body writes stay in registers, the other operands are read
// once, and each iteration is the body's arithmetic, its element access, the
// increment and the test. The same doubles in the same order as the fused
// forms make them; an iteration the fast form cannot run is left to the body
// as written.
#include "Files/VM/VM_Access_Local.h"
#include "Files/VM/VM_Local.h"

#include <algorithm>

namespace
{
// Where an operand of the body comes from while the loop runs.
enum : uint8_t
{
    FROM_FIXED,   // a variable nothing in the loop writes: read once
    FROM_COUNTER, // the loop's counter
    FROM_X,       // the variable the body writes
};

struct Operand
{
    uint8_t from;
    double fixed;
};

inline double ValueOf(const Operand& o, double iv, double xv)
{
    return o.from == FROM_COUNTER ? iv : o.from == FROM_X ? xv : o.fixed;
}

struct LoopRun
{
    ScriptValue* counter;
    double step;     // the increment's constant
    double limit;    // the test's constant
    uint8_t cmp;     // the test's comparison
    bool exitWhen;   // the test's result that leaves the loop
    ScriptValue* x;  // the variable UPDATE and ELEM_UPDATE write (null for ELEM_SET)
    Operand a, b;    // UPDATE: y (a); ELEM_SET: the value's operands (b with two)
    bool two;        // ELEM_SET: the value is a op b
    uint8_t op, op2; // UPDATE: x op (y op2 k); ELEM_SET: a op b; ELEM_UPDATE: x op a[...]
    double k;        // UPDATE: the constant
    Operand i, j;    // the element's index: i, or i * mul + j
    bool twoIndex;
    uint32_t mul;
    VariableNode* array;
};

inline int32_t IndexOf(const LoopRun& r, double iv, double xv)
{
    int32_t i = VM_DoubleToInt(ValueOf(r.i, iv, xv));
    if (!r.twoIndex) return i;
    return int32_t(uint32_t(i) * r.mul + uint32_t(VM_DoubleToInt(ValueOf(r.j, iv, xv))));
}

inline double Arith(uint8_t op, double x, double y)
{
    return op == OP_ADD ? x + y : op == OP_SUB ? x - y : x * y;
}

// The row of the last index an array loop used, so that the next index in
// the same row needs no division. Nothing in the loop moves the rows.
struct RowCursor
{
    VariableRow* row = nullptr;
    uint32_t first = 0; // the flattened index of the row's first element
};

// The row that holds a positive flattened index, or null when the array has none there yet.
inline VariableRow* RowOf(VariableNode* n, uint32_t index, RowCursor* c)
{
    if (c->row != nullptr && index - c->first < uint32_t(kArrayRowSize)) return c->row;
    uint32_t row = index / uint32_t(kArrayRowSize);
    if (row >= uint32_t(n->rowCount)) return nullptr;
    c->row = &n->rows[row];
    c->first = row * uint32_t(kArrayRowSize);
    return c->row;
}

// The loops, one for each body and comparison. True when the test ended the
// loop; false when the next iteration is the body's to run as written.
// A loop whose body writes one scalar x: next(x, counter) is x after one step.
template <uint8_t Cmp, typename Next> bool LoopScalar(const LoopRun& r, Next next)
{
    double iv = r.counter->real, xv = r.x->real;
    for (;;)
    {
        xv = next(xv, iv);
        iv += r.step;
        if (VM_CompareOp<Cmp>(iv - r.limit) == r.exitWhen) break;
    }
    r.x->real = xv;
    r.counter->real = iv;
    return true;
}

template <uint8_t Cmp> bool LoopUpdate(const LoopRun& r)
{
    return LoopScalar<Cmp>(r, [&r](double xv, double iv)
                           { return Arith(r.op, xv, Arith(r.op2, ValueOf(r.a, iv, xv), r.k)); });
}

template <uint8_t Cmp> bool LoopInc(const LoopRun& r)
{
    return LoopScalar<Cmp>(r, [&r](double xv, double) { return xv + r.k; });
}

// Whether the element's index is a fixed offset plus the counter (a[i] with
// i the counter, a[k, i] with k fixed), and that offset.
inline bool LinearIndex(const LoopRun& r, uint32_t* offset)
{
    *offset = 0;
    if (!r.twoIndex) return r.i.from == FROM_COUNTER;
    if (r.i.from != FROM_FIXED || r.j.from != FROM_COUNTER) return false;
    *offset = uint32_t(VM_DoubleToInt(r.i.fixed)) * r.mul;
    return true;
}

// The column a row that must grow for column makes room up to: where the
// index follows the counter up to a limit, the column the loop ends near
// (inside the row), so that a row filled by the loop grows once.
template <uint8_t Cmp> int32_t ColumnAhead(const LoopRun& r, bool linear, uint32_t column, double iv)
{
    double ahead = r.limit - iv;
    if (!linear || !(r.step > 0) || r.exitWhen || (Cmp != OP_SLT && Cmp != OP_SLE) || !(ahead > 0))
        return int32_t(column);
    return int32_t(std::min(double(kArrayRowSize - 1), double(column) + ahead + 1));
}

template <uint8_t Cmp> bool LoopElemSet(const LoopRun& r)
{
    // What the loop reads of r in locals: the stores below write doubles,
    // which the compiler must otherwise assume may be r's own.
    const double step = r.step, limit = r.limit;
    const bool exitWhen = r.exitWhen, two = r.two;
    const Operand a = r.a, b = r.b;
    const uint8_t op = r.op;
    VariableNode* array = r.array;
    uint32_t offset;
    const bool linear = LinearIndex(r, &offset);
    double iv = r.counter->real;
    RowCursor rows;
    bool done = false;
    for (;;)
    {
        double v = a.from == FROM_COUNTER ? iv : a.fixed;
        if (two) v = Arith(op, v, b.from == FROM_COUNTER ? iv : b.fixed);
        int32_t index = linear ? int32_t(offset + uint32_t(VM_DoubleToInt(iv))) : IndexOf(r, iv, 0);
        uint32_t column = uint32_t(index) - rows.first;
        VariableRow* row = rows.row;
        if (index <= 0 || row == nullptr || column >= uint32_t(kArrayRowSize)) [[unlikely]]
        {
            if (index < 0) break; // a bad index
            if (index == 0)
            {
                // The scalar.
                ScriptValue* e = &array->value;
                if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
                *e = ScriptValue{VALUE_REAL, nullptr, v};
                goto stored;
            }
            uint32_t at = uint32_t(index) / uint32_t(kArrayRowSize);
            column = uint32_t(index) % uint32_t(kArrayRowSize);
            if (at >= uint32_t(array->rowCount) || column >= uint32_t(array->rows[at].capacity))
                Variable_ReserveRow(array, int32_t(at), ColumnAhead<Cmp>(r, linear, column, iv));
            rows.row = row = &array->rows[at];
            rows.first = at * uint32_t(kArrayRowSize);
        }
        if (column < uint32_t(row->count))
        {
            ScriptValue* e = &row->elements[column];
            if (e->kind == VALUE_STRING && e->string != nullptr) ScriptValue_FreeString(e);
            *e = ScriptValue{VALUE_REAL, nullptr, v};
        }
        else
        {
            // Past the count: the row counts it, the elements between real 0;
            // the block grows first where it has no room, as a store grows it.
            if (column >= uint32_t(row->capacity)) [[unlikely]]
                rows.row = row = Variable_ReserveRow(array, int32_t(rows.first / uint32_t(kArrayRowSize)),
                                                     ColumnAhead<Cmp>(r, linear, column, iv));
            for (int32_t k = row->count; k < int32_t(column); ++k)
                row->elements[k] = ScriptValue{VALUE_REAL, nullptr, 0};
            row->elements[column] = ScriptValue{VALUE_REAL, nullptr, v};
            row->count = int32_t(column) + 1;
        }
    stored:
        iv += step;
        if (VM_CompareOp<Cmp>(iv - limit) == exitWhen)
        {
            done = true;
            break;
        }
    }
    r.counter->real = iv;
    return done;
}

template <uint8_t Cmp> bool LoopElemUpdate(const LoopRun& r)
{
    const double step = r.step, limit = r.limit;
    const bool exitWhen = r.exitWhen;
    const uint8_t op = r.op;
    VariableNode* array = r.array;
    uint32_t offset;
    const bool linear = LinearIndex(r, &offset);
    double iv = r.counter->real, xv = r.x->real;
    RowCursor rows;
    bool done = false;
    for (;;)
    {
        int32_t index = linear ? int32_t(offset + uint32_t(VM_DoubleToInt(iv))) : IndexOf(r, iv, xv);
        uint32_t column = uint32_t(index) - rows.first;
        const ScriptValue* e;
        if (rows.row != nullptr && index > 0 && column < uint32_t(rows.row->count)) [[likely]]
            e = &rows.row->elements[column];
        else if (index <= 0)
            e = index == 0 ? &array->value : nullptr;
        else
        {
            VariableRow* row = RowOf(array, uint32_t(index), &rows);
            column = uint32_t(index) - rows.first;
            e = row != nullptr && column < uint32_t(row->count) ? &row->elements[column] : nullptr;
        }
        if (e == nullptr || e->kind != VALUE_REAL) break;
        xv = Arith(op, xv, e->real);
        iv += step;
        if (VM_CompareOp<Cmp>(iv - limit) == exitWhen)
        {
            done = true;
            break;
        }
    }
    r.x->real = xv;
    r.counter->real = iv;
    return done;
}

#define VM_LOOP_BY_COMPARISON(loop, r)                                                                       \
    switch ((r).cmp)                                                                                         \
    {                                                                                                        \
        case OP_SLT:                                                                                         \
            return loop<OP_SLT>(r);                                                                          \
        case OP_SLE:                                                                                         \
            return loop<OP_SLE>(r);                                                                          \
        case OP_SEQ:                                                                                         \
            return loop<OP_SEQ>(r);                                                                          \
        case OP_SNE:                                                                                         \
            return loop<OP_SNE>(r);                                                                          \
        case OP_SGE:                                                                                         \
            return loop<OP_SGE>(r);                                                                          \
        default:                                                                                             \
            return loop<OP_SGT>(r);                                                                          \
    }

// A real scalar the body reads or writes, as its handler finds it; null when
// the handler would not take its fast path.
VariableNode* RealScalar(const VMInstr* in, CVariableList* locals, CInstance* self)
{
    VariableNode* n = FindCached(in, ScalarList(in, in->hBase == H_PUSHV_LOCAL, locals, self));
    return n != nullptr && n->value.kind == VALUE_REAL ? n : nullptr;
}

Operand OperandOf(const VariableNode* n, const ScriptValue* counter, const ScriptValue* x)
{
    if (&n->value == counter) return {FROM_COUNTER, 0};
    if (&n->value == x) return {FROM_X, 0};
    return {FROM_FIXED, n->value.real};
}

// The index of a fused local element form at e (push.e -7 and its index from
// one or two real locals), and the array it reads or stores (null when unset).
bool IndexOperands(const VMInstr* e, CVariableList* locals, LoopRun* r, VariableNode** nodes)
{
    VariableNode* ni = FindCached(e + 1, locals);
    if (ni == nullptr || ni->value.kind != VALUE_REAL) return false;
    nodes[0] = ni;
    r->twoIndex = !(e->h == H_PUSH_ELEM_S || e->h == H_POP_ELEM_S);
    const VMInstr* access = e + 3;
    if (r->twoIndex)
    {
        VariableNode* nj = FindCached(e + 5, locals);
        if (nj == nullptr || nj->value.kind != VALUE_REAL) return false;
        nodes[1] = nj;
        r->mul = uint32_t(e[3].operand.i);
        access = e + 8;
    }
    r->array = FindCached(access, locals);
    return r->array != nullptr;
}
// The whole loop from the body's start, the counter just incremented and
// its test passed: true when the test ended it.
bool RunWhole(const VMInstr* inc, const VMInstr* test, const VMInstr* body, ScriptValue* counter,
              CVariableList* locals, CInstance* self)
{
    if (locals == nullptr) return false;
    LoopRun r{};
    r.counter = counter;
    r.step = inc->kd;
    r.limit = test->kd;
    r.cmp = test->cmp;
    r.exitWhen = test->sense != 0;
    // Nodes the body reads besides x: at most y (or the value's two) and two indices.
    VariableNode* reads[4] = {};
    VariableNode* nx = RealScalar(body, locals, self);
    if (nx == nullptr) return false;
    // A variable the body writes: not the counter, and holding no text to free.
    bool writable = nx->value.string == nullptr && &nx->value != counter;
    switch (body->h)
    {
        case H_UPDATE:
        {
            VariableNode* ny = RealScalar(body + 1, locals, self);
            if (ny == nullptr || !writable) return false;
            r.x = &nx->value;
            r.a = OperandOf(ny, counter, r.x);
            r.op = body->cmp;
            r.op2 = body[1].cmp;
            r.k = body[1].kd;
            VM_LOOP_BY_COMPARISON(LoopUpdate, r)
        }
        case H_INC:
            // x += k keeps whatever text x holds besides its number.
            if (&nx->value == counter) return false;
            r.x = &nx->value;
            r.k = body->kd;
            VM_LOOP_BY_COMPARISON(LoopInc, r)
        case H_ELEM_SET:
        {
            reads[0] = nx;
            r.two = body->k == 3;
            if (r.two && (reads[1] = RealScalar(body + 1, locals, self)) == nullptr) return false;
            if (!IndexOperands(body + body->k, locals, &r, reads + 2)) return false;
            // The element stored is never one of the scalars read.
            for (VariableNode* n : reads)
                if (n == r.array) return false;
            if (&r.array->value == counter) return false;
            r.a = OperandOf(nx, counter, nullptr);
            if (r.two) r.b = OperandOf(reads[1], counter, nullptr);
            r.op = body->cmp;
            r.i = OperandOf(reads[2], counter, nullptr);
            if (r.twoIndex) r.j = OperandOf(reads[3], counter, nullptr);
            VM_LOOP_BY_COMPARISON(LoopElemSet, r)
        }
        case H_ELEM_UPDATE:
        {
            if (!writable || !IndexOperands(body + 1, locals, &r, reads)) return false;
            // The element read is never x or the counter.
            if (r.array == nx || &r.array->value == counter) return false;
            r.x = &nx->value;
            r.op = body->cmp;
            r.i = OperandOf(reads[0], counter, r.x);
            if (r.twoIndex) r.j = OperandOf(reads[1], counter, r.x);
            VM_LOOP_BY_COMPARISON(LoopElemUpdate, r)
        }
        default:
            return false;
    }
}
} // namespace

const VMInstr* VM_RunLoop(const VMInstr* inc, const VMInstr* ins, CVariableList* locals, CInstance* self,
                          bool room)
{
    VariableNode* n = FindCached(inc, ScalarList(inc, inc->hBase == H_PUSHV_LOCAL, locals, self));
    if (n == nullptr || n->value.kind != VALUE_REAL) return nullptr;
    Variable_IndexError = 0;
    n->value.real += inc->kd;
    const VMInstr* test = ins + inc->target;
    if (VM_Compare(test->cmp, n->value.real - test->kd) == (test->sense != 0)) return ins + test->target;
    const VMInstr* body = test + 4;
    if (!room || !RunWhole(inc, test, body, &n->value, locals, self)) return body;
    Variable_IndexError = 0;
    return ins + test->target;
}
