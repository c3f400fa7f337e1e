/* A plan's modules wired and rendered block by block, as the headless host renders a patch. */
#include "patch.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* A status (and for an enum pin perhaps a new choice) due for one input at a clock time. */
typedef struct Event {
    int64_t time;
    int32_t pin;
    int32_t status;
    int32_t choice; /* >= 0: written into the enum variable just before the status */
} Event;

/* A stretch of an automated float input: held (from == to) or a straight line. */
typedef struct Segment {
    int64_t start;
    int64_t end; /* exclusive */
    double from;
    double to;
} Segment;

/* One automated float input of a node. `cursor` is the segment FillDriven used last; the patch
   clock only grows, so the cursor moves forward and is kept between blocks. */
typedef struct Timeline {
    int32_t pin;
    Segment* segments;
    size_t count;
    size_t cursor;
} Timeline;

typedef struct Node {
    ModuleLibrary library;
    Instance instance;
    /* Delivered events stay in front of `head` until ClosePatch frees the array. */
    Event* pending; /* sorted by time, first at `head` */
    size_t pending_count;
    size_t head;
    Timeline* timelines;
    size_t timeline_count;
    int started; /* the open-time statuses went out */
    /* Lets PassStatus and Queue, which get only the node, reach the plan's links and the failure
       flag. */
    struct Patch* patch;
    int index;
} Node;

struct Patch {
    /* Borrowed, not copied: PassStatus and RecordedSamples read it while rendering, so the plan
       must outlive that use. */
    const Plan* plan;
    Node* nodes;
    int node_count;
    int* order;
    int64_t clock;
    int failed; /* memory ran out while queueing */
};

/* End of the last segment of a timeline, so the search in FillDriven always finds a segment that
   covers the sample. */
static const int64_t kForever = INT64_MAX;

/* Inserts one event into the sorted pending list. A failed allocation drops the event and sets the
   patch's flag, which OpenPatch and RenderPatchBlock turn into their error result. */
static void Queue(Node* node, Event event) {
    Event* grown = realloc(node->pending, (node->pending_count + 1) * sizeof *grown);
    if (grown == NULL) {
        node->patch->failed = 1;
        return;
    }
    node->pending = grown;
    /* The search runs back from the end and passes only later times, so events of equal time keep
       their queueing order: 10 put into 0, 10, 20 lands between 10 and 20. It stops at `head`, so
       an event older than those already delivered becomes the next one due. */
    size_t at = node->pending_count;
    while (at > node->head && grown[at - 1].time > event.time) --at;
    memmove(grown + at + 1, grown + at, (node->pending_count - at) * sizeof *grown);
    grown[at] = event;
    node->pending_count++;
}

/* A transmitted output status reaches every input connected to it, in connection order. */
static void PassStatus(void* context, int32_t pin, int32_t status, int64_t time) {
    Node* node = context;
    const Plan* plan = node->patch->plan;
    for (size_t i = 0; i < plan->link_count; ++i) {
        const PlanLink* link = &plan->links[i];
        if (link->from_node == node->index && link->from_pin == pin)
            Queue(&node->patch->nodes[link->to_node], (Event){time, link->to_pin, status, -1});
    }
}

/* Kahn's order, the earliest-added ready module first; 0, or -1 for a cycle. */
static int ComputeOrder(Patch* patch) {
    const Plan* plan = patch->plan;
    /* One element more than needed keeps the size above zero, so null can only mean that memory
       ran out. */
    int* waiting = calloc((size_t)patch->node_count + 1, sizeof *waiting);
    int* done = calloc((size_t)patch->node_count + 1, sizeof *done);
    int placed = 0;
    if (waiting == NULL || done == NULL) {
        free(waiting);
        free(done);
        return -1;
    }
    /* Counts links, not source modules: two links between the same pair count twice here and are
       taken off twice below. */
    for (size_t i = 0; i < plan->link_count; ++i) ++waiting[plan->links[i].to_node];
    for (int progress = 1; progress;) {
        progress = 0;
        for (int n = 0; n < patch->node_count; ++n) {
            if (done[n] || waiting[n] > 0) continue;
            done[n] = 1;
            progress = 1;
            patch->order[placed++] = n;
            for (size_t i = 0; i < plan->link_count; ++i)
                if (plan->links[i].from_node == n) --waiting[plan->links[i].to_node];
            /* Starting again from module 0 after each placement is what puts the earliest-added
               ready module first. With modules 0, 1, 2 and a link from 2 to 0, the order becomes
               1, 2, 0. */
            break;
        }
    }
    free(waiting);
    free(done);
    /* Modules on a cycle, or fed by one, never drop to zero waiting links, so fewer than all get
       placed. */
    return placed == patch->node_count ? 0 : -1;
}

