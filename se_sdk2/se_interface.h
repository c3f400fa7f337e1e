/* The C interface between a module library and its host: records, opcodes, entry points. */
#ifndef SE_INTERFACE_H
#define SE_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The calling convention of every function that crosses the interface, both ways: the
 * host's cdecl on 32-bit Windows, whatever default the compiler was given (a stdcall
 * default would still link and export, and break every call); other targets have one. */
#if defined(_WIN32) && !defined(_WIN64)
#define SE_CALL __cdecl
#else
#define SE_CALL
#endif

/* Every field is one word; pointer fields take the platform's pointer width, so on a
 * 32-bit target the records have exactly the sizes checked at the end of this file. */

struct ModuleHostRecord;
struct GuiHostRecord;
struct HostEvent;

/* Module to host. Called by a module object on the audio thread (from MD_OPEN, pin
 * notifications and process routines). `record` is always the caller's own record, which
 * is how the host tells its objects apart. Unused arguments are 0; `number` is 0.0. */
typedef intptr_t (SE_CALL* HostCallback)(struct ModuleHostRecord* record, int32_t opcode,
                                         int32_t index, int32_t value, void* ptr, float number);

/* Host to module: the dispatcher entry, found in the record's `dispatcher` word. */
typedef intptr_t (SE_CALL* ModuleDispatcher)(struct ModuleHostRecord* record, int32_t opcode,
                                             int32_t index, int32_t value, void* ptr, float number);

/* Host to module: the current process routine, found in the record's `process` word and
 * called with the record's `object` word. Handles samples [buffer_offset,
 * buffer_offset + sample_count) of every pin buffer; sample_count is at least 1. */
typedef void (SE_CALL* ProcessEntry)(void* object, int32_t buffer_offset, int32_t sample_count);

/* Host to module: deliver one event whose time stamp equals the current sample clock.
 * Called between process calls, with the record's `object` word. */
typedef void (SE_CALL* EventEntry)(void* object, struct HostEvent* event);

/* Host routine run by an EV_CALL event (its ptr_value), with the record's `object` word;
 * called once, on the audio thread, between process calls. */
typedef void (SE_CALL* EventCallRoutine)(void* object);

/* Host to GUI object: the GUI dispatcher entry, found in the GUI record. */
typedef int32_t (SE_CALL* GuiDispatcher)(struct GuiHostRecord* record, int32_t opcode, int32_t a,
                                         int32_t b, int32_t c, int32_t d);

/* Filled by getModuleProperties; owned by the host. The module writes only name,
 * unique_id, description and flags. Texts are owned by the library. */
typedef struct ModuleProperties {
    const char* name;
    const char* unique_id;
    const char* description;
    intptr_t host_word_12; /* the host's; never written by a module */
    intptr_t host_word_16; /* the host's; never written by a module */
    int32_t flags;
} ModuleProperties;

/* Lives inside every audio-side object; makeModule returns its address. */
typedef struct ModuleHostRecord {
    int32_t magic;
    int32_t version;       /* 1 */
    void* host_value;      /* the opaque value passed to makeModule */
    void* object;          /* the object itself: first argument of process and event */
    intptr_t reserved_4;
    ModuleDispatcher dispatcher;
    ProcessEntry process;  /* the current process routine's entry */
    EventEntry event;
    intptr_t reserved_8[4];
} ModuleHostRecord;

/* Lives inside every GUI-side object; makeModule returns its address for kind 2.
 * Note that dispatcher, host_value and object sit at other words than in ModuleHostRecord. */
typedef struct GuiHostRecord {
    int32_t magic;         /* SE_GUI_MAGIC */
    int32_t version;       /* 1 */
    GuiDispatcher dispatcher;
    void* host_value;
    void* object;
    intptr_t reserved_5[5];
} GuiHostRecord;

/* Describes one pin; filled by the module for MD_GET_PIN_PROPERTIES. */
typedef struct SEPinProperties {
    void* variable_address;     /* the module's variable for this pin, or null */
    int32_t direction;          /* DR_ */
    int32_t datatype;           /* DT_ */
    const char* name;
    const char* default_value;  /* initial value as text, or null */
    const char* datatype_extra; /* DT_ENUM: comma-separated choices; else range text or null */
    int32_t flags;              /* IO_ */
    int32_t reserved;
} SEPinProperties;

/* A time-stamped event from the host. */
typedef struct HostEvent {
    int32_t time_stamp;  /* sample clock at which the event takes effect */
    int32_t event_type;  /* EV_ */
    int32_t int_value;
    int16_t short_value; /* low half of its word */
    int16_t short_pad;
    intptr_t ptr_value;
} HostEvent;

/* The sample clock is a 32-bit count that wraps after 2^31 samples (12.4 hours at 48 kHz);
 * every computation on it, host's or module's, is done modulo 2^32 with these two. */

/* The clock `samples` after `clock` (before it for a negative count), wrapped. */
static inline int32_t SEClockAfter(int32_t clock, int32_t samples) {
    return (int32_t)((uint32_t)clock + (uint32_t)samples);
}

/* Samples from clock `from` to clock `to` across a wrap: negative when `to` lies before. */
static inline int32_t SEClockDistance(int32_t from, int32_t to) {
    return (int32_t)((uint32_t)to - (uint32_t)from);
}

/* A reference to a process routine: word 0 is callable as a plain ProcessEntry with the
 * object; the two adjustment words are 0 in this system. Equal only if all words are. */
typedef struct ProcessRoutineRef {
    ProcessEntry entry;
    intptr_t adjust_1;
    intptr_t adjust_2;
} ProcessRoutineRef;

