// Colour-table access: a caller reads and replaces the colours of the loaded GIF, and keeps
// and restores a copy of all its tables.
//
// The frame strip holds colour indices and a frame's colours are loaded into the strip's
// colour table only when it is drawn, so a replaced table recolours every frame that uses it
// from the next paint on, without decoding anything again. Changes live in ColorTables
// alone: GIFBuffer, what persistence stores and the strip stay as they are. Marking no slot
// as loaded (LoadedTableSlot -1) makes the next paint load the new colours even when the
// frame shown uses the slot that was loaded last.
#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"

namespace anigif {

namespace {

constexpr int32_t kNoTable = -1;

// The colour table a caller names: 0 the global one, k the local table of frame k. A frame
// drawn with the global table has none of its own under its index.
int32_t TableSlotNamed(const rt::Array<FrameRecord>& frames, int32_t FrameIndex) {
    if (FrameIndex == 0) return 0;
    if (FrameIndex > frames.UBound()) return kNoTable;
    const int32_t slot = frames(FrameIndex).ColorTableSlot;
    return slot == 0 ? kNoTable : slot;
}

// Pauses a playing animation for the length of one call; the resume starts the current
// frame's full delay again. A stopped or paused animation is left alone.
class PauseWhilePlaying {
public:
    explicit PauseWhilePlaying(ucAniGIF& control) : control_(control), paused_(control.get_Action() == kActionPlay) {
        int32_t pause = kActionPause;
        if (paused_) control_.put_Action(pause);
    }
    bool Paused() const { return paused_; }
    void Resume() {
        int32_t play = kActionPlay;
        if (paused_) control_.put_Action(play);
        paused_ = false;
    }

private:
    ucAniGIF& control_;
    bool paused_;
};

}  // namespace

Bool16 ucAniGIF::GetPalette(int32_t FrameIndex, rt::Array<int32_t>& paletteEntries) {
    if (CurrentFrame == 0 || FrameIndex < 0) return false;
    PauseWhilePlaying pause(*this);
    Bool16 found = false;
    try {
        const int32_t slot = TableSlotNamed(Frames, FrameIndex);
        if (slot != kNoTable) {
            // A global table that the GIF does not have holds no colours: sizing the result
            // for them raises error 9, which reaches the caller.
            const int32_t n = ColorTables(kColorCountEntry, slot);
            auto entries = rt::Array<int32_t>::Sized(0, n - 1);
            for (int32_t k = 0; k < n; ++k) entries(k) = ColorTables(k, slot);
            paletteEntries = std::move(entries);
            found = true;
        }
    } catch (...) {
        // Not a trap: the error goes on to the caller, but a failing read must not leave a
        // playing animation frozen.
        pause.Resume();
        throw;
    }
    pause.Resume();
    return found;
}

Bool16 ucAniGIF::SetPalette(int32_t FrameIndex, rt::Array<int32_t>& paletteEntries) {
    if (CurrentFrame == 0 || GetArrayPointer(paletteEntries.VariableAddress()) == 0 || FrameIndex < 0) return false;
    // Replaces the named table's n colours; false when no table is named or fewer than n
    // entries are given. Entries past the first n are not read; the count entry keeps n.
    const auto replace = [&] {
        const int32_t lb = paletteEntries.LBound(), ub = paletteEntries.UBound();
        const int32_t slot = TableSlotNamed(Frames, FrameIndex);
        const int32_t n = slot == kNoTable ? 0 : ColorTables(kColorCountEntry, slot);
        if (slot == kNoTable || int64_t(ub) - lb + 1 < n) return false;
        for (int32_t k = 0; k < n; ++k) ColorTables(k, slot) = paletteEntries(int64_t(lb) + k);
        LoadedTableSlot = -1;
        return true;
    };
    bool replaced = false;
    TrapErrors([&] {
        PauseWhilePlaying pause(*this);
        replaced = TrapErrors(replace).value_or(false);
        // A playing animation shows the new colours with its next frame; a stopped or paused
        // one is repainted with them now.
        if (pause.Paused())
            pause.Resume();
        else
            UserControl.Refresh();
    });
    return replaced;
}

Bool16 ucAniGIF::CacheColorTables() {
    if (Cached.ColorTableCount != 0) return false;
    // Independent of the live tables: an unsized set gives an unsized copy.
    Cached.ColorTables = ColorTables;
    Cached.ColorTableCount = 1;
    return true;
}

Bool16 ucAniGIF::RestoreColorTables(Bool16& bReleaseCache) {
    if (Cached.ColorTableCount == 0) return false;
    // Shows from the next frame drawn; a stopped animation keeps what it shows until then.
    ColorTables = Cached.ColorTables;
    LoadedTableSlot = -1;
    if (bReleaseCache) {
        Cached.ColorTables.Erase();
        Cached.ColorTableCount = 0;
    }
    return true;
}

}  // namespace anigif
