// Test support: the one way tests start, signal and reap a program. A child is owned by the object
// that started it; nothing else it offers ever signals or waits for another process, and the child
// still running when its owner goes is killed and reaped.
#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace process::testing {

/// How a child is started.
struct ChildOptions {
    /// The child's environment; this process's own (as it is when the options are made).
    char* const* environment = environ;
    /// The child's descriptors (1, 2 or both) that write into one pipe, read through `readUntil`.
    std::vector<int> captured;
    /// Whether its standard input is a pipe that the test ends with `closeInput()`.
    bool input = false;
    /// Runs it as that user (the caller must be root).
    std::optional<uid_t> user;
};

/// A child process the test started and owns: a number of 0 or less is never used, nor the number
/// of a child already reaped.
class ChildProcess {
public:
    using Options = ChildOptions;

    /// Starts the program `arguments[0]`, without a shell. Throws std::runtime_error saying "PROGRAM
    /// cannot be started: REASON" when it could not be started, so that the test ends at once.
    explicit ChildProcess(std::vector<std::string> arguments, Options options = {})
        : program_(arguments.at(0)) {
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int out[2] = {-1, -1}, in[2] = {-1, -1};
        // Close-on-exec, so that no later child holds them; the copies made for the child are not.
        if ((!options.captured.empty() && ::pipe2(out, O_CLOEXEC) != 0) ||
            (options.input && ::pipe2(in, O_CLOEXEC) != 0)) {
            const int error = errno;
            closeAll({out[0], out[1], in[0]});
            throw std::runtime_error(cannotStart(std::strerror(error)));
        }
        const int error = options.user ? forkAs(*options.user, argv.data(), options, out[1], in[0])
                                       : spawn(argv.data(), options, out[1], in[0]);
        closeAll({out[1], in[0]});
        output_ = out[0];
        input_ = in[1];
        if (error != 0) {
            closeAll({output_, input_});
            throw std::runtime_error(cannotStart(std::strerror(error)));
        }
        if (output_ >= 0)
            ::fcntl(output_, F_SETFL, O_NONBLOCK);
        if (const std::string reason = failureAtStart(); !reason.empty()) {
            end();
            closeAll({output_, input_});
            throw std::runtime_error(cannotStart(reason));
        }
    }

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    ~ChildProcess() {
        end();
        closeAll({output_, input_});
    }

    pid_t pid() const { return pid_; }
    const std::string& program() const { return program_; }

    /// Ends its standard input.
    void closeInput() {
        closeAll({input_});
        input_ = -1;
    }

    /// Sends the signal to the child; false, and nothing is sent, once it has been reaped.
    bool signal(int signal) { return pid_ > 0 && !reaped_ && ::kill(pid_, signal) == 0; }

