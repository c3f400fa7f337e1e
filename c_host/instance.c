/* One audio-side object driven through its record: pins, buffers, clock, events, sleep. */
#include "instance.h"

#include <stdlib.h>
#include <string.h>

#include "call_state.h"

/* Bounds the description loop in CreateInstance: a module that still answers nonzero at index 4095
   makes creation fail instead of looping without end. */
enum { kMaxDescriptions = 4096 };

/* The module calls back through this while a host call is running, so each answer reflects the
   instance at that moment. Unknown opcodes answer 0. */
static intptr_t SE_CALL AnswerHost(ModuleHostRecord* record, int32_t opcode, int32_t index, int32_t value,
                                   void* ptr, float number) {
    Instance* self = (Instance*)record->host_value;
    (void)number;
    switch (opcode) {
        case HC_SET_PIN_STATUS:
            /* Here `ptr` carries the time stamp as an integer, not an address. */
            if (self->observer != NULL) self->observer(self->observer_context, index, value, (int64_t)(intptr_t)ptr);
            return 0;
        case HC_GET_SAMPLE_CLOCK:
            return self->clock;
        case HC_GET_PIN_BUFFER:
            return index >= 0 && index < self->pin_count ? (intptr_t)self->bound[index] : 0;
        case HC_GET_BLOCK_START_CLOCK:
            return self->block_start;
        case HC_GET_PIN_COUNT:
            return self->pin_count;
        case HC_SLEEP:
            /* Only a flag: ProcessInstance does not test it, so the caller decides whether to skip
               a sleeping module. */
            self->sleeping = 1;
            return 0;
        default:
            return 0;
    }
}

static intptr_t Dispatch(Instance* instance, int32_t opcode, int32_t index, int32_t value, void* ptr,
                         float number) {
    EnterModuleCall("the dispatcher");
    const intptr_t answer = instance->record->dispatcher(instance->record, opcode, index, value, ptr, number);
    LeaveModuleCall();
    return answer;
}

/* On failure the instance keeps what it has gathered so far, and CloseInstance can release it. */
int CreateInstance(const ModuleLibrary* library, Instance* instance) {
    memset(instance, 0, sizeof *instance);
    EnterModuleCall("makeModule");
    instance->record = (ModuleHostRecord*)library->make_module(0, SE_KIND_AUDIO, &AnswerHost, instance);
    LeaveModuleCall();
    if (instance->record == NULL) return -1;
    for (int32_t index = 0; index < kMaxDescriptions; ++index) {
        SEPinProperties properties;
        memset(&properties, 0, sizeof properties);
        if (Dispatch(instance, MD_GET_PIN_PROPERTIES, index, 0, &properties, 0.0f) == 0) return 0;
        /* A skipped description takes no pin number: if description 2 is skipped, description 3
           becomes pin 2. */
        if ((properties.flags & IO_UI_COMMUNICATION) != 0 && (properties.flags & IO_AUDIO_SIDE) == 0) continue;
        /* Kept apart from `pins` so that a failed realloc leaves the old array for CloseInstance
           to free. */
        InstancePin* grown = realloc(instance->pins, (size_t)(instance->pin_count + 1) * sizeof *grown);
        if (grown == NULL) return -1;
        instance->pins = grown;
        /* Only the pointer to the default's text is kept, so that text must stay valid until
           OpenInstance reads it. */
        instance->pins[instance->pin_count++] =
            (InstancePin){properties.variable_address, properties.direction, properties.datatype,
                          properties.default_value};
    }
    return -1;
}

