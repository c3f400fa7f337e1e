// The sample loops of RenderOctave (Oct volt mode: the octave rule on each Pitch sample)
// under a static Phase, in AVX2 instructions (x86-64 only, chosen at run time):
// RenderLoopAvx2<OctaveIncrement, Shape, StaticPhase> for each of the 19 shapes.
#include "mod_osc/render_loop.h"

namespace mod_osc {

#if MOD_OSC_AVX2_LOOPS
MOD_OSC_LOOPS_OF_EVERY_SHAPE(, RenderLoopAvx2, OctaveIncrement, StaticPhase)
#endif

}  // namespace mod_osc
