// The stored design data of the window Quorl.
#include <algorithm>

#include "assets/assets.h"
#include "gif_control/ucAniGIF.h"
#include "saver_window/quorl.h"

namespace quorl {
namespace {

forms::ControlDesign TimerDesign(const char* name, int32_t interval) {
    forms::ControlDesign c;
    c.kind = forms::ControlKind::Timer;
    c.name = name;
    c.interval = interval;
    return c;
}

// Both labels share one row and differ only in name, left edge and tab index. With a width of
// 2300, Label1 runs from 1560 to 3860 and Label2 starts at 3960, so a wider label needs new left
// edges to avoid an overlap.
forms::ControlDesign ClockLabel(const char* name, float left, int tabIndex) {
    forms::ControlDesign c;
    c.kind = forms::ControlKind::Label;
    c.name = name;
    c.left = left, c.top = 5520, c.width = 2300, c.height = 500;
    c.alignment = 2;
    c.backStyle = rt::kBackStyleTransparent;
    c.backColor = 0x0080FF80;
    c.font = {"Arial", 20.4f, 700, 178, false, false, false};
    c.tabIndex = tabIndex;
    return c;
}

forms::ControlDesign TextDesign() {
    forms::ControlDesign c;
    c.kind = forms::ControlKind::TextBox;
    c.name = "Text1";
    c.left = 4680, c.top = 9000, c.width = 75, c.height = 195;
    c.borderStyle = 0;
    // The lowest tab index of the design; the labels take 1 and 2.
    c.tabIndex = 0;
    return c;
}

forms::ControlDesign ImageDesign() {
    forms::ControlDesign c;
    c.kind = forms::ControlKind::Image;
    c.name = "Image1";
    c.left = -120, c.top = 6240, c.width = 8268, c.height = 4356;
    c.visible = false;
    c.picture = assets::StillPicture();
    return c;
}

// The control's stored set: the host's extents, the GIF (with the three zero bytes that
// follow it in the stored data) and the build mode.
rt::PropertyBag AnimationProperties() {
    std::span<const uint8_t> gif = assets::StoredGif();
    // Three elements more than the GIF has bytes: 1000 bytes would give 1003. The copy below fills
    // only the GIF's part, so the zero tail relies on what Sized leaves there.
    rt::ByteArray bytes = rt::ByteArray::Sized(1, int32_t(gif.size()) + 3);
    std::copy(gif.begin(), gif.end(), bytes.Data());
    rt::PropertyBag bag;
    // The same size as in AnimationDesign in another unit, scaled by 2540/1440: 6108 gives
    // 10773.8, stored as 10774, and 3348 gives 5905.5, stored as 5906. Change both pairs together.
    bag.WriteProperty("_extentx", int32_t(10774));
    bag.WriteProperty("_extenty", int32_t(5906));
    bag.WriteProperty("gif", bytes);
    bag.WriteProperty("delayload", int32_t(0));
    return bag;
}

forms::ControlDesign AnimationDesign() {
    forms::ControlDesign c;
    c.kind = forms::ControlKind::UserControl;
    c.name = "ucAniGIF1";
    // Twelve units for each pixel of the 509 by 279 GIF.
    c.left = 0, c.top = 0, c.width = 6108, c.height = 3348;
    c.create = [](rt::UserControlHost& host) { return std::make_unique<anigif::ucAniGIF>(host); };
    c.properties = AnimationProperties();
    return c;
}

}  // namespace

forms::FormDesign Design() {
    forms::FormDesign d;
    d.name = "Quorl";
    d.caption = "Quorl";
    d.windowState = 2;
    d.borderStyle = 0;
    d.showInTaskbar = false;
    d.startUpPosition = 3;
    d.left = 0, d.top = 0, d.width = 9876, d.height = 9732;
    // Class Quorl holds a reference for each of these seven names, so renaming or removing a
    // control here affects that class as well.
    d.controls = {TimerDesign("Timer2", 1000),
                  TimerDesign("Timer1", 100),
                  TextDesign(),
                  ClockLabel("Label1", 1560, 1),
                  ClockLabel("Label2", 3960, 2),
                  ImageDesign(),
                  AnimationDesign()};
    return d;
}

}  // namespace quorl
