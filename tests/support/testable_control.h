// The control with its private state opened up for tests, and a fixture that hosts one.
#pragma once

#include <memory>

#include "gif_control/ucAniGIF.h"
#include "support/test_host.h"

namespace testing_support {

class TestableAniGIF : public anigif::ucAniGIF {
public:
    using ucAniGIF::ucAniGIF;
    // Fields.
    using ucAniGIF::ThunkMemory, ucAniGIF::OffsetX, ucAniGIF::OffsetY, ucAniGIF::BackStyle, ucAniGIF::MinFrameDelay,
        ucAniGIF::LoopsRemaining, ucAniGIF::Action, ucAniGIF::StretchMode, ucAniGIF::CurrentFrame,
        ucAniGIF::DelayAnimation, ucAniGIF::Mirrored, ucAniGIF::SteppedDelay, ucAniGIF::IsWindowed, ucAniGIF::IndexedDC,
        ucAniGIF::IndexedDIB, ucAniGIF::IndexedBits, ucAniGIF::IndexedOldBitmap, ucAniGIF::CanvasDC,
        ucAniGIF::CanvasDIB, ucAniGIF::CanvasBits, ucAniGIF::CanvasOldBitmap, ucAniGIF::MaskDIB, ucAniGIF::MaskBits,
        ucAniGIF::Header, ucAniGIF::Frames, ucAniGIF::ColorTableCount, ucAniGIF::LoadedTableSlot, ucAniGIF::ColorTables,
        ucAniGIF::MaskPalette, ucAniGIF::ImageBlocks, ucAniGIF::Scratch, ucAniGIF::FrameGIF, ucAniGIF::Pow2,
        ucAniGIF::GIFBuffer, ucAniGIF::Cached, ucAniGIF::TimerHwnd, ucAniGIF::TimerID, ucAniGIF::ParseCursor,
        ucAniGIF::CallbackAddress;
    // Private procedures.
    using ucAniGIF::CopyToGIFBuffer, ucAniGIF::GetArrayPointer, ucAniGIF::BytesPerScanline, ucAniGIF::LoadGIFFromBuffer,
        ucAniGIF::ClearGIF, ucAniGIF::ParseGIF, ucAniGIF::SkipSubBlocks, ucAniGIF::ReadByte, ucAniGIF::ReadWord,
        ucAniGIF::ReadBytes, ucAniGIF::ReadColorTable, ucAniGIF::BuildFrameStrip, ucAniGIF::PaintFrame,
        ucAniGIF::BlitFrame, ucAniGIF::UpdateCanvas, ucAniGIF::MirrorFrames, ucAniGIF::CalcScaleFactors,
        ucAniGIF::PictureFromBytes, ucAniGIF::FrameToPicture, ucAniGIF::EncodeFrame, ucAniGIF::IsSingleByteText,
        ucAniGIF::LoadArrayDescribedAt, ucAniGIF::CreateCanvasDIBs, ucAniGIF::IsUserMode, ucAniGIF::SetAnimationTimer,
        ucAniGIF::cb_Callback, ucAniGIF::FindCallbackAddress, ucAniGIF::FindMethodTableStart,
        ucAniGIF::FreeCallbackThunk, ucAniGIF::AnimationTimerProc, ucAniGIF::FrameTimerId, ucAniGIF::DeferredTimerId;
};

// A hosted control: the host is set up first, then the control is created and initialised
// as the host would do it.
struct HostedControl {
    TestHost host;
    std::unique_ptr<TestableAniGIF> control;

    explicit HostedControl(bool userMode = true) {
        host.userMode = userMode;
        control = std::make_unique<TestableAniGIF>(host);
        host.Attach(control.get());
        control->UserControl_Initialize();
    }
    ~HostedControl() {
        try {
            if (control) control->UserControl_Terminate();
            host.EndReads();
        } catch (...) {
        }
    }
    // Puts a whole GIF file into GIFBuffer (1-based) and loads it.
    int32_t Load(const std::vector<uint8_t>& gif);
};

}  // namespace testing_support
