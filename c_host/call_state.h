/* The floating-point state the host makes every call into a module in, and the check that
 * each call hands that state back, its status flags included. */
#ifndef C_HOST_CALL_STATE_H
#define C_HOST_CALL_STATE_H

#include <stddef.h>
#include <stdint.h>

typedef struct CallFpState {
    uint16_t x87_control;
    uint16_t x87_flags; /* the exception and stack-fault flags of the x87 status word */
    uint32_t mxcsr;     /* its own flags (bits 0 to 5) included */
} CallFpState;

/* Reads "X87_CONTROL:MXCSR", each word in hex (0x...) or decimal; the x87 status flags of
 * the calls are clear. Returns 0, or -1 with a message in `error` (also where this
 * processor has no such state). */
int ParseCallFpState(const char* text, CallFpState* state, char* error, size_t error_size);

/* `state` with every floating-point exception unmasked, in the x87 and in the SSE unit: a
 * call that computes in the host's state instead of its own then traps. */
CallFpState UnmaskedCallFpState(CallFpState state);

/* From now on every call into a module is made in `state`; the host's own code keeps running
 * in the state it started with. A floating-point trap inside a call ends the host with
 * exit status 3 and a message naming the call. */
void UseCallFpState(const CallFpState* state);

/* Around each call into a module (`what` names it): loads the calls' state, then checks the
 * state the call hands back and loads the host's own again. Without UseCallFpState they do
 * nothing. */
void EnterModuleCall(const char* what);
void LeaveModuleCall(void);

/* 0 when every call handed its state back; otherwise -1 with how many did not and the
 * first of them in `report`. */
int CallFpStateReport(char* report, size_t report_size);

#endif
