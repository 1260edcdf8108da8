// The screen DC, fills, outlines, system colours, the cursor count and message boxes.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "platform/user/user.h"
#include "support/dib_helpers.h"

namespace gdi_test {
namespace {

using ScreenTest = GdiTest;

TEST_F(ScreenTest, ScreenDcIsLiveUntilReleased) {
    const std::size_t before = gdi::LiveObjectCount();
    HDC screen = user::GetDC(0);
    ASSERT_NE(screen, 0u);
    EXPECT_EQ(gdi::LiveObjectCount(), before + 1);
    // A memory DC made from the screen DC has a life of its own: it is still there to delete after
    // the screen DC is released.
    HDC memory = gdi::CreateCompatibleDC(screen);
    EXPECT_NE(memory, 0u);
    EXPECT_FALSE(gdi::DeleteDC(screen));  // only ReleaseDC lets go of it
    // ReleaseDC takes only what GetDC gave out, so the memory DC yields 0, as does a second
    // release of the screen DC.
    EXPECT_EQ(user::ReleaseDC(0, memory), 0);
    EXPECT_EQ(user::ReleaseDC(0, screen), 1);
    EXPECT_EQ(user::ReleaseDC(0, screen), 0);
    EXPECT_TRUE(gdi::DeleteDC(memory));
}

TEST_F(ScreenTest, FillRectReachesEveryFormatWithTheNearestColour) {
    // Brushes are COLORREFs (0x00BBGGRR) while `want` is 0xRRGGBB or a palette index. So
    // 0x00112233 has red 0x33, green 0x22 and blue 0x11 and reads back as 0x332211. In the 8-bit
    // case a missing swap would show as entry 1, the blue one, instead of 2.
    struct Case {
        int bpp;
        std::vector<uint32_t> palette;
        COLORREF brush;
        uint32_t want;  // index or colour
    } cases[] = {
        {1, {}, 0xF0F0F0, 1},
        {1, {}, 0x202020, 0},
        {8, {0x000000, 0x0000FF, 0xFF0000}, 0x0000F0, 2},  // COLORREF red 0xF0 -> entry 2 (0xFF0000)
        {24, {}, 0x00112233, 0x332211},
        {32, {}, 0x00112233, 0x332211},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bpp);
        Dib dib(13, 5, c.bpp, c.palette);
        HBRUSH brush = gdi::CreateSolidBrush(c.brush);
        // The rectangle starts and ends inside a byte at 1 bit per pixel (bits 2 to 10), so a fill
        // that wrote whole bytes would spill over and fail.
        ASSERT_TRUE(Fill(dib.dc, gdi::RECT{2, 1, 11, 4}, brush));
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x) {
                // Right and bottom are exclusive: {2, 1, 11, 4} covers columns 2 to 10 and rows 1
                // to 3, 27 pixels. The others must keep their initial 0.
                const bool inside = x >= 2 && x < 11 && y >= 1 && y < 4;
                ASSERT_EQ(dib.Get(x, y), inside ? c.want : 0u) << x << "," << y;
            }
        EXPECT_TRUE(gdi::DeleteObject(brush));
    }
    Dib dib(2, 2, 24);
    gdi::RECT r{0, 0, 2, 2};
    // A zero brush or a null rectangle makes the fill report failure.
    EXPECT_FALSE(user::FillRect(dib.dc, &r, 0));
    EXPECT_FALSE(user::FillRect(dib.dc, nullptr, gdi::GetStockObject(gdi::WHITE_BRUSH)));
}

