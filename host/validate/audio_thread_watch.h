/* What the validating host sees of a module's allocations, locks and blocking system calls:
 * the bytes it holds, and the first forbidden call made inside a process or event call.
 * C, so that the allocation functions it replaces keep the C library's declarations. */
#ifndef MODHOST_VALIDATE_AUDIO_THREAD_WATCH_H
#define MODHOST_VALIDATE_AUDIO_THREAD_WATCH_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when forbidden calls are seen in this build; 0 when a sanitizer owns the allocator
 * (the real-time sanitizer build then stops at such a call by itself). */
int modhost_watch_sees_calls(void);
/* From now until modhost_watch_leave, an allocation, a free, a lock or a blocking system
 * call is a violation; the first one is kept. */
void modhost_watch_enter(void);
void modhost_watch_leave(void);
/* The first violation since the last enter: the function's name (static text) and the
 * bytes asked for (allocations), or null. */
const char* modhost_watch_violation(size_t* bytes);
/* Bytes of heap memory the process holds now. */
long long modhost_watch_live_bytes(void);

#ifdef __cplusplus
}
#endif

#endif
