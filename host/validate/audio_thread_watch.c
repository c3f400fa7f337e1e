/* The watch on allocations, locks and blocking calls. In a plain build this file replaces the
 * allocation functions and a set of locking and blocking calls for the whole process (the
 * executable's definitions come before the C library's for every library it loads) and
 * forwards each to the C library. Under AddressSanitizer its allocator's hooks see the
 * allocations; under the real-time sanitizer the sanitizer itself watches, and the heap's
 * size comes from the C library's statistics. */
#define _GNU_SOURCE
#include "host/validate/audio_thread_watch.h"

#include <stdatomic.h>

#if defined(__SANITIZE_ADDRESS__)
#define WATCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WATCH_ASAN 1
#elif __has_feature(realtime_sanitizer)
#define WATCH_RTSAN 1
#endif
#endif

/* Per thread: each audio thread's calls are watched on their own, and a call another
 * thread makes meanwhile is none of theirs. */
static _Thread_local int g_inside;
static _Thread_local const char* g_violation;
static _Thread_local size_t g_violation_bytes;

#if !defined(WATCH_RTSAN)
/* Called first by every watched function: keeps the first forbidden call. No allocation,
 * no call that is itself watched. */
static void Seen(const char* name, size_t bytes) {
    if (g_inside == 0 || g_violation != NULL) return;
    g_violation_bytes = bytes;
    g_violation = name;
}
#endif

void modhost_watch_enter(void) {
    g_violation = NULL;
    g_violation_bytes = 0;
    g_inside = 1;
}

void modhost_watch_leave(void) { g_inside = 0; }

/* The count is 0 for a free, a lock or a blocking call, and also when nothing was seen. Only the
   returned name tells these apart. */
const char* modhost_watch_violation(size_t* bytes) {
    if (bytes != NULL) *bytes = g_violation_bytes;
    return g_violation;
}

#if defined(WATCH_ASAN)

/* The sanitizers' allocator interface; not every compiler ships its header. */
int __sanitizer_install_malloc_and_free_hooks(void (*on_malloc)(const volatile void*, size_t),
                                              void (*on_free)(const volatile void*));
size_t __sanitizer_get_current_allocated_bytes(void);

/* The hook is not told which function allocated, so calloc and operator new are reported as
   "malloc" as well. */
static void OnMalloc(const volatile void* pointer, size_t bytes) {
    (void)pointer;
    Seen("malloc", bytes);
}
/* Freeing a null pointer is no violation, which matches free in the plain build. */
static void OnFree(const volatile void* pointer) {
    if (pointer != NULL) Seen("free", 0);
}

/* As a constructor this runs before main, so the hooks are in place before the host opens its
   first window. */
__attribute__((constructor)) static void InstallHooks(void) { __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree); }

int modhost_watch_sees_calls(void) { return 1; }
long long modhost_watch_live_bytes(void) { return (long long)__sanitizer_get_current_allocated_bytes(); }

#elif defined(WATCH_RTSAN)

#include <malloc.h>

/* Seen is not compiled in this build and nothing else sets a name, so modhost_watch_violation
   returns null here. */
int modhost_watch_sees_calls(void) { return 0; }
long long modhost_watch_live_bytes(void) { return (long long)mallinfo2().uordblks; }

#else

#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <stdarg.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

/* The sum of the usable sizes of live blocks, changed only through Counted and Uncount. */
static atomic_llong g_live_bytes;

int modhost_watch_sees_calls(void) { return 1; }
long long modhost_watch_live_bytes(void) { return atomic_load_explicit(&g_live_bytes, memory_order_relaxed); }

/* glibc's own entries, bound at link time. Looking them up with dlsym could allocate and so call
   back into the malloc below. */
extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void* __libc_memalign(size_t, size_t);
extern void __libc_free(void*);

/* Adds the usable size, not the size asked for, because free is not told the latter and must
   subtract the same amount. On 64-bit glibc malloc(100) typically adds 104. */
static void* Counted(void* pointer) {
    if (pointer != NULL)
        atomic_fetch_add_explicit(&g_live_bytes, (long long)malloc_usable_size(pointer), memory_order_relaxed);
    return pointer;
}

/* Must run while the block is still allocated, since its size is read from the block itself. */
static void Uncount(void* pointer) {
    if (pointer != NULL)
        atomic_fetch_sub_explicit(&g_live_bytes, (long long)malloc_usable_size(pointer), memory_order_relaxed);
}

void* malloc(size_t bytes) {
    Seen("malloc", bytes);
    return Counted(__libc_malloc(bytes));
}

void* calloc(size_t count, size_t size) {
    Seen("calloc", count * size);
    /* Both factors are passed on unmultiplied, so the C library can do its own overflow check. */
    return Counted(__libc_calloc(count, size));
}

void* realloc(void* pointer, size_t bytes) {
    Seen("realloc", bytes);
    /* Taken off before the call, because the old block may be gone afterwards. Growing a block of
       104 usable bytes to one of 200 subtracts 104 and then adds 200, a net 96. */
    Uncount(pointer);
    void* moved = __libc_realloc(pointer, bytes);
    if (moved == NULL && bytes != 0) return Counted(pointer);  /* the old block stays */
    return Counted(moved);
}

