// Dispatch queues: labelled serial queues, the global concurrent pool and the main queue.
#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace dispatch {

using Work = std::function<void()>;
using Clock = std::chrono::steady_clock;

/// A queue of work items. Serial queues run one item at a time in submission order; the global
/// queue runs items concurrently on a pool of threads that grows while its threads are busy; the
/// main queue runs its items only when the thread that owns it drains it (the application from
/// its event loop, tests by hand with `runMainQueueUntilIdle()` or `runMainQueueUntil()`).
///
/// Queues are always held by `std::shared_ptr`; pending work keeps its queue alive, so a serial
/// queue whose owner let go still runs what was submitted to it.
class Queue : public std::enable_shared_from_this<Queue> {
public:
    virtual ~Queue() = default;
    Queue(const Queue&) = delete;
    Queue& operator=(const Queue&) = delete;

    /// A new serial queue.
    static std::shared_ptr<Queue> makeSerial(std::string label);
    /// The main queue (label "com.apple.main-thread" on the original platform; "main" here).
    static Queue& main();
    /// The global concurrent queue.
    static Queue& global();

    const std::string& label() const { return label_; }

    /// Submits work and returns at once.
    virtual void async(Work work) = 0;

    /// Submits work that becomes due after `delay` (at least; never earlier).
    void asyncAfter(Clock::duration delay, Work work);

    /// Runs work on this queue and waits for it, handing back its result; an exception thrown by
    /// the work is rethrown here. On a serial queue the work runs after everything submitted
    /// before it, and nothing else of the queue runs meanwhile. Calling it from work that already
    /// runs on the same serial queue (or on the main queue from the main thread) would wait
    /// forever; it stops the process with a message instead.
    template <class F> auto sync(F&& f) -> std::invoke_result_t<F&>;

    /// True while the calling thread runs work of this queue (for the global queue: any pool work;
    /// for the main queue: the main thread at any time).
    virtual bool isCurrent() const = 0;

protected:
    explicit Queue(std::string label) : label_(std::move(label)) {}
    virtual void syncImpl(const Work& work) = 0;

private:
    std::string label_;
};

/// The hook the application installs to be told that the main queue has work (called from any
/// thread, once per submission; it should make the main thread's loop call `drainMainQueue()`).
/// The work stays in the queue, handed over under the queue's own lock, so the wake-up need carry
/// nothing of the caller's: a posted functor would be freed by whichever thread drops it last,
/// which a thread checker cannot order against its run. Without a hook, work waits until someone
/// drains the queue.
void setMainQueueWakeup(std::function<void()> wakeup);

/// Marks the calling thread as the main thread. The first thread that drains the main queue
/// becomes the main thread too.
void setMainThread();
bool isMainThread();

/// Runs the main-queue items that are due now, in order, on the calling thread (which becomes
/// the main thread); items submitted while it runs wait for the next call. Returns how many ran.
std::size_t drainMainQueue();

/// Drains the main queue until no work is pending on any queue (delayed work included); false
/// when work was still pending at the end of the time-out. For tests.
bool runMainQueueUntilIdle(Clock::duration timeout = std::chrono::seconds(10));

/// Drains the main queue (waiting for new work) until `done()` holds; false when the time-out
/// passed first. For tests: wait for a background chain whose last step runs on the main queue.
bool runMainQueueUntil(const std::function<bool()>& done, Clock::duration timeout = std::chrono::seconds(10));

template <class F> auto Queue::sync(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        syncImpl([&] {
            try {
                f();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        syncImpl([&] {
            try {
                result.emplace(f());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

} // namespace dispatch
