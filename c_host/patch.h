/* A plan's modules wired and rendered block by block, as the headless host renders a patch:
 * feeding modules first, statuses passed along connections, calls split at event times,
 * sleeping modules skipped. */
#ifndef C_HOST_PATCH_H
#define C_HOST_PATCH_H

#include <stddef.h>
#include <stdint.h>

#include "instance.h"
#include "plan.h"

typedef struct Patch Patch;

/* Loads every library from `module_folder`, makes, wires and opens the instances. Returns
 * null with a message in `error`. */
Patch* OpenPatch(const Plan* plan, const char* module_folder, char* error, size_t error_size);
/* Renders `count` samples (1 to the block size) from the current clock. Returns 0, or -1
 * when memory for the events ran out. */
int RenderPatchBlock(Patch* patch, int32_t count);
/* The block just rendered of the plan's recorded pin `channel`. */
const float* RecordedSamples(Patch* patch, size_t channel);
void ClosePatch(Patch* patch);

#endif