    /// Whether it still runs (it has not ended, reaped or not).
    bool running() const {
        if (pid_ <= 0 || reaped_)
            return false;
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    /// Its wait status (waitpid(2)) once it has ended, waiting for it at most `patience`; none
    /// while it still runs then.
    std::optional<int> waitFor(std::chrono::milliseconds patience) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (pid_ > 0 && !reaped_) {
            int status = 0;
            const pid_t reaped = ::waitpid(pid_, &status, WNOHANG);
            if (reaped == pid_) {
                reaped_ = true;
                status_ = status;
            } else if (reaped < 0 && errno != EINTR) {
                reaped_ = true; // reaped elsewhere: its number is no longer ours to use
            } else if (reaped == 0) {
                if (std::chrono::steady_clock::now() >= deadline)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        return status_;
    }

    /// Waits until it has ended and gives its wait status (none when it was reaped elsewhere).
    std::optional<int> wait() {
        if (pid_ > 0 && !reaped_) {
            int status = 0;
            pid_t reaped = -1;
            while ((reaped = ::waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            if (reaped == pid_)
                status_ = status;
        }
        return status_;
    }

    /// Kills it when it still runs, reaps it and gives its wait status.
    std::optional<int> end() {
        if (pid_ > 0 && !reaped_)
            ::kill(pid_, SIGKILL);
        return wait();
    }

    /// Reads its output until it holds `text`, the output ends (the child has ended) or `patience`
    /// has passed; all that was read.
    std::string readUntil(std::string_view text, std::chrono::milliseconds patience) {
        return read(text, patience);
    }

    /// Reads its output until it ends, for at most `patience`.
    std::string readToEnd(std::chrono::milliseconds patience) { return read(std::nullopt, patience); }

    /// "exited with status 2", "was ended by signal 9", from a wait status.
    static std::string describe(int status) {
        if (WIFEXITED(status))
            return "exited with status " + std::to_string(WEXITSTATUS(status));
        return "was ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }

private:
    static void closeAll(std::initializer_list<int> descriptors) {
        for (int descriptor : descriptors)
            if (descriptor >= 0)
                ::close(descriptor);
    }

    std::string cannotStart(const std::string& reason) const {
        return program_ + " cannot be started: " + reason;
    }

    std::string read(std::optional<std::string_view> text, std::chrono::milliseconds patience) {
        std::string read;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while ((!text || read.find(*text) == std::string::npos) &&
               std::chrono::steady_clock::now() < deadline) {
            const std::optional<std::size_t> n = readSome(read);
            if (!n)
                break;
            if (*n == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return read;
    }

    // Appends what can be read now; none once the output has ended (or there is none).
    std::optional<std::size_t> readSome(std::string& into) {
        if (output_ < 0)
            return std::nullopt;
        char buffer[512];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            return static_cast<std::size_t>(n);
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return 0;
        return std::nullopt;
    }

    // The C library's own start reports a program it cannot execute as its result.
    int spawn(char* const* argv, const Options& options, int outputEnd, int inputEnd) {
        posix_spawn_file_actions_t actions;
        if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0)
            return error;
        for (int descriptor : options.captured)
            ::posix_spawn_file_actions_adddup2(&actions, outputEnd, descriptor);
        if (inputEnd >= 0)
            ::posix_spawn_file_actions_adddup2(&actions, inputEnd, STDIN_FILENO);
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, options.environment);
        ::posix_spawn_file_actions_destroy(&actions);
        if (error == 0)
            pid_ = pid;
        return error;
    }

    // A child that changes its user first: one whose program cannot be executed ends with status
    // 127, as a shell's would.
    int forkAs(uid_t user, char* const* argv, const Options& options, int outputEnd, int inputEnd) {
        const pid_t pid = ::fork();
        if (pid < 0)
            return errno;
        if (pid == 0) {
            for (int descriptor : options.captured)
                if (::dup2(outputEnd, descriptor) < 0)
                    ::_exit(127);
            if (inputEnd >= 0 && ::dup2(inputEnd, STDIN_FILENO) < 0)
                ::_exit(127);
            if (::setgid(user) != 0 || ::setuid(user) != 0)
                ::_exit(126);
            ::execve(argv[0], argv, options.environment);
            ::_exit(127);
        }
        pid_ = pid;
        return 0;
    }

    // Some C libraries, and the start as another user, report a program that cannot be executed
    // only by the child's exit status 127, as does the dynamic loader for a program whose libraries
    // are missing: the child is watched until it runs a program other than this test's, or ends.
    std::string failureAtStart() {
        std::error_code error;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
        const std::filesystem::path link = "/proc/" + std::to_string(pid_) + "/exe";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_) {
                if (info.si_code != CLD_EXITED || info.si_status != 127)
                    return {};
                std::string said;
                while (readSome(said).value_or(0) > 0) {
                }
                return "it ended with status 127 before it ran" +
                       (said.empty() ? std::string() : ": " + said);
            }
            const std::filesystem::path running = std::filesystem::read_symlink(link, error);
            if (!error && running != self)
                return {};
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return {};
    }

    std::string program_;
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::optional<int> status_;
    int output_ = -1;
    int input_ = -1;
};

} // namespace process::testing
