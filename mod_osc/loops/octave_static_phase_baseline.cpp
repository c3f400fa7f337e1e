// The sample loops of RenderOctave (Oct volt mode: the octave rule on each Pitch sample)
// under a static Phase, in baseline (SSE2) instructions, on every target:
// RenderLoop<OctaveIncrement, Shape, StaticPhase> for each of the 19 shapes.
#include "mod_osc/render_loop.h"

namespace mod_osc {

MOD_OSC_LOOPS_OF_EVERY_SHAPE(, RenderLoop, OctaveIncrement, StaticPhase)

}  // namespace mod_osc
