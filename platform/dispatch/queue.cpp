// The queues, the growing thread pool behind them, the timer of delayed work and the main queue.
#include "platform/dispatch/queue.h"
#include "platform/concurrency/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

namespace dispatch {

namespace {

[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "dispatch: %s\n", message.c_str());
    std::abort();
}

// The queues whose work the calling thread is running, innermost last. A serial queue appears
// while its item (or a sync on it) runs, so a sync onto a queue the thread already holds is seen.
thread_local std::vector<const Queue*> tHeld;

struct Holding {
    explicit Holding(const Queue* q) { tHeld.push_back(q); }
    ~Holding() { tHeld.pop_back(); }
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
};

bool holds(const Queue* q) {
    return std::find(tHeld.begin(), tHeld.end(), q) != tHeld.end();
}

// Work submitted anywhere and not yet finished, delayed work included: the test drains use it to
// tell that everything has settled.
struct Outstanding {
    std::mutex mutex;
    std::condition_variable changed; // also signalled when the main queue gets work
    std::size_t count = 0;

    void add() {
        std::lock_guard lock(mutex);
        ++count;
    }
    void done() {
        bool settled;
        {
            std::lock_guard lock(mutex);
            settled = --count == 0;
        }
        if (settled)
            changed.notify_all();
    }
};

Outstanding& outstanding() {
    static auto* o = new Outstanding;
    return *o;
}

// Threads for the global queue and for serial queues' drains. It starts threads as work comes,
// up to the number of cores. When work waits while no thread has taken any for a while (its
// threads are blocked: a sync onto another queue, a wait for a result), a watcher adds a thread,
// so blocked work never starves the rest. Threads beyond the core count leave after a while
// without work. Each item adds one count to a semaphore that the threads take before they take
// an item: a count cannot be lost the way a condition variable's signal to a thread that is
// already waking can.
class Pool {
public:
    void submit(Work work) {
        bool spawn = false;
        bool wasEmpty;
        {
            std::lock_guard lock(mutex_);
            wasEmpty = tasks_.empty();
            tasks_.push_back(std::move(work));
            if (idle_ < tasks_.size() && threads_ < cores_) {
                ++threads_;
                spawn = true;
            }
            if (!watching_) {
                watching_ = true;
                std::thread([this] { watch(); }).detach();
            }
        }
        available_.release();
        if (spawn)
            std::thread([this] { run(); }).detach();
        if (wasEmpty)
            waiting_.notify_one();
    }

private:
    static constexpr std::size_t kMaxThreads = 256;
    static constexpr auto kStallCheck = std::chrono::milliseconds(20);

    void run() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                ++idle_;
            }
            const bool got = available_.try_acquire_for(std::chrono::seconds(10));
            Work task;
            {
                std::lock_guard lock(mutex_);
                --idle_;
                if (!got) {
                    if (threads_ > cores_) {
                        --threads_;
                        return;
                    }
                    continue;
                }
                task = std::move(tasks_.front()); // a count stands for an item
                tasks_.pop_front();
                ++taken_;
            }
            task();
        }
    }

    void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            waiting_.wait_for(lock, std::chrono::seconds(1), [this] { return !tasks_.empty(); });
            if (tasks_.empty())
                continue;
            const std::uint64_t before = taken_;
            lock.unlock();
            std::this_thread::sleep_for(kStallCheck);
            lock.lock();
            if (!tasks_.empty() && taken_ == before && idle_ == 0 && threads_ < kMaxThreads) {
                ++threads_;
                std::thread([this] { run(); }).detach();
            }
        }
    }

    const std::size_t cores_ = std::max<std::size_t>(2, concurrency::hardwareThreads());
    std::mutex mutex_;
    std::counting_semaphore<> available_{0};
    std::condition_variable waiting_; // wakes the watcher when work comes after a quiet time
    std::deque<Work> tasks_;
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    std::uint64_t taken_ = 0;
    bool watching_ = false;
};

// The pool and the queues live until the process ends: detached threads may still use them
// while static objects are destroyed.
Pool& pool() {
    static auto* p = new Pool;
    return *p;
}

class GlobalQueue final : public Queue {
public:
    GlobalQueue() : Queue("global") {}

