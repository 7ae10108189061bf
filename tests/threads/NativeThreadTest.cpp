// The C boundary across threads: the game is created and destroyed through it, and
// calls from a second thread (a phone's UI thread) are queued to the game thread.
// Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Director.h"
#include "game/shell/NativeHost.h"
#include "tests/support/TempDir.h"

namespace molarix::testing {
namespace {

// Passed as the callback's user pointer. The counters are atomic because a message delivered on
// the wrong thread would touch them beside the game thread, and that case has to be counted, not
// become a data race of its own.
struct Messages {
    // Taken when the fixture is constructed, on the thread that also runs SetUp, the test body and
    // each molarix_run_frame() here.
    std::thread::id gameThread = std::this_thread::get_id();
    std::atomic<int> count{0};
    std::atomic<int> offThread{0};
};

void onMessage(const char*, void* user) {
    auto* m = static_cast<Messages*>(user);
    ++m->count;
    if (std::this_thread::get_id() != m->gameThread) {
        ++m->offThread;
    }
}

class NativeThreadTest : public ::testing::Test {
  protected:
    // A failed ASSERT here skips the test body, but gtest still calls TearDown, so
    // molarix_destroy() also runs after a failed create.
    void SetUp() override {
        MolarixConfig config{MOLARIX_BUILT_CONTENT_DIR, data.path().c_str(), nullptr};
        ASSERT_EQ(molarix_create(&config), 1);
        EXPECT_EQ(molarix_create(&config), 0) << "one game at a time";
        molarix_set_message_callback(onMessage, &messages);
        molarix_native_init(768, 1024);
    }
    void TearDown() override { molarix_destroy(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            molarix_run_frame();
        }
    }

    mx::testing::TempDir data;
    // A member, so that it outlives the molarix_destroy() in TearDown; the callback holds its
    // address.
    Messages messages;
};

TEST_F(NativeThreadTest, LifecycleCallsFromAnotherThreadTakeEffectOnTheNextFrame) {
    frames(10);
    // Joining at once means the call has returned before the check below, and no frame has run in
    // between, so the result does not depend on timing.
    std::thread([] { molarix_did_enter_background(); }).join();
    EXPECT_TRUE(mx::Director::get().isAnimating()) << "queued, not run on the other thread";
    frames(1);
    EXPECT_FALSE(mx::Director::get().isAnimating());
    std::thread([] { molarix_will_enter_foreground(); }).join();
    frames(1);  // runs the queued call although the frame loop is stopped
    EXPECT_TRUE(mx::Director::get().isAnimating());
    EXPECT_EQ(messages.offThread, 0);
}

// A UI thread hammers every call it may make while the game thread plays on.
TEST_F(NativeThreadTest, AUiThreadMayCallWhileTheGamePlays) {
    std::atomic<bool> done{false};
    std::atomic<int> parsed{0};
    std::thread ui([&] {
        const std::string reply =
            R"({"calling_method_name":"getInformationOfDevice","calling_method_params":)"
            R"({"device_name":"phone","screen_width":"768","screen_height":"1024"}})";
        for (int i = 0; i < 2000; ++i) {
            // The two ids never collide. The first changes from call to call: i = 2 begins touch
            // 2, i = 3 moves touch 0 and i = 4 ends touch 1, so moves and ends also arrive for ids
            // that the latest begin did not name. Touch 7 goes through begin, move and end in
            // order.
            const int ids[2] = {i % 3, 7};
            const float xs[2] = {float(i % 768), 300};
            const float ys[2] = {float((i * 7) % 1024), 500};
            switch (i % 8) {
                case 0:
                    parsed += molarix_host_reply(reply.c_str());
                    break;
                case 1:
                    molarix_host_reply("{not json");
                    break;
                case 2:
                    molarix_touches_began(2, ids, xs, ys);
                    break;
                case 3:
                    molarix_touches_moved(2, ids, xs, ys);
                    break;
                case 4:
                    molarix_touches_ended(2, ids, xs, ys);
                    break;
                case 5:
                    molarix_did_enter_background();
                    break;
                case 6:
                    molarix_will_enter_foreground();
                    break;
                default:
                    (void)molarix_has_ended();
                    break;
            }
        }
        // Queued before done is set, so the last lifecycle call is a return to the foreground,
        // whatever the loop count.
        molarix_will_enter_foreground();
        done = true;
    });
    while (!done) {
        molarix_run_frame();
    }
    ui.join();
    // The loop above may stop with calls still queued; these frames run them before the state is
    // checked.
    frames(2);
    // Case 0 comes up in 2000 / 8 = 250 rounds, and each reply must add 1.
    EXPECT_EQ(parsed, 250);
    EXPECT_TRUE(mx::Director::get().isAnimating() || molarix_has_ended());
    EXPECT_EQ(messages.offThread, 0) << "messages reach the host on the game thread only";
    EXPECT_GT(messages.count, 0);
}

TEST(NativeCreateTest, TheGameCanBeCreatedAgainAfterItIsDestroyed) {
    mx::testing::TempDir data;
    MolarixConfig config{MOLARIX_BUILT_CONTENT_DIR, data.path().c_str(), nullptr};
    // Both rounds use the same data directory, so the second game starts on what the first left
    // there.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(molarix_create(&config), 1);
        molarix_native_init(768, 1024);
        molarix_run_frame();
        EXPECT_NE(mx::Director::get().getRunningScene(), nullptr);
        molarix_destroy();
        EXPECT_EQ(mx::Director::current(), nullptr);
    }
}

}  // namespace
}  // namespace molarix::testing
