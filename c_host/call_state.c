/* The floating-point state of the calls into modules: loading it, checking it, reporting. */
#include "call_state.h"

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#if defined(__i386__) || defined(__x86_64__)
#define CALL_STATE_SUPPORTED 1

/* The exception flags (invalid, denormal, divide by zero, overflow, underflow, precision)
 * and the stack-fault flag of the x87 status word; its condition codes and stack top are
 * left out, since any comparison changes them. */
#define X87_FLAG_BITS 0x7Fu
#define X87_EXCEPTION_MASKS 0x3Fu
#define MXCSR_EXCEPTION_MASKS 0x1F80u

/* Every instruction here is a non-waiting one, so that a flag left pending under an unmasked
 * exception does not trap while the state is read or replaced. */
static CallFpState ReadState(void) {
    CallFpState state;
    uint16_t status;
    __asm__ __volatile__("fnstcw %0" : "=m"(state.x87_control) : : "memory");
    __asm__ __volatile__("fnstsw %0" : "=m"(status) : : "memory");
    __asm__ __volatile__("stmxcsr %0" : "=m"(state.mxcsr) : : "memory");
    state.x87_flags = (uint16_t)(status & X87_FLAG_BITS);
    return state;
}

/* The x87 flags are cleared: neither the host nor the calls run with one raised. */
static void LoadState(const CallFpState* state) {
    __asm__ __volatile__("fnclex" : : : "memory");
    __asm__ __volatile__("fldcw %0" : : "m"(state->x87_control) : "memory");
    __asm__ __volatile__("ldmxcsr %0" : : "m"(state->mxcsr) : "memory");
}
#else
#define CALL_STATE_SUPPORTED 0
#define X87_EXCEPTION_MASKS 0u
#define MXCSR_EXCEPTION_MASKS 0u
static CallFpState ReadState(void) {
    CallFpState state = {0, 0, 0};
    return state;
}
static void LoadState(const CallFpState* state) { (void)state; }
#endif

static int g_in_use;
static CallFpState g_call_state;
static CallFpState g_host_state;
static const char* g_current_call;
static long g_calls;
static long g_changed;
static char g_first_change[240];

/* A trap can only come from inside a call: the host's own code runs with every exception
 * masked. Returning would run the trapping instruction again. */
static void OnTrap(int signal_number) {
    (void)signal_number;
    fprintf(stderr, "c_host: a floating-point trap in %s (call %ld)\n",
            g_current_call != NULL ? g_current_call : "a module call", g_calls + 1);
    fflush(stderr);
    _Exit(3);
}

/* Base 0 takes 0x1F as hex, 31 as decimal and 037 as octal, all the same word. errno is cleared
   first because strtoul sets it on overflow but never resets it. A leading minus is refused
   because strtoul would negate the number instead of failing. */
static int ParseWord(const char* text, char** end, unsigned long limit, unsigned long* word) {
    errno = 0;
    *word = strtoul(text, end, 0);
    return *end != text && errno == 0 && *word <= limit && text[0] != '-' ? 0 : -1;
}

int ParseCallFpState(const char* text, CallFpState* state, char* error, size_t error_size) {
    char* end = NULL;
    unsigned long x87 = 0;
    unsigned long mxcsr = 0;
    if (!CALL_STATE_SUPPORTED) {
        snprintf(error, error_size, "--fp-state: this processor has no x87 control word or MXCSR");
        return -1;
    }
    /* The MXCSR's bits above 15 are reserved: loading one faults. */
    if (ParseWord(text, &end, 0xFFFF, &x87) != 0 || *end != ':' ||
        ParseWord(end + 1, &end, 0xFFFF, &mxcsr) != 0 || *end != '\0') {
        snprintf(error, error_size, "--fp-state %s: expected X87_CONTROL:MXCSR, two 16-bit words", text);
        return -1;
    }
    state->x87_control = (uint16_t)x87;
    state->x87_flags = 0;
    state->mxcsr = (uint32_t)mxcsr;
    return 0;
}

CallFpState UnmaskedCallFpState(CallFpState state) {
    state.x87_control = (uint16_t)(state.x87_control & ~X87_EXCEPTION_MASKS);
    state.mxcsr &= ~MXCSR_EXCEPTION_MASKS;
    return state;
}

void UseCallFpState(const CallFpState* state) {
    g_call_state = *state;
    g_in_use = 1;
    signal(SIGFPE, OnTrap);
}

void EnterModuleCall(const char* what) {
    if (!g_in_use) return;
    g_current_call = what;
    g_host_state = ReadState();
    LoadState(&g_call_state);
}

void LeaveModuleCall(void) {
    if (!g_in_use) return;
    const CallFpState after = ReadState();
    LoadState(&g_host_state);
    const char* what = g_current_call;
    g_current_call = NULL;
    ++g_calls;
    if (after.x87_control == g_call_state.x87_control && after.x87_flags == g_call_state.x87_flags &&
        after.mxcsr == g_call_state.mxcsr)
        return;
    if (g_changed++ == 0)
        snprintf(g_first_change, sizeof g_first_change,
                 "%s (call %ld) came back with x87 control 0x%04x, x87 flags 0x%02x and MXCSR 0x%04x", what,
                 g_calls, (unsigned)after.x87_control, (unsigned)after.x87_flags, (unsigned)after.mxcsr);
}

int CallFpStateReport(char* report, size_t report_size) {
    if (g_changed == 0) return 0;
    snprintf(report, report_size, "%ld of %ld module calls changed the floating-point state; the first: %s",
             g_changed, g_calls, g_first_change);
    return -1;
}
