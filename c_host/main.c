/* c_host: renders a plan through the module libraries of a folder and writes the recorded
 * pins as raw little-endian 32-bit floats, one frame of all channels per sample. */
#include <stdio.h>
#include <stdlib.h>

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

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: c_host PLAN MODULE_FOLDER OUT.f32\n");
        return 2;
    }
    Plan plan;
    char error[1200];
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
    FreePlan(&plan);
    return result;
}
