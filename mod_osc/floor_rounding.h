// The rounding the sample loops run under: toward minus infinity, exceptions masked.
#pragma once

#include <bit>
#include <cfenv>
#include <cstdint>

#include "mod_osc/numeric.h"
#include "se_sdk2/fp_state.h"

// Where the barriers below hold a floating-point value: in its SSE register, so that they
// cost no instruction, or else in memory.
#if defined(__SSE2__)
#define MOD_OSC_FP_OPERAND "x"
#else
#define MOD_OSC_FP_OPERAND "m"
#endif

namespace mod_osc {

// Floor, valid only while a FloorRounding is in force: adding kShift then rounds down to a
// whole number whose low bits the sum holds. Exact within +-2^50; beyond it, and for NaN,
// the parts are meaningless but still defined, and the integer is safe to mask into a table.
inline Floored LoopFloor(double x) {
    const double shifted = x + kShift;
    // The whole part as the negated distance down from kShift: for x in [0, 1) it is +0,
    // as floor gives it, so that the fraction of +0 is +0 - +0 = -0 under this rounding.
    const double whole = -(kShift - shifted);
    const uint64_t integer = std::bit_cast<uint64_t>(shifted) - kShiftBits;
    return {whole, static_cast<int64_t>(integer), x - whole};
}

// For the lifetime of the object every operation rounds toward minus infinity and no
// floating-point exception traps; afterwards the thread is in the module's own
// floating-point state, the one every entry of the framework sets for module code, or,
// made from the host's state that a routine's entry read (se::HostSseState), in exactly
// that host state again: one switch in and one out per call instead of four. The states
// set are known, so none is read here: reading the state right after a setting waits for
// that setting to finish. Switching once per loop makes every integer part inside the
// loop a plain shift, with no correction step per sample.
//
// Compilers treat arithmetic as independent of the rounding mode and may move it across
// the switch. The switches are therefore memory barriers, which keeps every load of an
// input sample inside; a value computed before the switch passes through Inside() before
// the loop uses it, and each result passes through Done() inside (a chunk of results
// written to memory through Stored()), so that no computation drifts out past the
// restoring switch.
class FloorRounding {
public:
    FloorRounding(const FloorRounding&) = delete;
    FloorRounding& operator=(const FloorRounding&) = delete;

    // The floor that is valid inside.
    static Floored FloorOf(double x) { return LoopFloor(x); }

    // v (a float or double), as a value the compiler must take to be produced after the switch.
    template <class T>
    static T Inside(T v) {
        asm volatile("" : "+" MOD_OSC_FP_OPERAND(v));
        return v;
    }
    // v, as a value the compiler must have computed by now.
    template <class T>
    static T Done(T v) {
        asm volatile("" : : MOD_OSC_FP_OPERAND(v));
        return v;
    }
    // Whatever was written through `p` (a chunk of output), written by now, even where the
    // compiler can see that nothing else reads it.
    static void Stored(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

    // Inside a FloorRounding: the module's state, which rounds to nearest, for the lifetime
    // of the object, then floor rounding again. For calls that return the same value under
    // any rounding but switch to nearest and back on each call when they do not find it
    // (the sine function).
    class Nearest {
    public:
        Nearest() { SetRounding(kRoundNearest); }
        ~Nearest() { SetRounding(kRoundDown); }
        Nearest(const Nearest&) = delete;
        Nearest& operator=(const Nearest&) = delete;
    };

private:
    static constexpr uint32_t kRoundingBits = 0x6000, kRoundDown = 0x2000, kRoundNearest = 0, kAllMasked = 0x1F80;
#if defined(__SSE2__)
    using State = uint32_t;
    static void Write(const State& state) { asm volatile("ldmxcsr %0" : : "m"(state) : "memory"); }
    // The module's state with the rounding field turned down: every exception masked, no
    // flush-to-zero, no denormals-are-zero. Both states are loaded from constants in memory:
    // one stored just before has to leave the store queue first, which ties the end of a
    // loop to the retiring of everything before it.
    static constexpr State kRoundingDownState = se::kModuleMxcsr | kRoundDown;
    static constexpr State kModuleState = se::kModuleMxcsr;
    static void EnterRoundingDown() { Write(kRoundingDownState); }
    // Between the two known states, whichever the FloorRounding around returns to.
    static void SetRounding(State rounding) { Write(rounding == kRoundDown ? kRoundingDownState : kModuleState); }
    // The state the destructor sets: the module's or the host's.
    const State* const m_back;

public:
    FloorRounding() : m_back(&kModuleState) { EnterRoundingDown(); }
    explicit FloorRounding(const se::HostSseState& host) : m_back(&host.Saved()) { EnterRoundingDown(); }
    ~FloorRounding() { Write(*m_back); }

private:
    static_assert((se::kModuleMxcsr & (kRoundingBits | kAllMasked)) == kAllMasked,
                  "the module's state rounds to nearest with every exception masked");
#else
    using State = std::fenv_t;
    static State Read() {
        State state;
        std::fegetenv(&state);
        return state;
    }
    static void Write(const State& state) {
        std::fesetenv(&state);
        asm volatile("" : : : "memory");
    }
    // The module's state: the one the framework's entry left, read where a FloorRounding
    // returns to it.
    State m_module;
    const State* const m_back;

public:
    FloorRounding() : m_module(Read()), m_back(&m_module) { EnterRoundingDown(); }
    explicit FloorRounding(const se::HostSseState& host) : m_back(&host.Saved()) { EnterRoundingDown(); }
    ~FloorRounding() { Write(*m_back); }

private:
    static void EnterRoundingDown() {
        State held;
        std::feholdexcept(&held);
        std::fesetround(FE_DOWNWARD);
        asm volatile("" : : : "memory");
    }
    static void SetRounding(uint32_t rounding) {
        std::fesetround(rounding == kRoundDown ? FE_DOWNWARD : FE_TONEAREST);
        asm volatile("" : : : "memory");
    }
#endif
};

}  // namespace mod_osc
