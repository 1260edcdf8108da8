// A test fixture on a clock that the test advances (user::AdvanceClock): timers fire exactly
// when the test moves time, and no test waits.
#pragma once

#include <gtest/gtest.h>

#include "platform/user/timers.h"

namespace testing_support {

class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override { user::SetClock(&clock_); }
    void TearDown() override { user::SetClock(nullptr); }

private:
    user::ManualClock clock_;
};

}  // namespace testing_support
