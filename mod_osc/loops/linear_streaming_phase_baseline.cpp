// The sample loops of RenderLinear (Khz and Hz volt modes: each Pitch sample times a factor)
// under a streaming Phase, in baseline (SSE2) instructions, on every target:
// RenderLoop<LinearIncrement, Shape, StreamingPhase> for each of the 19 shapes.
#include "mod_osc/render_loop.h"

namespace mod_osc {

MOD_OSC_LOOPS_OF_EVERY_SHAPE(, RenderLoop, LinearIncrement, StreamingPhase)

}  // namespace mod_osc
