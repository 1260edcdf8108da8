// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Animation timer and playback.
void ucAniGIF::put_MinFrameDelay(int32_t) { NOT_BUILT("MinFrameDelay"); }
int32_t ucAniGIF::get_MinFrameDelay() { NOT_BUILT("MinFrameDelay"); }
void ucAniGIF::put_Loops(int32_t&) { NOT_BUILT("Loops"); }
int32_t ucAniGIF::get_Loops() { NOT_BUILT("Loops"); }
int32_t ucAniGIF::get_LoopsRemaining() { NOT_BUILT("LoopsRemaining"); }
void ucAniGIF::put_Action(int32_t&) { NOT_BUILT("Action"); }
int32_t ucAniGIF::get_Action() { NOT_BUILT("Action"); }
void ucAniGIF::put_DelayAnimation(int32_t&) { NOT_BUILT("DelayAnimation"); }
int32_t ucAniGIF::get_DelayAnimation() { NOT_BUILT("DelayAnimation"); }
void ucAniGIF::put_SteppedDelay(int32_t) { NOT_BUILT("SteppedDelay"); }
int32_t ucAniGIF::get_SteppedDelay() { NOT_BUILT("SteppedDelay"); }
void ucAniGIF::UserControl_Hide() { NOT_BUILT("UserControl_Hide"); }
// Until playback is built: stopping works (nothing is ever armed), starting is refused.
Bool16 ucAniGIF::SetAnimationTimer(Bool16 StartTimer, Bool16) {
    if (StartTimer) return false;
    TimerID = 0;
    Action = 0;
    return true;
}
int32_t ucAniGIF::AnimationTimerProc(HWND, uint32_t, uintptr_t, uint32_t) { NOT_BUILT("AnimationTimerProc"); }
void ucAniGIF::AnimationTimerProcEntry(ucAniGIF*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, int32_t* result) {
    *result = 0;
}

}  // namespace anigif
