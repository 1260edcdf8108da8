// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// The frame-to-picture encoder.
rt::ObjectRef ucAniGIF::get_AnimatedGIF() { NOT_BUILT("AnimatedGIF"); }

}  // namespace anigif
