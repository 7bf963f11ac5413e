// The shared thread pool, the concurrent walk over it and chunked work joined in order.
#include "platform/concurrency/thread_pool.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace concurrency {

namespace {

// Set on the pool's own threads: a walk started from inside a body runs inline there, so a
// body never waits for pool threads that may all be busy waiting in the same way.
thread_local bool tOnPoolThread = false;

class Pool {
public:
    explicit Pool(std::size_t threads) {
        workers_.reserve(threads);
        for (std::size_t i = 0; i < threads; ++i)
            workers_.emplace_back([this] { run(); });
    }
    std::size_t size() const { return workers_.size(); }

    void submit(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        ready_.notify_one();
    }

private:
    void run() {
        tOnPoolThread = true;
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !tasks_.empty(); });
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> workers_;
};

// The pool lives until the process ends: its threads sleep on the queue, and tearing them down
// during static destruction would race with late walks.
Pool& sharedPool() {
    static Pool* pool = new Pool(hardwareThreads() > 1 ? hardwareThreads() - 1 : 0);
    return *pool;
}

// One walk, shared by the calling thread and its helpers. Helpers hold it by shared_ptr, so a
// helper that starts after the walk returned finds `finished` and leaves without touching the body.
struct Walk {
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable idle;
    std::size_t activeHelpers = 0;
    bool finished = false;
    std::exception_ptr error;

    void work() {
        while (!stop.load(std::memory_order_relaxed)) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            try {
                (*body)(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                error = std::current_exception(); // a later failure replaces an earlier one
                stop.store(true);
            }
        }
    }
};

} // namespace

std::size_t hardwareThreads() {
    // The CPUs this process may run on, not those of the machine: under taskset or a container's
    // CPU set, more threads than CPUs only take turns.
    static const std::size_t n = [] {
        cpu_set_t set;
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            if (const int count = CPU_COUNT(&set); count > 0)
                return static_cast<std::size_t>(count);
        return std::max<std::size_t>(1, std::thread::hardware_concurrency());
    }();
    return n;
}

void concurrentWalk(std::size_t count, const std::function<void(std::size_t)>& body, std::size_t threads) {
    if (count == 0)
        return;
    std::size_t wanted = threads == 0 ? hardwareThreads() : threads;
    wanted = std::min(wanted, count);
    if (wanted <= 1 || tOnPoolThread) {
        // In order on this thread; the first failure stops the walk.
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    Pool& pool = sharedPool();
    const std::size_t helpers = std::min(wanted - 1, pool.size());
    auto walk = std::make_shared<Walk>();
    walk->count = count;
    walk->body = &body;
    for (std::size_t h = 0; h < helpers; ++h) {
        pool.submit([walk] {
            {
                std::lock_guard lock(walk->mutex);
                if (walk->finished)
                    return;
                ++walk->activeHelpers;
            }
            walk->work();
            std::lock_guard lock(walk->mutex);
            if (--walk->activeHelpers == 0)
                walk->idle.notify_all();
        });
    }
    walk->work();
    std::unique_lock lock(walk->mutex);
    walk->finished = true;
    walk->idle.wait(lock, [&] { return walk->activeHelpers == 0; });
    if (walk->error)
        std::rethrow_exception(walk->error);
}

void concurrentChunks(std::size_t count, std::size_t chunkSize,
                      const std::function<void(std::size_t chunk, std::size_t begin, std::size_t end)>& body,
                      std::size_t threads) {
    if (count == 0)
        return;
    if (chunkSize == 0)
        chunkSize = 1;
    const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
    concurrentWalk(
        chunks,
        [&](std::size_t chunk) {
            const std::size_t begin = chunk * chunkSize;
            body(chunk, begin, std::min(count, begin + chunkSize));
        },
        threads);
}

void orderedChunks(std::size_t count, std::size_t chunkSize, const ChunkBody& body, std::size_t threads) {
    if (count == 0)
        return;
    if (chunkSize == 0)
        chunkSize = 1;
    // Each chunk keeps its own failure, so that the first in order can be chosen afterwards; the
    // flag keeps chunks from starting once one has failed.
    std::vector<std::exception_ptr> errors((count + chunkSize - 1) / chunkSize);
    std::atomic<bool> failed{false};
    concurrentChunks(
        count, chunkSize,
        [&](std::size_t chunk, std::size_t begin, std::size_t end) {
            if (failed.load(std::memory_order_relaxed))
                return;
            try {
                body(chunk, begin, end);
            } catch (...) {
                errors[chunk] = std::current_exception();
                failed.store(true, std::memory_order_relaxed);
            }
        },
        threads);
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace concurrency
