#pragma once

namespace Zorv
{
#if defined(__x86_64__)
// Whether this x86-64 CPU takes the code built for AVX2 with FMA (all that
// have AVX2 but the first few have FMA too). Asked once; the features are
// read first, since the first question may come from a static constructor,
// before the runtime has read them.
inline bool cpuHasAvx2Fma() noexcept
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    }();
    return has;
}
#endif
} // namespace Zorv
