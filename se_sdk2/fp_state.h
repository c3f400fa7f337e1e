// The floating-point state module code runs under, whatever state the host's thread is in.
#pragma once

#include <cstdint>

#if !defined(__SSE__)
#include <cfenv>
#endif

// Hosts leave the thread's floating-point state as their own code set it: rounding toward
// either infinity or zero, flush-to-zero and denormals-are-zero, or an x87 at 24 or 53 bits
// of precision. A module's samples must not follow any of that, so module code sets a state
// of its own on the way in and hands the host's back, bit for bit, on the way out.
namespace se {

// SSE: round to nearest, subnormals kept as they are (no flush-to-zero, no
// denormals-are-zero), every exception masked, no flag raised yet.
inline constexpr uint32_t kModuleMxcsr = 0x1F80;
// x87: 64-bit precision, round to nearest, every exception masked.
inline constexpr uint16_t kModuleX87Control = 0x037F;

// For the lifetime of the object the SSE unit computes in the module's state; afterwards the
// host's state, its status flags included, is back exactly as it was. Every entry of the
// framework through which the host calls module code holds one.
class SseState {
public:
#if defined(__SSE__)
    SseState() {
        asm volatile("stmxcsr %0" : "=m"(m_saved) : : "memory");
        asm volatile("ldmxcsr %0" : : "m"(kModuleMxcsr) : "memory");
    }
    ~SseState() { asm volatile("ldmxcsr %0" : : "m"(m_saved) : "memory"); }

private:
    uint32_t m_saved;
#else
    SseState() {
        std::feholdexcept(&m_saved);
        std::fesetround(FE_TONEAREST);
        asm volatile("" : : : "memory");
    }
    ~SseState() {
        asm volatile("" : : : "memory");
        std::fesetenv(&m_saved);
    }

private:
    std::fenv_t m_saved;
#endif

public:
    SseState(const SseState&) = delete;
    SseState& operator=(const SseState&) = delete;
};

// Stands for a state switch where none is needed.
class NoFpChange {
public:
    NoFpChange() = default;
    NoFpChange(const NoFpChange&) = delete;
    NoFpChange& operator=(const NoFpChange&) = delete;
};

#if defined(__i386__) || defined(__x86_64__)
// For the lifetime of the object the x87 computes at 64-bit precision, rounding to nearest;
// afterwards its whole environment (control, status flags, tags) is the host's again. For
// code that computes on the x87: long double terms anywhere, and the C runtime's double
// functions on 32-bit x86, which follow the x87's precision and rounding.
class X87State {
public:
    X87State() {
        // Storing the environment also masks every exception, so no flag the host left
        // pending can trap on the way in.
        asm volatile("fnstenv %0" : "=m"(m_saved) : : "memory");
        asm volatile("fldcw %0" : : "m"(kModuleX87Control) : "memory");
    }
    ~X87State() { asm volatile("fldenv %0" : : "m"(m_saved) : "memory"); }
    X87State(const X87State&) = delete;
    X87State& operator=(const X87State&) = delete;

private:
    struct Environment {
        uint32_t words[7];  // the 28-byte protected-mode layout
    };
    Environment m_saved;
};
#else
// No x87 here: nothing to set.
using X87State = NoFpChange;
#endif

// The state the C runtime's double functions (log10, sin, ...) need around their calls: on
// 32-bit x86 they compute on the x87, elsewhere in the SSE unit that the framework's
// entries have set already.
#if defined(__i386__)
using RuntimeMathState = X87State;
#else
using RuntimeMathState = NoFpChange;
#endif

// v, as a value the compiler must take to be produced after a state switch above: for
// arithmetic on a value held in a register since before it.
template <class T>
inline T ComputedInside(T v) {
    asm volatile("" : "+m"(v));
    return v;
}

}  // namespace se
