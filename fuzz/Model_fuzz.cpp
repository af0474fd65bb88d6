// The 3D model file: a text from outside read into a model, written out and
// read back again, which must give as many commands of the same types
// (the values are rounded to four decimals on the way).
#include "FuzzTarget.h"

#include "Files/Graphics/Graphics_3D.h"

#include <string>

namespace
{
[[noreturn]] void Broken()
{
    __builtin_trap();
}
} // namespace

VL_FUZZ_TARGET(model)
{
    Fuzz_Setup();
    if (size > 0x7FFFFFFF) return 0;
    int32_t model = D3DModel_Create();
    bool read = D3DModel_ReadText(model, data, static_cast<int32_t>(size));
    if (!read && D3DModel_CommandCount(model) != 0) Broken(); // a refused file leaves the model empty
    std::string text = D3DModel_WriteText(model);
    int32_t copy = D3DModel_Create();
    if (!D3DModel_ReadText(copy, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())))
        Broken();
    int32_t n = D3DModel_CommandCount(model);
    if (D3DModel_CommandCount(copy) != n) Broken();
    for (int32_t i = 0; i < n; ++i)
    {
        const D3DModelCommand* a = D3DModel_Command(model, i);
        const D3DModelCommand* b = D3DModel_Command(copy, i);
        if (a->type != b->type) Broken();
    }
    D3DModel_Reset();
    return 0;
}
