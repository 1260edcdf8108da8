// Members whose behaviour this build does not provide yet: each raises a run-time error
// that names it. The concern's own file replaces this one when it is built.
#include "gif_control/ucAniGIF.h"

namespace anigif {

#define NOT_BUILT(name) rt::RaiseNotSupported(name)

// Load pipeline, frame strip, renderer and layout.
void ucAniGIF::CopyToGIFBuffer(const rt::ByteArray&, int32_t) { NOT_BUILT("CopyToGIFBuffer"); }
int32_t ucAniGIF::BytesPerScanline(uint8_t, int32_t) { NOT_BUILT("BytesPerScanline"); }
int32_t ucAniGIF::LoadGIFFromBuffer() { NOT_BUILT("LoadGIFFromBuffer"); }
void ucAniGIF::ClearGIF() { NOT_BUILT("ClearGIF"); }
Bool16 ucAniGIF::BuildFrameStrip(Bool16&) { NOT_BUILT("BuildFrameStrip"); }
Bool16 ucAniGIF::PaintFrame(int32_t, HDC) { NOT_BUILT("PaintFrame"); }
void ucAniGIF::BlitFrame(int32_t, HDC, Bool16, const DestRect&) { NOT_BUILT("BlitFrame"); }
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

}  // namespace anigif
