// traybell as a program: without a system tray it waits a little, says so and quits; the
// termination signal Orvanta sends ends it at once, with success, also while its main thread is
// held up, and its request to open the menu leaves it running; a store it cannot read is named.
#include "platform/fs/testing/test_folder.h"
#include "platform/process/testing/profile_programs.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using process::testing::ProfileEnvironment;
using process::testing::readUntil;
using process::testing::spawnWithOutput;

TEST(TraybellProgram, WithoutASystemTrayItWaitsSaysSoAndQuits) {
    const fs::path folder = files::testing::freshTestFolder("traybell-run");
    // The offscreen platform has no tray.
    const std::string command = "env XDG_CONFIG_HOME='" + (folder / "config").string() + "' XDG_DATA_HOME='" +
                                (folder / "data").string() + "' QT_QPA_PLATFORM=offscreen '" + TRAYBELL + "' 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    const int status = ::pclose(pipe);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("traybell: no system tray is available on this desktop; quitting."), std::string::npos)
        << output;
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_FALSE(fs::exists(folder / "data" / "orvanta")); // no store, no container made
    fs::remove_all(folder);
}

// Whether the process has its own handler for the signal (rather than the default, which ends it).
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

TEST(TraybellProgram, TheTerminationSignalEndsItAtOnceWithSuccessAndTheMenuRequestDoesNotAlsoWhileItWaits) {
    const fs::path folder = files::testing::freshTestFolder("traybell-term");
    ProfileEnvironment environment(folder); // offscreen: no tray, so it waits
    int output = -1;
    const pid_t pid = spawnWithOutput({TRAYBELL}, environment, 2, output);
    ASSERT_GT(pid, 0);

    // Once it has its handler, the signal is its to answer.
    const auto started = std::chrono::steady_clock::now();
    while (!catches(pid, SIGTERM) && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(catches(pid, SIGTERM));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well into its wait
    // Orvanta's request to open the menu does not end it, even before there is a menu.
    EXPECT_TRUE(catches(pid, SIGUSR1));
    ASSERT_EQ(::kill(pid, SIGUSR1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int early = 0;
    ASSERT_EQ(::waitpid(pid, &early, WNOHANG), 0) << "ended by the request to open the menu";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "traybell did not end within 5 seconds of the termination signal";
    }
    ASSERT_EQ(ended, pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Far sooner than its wait for the tray would have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    ::close(output);
    fs::remove_all(folder);
}

// Sends the termination signal; the process's end within `patience`, else none (it is then killed,
// after its FIFO was let go).
std::optional<int> terminate(pid_t pid, std::chrono::milliseconds patience, const fs::path& fifo) {
    EXPECT_EQ(::kill(pid, SIGTERM), 0);
    const auto sent = std::chrono::steady_clock::now();
    int status = 0;
    while (std::chrono::steady_clock::now() - sent < patience) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int end = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (end >= 0)
        ::close(end);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
}

// A FIFO at the store's path: Traybell says so as it starts (without waiting on the pipe, which
// nothing writes), and the termination signal ends it at once.
TEST(TraybellProgram, AFIFOAtTheStoresPathIsNamedAtOnceAndTheTerminationSignalEndsIt) {
    const fs::path folder = files::testing::freshTestFolder("traybell-fifo");
    const fs::path store = folder / "data/orvanta/Group Containers/group.com.dunmorrow.Orvanta/Library/"
                                    "Application Support/Store/Orvanta.sqlite";
    fs::create_directories(store.parent_path());
    ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);
    ProfileEnvironment environment(folder);
    int errors = -1;
    const pid_t pid = spawnWithOutput({TRAYBELL}, environment, 2, errors);
    const std::string expected = "The store at " + store.string() +
                                 " could not be opened: it is a named pipe (FIFO), not a regular file.\n";
    const std::string printed = readUntil(errors, expected, std::chrono::seconds(5));
    const std::optional<int> status = terminate(pid, std::chrono::seconds(2), store);
    ::close(errors);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    ASSERT_TRUE(status) << "traybell did not end within 2 seconds of the termination signal";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    struct stat st {};
    EXPECT_TRUE(::stat(store.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    fs::remove_all(folder);
}

// Whether the programs run under ThreadSanitizer, which holds a signal back until the thread it
// came to leaves the system call it is in; a thread held up in an open() never does.
constexpr bool underThreadSanitizer() {
#if defined(__SANITIZE_THREAD__)
    return true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

// Whatever holds the main thread up (here an open of a FIFO that no one writes), before the event
// loop runs or inside it, the termination signal still ends the process, promptly and with success.
TEST(TraybellProgram, TheTerminationSignalEndsItWhileItsMainThreadIsHeldUp) {
    if (underThreadSanitizer())
        GTEST_SKIP() << "ThreadSanitizer delivers a signal only once the thread leaves its system call, "
                        "so no handler runs while the main thread is held up in one";
    const fs::path folder = files::testing::freshTestFolder("traybell-held");
    const fs::path fifo = folder / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ProfileEnvironment environment(folder);
    for (const char* where : {"before", "inside"}) {
        SCOPED_TRACE(where);
        int output = -1;
        const pid_t pid = spawnWithOutput({TRAYBELL_HELD_UP, where, fifo.string()}, environment, 1, output);
        const std::string said = readUntil(output, "held\n", std::chrono::seconds(5));
        ASSERT_EQ(said, "held\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // well inside its open
        const std::optional<int> status = terminate(pid, std::chrono::seconds(2), fifo);
        ::close(output);
        ASSERT_TRUE(status) << "it did not end within 2 seconds of the termination signal";
        ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
    fs::remove_all(folder);
}

// Ends a traybell started by the test, whatever state it is in.
void end(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// Waits until the process has its own handler for the termination signal: Traybell sets it up once
// it has claimed its profile.
bool waitUntilItCatchesTheTerminationSignal(pid_t pid) {
    const auto started = std::chrono::steady_clock::now();
    while (!catches(pid, SIGTERM) && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return catches(pid, SIGTERM);
}

// One Traybell per profile: a second one in the same profile (its preferences and store) says so
// and ends at once, while one in a profile of its own runs beside the first.
TEST(TraybellProgram, ASecondCopyInTheSameProfileEndsSayingSoAndAnotherProfileKeepsItsOwn) {
    const fs::path folder = files::testing::freshTestFolder("traybell-profiles");
    ProfileEnvironment one(folder / "one");
    ProfileEnvironment two(folder / "two");
    int firstErrors = -1, otherErrors = -1, secondErrors = -1;
    const pid_t first = spawnWithOutput({TRAYBELL}, one, 2, firstErrors);
    ASSERT_TRUE(waitUntilItCatchesTheTerminationSignal(first));
    const pid_t other = spawnWithOutput({TRAYBELL}, two, 2, otherErrors);
    ASSERT_TRUE(waitUntilItCatchesTheTerminationSignal(other));

    const pid_t second = spawnWithOutput({TRAYBELL}, one, 2, secondErrors);
    const std::string expected =
        "traybell: Traybell already runs in this profile (process " + std::to_string(first) + "); quitting.\n";
    const std::string printed = readUntil(secondErrors, expected, std::chrono::seconds(5));
    int status = 0;
    pid_t ended = 0;
    const auto waited = std::chrono::steady_clock::now();
    while ((ended = ::waitpid(second, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - waited < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0)
        end(second);
    EXPECT_EQ(printed, expected);
    ASSERT_EQ(ended, second) << "the second copy in the same profile kept running";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(::waitpid(first, &status, WNOHANG), 0) << "the first copy ended";
    EXPECT_EQ(::waitpid(other, &status, WNOHANG), 0) << "the other profile's copy ended";
    end(first);
    end(other);
    for (int descriptor : {firstErrors, otherErrors, secondErrors})
        ::close(descriptor);
    fs::remove_all(folder);
}

} // namespace
