/*
 * Builds CCode holders around precompiled entries and runs them: a constant is answered by copying
 * its value, and other code goes to the tree interpreter or the bytecode machine, as Code_UseVM
 * selects. The basic run clears the compile-error flag first; the two functions wrapped around it
 * differ in what a failed run turns into, a reported error or the string ERROR. A holder's
 * destructor frees the name and the source copy only when their ownership flags are set.
 */
#include "Files/Base/Base.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ExecTree.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Main.h"
#include "Files/VM/VM.h"
#include "Files/VM/VM_Buffer.h"
#include "Platform/MemoryManager.h"

#include <cstring>

uint8_t Code_UseVM = 1;

CCode::CCode(const char* sourceText, bool expression)
    : kind(expression ? CODE_EXPRESSION : CODE_PROGRAM), text(sourceText != nullptr ? sourceText : "")
{
}

CCode* CCode::CCodeIndexed(int32_t index, bool expression)
{
    auto* c = new CCode("", expression);
    PrecompiledEntry e;
    // An index without an entry still yields a holder, with empty text and marked compiled, so the
    // caller never gets null.
    if (Code_GetEntry(index, &e))
    {
        c->name = e.name;
        auto* b = new VMBuffer(e.bytes, e.length, false);
        b->m_pStrings = e.strings;
        b->m_StringCount = e.stringCount;
        c->bytecode = b;
        c->text = e.source != nullptr ? e.source : "";
        if (e.lineTable != nullptr)
        {
            // An aligned copy: the side file places its tables where it likes.
            auto* bytes =
                static_cast<uint8_t*>(VL_ALLOC(size_t(e.lineTableBytes > 0 ? e.lineTableBytes : 1), true));
            std::memcpy(bytes, e.lineTable, size_t(e.lineTableBytes));
            c->lineTable = new VMBuffer(bytes, e.lineTableBytes, true);
        }
    }
    c->sourceCopy = c->text;
    c->compiled = 1;
    return c;
}

CCode::~CCode()
{
    delete bytecode;
    delete lineTable;
    ScriptValue_FreeString(&constant);
    if (ownsName) VL_FREE(const_cast<char*>(name));
    if (ownsSourceCopy) VL_FREE(const_cast<char*>(sourceCopy));
    Code_Node_Release(&tree);
}

namespace
{
void CopyConstant(const CCode* code, ScriptValue* out)
{
    if (out == nullptr) return;
    // The old string goes first, unless it is the constant's own, which the copy below still has
    // to read.
    if (out->kind == VALUE_STRING && out->string != code->constant.string) ScriptValue_FreeString(out);
    ScriptValue_Copy(out, &code->constant);
    if (out->kind == VALUE_STRING && out->string != nullptr && out->string[0] == '\0')
    {
        VL_FREE(out->string);
        out->string = nullptr;
    }
}
} // namespace

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, ScriptValue* out)
{
    Code_Error_CompileFlag = 0;
    if (code == nullptr) return true;
    if (code->kind == CODE_CONSTANT)
    {
        CopyConstant(code, out);
        return true;
    }
    // Only the tree interpreter can make a run fail here; the bytecode path below returns true
    // whatever the machine did.
    if (!Code_UseVM) return Code_ExecTree_Execute(self, other, code, out);
    if ((code->kind == CODE_PROGRAM || code->kind == CODE_EXPRESSION) && code->bytecode != nullptr)
        VM_Execute(code->name != nullptr ? code->name : "", self, other, code->bytecode, out, code->lineTable,
                   code->sourceCopy != nullptr ? code->sourceCopy : "");
    return true;
}

bool Code_Execute_Report(CInstance* self, CInstance* other, CCode* code, ScriptValue* out)
{
    bool ok = Code_Execute(self, other, code, out);
    if (!ok)
    {
        Code_Error_Report(Code_Error_CompileText, false);
        Code_Error_CompileFlag = 0;
    }
    return ok;
}

bool Code_Execute_Value(CInstance* self, CInstance* other, CCode* code, ScriptValue* out)
{
    bool ok = Code_Execute(self, other, code, out);
    if (!ok && out != nullptr)
    {
        ScriptValue_FreeString(out);
        *out = ScriptValue{VALUE_STRING, VL_STRDUP("ERROR"), 0};
    }
    return ok;
}
