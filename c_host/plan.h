/* A patch lowered to numbers: what the C host renders, read from a small text file. */
#ifndef C_HOST_PLAN_H
#define C_HOST_PLAN_H

#include <stddef.h>
#include <stdint.h>

/* One line of the plan's automation: from `time` on the input holds `value` (a float pin)
 * or `choice` (an enum pin); a ramp streams from `from` (or the value held) to `value`
 * over [time, end). */
typedef struct PlanChange {
    int node;
    int32_t pin;
    int64_t time;
    int64_t end;      /* -1: a set, not a ramp */
    int has_from;
    float from;
    float value;
    int32_t choice;   /* -1: a float change */
    size_t order;     /* position in the file: equal times keep it */
} PlanChange;

typedef struct PlanValue {
    int node;
    int32_t pin;
    int is_choice;
    float value;
    int16_t choice;
} PlanValue;

typedef struct PlanLink {
    int from_node;
    int32_t from_pin;
    int to_node;
    int32_t to_pin;
} PlanLink;

typedef struct PlanPin {
    int node;
    int32_t pin;
} PlanPin;

typedef struct Plan {
    float sample_rate;
    int32_t block_size;
    int64_t length;
    char** libraries; /* one per module, by name without the platform's suffix */
    int module_count;
    PlanValue* values;
    size_t value_count;
    PlanLink* links;
    size_t link_count;
    PlanChange* changes;
    size_t change_count;
    PlanPin* records;
    size_t record_count;
} Plan;

/* Reads a plan file. Returns 0 and fills `plan`, or -1 with a message in `error`. */
int ReadPlan(const char* path, Plan* plan, char* error, size_t error_size);
void FreePlan(Plan* plan);

#endif
