/* The floating-point state the host makes every call into a module in, and the check that
 * each call hands that state back. */
#ifndef C_HOST_CALL_STATE_H
#define C_HOST_CALL_STATE_H

#include <stddef.h>
#include <stdint.h>

typedef struct CallFpState {
    uint16_t x87_control;
    uint32_t mxcsr;
} CallFpState;

/* Reads "X87_CONTROL:MXCSR", each word in hex (0x...) or decimal. Returns 0, or -1 with a
 * message in `error` (also where this processor has no such state). */
int ParseCallFpState(const char* text, CallFpState* state, char* error, size_t error_size);

/* From now on every call into a module is made in `state`; the host's own code keeps running
 * in the state it started with. */
void UseCallFpState(const CallFpState* state);

/* Around each call into a module (`what` names it): loads the calls' state, then checks the
 * state the call hands back and loads the host's own again. Without UseCallFpState they do
 * nothing. */
void EnterModuleCall(void);
void LeaveModuleCall(const char* what);

/* 0 when every call handed its state back; otherwise -1 with how many did not and the
 * first of them in `report`. */
int CallFpStateReport(char* report, size_t report_size);

#endif
