// The codes of the control's interface and state, each named once. The control, its host
// and the tests use these names; none of the values appears as a bare literal elsewhere.
#pragma once

#include <cstdint>

#include "platform/runtime/usercontrol_host.h"

namespace anigif {

// Action: the animation state. 3 (step one frame) and 4 (restart) are commands only; the
// state they leave is 0, 1 or 2.
inline constexpr int32_t kActionStop = 0;
inline constexpr int32_t kActionPlay = 1;
inline constexpr int32_t kActionPause = 2;
inline constexpr int32_t kActionStep = 3;
inline constexpr int32_t kActionRestart = 4;

// Stretch: StretchMode without its AutoSize bit. Any value other than these lays out as
// kStretchFit.
inline constexpr int32_t kStretchActualSize = 0;
inline constexpr int32_t kStretchFit = 1;           // scaled to fit, keeping the proportions
inline constexpr int32_t kStretchFill = 2;          // scaled to the control's size on both axes
inline constexpr int32_t kStretchFitNoEnlarge = 3;  // as kStretchFit, but never larger than actual size
inline constexpr int32_t kStretchImageSize = 4;     // the control takes the GIF's size
inline constexpr int32_t kAutoSizeBit = 0x08;

// Mirrored: bit 0 left-right, bit 1 top-bottom. Bit 5 is set while a deferred build is
// pending, when frame 1 carries the mirror style already and the frames not yet built carry
// none: state of one build, never a setting.
inline constexpr int32_t kMirrorNone = 0x00;
inline constexpr int32_t kMirrorLeftRight = 0x01;
inline constexpr int32_t kMirrorTopBottom = 0x02;
inline constexpr int32_t kMirrorStyleBits = kMirrorLeftRight | kMirrorTopBottom;
inline constexpr int32_t kFrameOneMark = 0x20;

// DelayAnimation: 0 builds every frame within the load; any other value shows frame 1 and
// builds the rest from a 20 ms timer. The bit kDelayNoAutoPlay (values 2 and 3) keeps the
// animation from starting once the build is done; 2 and 3 behave alike.
inline constexpr int32_t kBuildAtOnce = 0;
inline constexpr int32_t kBuildDeferred = 1;
inline constexpr int32_t kDelayNoAutoPlay = 0x02;
inline constexpr int32_t kBuildDeferredNoPlay = kBuildDeferred | kDelayNoAutoPlay;  // the largest mode

// BackStyle: the control's own background, in the host's back-style codes.
using rt::kBackStyleOpaque;
using rt::kBackStyleTransparent;

// The settings a new control starts with; persistence writes a value only where it differs
// from these.
inline constexpr int32_t kDefaultMinFrameDelay = 50;  // ms
inline constexpr int32_t kDefaultStretch = kStretchFit;
inline constexpr int32_t kDefaultDelayAnimation = kBuildDeferred;

}  // namespace anigif
