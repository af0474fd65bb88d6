// A call cannot be built from a list at run time, so every allowed signature
// has its own call: for up to four arguments each mix of reals and strings,
// for five to sixteen all reals; each with a real or a string result. The
// templates below write those calls.
#include "Host/Dll/HostDll_Local.h"

#include <array>
#include <cstddef>
#include <utility>

namespace
{
template <typename R, typename... A> R Invoke(void* procedure, A... a)
{
    return reinterpret_cast<R (*)(A...)>(procedure)(a...);
}

// Arguments j onward, Left of them, appended by kind to those gathered so far.
template <typename R, int Left, typename... A>
R CallMixed(void* procedure, const int32_t* kinds, const double* reals, char* const* strings, int32_t j,
            A... a)
{
    if constexpr (Left == 0)
    {
        (void)kinds;
        (void)reals;
        (void)strings;
        (void)j;
        return Invoke<R>(procedure, a...);
    }
    else
    {
        if (kinds[j] == EXTERNAL_STRING)
            return CallMixed<R, Left - 1>(procedure, kinds, reals, strings, j + 1, a...,
                                          static_cast<const char*>(strings[j]));
        return CallMixed<R, Left - 1>(procedure, kinds, reals, strings, j + 1, a..., reals[j]);
    }
}

template <typename R, size_t... I>
R CallRealsOf(void* procedure, const double* reals, std::index_sequence<I...>)
{
    return Invoke<R>(procedure, reals[I]...);
}
template <typename R, size_t N> R CallReals(void* procedure, const double* reals)
{
    return CallRealsOf<R>(procedure, reals, std::make_index_sequence<N>());
}
template <typename R, size_t... N>
constexpr std::array<R (*)(void*, const double*), sizeof...(N)> RealsTable(std::index_sequence<N...>)
{
    return {CallReals<R, N>...};
}

template <typename R> R Call(const ExternalDefinition& d, const double* reals, char* const* strings)
{
    static constexpr auto kReals = RealsTable<R>(std::make_index_sequence<kExternal_MaxArguments + 1>());
    switch (d.argCount)
    {
        case 0:
            return CallMixed<R, 0>(d.procedure, d.kinds, reals, strings, 0);
        case 1:
            return CallMixed<R, 1>(d.procedure, d.kinds, reals, strings, 0);
        case 2:
            return CallMixed<R, 2>(d.procedure, d.kinds, reals, strings, 0);
        case 3:
            return CallMixed<R, 3>(d.procedure, d.kinds, reals, strings, 0);
        case 4:
            return CallMixed<R, 4>(d.procedure, d.kinds, reals, strings, 0);
        default:
            return kReals[static_cast<size_t>(d.argCount)](d.procedure, reals);
    }
}
} // namespace

double External_InvokeReal(const ExternalDefinition& d, const double* reals, char* const* strings)
{
    return Call<double>(d, reals, strings);
}

const char* External_InvokeString(const ExternalDefinition& d, const double* reals, char* const* strings)
{
    return Call<const char*>(d, reals, strings);
}
