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
// The bits of the SSE state that change results: the rounding field, flush-to-zero,
// denormals-are-zero and the exception masks (the status flags below them do not).
inline constexpr uint32_t kMxcsrControlBits = 0xFFC0;

class SseState {
public:
#if defined(__SSE__)
    // A host that computes in the module's state already (its flags aside) is not switched:
    // reading the state costs less than setting it. The host's flags come back all the same.
    SseState() {
        asm volatile("stmxcsr %0" : "=m"(m_saved) : : "memory");
        if ((m_saved & kMxcsrControlBits) != kModuleMxcsr)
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

// The host's state as an entry found it, for a routine that sets the states it computes in
// itself and goes back to this one itself: the oscillator's sample loops switch straight
// from the host's state to their own rounding and straight back, one setting each way,
// instead of passing through the module's state on the way in and out. Unlike SseState
// it hands nothing back on its own: the routine that holds it sets the host's state again
// with Restore() (or through a guard that does) once it has set any other.
class HostSseState {
public:
#if defined(__SSE__)
    HostSseState() { asm volatile("stmxcsr %0" : "=m"(m_saved) : : "memory"); }
    // The module's state from here on, for arithmetic before the routine's own switch;
    // nothing is set where the host's state computes the same.
    void EnterModule() const {
        if ((m_saved & kMxcsrControlBits) != kModuleMxcsr)
            asm volatile("ldmxcsr %0" : : "m"(kModuleMxcsr) : "memory");
    }
    void Restore() const { asm volatile("ldmxcsr %0" : : "m"(m_saved) : "memory"); }
    const uint32_t& Saved() const { return m_saved; }

private:
    uint32_t m_saved;
#else
    HostSseState() { std::fegetenv(&m_saved); }
    void EnterModule() const {
        std::fenv_t held;
        std::feholdexcept(&held);
        std::fesetround(FE_TONEAREST);
        asm volatile("" : : : "memory");
    }
    void Restore() const {
        asm volatile("" : : : "memory");
        std::fesetenv(&m_saved);
    }
    const std::fenv_t& Saved() const { return m_saved; }

private:
    std::fenv_t m_saved;
#endif

public:
    HostSseState(const HostSseState&) = delete;
    HostSseState& operator=(const HostSseState&) = delete;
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
