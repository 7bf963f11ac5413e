// Processes are found through /proc: the owner from "status", the program from the "exe" link.
// Signals and waits go through process handles (pidfd) where the kernel has them, so that a number
// reused by another process between finding and signalling never receives the signal.
#include "platform/process/process.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace process {

namespace {

constexpr std::string_view kDeletedSuffix = " (deleted)";

// A process's status file is a few KiB.
constexpr std::size_t kStatusReadLimit = std::size_t{64} << 10;

std::optional<std::string> resolved(const files::Path& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.string().c_str(), buffer) == nullptr)
        return std::nullopt;
    return std::string(buffer);
}

// The process's real and effective user are both the caller's real user.
bool ownedByUs(pid_t pid) {
    const std::string file = "/proc/" + std::to_string(pid) + "/status";
    std::string text;
    try {
        text = files::Path(file).read(kStatusReadLimit);
    } catch (...) {
        return false;
    }
    const std::size_t line = text.find("\nUid:");
    if (line == std::string::npos)
        return false;
    const char* p = text.c_str() + line + 5;
    char* end = nullptr;
    const unsigned long realUser = std::strtoul(p, &end, 10);
    if (end == p)
        return false;
    p = end;
    const unsigned long effectiveUser = std::strtoul(p, &end, 10);
    if (end == p)
        return false;
    const uid_t us = ::getuid();
    return realUser == us && effectiveUser == us;
}

// The path the process's program was started from; a program file replaced or removed since then
// reads with the kernel's " (deleted)" mark, which is taken off.
std::optional<std::string> programOf(pid_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buffer[PATH_MAX + kDeletedSuffix.size() + 1];
    const ssize_t length = ::readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer - 1)
        return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(length));
    if (text.ends_with(kDeletedSuffix))
        text.remove_suffix(kDeletedSuffix.size());
    return std::string(text);
}

bool matches(pid_t pid, const std::string& program) {
    if (!ownedByUs(pid))
        return false;
    const std::optional<std::string> running = programOf(pid);
    return running && *running == program;
}

int openHandle(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Owns one descriptor.
struct FileDescriptor {
    int fd = -1;

    explicit FileDescriptor(int descriptor) : fd(descriptor) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::vector<pid_t> instancesOf(const files::Path& executable) {
    std::vector<pid_t> found;
    const std::optional<std::string> program = resolved(executable);
    if (!program)
        return found;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return found;
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0 || end == entry->d_name)
            continue;
        if (matches(static_cast<pid_t>(pid), *program))
            found.push_back(static_cast<pid_t>(pid));
    }
    return found;
}

bool isInstanceOf(pid_t pid, const files::Path& executable) {
    const std::optional<std::string> program = resolved(executable);
    return pid > 0 && program && matches(pid, *program);
}

bool terminate(pid_t pid, const files::Path& executable) {
    return sendSignal(pid, executable, SIGTERM);
}

bool sendSignal(pid_t pid, const files::Path& executable, int signal) {
    if (pid <= 0)
        return false;
    FileDescriptor handle{openHandle(pid)};
    if (handle.fd < 0) {
        if (errno != ENOSYS)
            return false;
        // A kernel without process handles: check, then signal by number.
        return isInstanceOf(pid, executable) && ::kill(pid, signal) == 0;
    }
    // The handle pins this process: if the number now belongs to another one, the handle's
    // process has ended and the signal below fails.
    if (!isInstanceOf(pid, executable))
        return false;
    return ::syscall(SYS_pidfd_send_signal, handle.fd, signal, nullptr, 0) == 0;
}

bool waitForExit(const std::vector<pid_t>& pids, std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    std::vector<FileDescriptor> handles;
    std::vector<pid_t> unhandled;
    for (pid_t pid : pids) {
        const int fd = openHandle(pid);
        if (fd >= 0)
            handles.emplace_back(fd);
        else if (errno == ENOSYS)
            unhandled.push_back(pid);
        // Otherwise the process is already gone.
    }
    std::vector<pollfd> waiting;
    for (const FileDescriptor& h : handles)
        waiting.push_back(pollfd{h.fd, POLLIN, 0});
    while (true) {
        std::erase_if(waiting, [](const pollfd& p) {
            return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
        });
        std::erase_if(unhandled, [](pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; });
        if (waiting.empty() && unhandled.empty())
            return true;
        // Rounded up, so that the wait never ends before the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // Numbers without a handle are looked at again every 10 ms.
        const int wait = unhandled.empty() ? static_cast<int>(left.count())
                                           : static_cast<int>(std::min<long long>(left.count(), 10));
        for (pollfd& p : waiting)
            p.revents = 0;
        if (::poll(waiting.data(), waiting.size(), wait) < 0 && errno != EINTR)
            return false;
    }
}

std::string describeExit(int status) {
    if (WIFEXITED(status))
        return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        std::string text = "was ended by signal " + std::to_string(WTERMSIG(status));
        if (const char* name = ::strsignal(WTERMSIG(status)))
            text += std::string(" (") + name + ")";
        return text;
    }
    return "ended with wait status " + std::to_string(status);
}

bool launchDetached(const files::Path& executable, const std::vector<std::string>& arguments,
                    std::string* failure, ExitHandler onExit) {
    const auto fail = [failure](std::string reason) {
        if (failure)
            *failure = std::move(reason);
        return false;
    };
    if (!executable.isAbsolute())
        return fail("\"" + executable.string() + "\" is not an absolute path");
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    if (const int error = ::posix_spawnattr_init(&attributes); error != 0)
        return fail(std::strerror(error));
    if (const int error = ::posix_spawn_file_actions_init(&actions); error != 0) {
        ::posix_spawnattr_destroy(&attributes);
        return fail(std::strerror(error));
    }
    // A session of its own keeps the program out of our terminal's signals; the signals it must
    // act on start with their default handling and unblocked, whatever ours are.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1})
        sigaddset(&defaults, s);
    ::posix_spawnattr_setflags(&attributes,
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::string program = executable.string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The C library reports a program that cannot be executed here, not in the child.
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    if (started != 0)
        return fail(std::strerror(started));
    reapInBackground(pid, std::move(onExit));
    return true;
}

void reapInBackground(pid_t pid, ExitHandler onExit) {
    std::thread([pid, onExit = std::move(onExit)] {
        int status = 0;
        pid_t reaped = -1;
        while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped == pid && onExit)
            onExit(status);
    }).detach();
}

} // namespace process
