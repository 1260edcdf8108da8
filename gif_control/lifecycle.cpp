// Construction and the run-mode query.
#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/user/user.h"

namespace anigif {

ucAniGIF::ucAniGIF(rt::UserControlHost& host) : UserControl(host) {}

void ucAniGIF::UserControl_Initialize() {
    // Every size and position the control computes is in pixels.
    UserControl.SetScaleMode(rt::kUnitPixels);
    MinFrameDelay = kDefaultMinFrameDelay;
    StretchMode = kDefaultStretch;
    DelayAnimation = kDefaultDelayAnimation;
    // The pen of the outline drawn in a design environment: dotted, in the window-frame colour.
    UserControl.SetDrawStyle(rt::kDrawStyleDot);
    UserControl.SetForeColor(user::kOleWindowFrame);
}

Bool16 ucAniGIF::IsUserMode() {
    // A host that cannot answer (none yet, or one tearing the control down) counts as a
    // design environment.
    return TrapEverything([&] { return UserControl.AmbientUserMode(); }).value_or(false);
}

}  // namespace anigif