int OpenInstance(Instance* instance, float sample_rate, int32_t block_size) {
    Dispatch(instance, MD_SET_SAMPLE_RATE, 0, 0, NULL, sample_rate);
    Dispatch(instance, MD_SET_BLOCK_SIZE, 0, block_size, NULL, 0.0f);
    instance->block_size = block_size;
    const size_t pins = (size_t)instance->pin_count;
    /* The extra element keeps the request nonzero, so NULL means failure even without pins. With 3
       pins and blocks of 64, pin 2 starts at sample 128 of 193. */
    instance->storage = calloc(pins * (size_t)block_size + 1, sizeof *instance->storage);
    instance->bound = calloc(pins + 1, sizeof *instance->bound);
    if (instance->storage == NULL || instance->bound == NULL) return -1;
    for (int32_t pin = 0; pin < instance->pin_count; ++pin) {
        const InstancePin* p = &instance->pins[pin];
        instance->bound[pin] = instance->storage + (size_t)pin * (size_t)block_size;
        /* The module's own buffer pointer is set before MD_OPEN, so its opening code already finds
           the buffers in place. */
        if (p->datatype == DT_FSAMPLE && p->variable != NULL) *(float**)p->variable = instance->bound[pin];
        if (p->default_value == NULL || p->direction != DR_IN) continue;
        /* Defaults are written in volts; a sample of 1.0 is 10 V. */
        if (p->datatype == DT_ENUM && p->variable != NULL)
            *(int16_t*)p->variable = (int16_t)atoi(p->default_value);
        else if (p->datatype == DT_FSAMPLE)
            SetInstanceValue(instance, pin, (float)(strtod(p->default_value, NULL) / 10.0));
    }
    instance->clock = 0;
    instance->block_start = 0;
    /* A freshly opened object is called, whatever it asked before: one without inputs
     * gets no event that could wake it. */
    instance->sleeping = 0;
    Dispatch(instance, MD_OPEN, 0, 0, NULL, 0.0f);
    return 0;
}

/* Writes to whatever buffer is bound, so on a connected pin it overwrites the shared one. */
void SetInstanceValue(Instance* instance, int32_t pin, float value) {
    float* buffer = instance->bound[pin];
    for (int32_t k = 0; k < instance->block_size; ++k) buffer[k] = value;
}

void SetInstanceChoice(Instance* instance, int32_t pin, int16_t choice) {
    const InstancePin* p = &instance->pins[pin];
    if (p->datatype == DT_ENUM && p->variable != NULL) *(int16_t*)p->variable = choice;
}

/* The buffer stays the caller's and needs room for a whole block; CloseInstance frees only
   `storage`. */
void BindInstanceBuffer(Instance* instance, int32_t pin, float* buffer) {
    const InstancePin* p = &instance->pins[pin];
    instance->bound[pin] = buffer;
    if (p->datatype == DT_FSAMPLE && p->variable != NULL) *(float**)p->variable = buffer;
}

void SendInstanceStatus(Instance* instance, int32_t pin, int32_t status) {
    HostEvent event;
    memset(&event, 0, sizeof event);
    event.time_stamp = instance->clock;
    event.event_type = EV_PIN_STATUS;
    event.int_value = status;
    event.ptr_value = pin;
    /* Cleared before the call, so a module that asks for sleep while handling the event stays
       asleep. */
    instance->sleeping = 0;
    EnterModuleCall("an event");
    instance->record->event(instance->record->object, &event);
    LeaveModuleCall();
}

void ProcessInstance(Instance* instance, int32_t count) {
    EnterModuleCall("a process routine");
    /* The first argument is the offset within the block: clock 96 with block start 64 gives 32.
       The clock moves on only afterwards, so a clock query during the call answers the time of its
       first sample. */
    instance->record->process(instance->record->object, instance->clock - instance->block_start, count);
    LeaveModuleCall();
    instance->clock += count;
}

void CloseInstance(Instance* instance) {
    /* MD_CLOSE goes out while the buffers still exist. Zeroing the instance afterwards makes a
       second close do nothing. */
    if (instance->record != NULL) Dispatch(instance, MD_CLOSE, 0, 0, NULL, 0.0f);
    free(instance->pins);
    free(instance->storage);
    free(instance->bound);
    memset(instance, 0, sizeof *instance);
}