/* Sorts pointers by node, pin, time and then file position. The last key is needed because qsort
   does not keep the order of equal elements, and of two changes at one time the later line must
   win. */
static int ByPinThenTime(const void* a, const void* b) {
    const PlanChange* x = *(const PlanChange* const*)a;
    const PlanChange* y = *(const PlanChange* const*)b;
    if (x->node != y->node) return x->node < y->node ? -1 : 1;
    if (x->pin != y->pin) return x->pin < y->pin ? -1 : 1;
    if (x->time != y->time) return x->time < y->time ? -1 : 1;
    return x->order < y->order ? -1 : x->order > y->order;
}

/* Appends a segment. Callers add them in time order with no gaps, as FillDriven relies on when it
   steps from one to the next. */
static int AddSegment(Timeline* timeline, Segment segment) {
    Segment* grown = realloc(timeline->segments, (timeline->count + 1) * sizeof *grown);
    if (grown == NULL) return -1;
    timeline->segments = grown;
    grown[timeline->count++] = segment;
    return 0;
}

/* The changes of one pin (sorted by time) as events, and for a float pin as a timeline. */
static int BuildTimeline(Node* node, const PlanChange* const* changes, size_t count) {
    const int32_t pin = changes[0]->pin;
    /* For other datatypes only the time and the choice matter; a choice of -1 leaves the variable
       alone. A failed Queue is not returned here but shows in `patch->failed`. */
    if (node->instance.pins[pin].datatype != DT_FSAMPLE) {
        for (size_t k = 0; k < count; ++k)
            Queue(node, (Event){changes[k]->time, pin, PS_CHANGED_ONCE, changes[k]->choice});
        return 0;
    }
    Timeline* grown = realloc(node->timelines, (node->timeline_count + 1) * sizeof *grown);
    if (grown == NULL) return -1;
    node->timelines = grown;
    /* Counted before its segments exist, so ClosePatch also frees a timeline that was left half
       built. */
    Timeline* timeline = &grown[node->timeline_count++];
    *timeline = (Timeline){pin, NULL, 0, 0};
    /* The level before the first change is the first sample of the bound buffer, so the plan's
       values must be set before this runs. */
    double held = node->instance.bound[pin][0];
    int64_t since = 0;
    /* Each change closes the held stretch before it. With 0.5 held, a ramp to 1 over [100, 200)
       gives 0.5 over [0, 100), the line from 0.5 to 1, and then 1 from 200 on; its events are
       streaming at 100 and changed once at 200. */
    for (size_t k = 0; k < count; ++k) {
        const PlanChange* change = changes[k];
        if (AddSegment(timeline, (Segment){since, change->time, held, held}) != 0) return -1;
        if (change->end < 0) {
            Queue(node, (Event){change->time, pin, PS_CHANGED_ONCE, -1});
            since = change->time;
        } else {
            const double from = change->has_from ? change->from : held;
            if (AddSegment(timeline, (Segment){change->time, change->end, from, change->value}) != 0) return -1;
            Queue(node, (Event){change->time, pin, PS_STREAMING, -1});
            Queue(node, (Event){change->end, pin, PS_CHANGED_ONCE, -1});
            since = change->end;
        }
        held = change->value;
    }
    return AddSegment(timeline, (Segment){since, kForever, held, held});
}

static int BuildTimelines(Patch* patch) {
    const Plan* plan = patch->plan;
    /* Pointers are sorted instead of the changes themselves, as the plan is const. */
    const PlanChange** sorted = malloc((plan->change_count + 1) * sizeof *sorted);
    if (sorted == NULL) return -1;
    for (size_t i = 0; i < plan->change_count; ++i) sorted[i] = &plan->changes[i];
    qsort(sorted, plan->change_count, sizeof *sorted, ByPinThenTime);
    int result = 0;
    for (size_t i = 0; i < plan->change_count && result == 0;) {
        size_t last = i;
        /* Finds the end of the run that shares one node and pin, so that a pin gets a single
           timeline holding all its changes. */
        while (last < plan->change_count && sorted[last]->node == sorted[i]->node &&
               sorted[last]->pin == sorted[i]->pin)
            ++last;
        result = BuildTimeline(&patch->nodes[sorted[i]->node], sorted + i, last - i);
        i = last;
    }
    free(sorted);
    return result;
}

/* Writes the block's samples of the automated inputs straight into their bound buffers, before the
   module is called. */
