// Four lanes at a time: the vector types of the sample loops' passes and the few steps
// they share. Each instruction set's copy of a loop compiles them for its own registers
// (two SSE2 registers a vector, or one AVX2 register), with the same operations in the
// same order, so every copy gives the same bits.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>

#include <emmintrin.h>

#include "mod_osc/numeric.h"
#include "mod_osc/passes.h"

namespace mod_osc::lanes {

inline constexpr int32_t kLanes = 4;
static_assert(kChunkSamples % kLanes == 0);

typedef double Doubles __attribute__((vector_size(32)));
typedef double Pair __attribute__((vector_size(16)));
typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Ints __attribute__((vector_size(16)));
typedef int32_t IntPairs __attribute__((vector_size(32)));

// Casts between these types keep the bits. Vectors pass by reference: a 32-byte vector by value would change the calling
// convention between the copies, and everything here is inlined anyway.
MOD_OSC_PASS void Load(const double* p, Doubles& v) { std::memcpy(&v, p, sizeof v); }
MOD_OSC_PASS void Load(const float* p, Floats& v) { std::memcpy(&v, p, sizeof v); }
// Floats to doubles two at a time, with the one conversion instruction of the baseline
// (written as shuffles of vector types, the compiler converts lane by lane instead).
MOD_OSC_PASS void Widen(const Floats& f, Doubles& v) {
    const __m128 four = (__m128)f;
    const Pair wide_low = (Pair)_mm_cvtps_pd(four);
    const Pair wide_high = (Pair)_mm_cvtps_pd(_mm_movehl_ps(four, four));
    v = __builtin_shufflevector(wide_low, wide_high, 0, 1, 2, 3);
}
MOD_OSC_PASS void Widen(const float* p, Doubles& v) {
    Floats f;
    Load(p, f);
    Widen(f, v);
}
MOD_OSC_PASS void Store(const Doubles& v, double* p) { std::memcpy(p, &v, sizeof v); }
MOD_OSC_PASS void Store(const Ints& v, int32_t* p) { std::memcpy(p, &v, sizeof v); }
// Rounded by the thread's rounding, as a conversion of one double is.
MOD_OSC_PASS void StoreFloats(const Doubles& v, float* p) {
    const Floats f = __builtin_convertvector(v, Floats);
    std::memcpy(p, &f, sizeof f);
}

// LoopFloor of each lane: the whole part, the fraction and the low 32 bits of the
// integer (all that table indexes and parities use). Valid only under FloorRounding.
MOD_OSC_PASS void Split(const Doubles& x, Doubles& whole, Doubles& fraction, Ints& integer) {
    const Doubles shifted = x + kShift;
    whole = -(kShift - shifted);
    fraction = x - whole;
    // kShift's low 32 bits are zero, so the sum's low word is the integer itself.
    const IntPairs words = (IntPairs)shifted;
    integer = __builtin_shufflevector(words, words, 0, 2, 4, 6);
}

MOD_OSC_PASS void Broadcast(double x, Doubles& v) { v = Doubles{x, x, x, x}; }
MOD_OSC_PASS Pair Low(const Doubles& v) { return __builtin_shufflevector(v, v, 0, 1); }
MOD_OSC_PASS Pair High(const Doubles& v) { return __builtin_shufflevector(v, v, 2, 3); }

// Each lane's a > b ? a : b and a < b ? a : b, a NaN in `a` giving `b`: exactly the maximum
// and minimum instructions, which each instruction set's copy of a loop takes at its own
// width (a compare and a select otherwise, and four of them a pair in the baseline).
template <InstructionSet kSet>
MOD_OSC_PASS void Max(const Doubles& a, const Doubles& b, Doubles& out) {
    const Pair low = (Pair)_mm_max_pd((__m128d)Low(a), (__m128d)Low(b));
    const Pair high = (Pair)_mm_max_pd((__m128d)High(a), (__m128d)High(b));
    out = __builtin_shufflevector(low, high, 0, 1, 2, 3);
}
template <InstructionSet kSet>
MOD_OSC_PASS void Min(const Doubles& a, const Doubles& b, Doubles& out) {
    const Pair low = (Pair)_mm_min_pd((__m128d)Low(a), (__m128d)Low(b));
    const Pair high = (Pair)_mm_min_pd((__m128d)High(a), (__m128d)High(b));
    out = __builtin_shufflevector(low, high, 0, 1, 2, 3);
}
#if MOD_OSC_AVX2_LOOPS && !defined(__clang__)
// Written as the instructions themselves: a function of the target's own only inlines into
// functions of that target, and the passes between here and the loop have none. (Clang
// judges an operand's size by the function the asm is written in, so its builds, which
// ship nothing, take the pairs.)
template <>
MOD_OSC_PASS void Max<kAvx2>(const Doubles& a, const Doubles& b, Doubles& out) {
    asm("vmaxpd %2, %1, %0" : "=x"(out) : "x"(a), "x"(b));
}
template <>
MOD_OSC_PASS void Min<kAvx2>(const Doubles& a, const Doubles& b, Doubles& out) {
    asm("vminpd %2, %1, %0" : "=x"(out) : "x"(a), "x"(b));
}
#endif

// The first `n` samples of a chunk's input, where a whole chunk can be read: the input
// itself for a whole chunk, else a copy padded with zeros, so that the passes always run
// whole vectors and never read past the call's samples.
template <class T>
MOD_OSC_PASS const T* Whole(const T* in, int32_t n, T (&pad)[kChunkSamples]) {
    if (n == kChunkSamples) return in;
    for (int32_t i = 0; i < kChunkSamples; ++i) pad[i] = i < n ? in[i] : T{};
    return pad;
}

}  // namespace mod_osc::lanes
