#include "Files/Code/Code_Main.h"

#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Phase1.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>
#include <string>

bool CCode::Compile(const char* codeName)
{
    if (codeName == nullptr) codeName = "";
    if (ownsName) VL_FREE(const_cast<char*>(name));
    char* copy = VL_STRDUP(codeName);
    for (char* c = copy; *c != '\0'; ++c)
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\v' || *c == '\f' || *c == '\r') *c = '_';
    name = copy;
    ownsName = true;
    if (compiled)
    {
        Code_Error_Compile(this, 0, "Internal Error: Recompiling compiled code.");
        return false;
    }
    // Source text needs the parser and the bytecode generator, which this
    // build does not have: only precompiled code runs.
    Code_Error_CompileFlag = 0;
    Code_Error_Compile(this, 0, "Compiling source text is not available; the game needs precompiled code.");
    return false;
}

namespace
{
// To nearest with ties to even, or toward zero; outside int32 the integer-indefinite value.
int32_t ToInt(double v, bool truncate)
{
    double r = truncate ? std::trunc(v) : std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
    return static_cast<int32_t>(r);
}

bool Fail(CCode* code, int32_t position, const char* message)
{
    Code_Error_Compile(code, position, message);
    return false;
}

void SetReal(ScriptValue* v, double r)
{
    ScriptValue_FreeString(v);
    v->kind = VALUE_REAL;
    v->string = nullptr;
    v->real = r;
}

void SetString(ScriptValue* v, const std::string& s)
{
    ScriptValue_FreeString(v);
    v->kind = VALUE_STRING;
    v->string = VL_STRDUP(s.c_str());
}

const char* Text(const ScriptValue* v)
{
    return v->string != nullptr ? v->string : "";
}

bool Truth(double v)
{
    return v >= 0.5;
}
} // namespace

bool Code_UnaryOp(CCode* code, int32_t position, int32_t op, ScriptValue* value)
{
    if (op != TOKEN_NOT && op != TOKEN_PLUS && op != TOKEN_MINUS && op != TOKEN_BIT_NOT)
        return Fail(code, position, "Internal error: unknown unary operator.");
    if (value->kind != VALUE_REAL) return Fail(code, position, "Wrong type of arguments to unary operator.");
    switch (op)
    {
        case TOKEN_NOT:
            value->real = value->real < 0.5 ? 1 : 0;
            break;
        case TOKEN_MINUS:
            value->real = -value->real;
            break;
        case TOKEN_BIT_NOT:
            value->real = static_cast<double>(~ToInt(value->real, false));
            break;
        default:
            break;
    }
    return true;
}

bool Code_BinaryOp(CCode* code, int32_t position, int32_t op, ScriptValue* left, const ScriptValue* right)
{
    bool reals = left->kind == VALUE_REAL && right->kind == VALUE_REAL;
    bool strings = left->kind == VALUE_STRING && right->kind == VALUE_STRING;
    double a = left->real, b = right->real;
    switch (op)
    {
        case TOKEN_ASSIGN:
        case TOKEN_EQUAL:
        case TOKEN_NOT_EQUAL:
        case TOKEN_LESS:
        case TOKEN_LESS_EQUAL:
        case TOKEN_GREATER_EQUAL:
        case TOKEN_GREATER:
        {
            if (!reals && !strings) return Fail(code, position, "Cannot compare arguments.");
            double d = reals ? a - b : static_cast<double>(std::strcmp(Text(left), Text(right)));
            bool r = op == TOKEN_NOT_EQUAL       ? d != 0
                     : op == TOKEN_LESS          ? d < 0
                     : op == TOKEN_LESS_EQUAL    ? d <= 0
                     : op == TOKEN_GREATER_EQUAL ? d >= 0
                     : op == TOKEN_GREATER       ? d > 0
                                                 : d == 0;
            SetReal(left, r ? 1 : 0);
            return true;
        }
        case TOKEN_AND:
        case TOKEN_OR:
        case TOKEN_XOR:
            if (!reals)
                return Fail(code, position,
                            op == TOKEN_AND  ? "Wrong type of arguments for &&."
                            : op == TOKEN_OR ? "Wrong type of arguments for ||."
                                             : "Wrong type of arguments for ^^.");
            left->real = op == TOKEN_AND  ? (Truth(a) && Truth(b))
                         : op == TOKEN_OR ? (Truth(a) || Truth(b))
                                          : (Truth(a) != Truth(b));
            return true;
        case TOKEN_PLUS:
            if (reals)
                left->real = a + b;
            else if (strings)
                SetString(left, std::string(Text(left)) + Text(right));
            else
                return Fail(code, position, "Wrong type of arguments to +.");
            return true;
        case TOKEN_TIMES:
            if (reals)
                left->real = a * b;
            else if (left->kind == VALUE_REAL && right->kind == VALUE_STRING)
            {
                std::string repeated;
                for (int32_t n = ToInt(a, false); n > 0; --n) repeated += Text(right);
                SetString(left, repeated);
            }
            else
                return Fail(code, position, "Wrong type of arguments to *.");
            return true;
        default:
            break;
    }

    struct Arith
    {
        int32_t op;
        const char* wrong;
    };
    static const Arith kArith[] = {
        {TOKEN_MINUS, "Wrong type of arguments to -."},
        {TOKEN_DIVIDE, "Wrong type of arguments to /."},
        {TOKEN_DIV, "Wrong type of arguments to div."},
        {TOKEN_MOD, "Wrong type of arguments to mod."},
        {TOKEN_BIT_OR, "Wrong type of arguments for |."},
        {TOKEN_BIT_AND, "Wrong type of arguments for &."},
        {TOKEN_BIT_XOR, "Wrong type of arguments for ^."},
        {TOKEN_SHIFT_LEFT, "Wrong type of arguments for <<."},
        {TOKEN_SHIFT_RIGHT, "Wrong type of arguments for >>."},
    };
    const Arith* found = nullptr;
    for (const Arith& e : kArith)
        if (e.op == op) found = &e;
    if (found == nullptr) return Fail(code, position, "Internal error: unknown binary operator.");
    if (!reals) return Fail(code, position, found->wrong);
    switch (op)
    {
        case TOKEN_MINUS:
            left->real = a - b;
            break;
        case TOKEN_DIVIDE:
            if (b == 0) return Fail(code, position, "Division by 0.");
            left->real = a / b;
            break;
        case TOKEN_DIV:
        {
            int32_t d = ToInt(b, true);
            if (b == 0 || d == 0) return Fail(code, position, "Division by 0.");
            // The one quotient that does not fit an int32 is left as a real.
            int64_t q = static_cast<int64_t>(ToInt(a, true)) / d;
            left->real = static_cast<double>(q);
            break;
        }
        case TOKEN_MOD:
        {
            if (b == 0) return Fail(code, position, "Modulo by 0.");
            int32_t q = ToInt(a / b, true);
            left->real = a - b * q;
            break;
        }
        case TOKEN_BIT_OR:
            left->real = ToInt(a, false) | ToInt(b, false);
            break;
        case TOKEN_BIT_AND:
            left->real = ToInt(a, false) & ToInt(b, false);
            break;
        case TOKEN_BIT_XOR:
            left->real = ToInt(a, false) ^ ToInt(b, false);
            break;
        case TOKEN_SHIFT_LEFT:
            left->real =
                static_cast<int32_t>(static_cast<uint32_t>(ToInt(a, false)) << (ToInt(b, false) & 31));
            break;
        case TOKEN_SHIFT_RIGHT:
            left->real = ToInt(a, false) >> (ToInt(b, false) & 31);
            break;
        default:
            break;
    }
    return true;
}