static void FillDriven(Node* node, int64_t start, int32_t count) {
    for (size_t i = 0; i < node->timeline_count; ++i) {
        Timeline* timeline = &node->timelines[i];
        float* buffer = node->instance.bound[timeline->pin];
        for (int32_t k = 0; k < count; ++k) {
            /* A loop and not a single step, because segments can be empty: a change at time 0
               leaves a held stretch [0, 0) in front of it. */
            const int64_t t = start + k;
            while (t >= timeline->segments[timeline->cursor].end) ++timeline->cursor;
            const Segment* s = &timeline->segments[timeline->cursor];
            /* The end value belongs to the next segment: a ramp from 0 to 1 over [100, 104) gives
               0, 0.25, 0.5, 0.75, and sample 104 is the first at 1. */
            const double position = s->to == s->from ? 0.0 : (double)(t - s->start) / (double)(s->end - s->start);
            buffer[k] = (float)(s->from + (s->to - s->from) * position);
        }
    }
}

/* Changes due at clock 0 are folded into the one status each input gets at open. */
static void DeliverInitialStatus(Node* node) {
    Instance* instance = &node->instance;
    int32_t* status = malloc(((size_t)instance->pin_count + 1) * sizeof *status);
    if (status == NULL) {
        node->patch->failed = 1;
        return;
    }
    /* The default for inputs with no event due. A later event for the same pin overwrites an
       earlier one, so a ramp that starts at 0 sends streaming alone, not changed once and then
       streaming. */
    for (int32_t pin = 0; pin < instance->pin_count; ++pin) status[pin] = PS_CHANGED_ONCE;
    while (node->head < node->pending_count && node->pending[node->head].time <= 0) {
        const Event* event = &node->pending[node->head++];
        status[event->pin] = event->status;
        if (event->choice >= 0) SetInstanceChoice(instance, event->pin, (int16_t)event->choice);
    }
    /* Sent only after the loop above has written the choices, so the first status already finds
       all of them in place. */
    for (int32_t pin = 0; pin < instance->pin_count; ++pin)
        if (instance->pins[pin].direction == DR_IN) SendInstanceStatus(instance, pin, status[pin]);
    free(status);
}

/* Renders one module's share of the block, cutting it at event times so that a status arrives
   exactly at its sample. In a block from 1024 to 2048 with an event at 1300, the spans are 276 and
   748 samples. */
static void RenderNode(Patch* patch, Node* node, int32_t count) {
    Instance* instance = &node->instance;
    instance->block_start = instance->clock;
    FillDriven(node, patch->clock, count);
    /* The open-time statuses wait for the first block, when the modules feeding this one
     * have written their first samples. */
    if (!node->started) {
        DeliverInitialStatus(node);
        node->started = 1;
    }
    const int64_t end = patch->clock + count;
    int64_t now = patch->clock;
    while (now < end) {
        /* Takes everything due at or before `now`, including events that came in late. What
           remains is later than `now`, so the next span has at least one sample and the outer loop
           ends. */
        while (node->head < node->pending_count && node->pending[node->head].time <= now) {
            const Event event = node->pending[node->head++];
            if (event.choice >= 0) SetInstanceChoice(instance, event.pin, (int16_t)event.choice);
            SendInstanceStatus(instance, event.pin, event.status);
        }
        int64_t next = end;
        /* An event exactly at `end` is left for the next block, where it falls on the first
           sample. */
        if (node->head < node->pending_count && node->pending[node->head].time < end)
            next = node->pending[node->head].time;
        const int32_t span = (int32_t)(next - now);
        /* Looked up again for each span, after its events, so a change of the sleep state counts
           within the block. While asleep the module is not called, but its clock must keep up with
           the patch clock. */
        if (instance->sleeping)
            instance->clock += span;
        else
            ProcessInstance(instance, span);
        now = next;
    }
}

/* Guards the plan's indices before they are used on the arrays. It needs the node's instance to
   exist, since the pin count comes from there. */
static int InRange(const Patch* patch, int node, int32_t pin) {
    return node >= 0 && node < patch->node_count && pin >= 0 && pin < patch->nodes[node].instance.pin_count;
}

/* Every pin the plan names exists, values go to unconnected inputs of their type. */
static int CheckPlan(const Patch* patch) {
    const Plan* plan = patch->plan;
    for (size_t i = 0; i < plan->link_count; ++i)
        if (!InRange(patch, plan->links[i].from_node, plan->links[i].from_pin) ||
            !InRange(patch, plan->links[i].to_node, plan->links[i].to_pin))
            return -1;
    for (size_t i = 0; i < plan->value_count; ++i)
        if (!InRange(patch, plan->values[i].node, plan->values[i].pin)) return -1;
    for (size_t i = 0; i < plan->change_count; ++i)
        if (!InRange(patch, plan->changes[i].node, plan->changes[i].pin)) return -1;
    for (size_t i = 0; i < plan->record_count; ++i)
        if (!InRange(patch, plan->records[i].node, plan->records[i].pin)) return -1;
    return 0;
}

