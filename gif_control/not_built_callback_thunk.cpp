// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Timer callback thunk.
uintptr_t ucAniGIF::cb_Callback(int32_t, int32_t, int32_t, ucAniGIF*, Bool16) { NOT_BUILT("cb_Callback"); }
uintptr_t ucAniGIF::FindCallbackAddress(ucAniGIF*, int32_t) { NOT_BUILT("FindCallbackAddress"); }
void ucAniGIF::FindMethodTableStart(const MethodSlot*, const MethodSlot*&, Bool16&) { NOT_BUILT("FindMethodTableStart"); }
void ucAniGIF::FreeCallbackThunk() {}

}  // namespace anigif
