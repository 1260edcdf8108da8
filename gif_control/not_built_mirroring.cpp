// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Mirroring.
void ucAniGIF::put_Mirrored(int32_t&) { NOT_BUILT("Mirrored"); }
int32_t ucAniGIF::get_Mirrored() { NOT_BUILT("Mirrored"); }
// Until mirroring is built, only the unmirrored style can be shown: clear the frame-1 mark
// and refuse any flip.
void ucAniGIF::MirrorFrames(int32_t OldStyle, Bool16, Bool16) {
    Mirrored &= ~0x20;
    if ((OldStyle ^ Mirrored) & 3) NOT_BUILT("MirrorFrames");
}

}  // namespace anigif