/* Answer to MD_GET_PROCESS_INFO; one per library, rewritten on every request. */
typedef struct ProcessRoutineInfo {
    int32_t one;                    /* 1 */
    int32_t ref_size;               /* sizeof(ProcessRoutineRef) */
    ProcessRoutineRef* routine_ref; /* the asking object's current routine */
    intptr_t zero;
} ProcessRoutineInfo;

/* Exported by every module library, with C linkage and exactly these names.
 *
 * getModuleProperties: index 0 fills name, unique_id, description and flags and returns 1;
 * any other index returns 0 and leaves the record untouched. May be called at any time.
 *
 * makeModule: index 0, kind SE_KIND_AUDIO creates an audio-side object and returns its
 * ModuleHostRecord; kind SE_KIND_GUI a GUI-side object and returns its GuiHostRecord.
 * Anything else, or a failed allocation, returns null. The object lives until MD_CLOSE
 * (GUI: opcode 1). */
typedef int32_t (SE_CALL* GetModulePropertiesFn)(int32_t index, ModuleProperties* properties);
typedef void* (SE_CALL* MakeModuleFn)(int32_t index, int32_t kind, HostCallback callback,
                                      void* host_value);

#define SE_ENTRY_GET_MODULE_PROPERTIES "getModuleProperties"
#define SE_ENTRY_MAKE_MODULE "makeModule"

enum {
    SE_KIND_AUDIO = 1,
    SE_KIND_GUI = 2
};

/* Every module of this system writes this value into ModuleProperties.flags. */
#define SE_MODULE_FLAGS 2230

#define SE_MODULE_MAGIC 0x53454D44 /* record tag of audio-side objects */
#define SE_GUI_MAGIC 0x5345504D

/* Host opcodes (module to host, through HostCallback). */
enum {
    HC_SET_PIN_STATUS = 0,          /* index pin, value PS_ status, ptr time stamp */
    HC_GET_SAMPLE_CLOCK = 3,        /* result: current sample clock */
    HC_GET_PIN_BUFFER = 7,          /* index pin; result: its sample buffer */
    HC_GET_BLOCK_START_CLOCK = 8,   /* index pin; result: clock of element 0 of its buffer */
    HC_SLEEP = 10,                  /* output settled: the host may stop calling process */
    HC_GET_PIN_COUNT = 14,          /* result: number of audio-side pins the host holds */
    HC_PROCESS_ROUTINE_CHANGED = 22 /* the record's process word holds a new entry */
};

/* Dispatcher opcodes (host to audio-side object). */
enum {
    MD_OPEN = 0,               /* result 0 */
    MD_CLOSE = 1,              /* result 1; the object is gone afterwards */
    MD_SET_SAMPLE_RATE = 2,    /* number = rate in Hz; result 0 */
    MD_SET_BLOCK_SIZE = 3,     /* value = largest sample count; result 0 */
    MD_GET_PIN_PROPERTIES = 6, /* index, ptr = SEPinProperties*; 1 if the pin exists */
    MD_REFUSED_7 = 7,          /* not part of this protocol: contract failure */
    MD_RESET = 8,              /* index; result 0 */
    MD_REFUSED_10 = 10,        /* not part of this protocol: contract failure */
    MD_HOST_REQUEST = 12,      /* value, index, ptr; result 0 */
    MD_GET_PROCESS_INFO = 13   /* result: ProcessRoutineInfo* */
};

/* Pin status. */
enum {
    PS_STATIC = 0,
    PS_CHANGED_ONCE = 1,
    PS_STREAMING = 2
};

/* Event kinds. */
enum {
    EV_PIN_STATUS = 0, /* int_value status, ptr_value pin number */
    EV_DATA = 2,       /* time_stamp, int_value, short_value */
    EV_CALL = 21       /* ptr_value: routine taking the module object */
};

/* Pin directions. */
enum {
    DR_IN = 0,
    DR_OUT = 1
};

/* Pin data types. Codes 1, 2, 3, 4, 6, 7 and 8 have no name in this system. */
enum {
    DT_ENUM = 0,   /* 16-bit choice index */
    DT_FSAMPLE = 5 /* variable holds the address of the host's float buffer */
};

/* Pin flags. */
enum {
    IO_REPEAT_LAST = 0x8,
    IO_PRIVATE = 0x100,
    IO_UI_COMMUNICATION = 0x400,
    IO_AUDIO_SIDE = 0x8000,
    IO_PATCH_STORE = 0x10000
};

#if defined(__cplusplus)
#define SE_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define SE_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
SE_STATIC_ASSERT(sizeof(ModuleHostRecord) == 48, "ModuleHostRecord is 48 bytes");
SE_STATIC_ASSERT(sizeof(GuiHostRecord) == 40, "GuiHostRecord is 40 bytes");
SE_STATIC_ASSERT(sizeof(SEPinProperties) == 32, "SEPinProperties is 32 bytes");
SE_STATIC_ASSERT(sizeof(ProcessRoutineInfo) == 16, "ProcessRoutineInfo is 16 bytes");
SE_STATIC_ASSERT(sizeof(ProcessRoutineRef) == 12, "ProcessRoutineRef is 12 bytes");
#else
SE_STATIC_ASSERT(sizeof(ModuleHostRecord) == 8 + 10 * sizeof(void*), "twelve words, pointers wide");
SE_STATIC_ASSERT(sizeof(ProcessRoutineRef) == 3 * sizeof(void*), "three pointer-width words");
#endif

#ifdef __cplusplus
}
#endif

#endif
