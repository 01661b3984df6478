// What the processor running the program can do, asked once: the one check
// that chooses every fast path (the wide loops of the Legendre series, the
// site curves, the dating densities and their summaries, and the vector
// arctangents).  Each fast path gives the same bits as its plain loop, so
// the answer changes speed, never results.
#pragma once

namespace cpu {

struct Features {
    bool avx = false;      // 256-bit vectors of doubles
    bool avx2 = false;     // 256-bit integer and permute operations
    bool fma = false;      // fused multiply-adds
    bool avx512f = false;  // 512-bit vectors of doubles (with the system's support for their registers)
};

// The features of this processor (all false where they cannot be asked, as
// off x86-64); read on the first call, the same on every call after.
inline const Features& features()
{
    static const Features found = [] {
        Features f;
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
        f.avx = __builtin_cpu_supports("avx");
        f.avx2 = __builtin_cpu_supports("avx2");
        f.fma = __builtin_cpu_supports("fma");
        f.avx512f = __builtin_cpu_supports("avx512f");
#endif
        return f;
    }();
    return found;
}

}  // namespace cpu
