// The load pipeline and the reset: every source of a GIF ends in LoadGIFFromBuffer, which
// resets the control, parses GIFBuffer and has the frames built; ClearGIF returns the
// control to the empty state and is also the first step of termination.
#include <algorithm>
#include <cstring>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/kernel.h"

namespace anigif {

namespace {

// Selects the bitmap the DC held before back into it and deletes what that selection gives
// back, the DIB section. Returns the DIB when the selection failed: a bitmap can only be
// deleted once no DC holds it, so DeleteDcThen deletes it after its DC.
HBITMAP SelectBackAndDelete(HDC dc, HBITMAP& dib, HBITMAP& oldBitmap) {
    if (dib == 0) return 0;
    const HGDIOBJ selectedOut = gdi::SelectObject(dc, oldBitmap);
    const HBITMAP orphan = selectedOut != 0 ? 0 : dib;
    if (selectedOut != 0) gdi::DeleteObject(selectedOut);
    dib = 0;
    oldBitmap = 0;
    return orphan;
}

void DeleteDcThen(HDC& dc, HBITMAP orphan) {
    if (dc != 0) gdi::DeleteDC(dc);
    dc = 0;
    if (orphan != 0) gdi::DeleteObject(orphan);
}

}  // namespace

int32_t ucAniGIF::LoadGIFFromBuffer() {
    ClearGIF();
    Header = GifHeader{};
    int32_t count = 0;
    TrapErrors([&] {
        if (GetArrayPointer(GIFBuffer.VariableAddress()) != 0) {
            Pow2.ReDim(0, 8);
            Pow2(0) = 1;
            for (int32_t k = 1; k <= 8; ++k) Pow2(k) = 2 * Pow2(k - 1);
            count = ParseGIF();
            if (count != 0) {
                Scratch.Erase();
                ParseCursor = 0;  // CallbackAddress 0: the next start builds a new thunk
                CallbackAddress = 0;
                Bool16 firstPass = true;
                if (!BuildFrameStrip(firstPass)) {
                    count = 0;
                } else if (IsUserMode() && count == 1) {
                    // No timer will ever run for a single frame: tell the host it is shown.
                    RaiseFrameChanged(1, false);
                }
            }
        }
    });
    if (count != 0) return count;

    GIFBuffer.Erase();
    ClearGIF();
    // Draws no frame (CurrentFrame is 0), but still asks the host for its DC and, in a design
    // environment, its size for the outline: a failure there stays in the load as well.
    TrapErrors([&] { UserControl.Refresh(); });
    return 0;
}

void ucAniGIF::ClearGIF() {
    // Each step may fail without stopping the later ones. The stop comes first and does not
    // depend on the run mode: no timer may outlive the thunk released at the end.
    TrapErrors([&] { SetAnimationTimer(false, false); });
    TrapErrors([&] { Frames.Erase(); });
    Action = kActionStop;
    CurrentFrame = 0;
    ParseCursor = 0;
    CallbackAddress = 0;
    TrapErrors([&] { DeleteDcThen(IndexedDC, SelectBackAndDelete(IndexedDC, IndexedDIB, IndexedOldBitmap)); });
    TrapErrors([&] {
        const HBITMAP orphan = SelectBackAndDelete(CanvasDC, CanvasDIB, CanvasOldBitmap);
        if (MaskDIB != 0) gdi::DeleteObject(MaskDIB);  // never left selected
        MaskDIB = 0;
        DeleteDcThen(CanvasDC, orphan);
    });
    TrapErrors([&] {
        ColorTables.Erase();
        Cached.ColorTables.Erase();
        MaskPalette.Erase();
        Pow2.Erase();
        ImageBlocks.Erase();
    });
    ColorTableCount = 0;
    LoadedTableSlot = 0;  // until the next build sets -1
    Cached.ColorTableCount = 0;
    TrapErrors([&] { FreeCallbackThunk(); });
}

void ucAniGIF::CopyToGIFBuffer(const rt::ByteArray& SourceBytes, int32_t SourceIndex) {
    const int32_t wanted = GIFBuffer.UBound();  // error 9 while GIFBuffer is not sized
    if (!SourceBytes.HasStorage() || SourceIndex < SourceBytes.LBound() || SourceIndex > SourceBytes.UBound())
        rt::RaiseSubscript();
    if (wanted < 1) return;
    // Never past the end of the source: a short source leaves GIFBuffer's tail zero.
    const int64_t available = int64_t(SourceBytes.UBound()) - SourceIndex + 1;
    const int64_t n = std::min<int64_t>(wanted, available);
    const uint8_t* from = SourceBytes.Ptr(SourceIndex);
    std::copy(from, from + n, GIFBuffer.Ptr(1));
}

uintptr_t ucAniGIF::GetArrayPointer(const void* Address) {
    uintptr_t value;
    std::memcpy(&value, Address, sizeof value);
    return value;
}

void ucAniGIF::UserControl_Terminate() {
    // The host may no longer answer the run-mode query here; the stop inside ClearGIF does
    // not ask it, so the timer is killed before the thunk's memory goes.
    ClearGIF();
    TrapErrors([&] { FreeCallbackThunk(); });
}

}  // namespace anigif
