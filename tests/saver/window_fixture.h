// A test of the window Quorl on the headless display, with the clock and the date under the
// test's control. Whatever a test leaves open, TearDown closes it and raises the cursor back
// to where it was.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/forms/forms.h"
#include "platform/gdi/gdi.h"
#include "platform/user/timers.h"
#include "platform/user/user.h"
#include "saver_window/quorl.h"

namespace saver_test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        user::SetClock(&clock);
        forms::SetDateTimeSource([this] { return now; });
        cursorAtStart = user::CursorDisplayCount();
        objectsAtStart = gdi::LiveObjectCount();
    }
    void TearDown() override {
        window.reset();
        app.reset();
        // A test that ends with the window still open leaves the cursor lowered.
        while (user::CursorDisplayCount() < cursorAtStart) user::ShowCursor(true);
        forms::SetDateTimeSource({});
        user::SetClock(nullptr);
    }

    user::ManualClock clock;
    forms::DateTime now{2026, 3, 7, 9, 5, 3};
    std::unique_ptr<forms::Application> app;
    std::unique_ptr<quorl::Quorl> window;
    int cursorAtStart = 0;
    std::size_t objectsAtStart = 0;
};

}  // namespace saver_test
