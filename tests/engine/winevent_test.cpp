#include "engine/enginethread.h"
#include "engine/winevent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(WinEvent, AutomaticResetWakesOnceAndManualStaysSet)
{
    WinEvent automatic(WinEvent::Reset::Automatic);
    WinEvent manual(WinEvent::Reset::Manual);
    EXPECT_FALSE(automatic.wait(0));
    automatic.set();
    manual.set();
    EXPECT_TRUE(automatic.wait(0));
    EXPECT_FALSE(automatic.wait(0));
    EXPECT_TRUE(manual.wait(0));
    EXPECT_TRUE(manual.wait(0));
    manual.reset();
    EXPECT_FALSE(manual.wait(0));
    EXPECT_TRUE(WinEvent(WinEvent::Reset::Automatic, true).wait(0));
}

TEST(WinEvent, WaitForAnyGivesTheFirstSetEventAndClearsOnlyIt)
{
    WinEvent stop, work, wake;
    EXPECT_EQ(WinEvent::waitForAny({&stop, &work, &wake}, 0), WinEvent::WaitTimeout);
    EXPECT_EQ(WinEvent::waitForAny({&stop, &work, &wake}, 5), WinEvent::WaitTimeout);
    wake.set();
    work.set();
    EXPECT_EQ(WinEvent::waitForAny({&stop, &work, &wake}, 0), 1);
    EXPECT_EQ(WinEvent::waitForAny({&stop, nullptr, &wake}, 0), 2);
    EXPECT_EQ(WinEvent::waitForAny({&stop, &work, &wake}, 0), WinEvent::WaitTimeout);
}

TEST(WinEvent, AnotherThreadSettingTheEventWakesAWaiterWithoutTimeOut)
{
    auto ready = WinEvent::create();
    auto go = WinEvent::create();
    std::thread setter([&] {
        ready->wait(-1);
        go->set();
    });
    ready->set();
    EXPECT_EQ(WinEvent::waitForAny({nullptr, go.get()}, -1), 1);
    setter.join();
}

TEST(EngineThread, StopEndsTheBodyAndAllowsARestart)
{
    EngineThread thread("test");
    std::atomic<int> passes{0};
    const auto body = [&](const std::shared_ptr<WinEvent> &stop) {
        while (!stop->wait(1))
            ++passes;
    };
    ASSERT_TRUE(thread.start(body));
    EXPECT_TRUE(thread.isRunning());
    EXPECT_FALSE(thread.start(body));
    EXPECT_TRUE(thread.stop(-1));
    EXPECT_FALSE(thread.isRunning());
    ASSERT_TRUE(thread.start(body));
    EXPECT_TRUE(thread.stop(-1));
}

// A body that ignores the stop request outlives the owner's wait; what it uses stays alive because it
// holds its own share, and it finishes later without touching freed memory (AddressSanitizer would
// report it).
TEST(EngineThread, ATimedOutStopLetsTheThreadFinishWithWhatItHolds)
{
    auto release = WinEvent::create(WinEvent::Reset::Manual);
    auto done = WinEvent::create(WinEvent::Reset::Manual);
    auto state = std::make_shared<std::vector<int>>(1000, 7);
    {
        EngineThread thread;
        thread.start([release, done, state](const std::shared_ptr<WinEvent> &) {
            release->wait(-1);
            (*state)[999] = 8;
            done->set();
        });
        EXPECT_FALSE(thread.stop(10));
        EXPECT_FALSE(thread.isRunning());
    }
    state.reset();
    release->set();
    EXPECT_TRUE(done->wait(-1));
}

// A body that borrows its owner (it captured a reference to the owner's state) keeps running past a
// stop's time-out; the thread is kept, not let go, and the owner's teardown waits for the body, so
// the borrowed state is never freed under it.
TEST(EngineThread, AKeptThreadIsWaitedForBeforeItsOwnerGoes)
{
    constexpr int WaitLimitMs = 30000;
    auto entered = WinEvent::create(WinEvent::Reset::Manual);
    auto stopTimedOut = WinEvent::create(WinEvent::Reset::Manual);
    auto release = WinEvent::create(WinEvent::Reset::Manual);
    std::atomic<bool> ownerGone{false};
    std::atomic<bool> bodyEnded{false};
    std::atomic<bool> bodyEndedFirst{false};
    std::thread owner([&] {
        {
            std::vector<int> borrowed(1000, 7);
            EngineThread thread("kept", EngineThread::OnStopTimeout::Keep);
            ASSERT_TRUE(thread.start([&](const std::shared_ptr<WinEvent> &) {
                entered->set();
                release->wait(WaitLimitMs);
                borrowed[999] = 8;
                bodyEnded = true;
            }));
            ASSERT_TRUE(entered->wait(WaitLimitMs));
            EXPECT_FALSE(thread.stop(10));
            EXPECT_TRUE(thread.isRunning());
            EXPECT_FALSE(thread.start([](const std::shared_ptr<WinEvent> &) {}));
            stopTimedOut->set();
        } // the thread goes first: its destructor joins the body
        bodyEndedFirst = bodyEnded.load();
        ownerGone = true;
    });
    ASSERT_TRUE(stopTimedOut->wait(WaitLimitMs));
    EXPECT_FALSE(ownerGone);
    release->set();
    owner.join();
    EXPECT_TRUE(bodyEndedFirst);
    EXPECT_TRUE(ownerGone);
}
