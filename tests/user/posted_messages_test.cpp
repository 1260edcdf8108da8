// Posted messages: how other threads hand work to the user-interface thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/user/timers.h"
#include "support/manual_clock_test.h"

namespace {

// Lets a test post freely, since whatever is still queued at its end is run off here and cannot
// reach the next test.
class PostedMessages : public testing_support::ManualClockTest {
protected:
    void TearDown() override {
        // The hook goes first because it may capture a local of the finished test body, and a
        // callback run by the drain below may post again.
        user::SetWakeHook(nullptr);
        while (user::HasPostedMessages()) user::DoEvents();
        ManualClockTest::TearDown();
    }
    std::vector<std::string> ran;
};

TEST_F(PostedMessages, RunInOrderAfterTheDueTimersAndThosePostedDuringAPassWait) {
    const HWND window = user::CreateWindowHandle();
    user::SetTimerFunction(window, 1, 10, [&] { ran.push_back("timer"); });
    user::PostCallback([&] {
        ran.push_back("first");
        user::PostCallback([&] { ran.push_back("posted while running"); });
    });
    user::PostCallback([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty());  // never inside the call that posts
    clock.Set(10);
    // Three counts the timer and the two messages queued before the pass. The nested post is left
    // for the next call, so a callback that keeps posting cannot hold one pass for ever.
    EXPECT_EQ(user::DoEvents(), 3);
    EXPECT_EQ(ran, (std::vector<std::string>{"timer", "first", "second"}));
    EXPECT_TRUE(user::HasPostedMessages());
    user::DoEvents();
    EXPECT_EQ(ran.back(), "posted while running");
    user::DestroyWindowHandle(window);
}

TEST_F(PostedMessages, AMessageThatRaisesLeavesTheRestQueued) {
    user::PostCallback([] { throw std::runtime_error("handler failed"); });
    user::PostCallback([&] { ran.push_back("after"); });
    // The exception comes out of DoEvents and ends the pass, and the message that threw is already
    // off the queue, or the second DoEvents would throw again.
    EXPECT_THROW(user::DoEvents(), std::runtime_error);
    EXPECT_TRUE(ran.empty());
    user::DoEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"after"});
}

TEST_F(PostedMessages, APostFromAnotherThreadWakesTheWaitAndTheHookOncePerBatch) {
    std::atomic<int> wakes{0};
    user::SetWakeHook([&] { ++wakes; });
    std::thread poster([&] {
        user::PostCallback([&] { ran.push_back("a"); });
        user::PostCallback([&] { ran.push_back("b"); });
    });
    // Joining first means both posts are done before the checks, and the callbacks touch `ran`
    // only inside DoEvents on this thread, so it needs no lock.
    poster.join();
    EXPECT_TRUE(user::WaitForPostedMessage(10000));
    // The loop sleeps only with an empty queue: the first post of a batch wakes it.
    EXPECT_EQ(wakes.load(), 1);
    user::DoEvents();
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(user::WaitForPostedMessage(0));
    user::PostCallback([] {});
    // The queue was emptied by DoEvents, so this post starts a new batch and wakes once more.
    EXPECT_EQ(wakes.load(), 2);
}

}  // namespace