    void async(Work work) override {
        outstanding().add();
        pool().submit([this, work = std::move(work)]() mutable {
            {
                Holding held(this);
                work();
            }
            work = nullptr; // what the work held goes before the work counts as done
            outstanding().done();
        });
    }

    bool isCurrent() const override { return holds(this); }

protected:
    void syncImpl(const Work& work) override {
        // Concurrent: nothing to wait for; it runs on the caller's thread as on the platform.
        Holding held(this);
        work();
    }
};

class SerialQueue final : public Queue {
public:
    explicit SerialQueue(std::string label) : Queue(std::move(label)) {}

    void async(Work work) override {
        outstanding().add();
        std::lock_guard lock(mutex_);
        items_.push_back(Item{std::move(work), nullptr});
        if (!running_) {
            running_ = true;
            schedule();
        }
    }

    bool isCurrent() const override { return holds(this); }

protected:
    void syncImpl(const Work& work) override {
        if (holds(this))
            stop("sync onto the queue \"" + label() + "\" from work running on it");
        std::unique_lock lock(mutex_);
        if (running_ || !items_.empty()) {
            // Wait for the turn: the drain hands the queue over when it reaches our marker.
            auto turn = std::make_shared<Turn>();
            items_.push_back(Item{nullptr, turn});
            if (!running_) {
                running_ = true;
                schedule();
            }
            lock.unlock();
            std::unique_lock wait(turn->mutex);
            turn->granted.wait(wait, [&] { return turn->ready; });
        } else {
            running_ = true;
            lock.unlock();
        }
        {
            Holding held(this);
            work();
        }
        release();
    }

private:
    struct Turn {
        std::mutex mutex;
        std::condition_variable granted;
        bool ready = false;
    };
    struct Item {
        Work work;
        std::shared_ptr<Turn> turn; // set for a waiting sync
    };

    // Called with mutex_ held and running_ set.
    void schedule() {
        pool().submit([self = std::static_pointer_cast<SerialQueue>(shared_from_this())] { self->drain(); });
    }

    // Gives the queue up after a sync; starts a drain when work came in meanwhile.
    void release() {
        std::lock_guard lock(mutex_);
        if (items_.empty())
            running_ = false;
        else
            schedule();
    }

    void drain() {
        // A bounded batch, then the pool thread goes back for other work.
        for (int n = 0; n < 64; ++n) {
            Item item;
            {
                std::lock_guard lock(mutex_);
                if (items_.empty()) {
                    running_ = false;
                    return;
                }
                item = std::move(items_.front());
                items_.pop_front();
            }
            if (item.turn) {
                // The queue stays running: it belongs to the sync caller until its release().
                {
                    std::lock_guard lock(item.turn->mutex);
                    item.turn->ready = true;
                }
                item.turn->granted.notify_one();
                return;
            }
            {
                Holding held(this);
                item.work();
            }
            item.work = nullptr;
            outstanding().done();
        }
        std::lock_guard lock(mutex_);
        schedule();
    }

    std::mutex mutex_;
    std::deque<Item> items_;
    bool running_ = false;
};

std::atomic<std::thread::id> gMainThread{};

class MainQueue final : public Queue {
public:
    MainQueue() : Queue("main") {}

    void async(Work work) override {
        outstanding().add();
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(work));
        }
        {
            // Taken under the counter's lock so that a drain waiting on it cannot miss the item.
            std::lock_guard lock(outstanding().mutex);
        }
        outstanding().changed.notify_all();
        std::shared_ptr<const std::function<void()>> wakeup;
        {
            std::lock_guard lock(mutex_);
            wakeup = wakeup_;
        }
        if (wakeup && *wakeup)
            (*wakeup)();
    }

    bool isCurrent() const override { return isMainThread(); }

    void setWakeup(std::function<void()> wakeup) {
        std::lock_guard lock(mutex_);
        wakeup_ = std::make_shared<const std::function<void()>>(std::move(wakeup));
    }

    bool hasItems() {
        std::lock_guard lock(mutex_);
        return !items_.empty();
    }

    std::size_t drain() {
        setMainThread();
        std::deque<Work> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(items_);
        }
        for (Work& work : batch) {
            {
                Holding held(this);
                work();
            }
            work = nullptr;
            outstanding().done();
        }
        return batch.size();
    }

