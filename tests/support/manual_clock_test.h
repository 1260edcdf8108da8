// A test fixture on a clock that the test advances (user::AdvanceClock): timers fire exactly
// when the test moves time, and no test waits. A fixture deriving from it calls this SetUp
// before its own and this TearDown after its own, so that the clock is in place for all of
// both.
#pragma once

#include <gtest/gtest.h>

#include "platform/user/timers.h"

namespace testing_support {

class ManualClockTest : public ::testing::Test {
protected:
    void SetUp() override { user::SetClock(&clock); }
    void TearDown() override { user::SetClock(nullptr); }

    user::ManualClock clock;
};

}  // namespace testing_support