void free(void* pointer) {
    /* Returns before Seen, so a free of null inside the window is not recorded. */
    if (pointer == NULL) return;
    Seen("free", 0);
    Uncount(pointer);
    __libc_free(pointer);
}

void* memalign(size_t alignment, size_t bytes) {
    Seen("memalign", bytes);
    return Counted(__libc_memalign(alignment, bytes));
}

void* aligned_alloc(size_t alignment, size_t bytes) {
    Seen("aligned_alloc", bytes);
    return Counted(__libc_memalign(alignment, bytes));
}

int posix_memalign(void** result, size_t alignment, size_t bytes) {
    Seen("posix_memalign", bytes);
    /* A power of two shares no bit with itself minus one: 64 & 63 is 0 and passes, 48 & 47 is 32
       and is refused. Errors come back as the return value, and *result is left untouched. */
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) return 22; /* EINVAL */
    void* pointer = Counted(__libc_memalign(alignment, bytes));
    if (pointer == NULL) return 12; /* ENOMEM */
    *result = pointer;
    return 0;
}

/* The C library's own entry behind each watched call, found once. */
#define REAL(name) static __typeof__(&name) real_##name
/* RTLD_NEXT searches the libraries after this executable, so it skips the replacement defined
   here; a plain lookup would find that one and recurse without end. Once the pointer is set, the
   lookup is skipped. */
#define FIND(name) \
    if (real_##name == NULL) real_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

REAL(pthread_mutex_lock);
REAL(pthread_rwlock_rdlock);
REAL(pthread_rwlock_wrlock);
REAL(pthread_cond_wait);
REAL(pthread_cond_timedwait);
REAL(sem_wait);
REAL(nanosleep);
REAL(clock_nanosleep);
REAL(usleep);
REAL(sleep);
REAL(read);
REAL(write);
REAL(fwrite);
REAL(fputs);
REAL(puts);
REAL(fflush);
REAL(vfprintf);

/* Resolves the pointers up front, so that a first call inside the window does not run dlsym, which
   may lock or allocate. A watched function added to the REAL list belongs here too. */
__attribute__((constructor)) static void FindRealFunctions(void) {
    FIND(pthread_mutex_lock);
    FIND(pthread_rwlock_rdlock);
    FIND(pthread_rwlock_wrlock);
    FIND(pthread_cond_wait);
    FIND(pthread_cond_timedwait);
    FIND(sem_wait);
    FIND(nanosleep);
    FIND(clock_nanosleep);
    FIND(usleep);
    FIND(sleep);
    FIND(read);
    FIND(write);
    FIND(fwrite);
    FIND(fputs);
    FIND(puts);
    FIND(fflush);
    FIND(vfprintf);
}

/* Expands to several statements ending in a return, so it has to be the whole body of a function.
   FIND is repeated for calls that arrive before FindRealFunctions has run. */
#define FORWARD(name, ...) \
    Seen(#name, 0);        \
    FIND(name);            \
    return real_##name(__VA_ARGS__)

int pthread_mutex_lock(pthread_mutex_t* mutex) { FORWARD(pthread_mutex_lock, mutex); }
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) { FORWARD(pthread_rwlock_rdlock, lock); }
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) { FORWARD(pthread_rwlock_wrlock, lock); }
int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex) {
    FORWARD(pthread_cond_wait, condition, mutex);
}
int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const struct timespec* until) {
    FORWARD(pthread_cond_timedwait, condition, mutex, until);
}
int sem_wait(sem_t* semaphore) { FORWARD(sem_wait, semaphore); }
int nanosleep(const struct timespec* wanted, struct timespec* left) { FORWARD(nanosleep, wanted, left); }
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* wanted, struct timespec* left) {
    FORWARD(clock_nanosleep, clock, flags, wanted, left);
}
int usleep(useconds_t microseconds) { FORWARD(usleep, microseconds); }
unsigned int sleep(unsigned int seconds) { FORWARD(sleep, seconds); }
ssize_t read(int fd, void* data, size_t bytes) { FORWARD(read, fd, data, bytes); }
ssize_t write(int fd, const void* data, size_t bytes) { FORWARD(write, fd, data, bytes); }
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    FORWARD(fwrite, data, size, count, stream);
}
int fputs(const char* text, FILE* stream) { FORWARD(fputs, text, stream); }
int puts(const char* text) { FORWARD(puts, text); }
int fflush(FILE* stream) { FORWARD(fflush, stream); }
int vfprintf(FILE* stream, const char* format, va_list arguments) { FORWARD(vfprintf, stream, format, arguments); }

/* Variadic arguments cannot go through FORWARD, so they pass as a va_list to the vfprintf above.
   That one calls Seen too, but "printf" has been offered first and is the name that stays. */
int printf(const char* format, ...) {
    Seen("printf", 0);
    va_list arguments;
    va_start(arguments, format);
    const int written = vfprintf(stdout, format, arguments);
    va_end(arguments);
    return written;
}

/* Works like printf: its own name is offered before vfprintf offers another. */
int fprintf(FILE* stream, const char* format, ...) {
    Seen("fprintf", 0);
    va_list arguments;
    va_start(arguments, format);
    const int written = vfprintf(stream, format, arguments);
    va_end(arguments);
    return written;
}

#endif
