// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Remote load.
void ucAniGIF::LoadAnimatedGIF_Remote(std::string) { NOT_BUILT("LoadAnimatedGIF_Remote"); }
void ucAniGIF::UserControl_AsyncReadComplete(rt::AsyncProperty&) { NOT_BUILT("UserControl_AsyncReadComplete"); }
void ucAniGIF::UserControl_AsyncReadProgress(rt::AsyncProperty&) { NOT_BUILT("UserControl_AsyncReadProgress"); }

}  // namespace anigif
