// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Picture sources and the frame-to-picture encoder.
void ucAniGIF::put_AnimatedGIF(rt::ObjectRef&) { NOT_BUILT("AnimatedGIF"); }
void ucAniGIF::putref_AnimatedGIF(rt::ObjectRef&) { NOT_BUILT("AnimatedGIF"); }
rt::ObjectRef ucAniGIF::get_AnimatedGIF() { NOT_BUILT("AnimatedGIF"); }
Bool16 ucAniGIF::LoadAnimatedGIF_File(std::string) { NOT_BUILT("LoadAnimatedGIF_File"); }
Bool16 ucAniGIF::LoadAnimatedGIF_Array(rt::ByteArray&) { NOT_BUILT("LoadAnimatedGIF_Array"); }

}  // namespace anigif
