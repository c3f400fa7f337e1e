// The calling thread's floating-point settings and flags as a host sees them around a call
// into a module: the x87 control word, the x87 status flags and the MXCSR, read and loaded
// with non-waiting instructions, so that a flag left raised never traps while they change.
#pragma once

#include <cstdint>

namespace modhost {

struct FpRegisters {
    uint16_t x87_control;
    uint16_t x87_flags;  // the exception flags and the stack fault of the x87 status word
    uint32_t mxcsr;      // its own flags included
};

#if defined(__i386__) || defined(__x86_64__)

inline constexpr uint16_t kX87FlagBits = 0x7F;

inline FpRegisters ReadFpRegisters() {
    FpRegisters registers;
    uint16_t status;
    asm volatile("fnstcw %0" : "=m"(registers.x87_control) : : "memory");
    asm volatile("fnstsw %0" : "=m"(status) : : "memory");
    asm volatile("stmxcsr %0" : "=m"(registers.mxcsr) : : "memory");
    registers.x87_flags = status & kX87FlagBits;
    return registers;
}

// Loads `registers` over the x87 environment as it is: its stack, tags and the rest of its
// status word stay.
inline void LoadFpRegisters(const FpRegisters& registers) {
    uint32_t environment[7];  // the 28-byte protected-mode environment: control, status, tags, ...
    asm volatile("fnstenv %0" : "=m"(environment) : : "memory");
    environment[0] = (environment[0] & 0xFFFF0000u) | registers.x87_control;
    environment[1] = (environment[1] & ~uint32_t{kX87FlagBits}) | registers.x87_flags;
    asm volatile("fldenv %0" : : "m"(environment) : "memory");
    asm volatile("ldmxcsr %0" : : "m"(registers.mxcsr) : "memory");
}

#endif

}  // namespace modhost
