/*
 * Turns plain C calls into work on the director and the app delegate. Touches, the back key and
 * lifecycle calls pass through onGameThread, while the other calls use the director directly on
 * the caller's thread. Nothing is kept here: each AppDelegate is a temporary, and what lasts
 * between calls belongs to the director.
 */
#include "game/shell/NativeHost.h"

#include <vector>

#include "engine/core/Director.h"
#include "game/shell/AppDelegate.h"

namespace {

// Runs `work` now on the game thread, or queues it there from any other thread.
template <class Work>
void onGameThread(Work work) {
    mx::Director& director = mx::Director::get();
    if (director.isGameThread()) {
        work();
    } else {
        // Queued work runs after the caller has returned, so it must own whatever it captures.
        director.post(std::move(work));
    }
}

void dispatchTouches(mx::TouchPhase phase, int count, const int* ids, const float* xs,
                     const float* ys) {
    if (count <= 0 || !ids || !xs || !ys) {
        return;
    }
    std::vector<mx::TouchInput> touches;
    touches.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        touches.push_back({ids[i], {xs[i], ys[i]}});
    }
    onGameThread([phase, touches = std::move(touches)] {
        mx::Director::get().handleTouches(phase, touches);
    });
}

}  // namespace

extern "C" {

void molarix_set_message_callback(MolarixMessageCallback callback, void* user) {
    // The callback and `user` are captured as they are, so `user` must stay valid while this
    // sender is installed. The text belongs to the bridge's string; a callback that keeps it must
    // copy it.
    mx::Director::get().bridge().setSender([callback, user](const std::string& json) {
        if (callback) {
            callback(json.c_str(), user);
        }
    });
}

void molarix_native_init(int width, int height) {
    mx::Director& director = mx::Director::get();
    if (director.hasView()) {
        return;
    }
    // Set before launching: from here on hasView() stops a second start and lets lifecycle calls
    // through.
    director.setView({float(width), float(height)});
    molarix::AppDelegate().applicationDidFinishLaunching();
}

// Lifecycle calls before the game has started have nothing to act on.
void molarix_did_enter_background(void) {
    onGameThread([] {
        // Tested when the work runs, not when the host calls.
        if (mx::Director::get().hasView()) {
            molarix::AppDelegate().applicationDidEnterBackground();
        }
    });
}

void molarix_will_enter_foreground(void) {
    onGameThread([] {
        if (mx::Director::get().hasView()) {
            molarix::AppDelegate().applicationWillEnterForeground();
        }
    });
}

void molarix_touches_began(int count, const int* ids, const float* xs, const float* ys) {
    dispatchTouches(mx::TouchPhase::Began, count, ids, xs, ys);
}

void molarix_touches_moved(int count, const int* ids, const float* xs, const float* ys) {
    dispatchTouches(mx::TouchPhase::Moved, count, ids, xs, ys);
}

void molarix_touches_ended(int count, const int* ids, const float* xs, const float* ys) {
    dispatchTouches(mx::TouchPhase::Ended, count, ids, xs, ys);
}

void molarix_back_key(void) {
    onGameThread([] { mx::Director::get().handleBackKey(); });
}

// Not queued, because the caller needs the result at once.
int molarix_host_reply(const char* json) {
    return json && mx::Director::get().bridge().receive(json) ? 1 : 0;
}

void molarix_run_frame(void) {
    mx::Director& director = mx::Director::get();
    // Steps by the nominal interval, not by elapsed time: at 1/60 second, 60 calls make one game
    // second.
    director.runFrame(director.getAnimationInterval());
}

int molarix_has_ended(void) {
    return mx::Director::get().hasEnded() ? 1 : 0;
}

}  // extern "C"
