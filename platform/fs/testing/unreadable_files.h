// Test support for readers of users' files: the things a folder may hold where a file is expected
// (a FIFO, a link to a device, a file past the reader's bound), and a guard that ends the test
// binary when a read blocks instead of failing.
#pragma once

#include "platform/fs/path.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace files::testing {

enum class Unreadable { FIFO, DeviceLink, PastBound };

struct UnreadableCase {
    const char* name;
    Unreadable kind;
};

inline constexpr UnreadableCase kUnreadableCases[] = {
    {"a FIFO", Unreadable::FIFO},
    {"a link to /dev/zero", Unreadable::DeviceLink},
    {"a file one byte past the bound", Unreadable::PastBound},
};

/// Puts the thing at `path` (replacing what is there); `bound` is the reader's bound, of which a
/// file past it holds one byte more, made of `fill`.
inline void placeUnreadable(const Path& path, Unreadable kind, std::size_t bound, char fill = ' ') {
    path.parent().mkpath();
    ::unlink(path.string().c_str());
    switch (kind) {
    case Unreadable::FIFO:
        ASSERT_EQ(::mkfifo(path.string().c_str(), 0600), 0) << path.string();
        return;
    case Unreadable::DeviceLink:
        ASSERT_EQ(::symlink("/dev/zero", path.string().c_str()), 0) << path.string();
        return;
    case Unreadable::PastBound:
        path.write(std::string(bound + 1, fill));
        return;
    }
}

/// Runs `body` on a thread of its own and waits for it; when it has not finished in time (a read
/// that blocks for ever), the failure is printed and the test binary ends, since the blocked thread
/// can be neither stopped nor joined.
template <typename Body> void finishesWithin(std::chrono::seconds time, const std::string& what, Body body) {
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    auto state = std::make_shared<State>();
    std::thread worker([state, &body] {
        body();
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->done.notify_all();
    });
    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, time, [&] { return state->finished; })) {
        std::fprintf(stderr, "FAILED: %s did not finish within %lld s: a read blocks\n", what.c_str(),
                     static_cast<long long>(time.count()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    lock.unlock();
    worker.join();
}

} // namespace files::testing
