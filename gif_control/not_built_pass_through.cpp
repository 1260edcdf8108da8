// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

// Turns a call to each member defined here into a run-time error carrying the name given in
// quotes, so no caller goes on with an invented value. The parameters are unnamed because none is
// read, and no state of the control changes before the error. Members with a result have no return
// statement, so they rely on RaiseNotSupported not coming back.
#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Pass-through members and events.
int32_t ucAniGIF::get_CurrentFrame() { NOT_BUILT("CurrentFrame"); }
// Property accessors pass the bare property name, so reading and writing Enabled raise the same
// text.
void ucAniGIF::put_Enabled(Bool16&) { NOT_BUILT("Enabled"); }
Bool16 ucAniGIF::get_Enabled() { NOT_BUILT("Enabled"); }
void ucAniGIF::put_FrameCount(int32_t&) { NOT_BUILT("FrameCount"); }
int32_t ucAniGIF::get_FrameCount() { NOT_BUILT("FrameCount"); }
void ucAniGIF::put_MouseIcon(rt::ObjectRef&) { NOT_BUILT("MouseIcon"); }
void ucAniGIF::putref_MouseIcon(rt::ObjectRef&) { NOT_BUILT("MouseIcon"); }
rt::ObjectRef ucAniGIF::get_MouseIcon() { NOT_BUILT("MouseIcon"); }
void ucAniGIF::put_MousePointer(int32_t&) { NOT_BUILT("MousePointer"); }
int32_t ucAniGIF::get_MousePointer() { NOT_BUILT("MousePointer"); }
void ucAniGIF::put_OffsetX(int32_t&) { NOT_BUILT("OffsetX"); }
int32_t ucAniGIF::get_OffsetX() { NOT_BUILT("OffsetX"); }
void ucAniGIF::put_OffsetY(int32_t&) { NOT_BUILT("OffsetY"); }
int32_t ucAniGIF::get_OffsetY() { NOT_BUILT("OffsetY"); }
int32_t ucAniGIF::get_BackColor() { NOT_BUILT("BackColor"); }
void ucAniGIF::put_BackColor(int32_t) { NOT_BUILT("BackColor"); }
int32_t ucAniGIF::get_BackStyle() { NOT_BUILT("BackStyle"); }
void ucAniGIF::put_BackStyle(int32_t) { NOT_BUILT("BackStyle"); }
void ucAniGIF::Refresh() { NOT_BUILT("Refresh"); }
// The int16_t reference is not written before the error, so the caller's variable keeps its value.
void ucAniGIF::UserControl_HitTest(float, float, int16_t&) { NOT_BUILT("UserControl_HitTest"); }
void ucAniGIF::UserControl_Click() { NOT_BUILT("UserControl_Click"); }
void ucAniGIF::UserControl_MouseDown(int16_t, int16_t, float, float) { NOT_BUILT("UserControl_MouseDown"); }
void ucAniGIF::UserControl_MouseMove(int16_t, int16_t, float, float) { NOT_BUILT("UserControl_MouseMove"); }
void ucAniGIF::UserControl_MouseUp(int16_t, int16_t, float, float) { NOT_BUILT("UserControl_MouseUp"); }

}  // namespace anigif
