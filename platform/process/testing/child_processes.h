// Test support: copies of a program that waits for a signal, placed where a test wants them, and
// child processes started from them that the test ends and reaps whatever happens.
#pragma once

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace process::testing {

/// Copies the waiting program to `path` (making its folders), executable by everyone.
inline void placeProgram(const std::filesystem::path& path, const std::filesystem::path& program) {
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::copy_file(program, path, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path, std::filesystem::perms(0755));
}

/// Children started by a test; those still running at the end are killed and every one is reaped.
class Children {
public:
    Children() = default;
    Children(const Children&) = delete;
    Children& operator=(const Children&) = delete;
    ~Children() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            reap(pid);
        }
    }

    /// Starts the program; with `user`, as that user (the caller must be root).
    pid_t start(const std::filesystem::path& program, std::optional<uid_t> user = std::nullopt) {
        pid_t pid = -1;
        if (user) {
            pid = ::fork();
            if (pid == 0) {
                if (::setgid(*user) != 0 || ::setuid(*user) != 0)
                    std::_Exit(126);
                ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
                std::_Exit(127);
            }
        } else {
            char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
            // With this process's environment, so that a child finds the folders the test set up.
            if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
                pid = -1;
        }
        EXPECT_GT(pid, 0) << program;
        if (pid > 0) {
            pids_.push_back(pid);
            waitUntilRunning(pid, program);
        }
        return pid;
    }

    /// Waits for the child to end and gives the signal that ended it (0 when it exited).
    int reap(pid_t pid) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::erase(pids_, pid);
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

    /// Whether the child still runs (it has not ended, reaped or not).
    static bool running(pid_t pid) {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

private:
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

    std::vector<pid_t> pids_;
};

} // namespace process::testing
