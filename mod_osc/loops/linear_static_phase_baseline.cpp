// The sample loops of RenderLinear (Khz and Hz volt modes: each Pitch sample times a factor)
// under a static Phase, in baseline (SSE2) instructions, on every target:
// RenderLoop<LinearIncrement, Shape, StaticPhase> for each of the 19 shapes.
#include "mod_osc/render_loop.h"

namespace mod_osc {

MOD_OSC_LOOPS_OF_EVERY_SHAPE(, RenderLoop, LinearIncrement, StaticPhase)

}  // namespace mod_osc