/* Shared exit for failed steps of OpenPatch: writes the message, then frees whatever has been
   built so far. */
static Patch* Fail(Patch* patch, char* error, size_t error_size, const char* message) {
    snprintf(error, error_size, "%s", message);
    ClosePatch(patch);
    return NULL;
}

Patch* OpenPatch(const Plan* plan, const char* module_folder, char* error, size_t error_size) {
    if (plan->block_size < 1 || plan->module_count < 1) {
        snprintf(error, error_size, "the plan needs a block size and a module");
        return NULL;
    }
    Patch* patch = calloc(1, sizeof *patch);
    if (patch == NULL) return NULL;
    patch->plan = plan;
    /* Never resized afterwards: the instances keep pointers to these nodes as their observer
       context. */
    patch->nodes = calloc((size_t)plan->module_count, sizeof *patch->nodes);
    patch->order = calloc((size_t)plan->module_count, sizeof *patch->order);
    if (patch->nodes == NULL || patch->order == NULL) return Fail(patch, error, error_size, "out of memory");
    for (int n = 0; n < plan->module_count; ++n) {
        Node* node = &patch->nodes[n];
        node->patch = patch;
        node->index = n;
        /* The loader was handed `error` itself, so its message is kept and Fail, which would
           overwrite it, is not used. */
        if (LoadModuleLibrary(module_folder, plan->libraries[n], &node->library, error, error_size) != 0) {
            ClosePatch(patch);
            return NULL;
        }
        /* Raised only once the library is loaded, so ClosePatch visits this node even if making
           the instance fails, but not the ones after it. */
        patch->node_count = n + 1;
        if (CreateInstance(&node->library, &node->instance) != 0)
            return Fail(patch, error, error_size, "a module refused to make an object");
    }
    /* Has to come before ComputeOrder and the wiring, which index arrays by the plan's node and
       pin numbers without a check. */
    if (CheckPlan(patch) != 0) return Fail(patch, error, error_size, "the plan names a pin a module lacks");
    if (ComputeOrder(patch) != 0) return Fail(patch, error, error_size, "the connections form a cycle");
    for (int n = 0; n < patch->node_count; ++n) {
        Node* node = &patch->nodes[n];
        /* Set before the instance is opened, so a status sent during opening would be passed on
           too. */
        node->instance.observer = PassStatus;
        node->instance.observer_context = node;
        if (OpenInstance(&node->instance, plan->sample_rate, plan->block_size) != 0)
            return Fail(patch, error, error_size, "out of memory");
    }
    for (size_t i = 0; i < plan->link_count; ++i) {
        const PlanLink* link = &plan->links[i];
        /* The input gets the source's own output buffer, not a copy, so what the source writes in
           a block is there when the receiver runs later in that block. */
        BindInstanceBuffer(&patch->nodes[link->to_node].instance, link->to_pin,
                           patch->nodes[link->from_node].instance.bound[link->from_pin]);
    }
    for (size_t i = 0; i < plan->value_count; ++i) {
        const PlanValue* value = &plan->values[i];
        Instance* instance = &patch->nodes[value->node].instance;
        if (value->is_choice)
            SetInstanceChoice(instance, value->pin, value->choice);
        else
            SetInstanceValue(instance, value->pin, value->value);
    }
    if (BuildTimelines(patch) != 0 || patch->failed) return Fail(patch, error, error_size, "out of memory");
    return patch;
}

int RenderPatchBlock(Patch* patch, int32_t count) {
    /* Sources come before the modules they feed, so samples and statuses made in this block reach
       the receivers within it. The clock moves only after the loop, as the nodes all render the
       same stretch. */
    for (int i = 0; i < patch->node_count; ++i) RenderNode(patch, &patch->nodes[patch->order[i]], count);
    patch->clock += count;
    /* The flag is never cleared, so after one failure every later call returns -1 as well. */
    return patch->failed ? -1 : 0;
}

/* Returns the live buffer, which the next block overwrites. `channel` counts the plan's record
   lines from 0 and must be below `record_count`. */
const float* RecordedSamples(Patch* patch, size_t channel) {
    const PlanPin* pin = &patch->plan->records[channel];
    return patch->nodes[pin->node].instance.bound[pin->pin];
}

void ClosePatch(Patch* patch) {
    if (patch == NULL) return;
    for (int n = 0; n < patch->node_count; ++n) {
        Node* node = &patch->nodes[n];
        /* The instance is closed while its library is still loaded, since the module's code lives
           there. */
        CloseInstance(&node->instance);
        UnloadModuleLibrary(&node->library);
        for (size_t i = 0; i < node->timeline_count; ++i) free(node->timelines[i].segments);
        free(node->timelines);
        free(node->pending);
    }
    free(patch->nodes);
    free(patch->order);
    free(patch);
}
