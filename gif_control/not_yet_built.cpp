// Members whose behaviour this build does not provide yet. Each raises a run-time error
// that names it; a concern's own file replaces its entries here as it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

// Raises a run-time error from nearly every member defined here, passing the name to report
// through one macro. Two members return normally instead: FreeCallbackThunk does nothing and
// AnimationTimerProcEntry stores a zero result. Members with a result have no return statement, so
// RaiseNotSupported must not come back to them. A non-inline member may be defined only once in a
// program, so an entry has to leave this file when another linked file defines the same member.
#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Picture sources and the frame-to-picture encoder.
void ucAniGIF::put_AnimatedGIF(rt::ObjectRef&) { NOT_BUILT("AnimatedGIF"); }
// Both ways of assigning the property, and reading it, report the same name, so the error text
// does not tell which one was called.
void ucAniGIF::putref_AnimatedGIF(rt::ObjectRef&) { NOT_BUILT("AnimatedGIF"); }
rt::ObjectRef ucAniGIF::get_AnimatedGIF() { NOT_BUILT("AnimatedGIF"); }
// The load raises rather than returning false, so a caller that only tests the Bool16 result does
// not see this as an ordinary failed load.
Bool16 ucAniGIF::LoadAnimatedGIF_File(std::string) { NOT_BUILT("LoadAnimatedGIF_File"); }
Bool16 ucAniGIF::LoadAnimatedGIF_Array(rt::ByteArray&) { NOT_BUILT("LoadAnimatedGIF_Array"); }

// Remote load.
void ucAniGIF::LoadAnimatedGIF_Remote(std::string) { NOT_BUILT("LoadAnimatedGIF_Remote"); }
void ucAniGIF::UserControl_AsyncReadComplete(rt::AsyncProperty&) { NOT_BUILT("UserControl_AsyncReadComplete"); }
void ucAniGIF::UserControl_AsyncReadProgress(rt::AsyncProperty&) { NOT_BUILT("UserControl_AsyncReadProgress"); }

// Colour-table access.
Bool16 ucAniGIF::GetPalette(int32_t, rt::Array<int32_t>&) { NOT_BUILT("GetPalette"); }
// The array is passed by reference but not touched before the error; the caller's elements and
// bounds stay as they were.
Bool16 ucAniGIF::SetPalette(int32_t, rt::Array<int32_t>&) { NOT_BUILT("SetPalette"); }
Bool16 ucAniGIF::CacheColorTables() { NOT_BUILT("CacheColorTables"); }
Bool16 ucAniGIF::RestoreColorTables(Bool16&) { NOT_BUILT("RestoreColorTables"); }

// Pass-through members and events.
int32_t ucAniGIF::get_CurrentFrame() { NOT_BUILT("CurrentFrame"); }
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
// Handlers report their full member name, while property accessors drop the get_ or put_ prefix.
void ucAniGIF::UserControl_HitTest(float, float, int16_t&) { NOT_BUILT("UserControl_HitTest"); }
void ucAniGIF::UserControl_Click() { NOT_BUILT("UserControl_Click"); }
void ucAniGIF::UserControl_MouseDown(int16_t, int16_t, float, float) { NOT_BUILT("UserControl_MouseDown"); }
void ucAniGIF::UserControl_MouseMove(int16_t, int16_t, float, float) { NOT_BUILT("UserControl_MouseMove"); }
void ucAniGIF::UserControl_MouseUp(int16_t, int16_t, float, float) { NOT_BUILT("UserControl_MouseUp"); }

// Property persistence.
void ucAniGIF::UserControl_ReadProperties(rt::PropertyBag&) { NOT_BUILT("UserControl_ReadProperties"); }
// Nothing is written to the bag before the error.
void ucAniGIF::UserControl_WriteProperties(rt::PropertyBag&) { NOT_BUILT("UserControl_WriteProperties"); }

// Mirroring.
void ucAniGIF::put_Mirrored(int32_t&) { NOT_BUILT("Mirrored"); }
int32_t ucAniGIF::get_Mirrored() { NOT_BUILT("Mirrored"); }
// Raises whatever the arguments are, even when no flip is needed. With OldStyle 0 and Mirrored 0,
// mirroring.cpp computes (0 ^ 0) & 3 = 0 and returns quietly, but here the same call is an error.
void ucAniGIF::MirrorFrames(int32_t, Bool16, Bool16) { NOT_BUILT("MirrorFrames"); }

