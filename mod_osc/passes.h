// How a sample loop is cut into passes: the chunk size, the instruction sets the passes are
// compiled for, and the check that picks one.
#pragma once

// SSE2 is the baseline of every target. An AVX2 copy of each loop is compiled for x86-64
// only (32-bit Windows does not keep the stack aligned for its 32-byte spills) and run
// only where the processor has it. Both give the same bits: the same operations in the
// same order, a wider register at a time, under the same rounding.
#if defined(__x86_64__) && defined(__GNUC__)
#define MOD_OSC_AVX2_LOOPS 1
#define MOD_OSC_AVX2 [[gnu::target("avx2")]]
#else
#define MOD_OSC_AVX2_LOOPS 0
#endif

// The parts of a sample loop, inlined into each instruction set's copy of the loop so that
// each copy is compiled for its own instruction set.
#define MOD_OSC_PASS [[gnu::always_inline]] inline
#define MOD_OSC_INLINE_LAMBDA __attribute__((always_inline))

#include <cstdint>

namespace mod_osc {

// Samples per pass: the scratch of one chunk stays in registers and the first cache
// level, and the processor runs the phase chain of one chunk while it still works on the
// shape of the one before.
inline constexpr int32_t kChunkSamples = 16;

// Indexes of the loop tables; kAvx2 is chosen only where its loops were compiled.
enum InstructionSet : int { kBaseline, kAvx2 };

inline InstructionSet DetectInstructionSet() {
#if MOD_OSC_AVX2_LOOPS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return kAvx2;
#endif
    return kBaseline;
}

}  // namespace mod_osc
