// The data-structure texts that ds_*_read takes from a game's files: each
// container kind reads the text, and what it then writes it must read back.
//
// Input: one byte choosing the kind (stack, queue, list, priority queue, grid,
// map), then the text (up to its first NUL, as a script's string ends).
#include "FuzzTarget.h"

#include "Files/Base/Base_Exit.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <string>

namespace
{
[[noreturn]] void Broken()
{
    __builtin_trap();
}

template <typename T> T* Make()
{
    return new T();
}
template <> CDS_Grid* Make<CDS_Grid>()
{
    return new CDS_Grid(1, 1);
}

// Reads the text; when it is taken, writes it, reads that back and writes again.
// With exact: the second text equals the first (maps write in table order, so
// only the reading back is checked for them).
template <typename T> void RoundTrip(const char* text, bool exact)
{
    T* first = Make<T>();
    if (first->Read(text))
    {
        char* once = first->Write();
        if (!once) Broken();
        T* second = Make<T>();
        if (!second->Read(once)) Broken();
        char* twice = second->Write();
        if (!twice || (exact && std::strcmp(once, twice) != 0)) Broken();
        VL_FREE(twice);
        VL_FREE(once);
        delete second;
    }
    delete first;
}
} // namespace

VL_FUZZ_TARGET(dstext)
{
    Fuzz_Setup();
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const char* t = text.c_str();
    try
    {
        switch (data[0] % 6)
        {
            case 0:
                RoundTrip<CDS_Stack>(t, true);
                break;
            case 1:
                RoundTrip<CDS_Queue>(t, true);
                break;
            case 2:
                RoundTrip<CDS_List>(t, true);
                break;
            case 3:
                RoundTrip<CDS_Priority>(t, true);
                break;
            case 4:
                RoundTrip<CDS_Grid>(t, true);
                break;
            default:
                RoundTrip<CDS_Map>(t, false);
                break;
        }
    }
    catch (const ProcessExit&)
    {
    }
    return 0;
}
