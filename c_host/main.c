/* c_host: renders a plan through the module libraries of a folder and writes the recorded
 * pins as raw little-endian 32-bit floats, one frame of all channels per sample. With
 * --fp-state it makes every call into a module in the given x87 control word and MXCSR and
 * fails when a call hands back another state, its status flags included; with --fp-traps as
 * well, every exception is unmasked in that state, so that a call computing in it traps. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "call_state.h"
#include "patch.h"
#include "plan.h"

static int Render(const Plan* plan, const char* module_folder, FILE* out) {
    char error[1200];
    Patch* patch = OpenPatch(plan, module_folder, error, sizeof error);
    if (patch == NULL) {
        fprintf(stderr, "c_host: %s\n", error);
        return 2;
    }
    for (int64_t done = 0; done < plan->length;) {
        const int32_t count = plan->length - done < plan->block_size ? (int32_t)(plan->length - done)
                                                                      : plan->block_size;
        if (RenderPatchBlock(patch, count) != 0) {
            fprintf(stderr, "c_host: out of memory\n");
            ClosePatch(patch);
            return 1;
        }
        for (int32_t k = 0; k < count; ++k)
            for (size_t channel = 0; channel < plan->record_count; ++channel)
                fwrite(&RecordedSamples(patch, channel)[k], sizeof(float), 1, out);
        done += count;
    }
    ClosePatch(patch);
    return 0;
}

static const char kUsage[] = "usage: c_host [--fp-state X87_CONTROL:MXCSR [--fp-traps]] PLAN MODULE_FOLDER OUT.f32\n";

int main(int argc, char** argv) {
    char error[1200];
    if (argc >= 3 && strcmp(argv[1], "--fp-state") == 0) {
        CallFpState state;
        if (ParseCallFpState(argv[2], &state, error, sizeof error) != 0) {
            fprintf(stderr, "c_host: %s\n", error);
            return 2;
        }
        argc -= 2;
        argv += 2;
        if (argc >= 2 && strcmp(argv[1], "--fp-traps") == 0) {
            state = UnmaskedCallFpState(state);
            --argc;
            ++argv;
        }
        UseCallFpState(&state);
    }
    if (argc != 4) {
        fputs(kUsage, stderr);
        return 2;
    }
    Plan plan;
    if (ReadPlan(argv[1], &plan, error, sizeof error) != 0) {
        fprintf(stderr, "c_host: %s\n", error);
        FreePlan(&plan);
        return 2;
    }
    FILE* out = fopen(argv[3], "wb");
    if (out == NULL) {
        fprintf(stderr, "c_host: %s: cannot write\n", argv[3]);
        FreePlan(&plan);
        return 2;
    }
    int result = Render(&plan, argv[2], out);
    if (fclose(out) != 0 && result == 0) {
        fprintf(stderr, "c_host: %s: cannot write\n", argv[3]);
        result = 1;
    }
    if (CallFpStateReport(error, sizeof error) != 0) {
        fprintf(stderr, "c_host: %s\n", error);
        if (result == 0) result = 1;
    }
    FreePlan(&plan);
    return result;
}