// Animation timer and playback.
void ucAniGIF::put_MinFrameDelay(int32_t) { NOT_BUILT("MinFrameDelay"); }
int32_t ucAniGIF::get_MinFrameDelay() { NOT_BUILT("MinFrameDelay"); }
void ucAniGIF::put_Loops(int32_t&) { NOT_BUILT("Loops"); }
int32_t ucAniGIF::get_Loops() { NOT_BUILT("Loops"); }
int32_t ucAniGIF::get_LoopsRemaining() { NOT_BUILT("LoopsRemaining"); }
// put_Mirrored in mirroring.cpp pauses through this member before it flips anything. Linked with
// this entry, a style change on a loaded picture ends here, with Mirrored and the pixels still
// unchanged.
void ucAniGIF::put_Action(int32_t&) { NOT_BUILT("Action"); }
int32_t ucAniGIF::get_Action() { NOT_BUILT("Action"); }
void ucAniGIF::put_DelayAnimation(int32_t&) { NOT_BUILT("DelayAnimation"); }
int32_t ucAniGIF::get_DelayAnimation() { NOT_BUILT("DelayAnimation"); }
void ucAniGIF::put_SteppedDelay(int32_t) { NOT_BUILT("SteppedDelay"); }
int32_t ucAniGIF::get_SteppedDelay() { NOT_BUILT("SteppedDelay"); }
void ucAniGIF::UserControl_Hide() { NOT_BUILT("UserControl_Hide"); }
// Stopping raises as well as starting. The version in not_built_playback.cpp accepts a stop,
// clearing TimerID and Action and returning true.
Bool16 ucAniGIF::SetAnimationTimer(Bool16, Bool16) { NOT_BUILT("SetAnimationTimer"); }
int32_t ucAniGIF::AnimationTimerProc(HWND, uint32_t, uintptr_t, uint32_t) { NOT_BUILT("AnimationTimerProc"); }
// Reports zero through the pointer instead of raising, and ignores its other arguments. The
// pointer is written without a null check, so the caller must supply valid storage.
void ucAniGIF::AnimationTimerProcEntry(ucAniGIF*, uintptr_t, uintptr_t, uintptr_t, uintptr_t, int32_t* result) {
    *result = 0;
}

// Timer callback thunk.
uintptr_t ucAniGIF::cb_Callback(int32_t, int32_t, int32_t, ucAniGIF*, Bool16) { NOT_BUILT("cb_Callback"); }
uintptr_t ucAniGIF::FindCallbackAddress(ucAniGIF*, int32_t) { NOT_BUILT("FindCallbackAddress"); }
// Neither reference parameter is assigned before the error.
void ucAniGIF::FindMethodTableStart(const MethodSlot*, const MethodSlot*&, Bool16&) { NOT_BUILT("FindMethodTableStart"); }
// Returns normally, so it can be called at any time and any number of times without effect.
void ucAniGIF::FreeCallbackThunk() {}

// Load pipeline, frame strip, renderer and layout.
void ucAniGIF::CopyToGIFBuffer(const rt::ByteArray&, int32_t) { NOT_BUILT("CopyToGIFBuffer"); }
// MirrorFrames in mirroring.cpp takes its row strides from this member, for 8-bit, 24-bit and
// 1-bit pixels. With this entry linked, a flip ends in the error at the first stride it asks for.
int32_t ucAniGIF::BytesPerScanline(uint8_t, int32_t) { NOT_BUILT("BytesPerScanline"); }
int32_t ucAniGIF::LoadGIFFromBuffer() { NOT_BUILT("LoadGIFFromBuffer"); }
void ucAniGIF::ClearGIF() { NOT_BUILT("ClearGIF"); }
Bool16 ucAniGIF::BuildFrameStrip(Bool16&) { NOT_BUILT("BuildFrameStrip"); }
Bool16 ucAniGIF::PaintFrame(int32_t, HDC) { NOT_BUILT("PaintFrame"); }
void ucAniGIF::BlitFrame(int32_t, HDC, Bool16, const DestRect&) { NOT_BUILT("BlitFrame"); }
// The two byte vectors are left as the caller passed them.
void ucAniGIF::UpdateCanvas(int32_t, Bool16, std::vector<uint8_t>&, std::vector<uint8_t>&) { NOT_BUILT("UpdateCanvas"); }
void ucAniGIF::CalcScaleFactors(int32_t&, int32_t&) { NOT_BUILT("CalcScaleFactors"); }
ole::PictureRef ucAniGIF::PictureFromBytes(const rt::ByteArray&, int32_t) { NOT_BUILT("PictureFromBytes"); }
Bool16 ucAniGIF::CreateCanvasDIBs(Bool16) { NOT_BUILT("CreateCanvasDIBs"); }
void ucAniGIF::UserControl_Paint() { NOT_BUILT("UserControl_Paint"); }
void ucAniGIF::UserControl_Terminate() { NOT_BUILT("UserControl_Terminate"); }
void ucAniGIF::UserControl_Resize() { NOT_BUILT("UserControl_Resize"); }
void ucAniGIF::UserControl_Show() { NOT_BUILT("UserControl_Show"); }
void ucAniGIF::put_AutoSize(Bool16) { NOT_BUILT("AutoSize"); }
Bool16 ucAniGIF::get_AutoSize() { NOT_BUILT("AutoSize"); }
int32_t ucAniGIF::get_ActualWidth() { NOT_BUILT("ActualWidth"); }
int32_t ucAniGIF::get_ActualHeight() { NOT_BUILT("ActualHeight"); }
void ucAniGIF::put_Stretch(int32_t&) { NOT_BUILT("Stretch"); }
int32_t ucAniGIF::get_Stretch() { NOT_BUILT("Stretch"); }

// GIF stream parser.
int32_t ucAniGIF::ParseGIF() { NOT_BUILT("ParseGIF"); }
void ucAniGIF::SkipSubBlocks() { NOT_BUILT("SkipSubBlocks"); }
// Every uint8_t value from 0 to 255 is a possible data byte, so no return value could mark a
// failure; the error is what keeps a caller from taking one as real input.
uint8_t ucAniGIF::ReadByte() { NOT_BUILT("ReadByte"); }
int32_t ucAniGIF::ReadWord() { NOT_BUILT("ReadWord"); }
void ucAniGIF::ReadBytes(int32_t) { NOT_BUILT("ReadBytes"); }
void ucAniGIF::ReadColorTable(int32_t, int32_t) { NOT_BUILT("ReadColorTable"); }

}  // namespace anigif
