// The sample loops of RenderBlock (one increment for the whole call)
// under a streaming Phase, in baseline (SSE2) instructions, on every target:
// RenderLoop<BlockIncrement, Shape, StreamingPhase> for each of the 19 shapes.
#include "mod_osc/render_loop.h"

namespace mod_osc {

MOD_OSC_LOOPS_OF_EVERY_SHAPE(, RenderLoop, BlockIncrement, StreamingPhase)

}  // namespace mod_osc
