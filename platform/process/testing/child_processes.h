// Test support: copies of a program that waits for a signal, placed where a test wants them, and
// child processes started from them that the test ends and reaps whatever happens.
#pragma once

#include "platform/process/testing/child_process.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace process::testing {

/// Copies the waiting program to `path` (making its folders), executable by everyone.
inline void placeProgram(const std::filesystem::path& path, const std::filesystem::path& program) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

/// Children started by a test; those still running at the end are killed and every one is reaped.
/// Only these children are ever signalled or waited for: another number is refused.
class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;

    /// Starts the program with this process's environment, so that a child finds the folders the
    /// test set up; with `user`, as that user (the caller must be root). Throws, ending the test,
    /// when it cannot be started.
    pid_t start(const std::filesystem::path& program, std::optional<uid_t> user = std::nullopt) {
        ChildProcess::Options options;
        options.user = user;
        auto child = std::make_unique<ChildProcess>(std::vector<std::string>{program.string()}, options);
        const pid_t pid = child->pid();
        children_.push_back(std::move(child));
        waitUntilRunning(pid, program);
        return pid;
    }

    /// Waits for the child to end and gives the signal that ended it (0 when it exited); -1, with
    /// a failure of the test, for a number that is not one of these children.
    int reap(pid_t pid) {
        ChildProcess* child = find(pid);
        if (child == nullptr) {
            ADD_FAILURE() << pid << " is not a child this test started";
            return -1;
        }
        const std::optional<int> status = child->wait();
        std::erase_if(children_,
                      [child](const std::unique_ptr<ChildProcess>& c) { return c.get() == child; });
        return status && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
    }

    /// Whether the child still runs (it has not ended, reaped or not); false for a number that is
    /// not one of these children.
    bool running(pid_t pid) const {
        const ChildProcess* child = find(pid);
        return child != nullptr && child->running();
    }

private:
    ChildProcess* find(pid_t pid) const {
        for (const std::unique_ptr<ChildProcess>& child : children_)
            if (pid > 0 && child->pid() == pid)
                return child.get();
        return nullptr;
    }

    // Until the child has replaced itself with the program, /proc shows the test's own executable.
    static void waitUntilRunning(pid_t pid, const std::filesystem::path& program) {
        const std::filesystem::path link = "/proc/" + std::to_string(pid) + "/exe";
        for (int i = 0; i < 500; ++i) {
            std::error_code error;
            if (std::filesystem::read_symlink(link, error) == std::filesystem::canonical(program))
                return;
            ::usleep(2000);
        }
    }

    std::vector<std::unique_ptr<ChildProcess>> children_;
};

} // namespace process::testing