protected:
    void syncImpl(const Work& work) override {
        if (isMainThread())
            stop("sync onto the main queue from the main thread");
        struct Done {
            std::mutex mutex;
            std::condition_variable cv;
            bool done = false;
        };
        auto done = std::make_shared<Done>();
        async([&work, done] {
            work();
            {
                std::lock_guard lock(done->mutex);
                done->done = true;
            }
            done->cv.notify_one();
        });
        std::unique_lock lock(done->mutex);
        done->cv.wait(lock, [&] { return done->done; });
    }

private:
    std::mutex mutex_;
    std::deque<Work> items_;
    std::shared_ptr<const std::function<void()>> wakeup_;
};

MainQueue& mainQueue() {
    // Never destroyed. The holder itself is kept where a leak checker finds it.
    static auto* holder = new std::shared_ptr<MainQueue>(new MainQueue);
    return **holder;
}

// One thread that hands delayed work to its queue when it falls due.
class Timer {
public:
    void add(Clock::time_point due, std::shared_ptr<Queue> queue, Work work) {
        outstanding().add();
        {
            std::lock_guard lock(mutex_);
            if (!started_) {
                started_ = true;
                std::thread([this] { run(); }).detach();
            }
            entries_.emplace(due, Entry{std::move(queue), std::move(work)});
        }
        changed_.notify_one();
    }

private:
    struct Entry {
        std::shared_ptr<Queue> queue;
        Work work;
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (entries_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto due = entries_.begin()->first;
            if (Clock::now() < due) {
                changed_.wait_until(lock, due);
                continue;
            }
            Entry entry = std::move(entries_.begin()->second);
            entries_.erase(entries_.begin());
            lock.unlock();
            entry.queue->async(std::move(entry.work));
            outstanding().done(); // after async counted the item, so the count never dips to 0
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, Entry> entries_;
    bool started_ = false;
};

Timer& timer() {
    static auto* t = new Timer;
    return *t;
}

} // namespace

std::shared_ptr<Queue> Queue::makeSerial(std::string label) {
    return std::make_shared<SerialQueue>(std::move(label));
}

Queue& Queue::main() {
    return mainQueue();
}

Queue& Queue::global() {
    // Never destroyed, as the main queue.
    static auto* holder = new std::shared_ptr<GlobalQueue>(std::make_shared<GlobalQueue>());
    return **holder;
}

void Queue::asyncAfter(Clock::duration delay, Work work) {
    if (delay <= Clock::duration::zero()) {
        async(std::move(work));
        return;
    }
    timer().add(Clock::now() + delay, shared_from_this(), std::move(work));
}

void setMainQueueWakeup(std::function<void()> wakeup) {
    mainQueue().setWakeup(std::move(wakeup));
}

void setMainThread() {
    gMainThread.store(std::this_thread::get_id());
}

bool isMainThread() {
    return gMainThread.load() == std::this_thread::get_id();
}

std::size_t drainMainQueue() {
    return mainQueue().drain();
}

namespace {

// Drains until `stopHere()` holds, sleeping while there is nothing to run.
bool runMainQueue(const std::function<bool()>& stopHere, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        drainMainQueue();
        if (stopHere())
            return true;
        Outstanding& o = outstanding();
        std::unique_lock lock(o.mutex);
        if (mainQueue().hasItems())
            continue;
        // Short waits: the condition may depend on work that does not pass through a queue.
        const auto until = std::min(deadline, Clock::now() + std::chrono::milliseconds(20));
        o.changed.wait_until(lock, until);
        if (Clock::now() >= deadline) {
            lock.unlock();
            drainMainQueue();
            return stopHere();
        }
    }
}

} // namespace

bool runMainQueueUntilIdle(Clock::duration timeout) {
    return runMainQueue(
        [] {
            std::lock_guard lock(outstanding().mutex);
            return outstanding().count == 0;
        },
        timeout);
}

bool runMainQueueUntil(const std::function<bool()>& done, Clock::duration timeout) {
    return runMainQueue(done, timeout);
}

} // namespace dispatch
