// The sample loops of RenderLinear (Khz and Hz volt modes: each Pitch sample times a factor)
// under a static Phase, in AVX2 instructions (x86-64 only, chosen at run time):
// RenderLoopAvx2<LinearIncrement, Shape, StaticPhase> for each of the 19 shapes.
#include "mod_osc/render_loop.h"

namespace mod_osc {

#if MOD_OSC_AVX2_LOOPS
MOD_OSC_LOOPS_OF_EVERY_SHAPE(, RenderLoopAvx2, LinearIncrement, StaticPhase)
#endif

}  // namespace mod_osc
