/* One audio-side object driven through its record: pins, buffers, clock, events, sleep. */
#ifndef C_HOST_INSTANCE_H
#define C_HOST_INSTANCE_H

#include <stdint.h>

#include "module_library.h"
#include "se_sdk2/se_interface.h"

typedef struct InstancePin {
    void* variable;
    int32_t direction;
    int32_t datatype;
    const char* default_value;
} InstancePin;

/* Told of every HC_SET_PIN_STATUS: output pin, new status, time stamp. */
typedef void (*StatusObserver)(void* context, int32_t pin, int32_t status, int64_t time);

typedef struct Instance {
    ModuleHostRecord* record;
    InstancePin* pins; /* the audio-side pins, by number */
    int32_t pin_count;
    int32_t block_size;
    float* storage;    /* block_size samples per pin */
    float** bound;     /* by pin: its own buffer, or the output it is connected to */
    int32_t clock;
    int32_t block_start;
    int sleeping;      /* from HC_SLEEP until the next event */
    StatusObserver observer;
    void* observer_context;
} Instance;

/* makeModule(0, audio) and the pin descriptions. Returns 0, or -1 if either fails. */
int CreateInstance(const ModuleLibrary* library, Instance* instance);
/* Sample rate, block size, one buffer per pin holding the pin's default, then MD_OPEN. */
int OpenInstance(Instance* instance, float sample_rate, int32_t block_size);
void SetInstanceValue(Instance* instance, int32_t pin, float value);
void SetInstanceChoice(Instance* instance, int32_t pin, int16_t choice);
void BindInstanceBuffer(Instance* instance, int32_t pin, float* buffer);
/* EV_PIN_STATUS at the current clock. */
void SendInstanceStatus(Instance* instance, int32_t pin, int32_t status);
/* The current process routine for `count` samples at the current clock. */
void ProcessInstance(Instance* instance, int32_t count);
/* MD_CLOSE and the host's own memory. */
void CloseInstance(Instance* instance);

#endif
