/* Reads a plan: one directive per line, numbers only apart from the library names. Floats
 * are written as their 32-bit patterns in hex, so every value arrives with its exact bits. */
#include "plan.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Reinterprets the low 32 bits as a float, so 3f800000 becomes 1.0. The narrowing matters where
   unsigned long has 64 bits, and memcpy avoids reading an integer through a float pointer. */
static float FloatFromBits(unsigned long bits) {
    uint32_t word = (uint32_t)bits;
    float value;
    memcpy(&value, &word, sizeof value);
    return value;
}

/* Grows an array by one element, returning the new element or null. */
static void* Append(void** items, size_t* count, size_t size) {
    /* The result goes into its own variable: if realloc fails, the old array and count stay valid
       and FreePlan can still release them. */
    void* grown = realloc(*items, (*count + 1) * size);
    if (grown == NULL) return NULL;
    *items = grown;
    /* The address is taken at the old count, which then goes up. The new element is not
       initialised, so the caller must fill it. */
    return (char*)grown + (*count)++ * size;
}

/* Adds one line to the plan. A directive counts only if all its fields parse: "connect 0 1 2"
   yields three numbers instead of four, matches no branch and ends in the error at the bottom.
   Node numbers are not checked here but in OpenPatch, so a line may name a module listed further
   down. */
static int ReadLine(Plan* plan, const char* line, char* error, size_t error_size) {
    char word[16] = "";
    char text[256] = "";
    unsigned long bits = 0, from_bits = 0;
    long long a = 0, b = 0;
    int node = 0, node2 = 0, pin = 0, pin2 = 0, index = 0;
    /* An empty line gives no word and is skipped like a comment. */
    if (sscanf(line, "%15s", word) != 1 || word[0] == '#') return 0;
    if (strcmp(word, "rate") == 0 && sscanf(line, "%*s %lx", &bits) == 1) {
        plan->sample_rate = FloatFromBits(bits);
    } else if (strcmp(word, "block") == 0 && sscanf(line, "%*s %d", &index) == 1) {
        plan->block_size = index;
    } else if (strcmp(word, "length") == 0 && sscanf(line, "%*s %lld", &a) == 1) {
        plan->length = a;
    } else if (strcmp(word, "module") == 0 && sscanf(line, "%*s %255s", text) == 1) {
        /* Works on a copy of the count and stores it only when the name is in place, so FreePlan
           never meets a slot without a name. */
        size_t count = (size_t)plan->module_count;
        char** slot = Append((void**)&plan->libraries, &count, sizeof *slot);
        if (slot == NULL || (*slot = malloc(strlen(text) + 1)) == NULL) return -1;
        strcpy(*slot, text);
        plan->module_count = (int)count;
    } else if (strcmp(word, "value") == 0 && sscanf(line, "%*s %d %d %lx", &node, &pin, &bits) == 3) {
        /* Values and choices share one list in file order; OpenPatch applies them in that order,
           so the last line for a pin is applied last. */
        PlanValue* v = Append((void**)&plan->values, &plan->value_count, sizeof *v);
        if (v == NULL) return -1;
        *v = (PlanValue){node, pin, 0, FloatFromBits(bits), 0};
    } else if (strcmp(word, "choice") == 0 && sscanf(line, "%*s %d %d %d", &node, &pin, &index) == 3) {
        PlanValue* v = Append((void**)&plan->values, &plan->value_count, sizeof *v);
        if (v == NULL) return -1;
        *v = (PlanValue){node, pin, 1, 0.0f, (int16_t)index};
    } else if (strcmp(word, "connect") == 0 &&
               sscanf(line, "%*s %d %d %d %d", &node, &pin, &node2, &pin2) == 4) {
        PlanLink* l = Append((void**)&plan->links, &plan->link_count, sizeof *l);
        if (l == NULL) return -1;
        *l = (PlanLink){node, pin, node2, pin2};
    } else if (strcmp(word, "set") == 0 && sscanf(line, "%*s %d %d %lld %lx", &node, &pin, &a, &bits) == 4) {
        /* Append has already raised `change_count`, so `order` starts at 1; only its relative size
           is used, to sort changes of equal time. */
        PlanChange* c = Append((void**)&plan->changes, &plan->change_count, sizeof *c);
        if (c == NULL) return -1;
        *c = (PlanChange){node, pin, a, -1, 0, 0.0f, FloatFromBits(bits), -1, plan->change_count};
    } else if (strcmp(word, "pick") == 0 && sscanf(line, "%*s %d %d %lld %d", &node, &pin, &a, &index) == 4) {
        PlanChange* c = Append((void**)&plan->changes, &plan->change_count, sizeof *c);
        if (c == NULL) return -1;
        *c = (PlanChange){node, pin, a, -1, 0, 0.0f, 0.0f, index, plan->change_count};
    } else if (strcmp(word, "ramp") == 0 &&
               sscanf(line, "%*s %d %d %lld %lld %15s %lx", &node, &pin, &a, &b, text, &bits) == 6) {
        /* The start is read as text because it may be the word "held" instead of a bit pattern. In
           that case BuildTimeline starts the ramp from the value held before it. */
        const int has_from = strcmp(text, "held") != 0;
        if (has_from) from_bits = strtoul(text, NULL, 16);
        PlanChange* c = Append((void**)&plan->changes, &plan->change_count, sizeof *c);
        if (c == NULL) return -1;
        *c = (PlanChange){node, pin, a, b, has_from, FloatFromBits(from_bits), FloatFromBits(bits), -1,
                          plan->change_count};
    } else if (strcmp(word, "record") == 0 && sscanf(line, "%*s %d %d", &node, &pin) == 2) {
        /* The position among the record lines is the channel number that RecordedSamples takes. */
        PlanPin* r = Append((void**)&plan->records, &plan->record_count, sizeof *r);
        if (r == NULL) return -1;
        *r = (PlanPin){node, pin};
    } else {
        snprintf(error, error_size, "cannot read the line \"%s\"", line);
        return -1;
    }
    return 0;
}

int ReadPlan(const char* path, Plan* plan, char* error, size_t error_size) {
    char line[512];
    FILE* file = fopen(path, "r");
    /* Done before the file is checked, so FreePlan can be called after any failure. What was read
       before a bad line stays in the plan until then. */
    memset(plan, 0, sizeof *plan);
    /* These two defaults stand when the file has no "rate" or "block" line. */
    plan->sample_rate = 44100.0f;
    plan->block_size = 1024;
    if (file == NULL) {
        snprintf(error, error_size, "%s: cannot read the plan", path);
        return -1;
    }
    /* Written in advance because ReadLine returns -1 without a message when memory runs out; for
       an unreadable line it puts its own text over this. Only the return value tells success. */
    snprintf(error, error_size, "%s: out of memory", path);
    while (fgets(line, sizeof line, file) != NULL) {
        /* Cuts both kinds of line ending, and changes nothing on a last line that has none. */
        line[strcspn(line, "\r\n")] = '\0';
        if (ReadLine(plan, line, error, error_size) != 0) {
            fclose(file);
            return -1;
        }
    }
    fclose(file);
    return 0;
}

void FreePlan(Plan* plan) {
    for (int i = 0; i < plan->module_count; ++i) free(plan->libraries[i]);
    free(plan->libraries);
    free(plan->values);
    free(plan->links);
    free(plan->changes);
    free(plan->records);
    /* Clears the pointers and counts, so a second call frees nothing twice. */
    memset(plan, 0, sizeof *plan);
}
