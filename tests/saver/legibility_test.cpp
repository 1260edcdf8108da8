// The clock and the date must stay readable over the animation on every common screen.
// The labels are black text of a fixed pixel size at the top-right corner, while the
// animation is stretched to the screen's shape, so each screen size puts a different part
// of the picture behind the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/display/headless.h"
#include "platform/forms/forms.h"
#include "saver/window_fixture.h"
#include "saver_window/quorl.h"

namespace {

// WCAG's relative luminance of an sRGB colour 0x00RRGGBB.
double Luminance(uint32_t rgb) {
    auto linear = [](uint32_t byte) {
        const double c = double(byte & 0xFF) / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb >> 16) + 0.7152 * linear(rgb >> 8) + 0.0722 * linear(rgb);
}

// WCAG asks 4.5:1 of body text; the labels' bold 20 points would pass at 3:1.
constexpr double kMinContrast = 4.5;

// The contrast of a label's text against what lies around it: the text's fully inked
// pixels (pure black) against the darkest twentieth of the pixels 2 to 4 pixels from the
// ink (nearer ones are the glyphs' own smoothed edges), so that text half over a bright and
// half over a dark area fails.
struct Legibility {
    int ink = 0;
    double contrast = 0;
};

Legibility Measure(const display::HeadlessBackend& screen, const display::Rect& r) {
    std::vector<bool> ink(std::size_t(r.w) * std::size_t(r.h));
    Legibility result;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            if (screen.Pixel(r.x + x, r.y + y) == 0) ink[std::size_t(y) * r.w + x] = true, ++result.ink;
    auto nearestInk = [&](int x, int y) {
        int best = 99;
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -4; dx <= 4; ++dx) {
                const int ix = x + dx, iy = y + dy;
                if (ix >= 0 && iy >= 0 && ix < r.w && iy < r.h && ink[std::size_t(iy) * r.w + ix])
                    best = std::min(best, std::max(std::abs(dx), std::abs(dy)));
            }
        return best;
    };
    std::vector<double> around;
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const int d = ink[std::size_t(y) * r.w + x] ? 0 : nearestInk(x, y);
            if (d >= 2 && d <= 4) around.push_back(Luminance(screen.Pixel(r.x + x, r.y + y)));
        }
    if (around.empty()) return result;
    std::sort(around.begin(), around.end());
    constexpr double kInk = 0;  // the luminance of pure black
    result.contrast = (around[around.size() / 20] + 0.05) / (kInk + 0.05);
    return result;
}

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* out) { *out << s.width << " x " << s.height; }

std::string SizeName(const testing::TestParamInfo<ScreenSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class LabelsOverTheAnimation : public saver_test::WindowTest, public testing::WithParamInterface<ScreenSize> {};

// Every frame of the loop, as the window shows it: the picture moves behind the labels.
TEST_P(LabelsOverTheAnimation, ClockAndDateContrastWithWhatLiesAroundThem) {
    // The clock and the widest date, as the labels show them after the first second.
    now = {2026, 12, 26, 8, 0, 0};
    display::HeadlessBackend screen(GetParam().width, GetParam().height);
    app = std::make_unique<forms::Application>(screen);
    window = quorl::Start(*app);
    forms::Form& form = *app->FormNamed("Quorl");
    struct Worst {
        const char* label;
        double contrast = 1e9;
        int frame = 0;
    } worst[] = {{"Label1"}, {"Label2"}};
    constexpr int kFrames = 25, kFrameMs = 50;
    for (int frame = 0; frame < kFrames; ++frame) {
        user::AdvanceClock(frame == 0 ? 1000 : kFrameMs);
        app->DoEvents();
        for (Worst& w : worst) {
            const Legibility seen = Measure(screen, form.LabelNamed(w.label).PixelRect());
            ASSERT_GT(seen.ink, 100) << w.label << " shows no text";
            if (seen.contrast < w.contrast) w.contrast = seen.contrast, w.frame = frame;
        }
    }
    for (const Worst& w : worst) {
        EXPECT_GE(w.contrast, kMinContrast)
            << w.label << " at its darkest, " << w.frame << " frames after the first second: have " << w.contrast
            << ":1, want at least " << kMinContrast << ":1";
    }
}

// 4:3, 16:10, 16:9 and 21:9 from the smallest to the largest screen the saver is made for.
INSTANTIATE_TEST_SUITE_P(CommonScreens, LabelsOverTheAnimation,
                         testing::Values(ScreenSize{1024, 768}, ScreenSize{1600, 1200}, ScreenSize{1280, 800},
                                         ScreenSize{1680, 1050}, ScreenSize{2560, 1600}, ScreenSize{1280, 720},
                                         ScreenSize{1366, 768}, ScreenSize{1920, 1080}, ScreenSize{2560, 1440},
                                         ScreenSize{3840, 2160}, ScreenSize{2560, 1080}, ScreenSize{3440, 1440}),
                         SizeName);

}  // namespace
