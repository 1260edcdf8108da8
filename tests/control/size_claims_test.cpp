// Files whose headers claim far more than their bytes hold, loaded as the saver loads its
// GIF (the control sized to 1920 x 1080, every frame built within the load): each loads or
// fails as it should, an animation steps on each of a few frame delays of the hand clock,
// and the load never holds more than its budget in its strip, canvas and mask.
#include "support/size_claims.h"

#include <gtest/gtest.h>

#include <cctype>

#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "support/manual_clock_test.h"
#include "support/testable_control.h"

namespace testing_support {
void PrintTo(const SizeClaim& claim, std::ostream* os) { *os << claim.name; }
}  // namespace testing_support

namespace {

using namespace testing_support;

class SizeClaimTest : public ManualClockTest, public testing::WithParamInterface<SizeClaim> {};

TEST_P(SizeClaimTest, LoadsOrFailsWithinTheBudget) {
    const SizeClaim& claim = GetParam();
    HostedControl hosted;
    hosted.control->DelayAnimation = 0;
    hosted.host.SetSizePixels(1920, 1080);
    const std::size_t before = gdi::LiveBitmapBytes();
    ASSERT_EQ(hosted.Load(claim.gif), claim.frames);
    EXPECT_LE(gdi::LiveBitmapBytes() - before, kLoadBudgetBytes);
    // No frame of these waits longer than 100 ms: each step moves an animation on.
    for (int step = 1; step <= 3; ++step) {
        const int32_t shown = hosted.control->CurrentFrame;
        user::AdvanceClock(100);
        if (claim.frames > 1) {
            EXPECT_NE(hosted.control->CurrentFrame, shown) << "step " << step;
        }
    }
    EXPECT_LE(gdi::LiveBitmapBytes() - before, kLoadBudgetBytes);
}

std::string ClaimName(const testing::TestParamInfo<SizeClaim>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, SizeClaimTest, testing::ValuesIn(SizeClaims()), ClaimName);

// A stored "MouseIcon" is read back through the picture loader: a BMP that lacks the rows
// its header claims is refused before anything is allocated for them, and a GIF's screen
// may be as large as a DIB section, no larger.
TEST(StoredMouseIcon, TakesNoMoreThanItsFileHolds) {
    ole::RegisterPictureLoader();
    const Bytes tooLarge =
        GifWriter().Screen(32768, 32769).GlobalTable(Grey(2)).Image(0, 0, 1, 1, {1}).Trailer().Data();
    struct Case {
        const char* name;
        ole::PictureKind kind;
        Bytes file;
        int32_t width;  // of the picture read back; 0: none
    };
    const Case cases[] = {
        {"a BMP header claiming 18918 x 18918 pixels", ole::PictureKind::Bitmap, BmpClaimingRowsItLacks(), 0},
        {"a GIF screen of 32767 x 32767 around one pixel", ole::PictureKind::Gif, GifWithAScreenAroundOnePixel(),
         32767},
        {"a GIF screen above 1 GiB", ole::PictureKind::Gif, tooLarge, 0},
    };
    for (const Case& c : cases) {
        const rt::ByteArray contents = StoredMouseIcon(c.kind, c.file);
        rt::PropertyBag stored =
            rt::PropertyBag::FromContents(std::span<const uint8_t>(contents.Data(), contents.Count()));
        HostedControl hosted;
        hosted.control->UserControl_ReadProperties(stored);
        const auto icon = std::dynamic_pointer_cast<ole::IPicture>(hosted.control->get_MouseIcon());
        EXPECT_EQ(icon ? icon->PixelWidth() : 0, c.width) << c.name;
    }
}

}  // namespace
