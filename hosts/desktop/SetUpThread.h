// SetUpThread: the game's set-up run on a thread of its own while the main thread
// opens the window. Part-way through, the set-up needs what only the opened window
// tells (the drawing surface); it waits for the main thread to hand that over. The
// main thread then joins it and takes over what it made: from the join on, all of it
// is the main thread's, and until then neither side touches what the other works on.
#pragma once

#include <future>
#include <optional>
#include <thread>
#include <utility>

namespace molarix {

// `Given` is what the main thread hands over (its empty value when there is none,
// for example no window); `Result` is what the set-up gives back.
template <class Given, class Result>
class SetUpThread {
  public:
    // What the set-up holds to wait for the hand-over.
    class HandOver {
      public:
        // Waits until the main thread hands its value over, and returns it.
        const Given& get() const { return given_.get(); }

      private:
        friend class SetUpThread;
        explicit HandOver(std::shared_future<Given> given) : given_(std::move(given)) {}
        std::shared_future<Given> given_;
    };

    // Starts `setUp(const HandOver&) -> Result` on a new thread at once.
    template <class SetUp>
    explicit SetUpThread(SetUp setUp)
        : given_(promise_.get_future().share()),
          thread_([this, setUp = std::move(setUp)]() mutable {
              result_.emplace(setUp(HandOver(given_)));
          }) {}

    SetUpThread(const SetUpThread&) = delete;
    SetUpThread& operator=(const SetUpThread&) = delete;

    // A start-up that ends before it joins (the window failed, an early return) hands
    // over the empty value, so that the set-up never waits for ever, and waits for it.
    ~SetUpThread() {
        if (thread_.joinable()) {
            join();
        }
    }

    // Hands `value` over to the set-up; the first hand-over counts, later ones are
    // ignored.
    void handOver(Given value) {
        if (!handedOver_) {
            handedOver_ = true;
            promise_.set_value(std::move(value));
        }
    }

    // Waits for the set-up to end (handing the empty value over if nothing was) and
    // returns what it made. Called once.
    Result join() {
        handOver(Given{});
        thread_.join();
        return std::move(*result_);
    }

  private:
    std::promise<Given> promise_;
    std::shared_future<Given> given_;
    bool handedOver_ = false;
    std::optional<Result> result_;  // written by the set-up, read after the join
    std::thread thread_;            // last: starts once all above is made
};

}  // namespace molarix
