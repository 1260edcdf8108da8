// Animation timer and playback: one one-shot window timer per instance, armed for one frame at
// a time (or for the deferred frame build), the Action state machine and the properties that
// shape timing and looping.
//
// Two rules keep every armed timer killable. A tick re-arms its timer only while the control
// is still playing on that very timer, its window and its id: a FrameChanged handler that
// stops, pauses, steps, restarts or reloads has the last word. And a command that would kill
// a pending deferred build first finishes it (and any build that its end starts), so the GIF
// is never left half built with its bytes held.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "gif_control/traps.h"
#include "gif_control/ucAniGIF.h"
#include "platform/user/timers.h"

namespace anigif {

namespace {

constexpr uint32_t kDeferredBuildMs = 20;
constexpr int32_t kMinFrameDelayFloor = 10;
constexpr int32_t kMinFrameDelayCeiling = 32700;
constexpr int32_t kLoopsForever = 0x7FFFFFFF;

// SteppedDelay replaces every frame's delay; otherwise the frame's own, raised to the floor.
uint32_t FrameDelay(int32_t steppedDelay, int32_t frameDelayMs, int16_t minFrameDelay) {
    if (steppedDelay != 0) return uint32_t(steppedDelay);
    return uint32_t(std::max<int32_t>(frameDelayMs, minFrameDelay));
}

int32_t FrameCountOf(const rt::Array<FrameRecord>& frames) { return frames.HasStorage() ? frames.UBound() : 0; }

int32_t NextFrame(int32_t current, int32_t count) { return current + 1 > count ? 1 : current + 1; }

// The timer procedure counts loops in 32 bits and stores them clamped, so that no loop count
// can make a tick fail.
int16_t Clamp16(int32_t v) {
    return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// A frame that cannot animate keeps its first frame as a still picture.
void KeepFirstFrameOnly(rt::Array<FrameRecord>& frames) {
    frames.ReDimPreserve(1, 1);
    frames(1).Disposal = 0;
}

user::TIMERPROC AsTimerProc(uintptr_t entry) { return reinterpret_cast<user::TIMERPROC>(entry); }

}  // namespace

int16_t ucAniGIF::LoopsToPlay() const { return Clamp16(Header.Loops); }

Bool16 ucAniGIF::SetAnimationTimer(Bool16 StartTimer, Bool16 Deferred) {
    if (!StartTimer) {
        // Whatever the run mode says: at termination no timer may outlive the thunk.
        if (TimerID != 0) user::KillTimer(TimerHwnd, uintptr_t(TimerID));
        TimerID = 0;
        Action = kActionStop;
        return true;
    }
    if (!IsUserMode() || Action == kActionPlay) return false;
    // A deferred build is pending (a FrameChanged handler reloaded inside a stop or restart):
    // a frame timer now would take TimerID from the build's timer, which nothing could kill
    // any more and which would fire into a released thunk. The build starts playing itself.
    if (TimerID == DeferredTimerId() && !Deferred) return false;
    Action = kActionStop;
    if (CurrentFrame == 0 || FrameCountOf(Frames) < 2) return false;
    if (CallbackAddress == 0) {
        CallbackAddress = cb_Callback(1, 4, 0, nullptr, true);
        if (CallbackAddress == 0) {
            KeepFirstFrameOnly(Frames);
            return false;
        }
    }
    TimerHwnd = UserControl.TimerHwnd();
    if (Deferred) {
        TimerID = DeferredTimerId();
        user::SetTimer(TimerHwnd, uintptr_t(TimerID), kDeferredBuildMs, AsTimerProc(CallbackAddress));
        return true;
    }
    // Nothing left to count down (a build that did not start playing never filled the count)
    // would count on below zero and loop for ever: the start fills it.
    if (Header.Loops != 0 && LoopsRemaining <= 0) LoopsRemaining = LoopsToPlay();
    TimerID = FrameTimerId();
    user::SetTimer(TimerHwnd, uintptr_t(TimerID), FrameDelay(SteppedDelay, Frames(CurrentFrame).DelayMs, MinFrameDelay),
                   AsTimerProc(CallbackAddress));
    Action = kActionPlay;
    return true;
}

int32_t ucAniGIF::AnimationTimerProc(HWND hwnd, uint32_t, uintptr_t idEvent, uint32_t) {
    user::KillTimer(hwnd, idEvent);  // every timer fires once: this one, wherever it was armed
    if (idEvent != uintptr_t(FrameTimerId())) {
        TimerID = 0;
        Bool16 firstPass = false;
        BuildFrameStrip(firstPass);
        return 0;
    }
    const int32_t prev = CurrentFrame;
    const int32_t count = FrameCountOf(Frames);
    CurrentFrame = NextFrame(CurrentFrame, count);
    const bool wrapped = CurrentFrame == 1;
    bool stopped = false;
    if (count < 2) {
        LoopsRemaining = 0;
        Action = kActionStop;
        stopped = true;
    } else if (wrapped && Header.Loops != 0) {
        const int32_t left = int32_t(LoopsRemaining) - 1;
        if (left == 0) {
            Action = kActionStop;
            LoopsRemaining = LoopsToPlay();
            CurrentFrame = count;  // the last frame, already on the screen, stays
            stopped = true;
        } else {
            LoopsRemaining = Clamp16(left);
        }
    }
    // Nobody called the tick: a repaint the host cannot make, and an error that a handler
    // raised (which the host, running the handler, has seen), have no caller to go to. The
    // tick still ends as it must, with LoopsEnded after the last loop or its timer re-armed,
    // or the animation would freeze while Action says it plays.
    TrapEverything([&] { UserControl.Refresh(); });
    TrapEverything([&] { RaiseFrameChanged(prev, true); });
    if (stopped) {
        TrapEverything([&] { RaiseLoopsEnded(); });
        return 0;
    }
    // A handler that started the animation again (the host may have named another timer
    // window for that start) armed its own timer: the one this tick came with stays dead.
    if (Action == kActionPlay && TimerID == intptr_t(idEvent) && TimerHwnd == hwnd)
        user::SetTimer(hwnd, idEvent, FrameDelay(SteppedDelay, Frames(CurrentFrame).DelayMs, MinFrameDelay),
                       AsTimerProc(CallbackAddress));
    return 0;
}

void ucAniGIF::put_Action(int32_t& Act) { ApplyAction(Act, false); }

void ucAniGIF::ApplyAction(int32_t Act, bool ownWriteBack) {
    if (CurrentFrame == 0 || Act < kActionStop || Act > kActionRestart || !IsUserMode()) return;
    // Finish the pending build first: its timer goes, the remaining frames are built and its
    // finishing steps run; the command then applies to the complete GIF. Those steps may
    // raise FrameChanged, whose handler may load another GIF with a build of its own pending:
    // that one is finished as well, or the command's stop would kill its timer.
    while (Act != kActionPause && TimerID == DeferredTimerId()) {
        user::KillTimer(TimerHwnd, uintptr_t(TimerID));
        TimerID = 0;
        Bool16 firstPass = false;
        BuildFrameStrip(firstPass);
        if (CurrentFrame == 0) return;
    }
    switch (Act) {
    case kActionStop:
    case kActionRestart:
        SetAnimationTimer(false, false);
        LoopsRemaining = ownWriteBack ? LoopsToPlay() : rt::CInt16(Header.Loops);
        CurrentFrame = 1;
        UserControl.Refresh();
        RaiseFrameChanged(1, false);
        if (Act == kActionRestart) SetAnimationTimer(true, false);
        break;
    case kActionPlay:
        if (Action == kActionStop) CurrentFrame = 1;
        SetAnimationTimer(true, false);
        break;
    case kActionPause:
        if (Action != kActionStop) {
            SetAnimationTimer(false, false);
            Action = kActionPause;
        }
        break;
    case kActionStep:
        SetAnimationTimer(false, false);
        CurrentFrame = NextFrame(CurrentFrame, FrameCountOf(Frames));
        Action = kActionPause;
        UserControl.Refresh();
        RaiseFrameChanged(CurrentFrame, false);
        break;
    }
}

int32_t ucAniGIF::get_Action() { return Action; }

void ucAniGIF::UserControl_Hide() { ApplyAction(kActionPause, false); }

void ucAniGIF::put_MinFrameDelay(int32_t Delay) {
    const auto floor = int16_t(std::clamp(Delay, kMinFrameDelayFloor, kMinFrameDelayCeiling));
    if (floor == MinFrameDelay) return;
    MinFrameDelay = floor;
    UserControl.PropertyChanged("Delay");
}

int32_t ucAniGIF::get_MinFrameDelay() { return MinFrameDelay; }

void ucAniGIF::put_SteppedDelay(int32_t newDelay) {
    SteppedDelay = newDelay >= 1 ? newDelay : 0;
    UserControl.PropertyChanged("SteppedDelay");
}

int32_t ucAniGIF::get_SteppedDelay() { return SteppedDelay; }

void ucAniGIF::put_Loops(int32_t& Count) {
    if (Count == Header.Loops) return;
    // Its absolute value does not exist in 32 bits: nothing is stored.
    if (Count == std::numeric_limits<int32_t>::min()) rt::RaiseOverflow();
    Header.Loops = std::abs(Count);
    LoopsRemaining = rt::CInt16(Header.Loops);  // above 32767: error 6, Loops already stored
    UserControl.PropertyChanged("Loops");
}

int32_t ucAniGIF::get_Loops() { return Header.Loops; }

int32_t ucAniGIF::get_LoopsRemaining() {
    if (CurrentFrame == 0) return 0;
    return Header.Loops == 0 ? kLoopsForever : int32_t(LoopsRemaining);
}

void ucAniGIF::put_DelayAnimation(int32_t& Mode) {
    if (Mode < kBuildAtOnce || Mode > kBuildDeferredNoPlay || Mode == DelayAnimation) return;
    DelayAnimation = Mode;
    UserControl.PropertyChanged("DelayAnimation");
}

int32_t ucAniGIF::get_DelayAnimation() { return DelayAnimation; }

}  // namespace anigif