TEST_F(ScreenTest, RectangleDrawsTheOutlineWithThePen) {
    for (int style : {gdi::PS_SOLID, gdi::PS_DOT}) {
        SCOPED_TRACE(style);
        Dib dib(8, 6, 32);
        ASSERT_TRUE(gdi::SetPen(dib.dc, style, 0x0000FF));  // red
        // The far corner is exclusive here too, so the outline runs through columns 1 and 6 and
        // rows 1 and 4: two rows of 6 pixels plus two columns of 2 between them.
        ASSERT_TRUE(gdi::Rectangle(dib.dc, 1, 1, 7, 5));
        int drawn = 0;
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x) {
                const bool edge =
                    (x == 1 || x == 6) && y >= 1 && y <= 4 ? true : (y == 1 || y == 4) && x >= 1 && x <= 6;
                const uint32_t v = dib.Get(x, y);
                // An edge pixel may be 0, since a dotted pen leaves gaps; the count after the
                // loops settles how many were drawn. The interior has to stay 0, so filling it
                // would fail.
                if (!edge) {
                    ASSERT_EQ(v, 0u) << "outside or interior at " << x << "," << y;
                }
                if (v != 0) {
                    ASSERT_EQ(v, 0xFF0000u);
                    ++drawn;
                }
            }
        // 16 outline pixels: all of them solid, every other one dotted.
        EXPECT_EQ(drawn, style == gdi::PS_SOLID ? 16 : 8);
    }
    Dib dib(4, 4, 24);
    // An unknown pen style and a zero DC are both refused.
    EXPECT_FALSE(gdi::SetPen(dib.dc, 7, 0));
    EXPECT_FALSE(gdi::SetPen(0, gdi::PS_SOLID, 0));
}

TEST_F(ScreenTest, SystemColours) {
    EXPECT_EQ(user::GetSysColor(user::COLOR_BTNFACE), 0xF0F0F0u);
    EXPECT_EQ(user::GetSysColor(user::COLOR_WINDOWFRAME), 0x000000u);
    EXPECT_EQ(user::GetSysColor(user::COLOR_WINDOW), 0xFFFFFFu);
    // An index outside the table gives 0, which is also the value of black, so the result alone
    // does not tell the two apart.
    EXPECT_EQ(user::GetSysColor(-1), 0u);
    EXPECT_EQ(user::GetSysColor(200), 0u);
    // An OLE colour with the top bit names a system colour by its low byte.
    EXPECT_EQ(user::TranslateOleColor(user::kOleButtonFace), 0xF0F0F0u);
    // Without the top bit the value is already a colour and comes back unchanged.
    EXPECT_EQ(user::TranslateOleColor(0x123456), 0x123456u);
}

TEST_F(ScreenTest, CursorDisplayCountCountsBothWays) {
    // The count outlives a single test, so the checks are relative to its starting value. Each
    // hide is paired with a show to leave it as it was.
    const int start = user::CursorDisplayCount();
    EXPECT_EQ(user::ShowCursor(false), start - 1);
    EXPECT_EQ(user::ShowCursor(false), start - 2);
    EXPECT_EQ(user::ShowCursor(true), start - 1);
    EXPECT_EQ(user::ShowCursor(true), start);
    EXPECT_EQ(user::CursorDisplayCount(), start);
}

TEST_F(ScreenTest, MessageBoxesAreRecordedWithoutAPresenter) {
    // The list is shared by the whole process and may hold calls from earlier tests.
    user::ClearRecordedMessageBoxes();
    EXPECT_EQ(user::MessageBox(0, "text", "caption", user::MB_ICONERROR), user::IDOK);
    const auto calls = user::RecordedMessageBoxes();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "text");
    EXPECT_EQ(calls[0].caption, "caption");
    EXPECT_EQ(calls[0].flags, user::MB_ICONERROR);

    std::string shown;
    user::SetMessageBoxPresenter([&](const user::MessageBoxCall& call) {
        shown = call.text;
        return 7;
    });
    // The presenter's own answer is returned, and its call is not added to the record: the size
    // checked below is still 1, from the first box.
    EXPECT_EQ(user::MessageBox(0, "presented", "c", user::MB_OK), 7);
    // The presenter captures `shown` by reference, so it must be gone before this test returns.
    user::SetMessageBoxPresenter(nullptr);
    EXPECT_EQ(shown, "presented");
    EXPECT_EQ(user::RecordedMessageBoxes().size(), 1u);
    user::ClearRecordedMessageBoxes();
    EXPECT_TRUE(user::RecordedMessageBoxes().empty());
}

}  // namespace
}  // namespace gdi_test
