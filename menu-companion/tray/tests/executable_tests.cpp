// traybell as a program: without a system tray it waits a little, says so and quits; the
// termination signal Orvanta sends ends it at once, with success, also while its main thread is
// held up, and its request to open the menu leaves it running; a store it cannot read is named; it
// keeps its presence in its profile's runtime folder.
#include "platform/fs/testing/test_folder.h"
#include "platform/process/testing/profile_programs.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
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
using namespace std::chrono_literals;
using process::testing::ChildProcess;
using process::testing::ProfileEnvironment;

// The test's folder holds the profiles of the programs it starts; it goes with the test, however
// the test ends.
class TraybellProgram : public ::testing::Test {
protected:
    void SetUp() override { folder_ = files::testing::freshTestFolder("traybell"); }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(TraybellProgram, WithoutASystemTrayItWaitsSaysSoAndQuits) {
    ProfileEnvironment environment(folder_); // the offscreen platform has no tray
    const auto start = std::chrono::steady_clock::now();
    ChildProcess traybell({TRAYBELL}, environment.options({STDOUT_FILENO, STDERR_FILENO}));
    const std::string output = traybell.readToEnd(60s);
    const std::optional<int> status = traybell.waitFor(5s);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(status) << "traybell did not end: " << output;
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 1);
    EXPECT_NE(output.find("traybell: no system tray is available on this desktop; quitting."),
              std::string::npos)
        << output;
    EXPECT_GE(waited, 9s);
    EXPECT_FALSE(fs::exists(folder_ / "data" / "orvanta")); // no store, no container made
}

// Whether the process has its own handler for the signal (rather than the default, which ends it).
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

// Waits until the child has its own handler for the termination signal: Traybell sets it up once it
// has claimed its profile. A child that ends first fails at once, saying how it ended and what it
// printed.
::testing::AssertionResult catchesTheTerminationSignal(ChildProcess& child) {
    const auto started = std::chrono::steady_clock::now();
    while (!catches(child.pid(), SIGTERM)) {
        if (const std::optional<int> status = child.waitFor(0ms))
            return ::testing::AssertionFailure() << child.program() << " " << ChildProcess::describe(*status)
                                                 << " as it started: " << child.readToEnd(1s);
        if (std::chrono::steady_clock::now() - started > 5s)
            return ::testing::AssertionFailure()
                   << child.program() << " set up no handler for the termination signal within 5 seconds";
        std::this_thread::sleep_for(10ms);
    }
    return ::testing::AssertionSuccess();
}

TEST_F(TraybellProgram, TheTerminationSignalEndsItAtOnceWithSuccessAndTheMenuRequestDoesNotAlsoWhileItWaits) {
    ProfileEnvironment environment(folder_); // offscreen: no tray, so it waits
    ChildProcess traybell({TRAYBELL}, environment.options({STDERR_FILENO}));

    // Once it has its handler, the signal is its to answer.
    ASSERT_TRUE(catchesTheTerminationSignal(traybell));
    std::this_thread::sleep_for(300ms); // well into its wait
    // Orvanta's request to open the menu does not end it, even before there is a menu.
    EXPECT_TRUE(catches(traybell.pid(), SIGUSR1));
    ASSERT_TRUE(traybell.signal(SIGUSR1));
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(traybell.running()) << "ended by the request to open the menu";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(traybell.signal(SIGTERM));

    const std::optional<int> status = traybell.waitFor(5s);
    ASSERT_TRUE(status) << "traybell did not end within 5 seconds of the termination signal";
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Far sooner than its wait for the tray would have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
}

// Sends the termination signal; the process's end within `patience`, else none (it is then killed,
// after its FIFO was let go).
std::optional<int> terminate(ChildProcess& child, std::chrono::milliseconds patience, const fs::path& fifo) {
    EXPECT_TRUE(child.signal(SIGTERM));
    if (const std::optional<int> status = child.waitFor(patience))
        return status;
    const int end = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (end >= 0)
        ::close(end);
    child.end();
    return std::nullopt;
}

// A FIFO at the store's path: Traybell says so as it starts (without waiting on the pipe, which
// nothing writes), and the termination signal ends it at once.
TEST_F(TraybellProgram, AFIFOAtTheStoresPathIsNamedAtOnceAndTheTerminationSignalEndsIt) {
    const fs::path store = folder_ / "data/orvanta/Group Containers/group.com.dunmorrow.Orvanta/Library/"
                                     "Application Support/Store/Orvanta.sqlite";
    fs::create_directories(store.parent_path());
    ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);
    ProfileEnvironment environment(folder_);
    ChildProcess traybell({TRAYBELL}, environment.options({STDERR_FILENO}));
    const std::string expected = "The store at " + store.string() +
                                 " could not be opened: it is a named pipe (FIFO), not a regular file.\n";
    const std::string printed = traybell.readUntil(expected, 5s);
    const std::optional<int> status = terminate(traybell, 2s, store);
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
    ASSERT_TRUE(status) << "traybell did not end within 2 seconds of the termination signal";
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    struct stat st {};
    EXPECT_TRUE(::stat(store.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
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
TEST_F(TraybellProgram, TheTerminationSignalEndsItWhileItsMainThreadIsHeldUp) {
    if (underThreadSanitizer())
        GTEST_SKIP() << "ThreadSanitizer delivers a signal only once the thread leaves its system call, "
                        "so no handler runs while the main thread is held up in one";
    const fs::path fifo = folder_ / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ProfileEnvironment environment(folder_);
    for (const char* where : {"before", "inside"}) {
        SCOPED_TRACE(where);
        ChildProcess heldUp({TRAYBELL_HELD_UP, where, fifo.string()}, environment.options({STDOUT_FILENO}));
        const std::string said = heldUp.readUntil("held\n", 5s);
        ASSERT_EQ(said, "held\n");
        std::this_thread::sleep_for(200ms); // well inside its open
        const std::optional<int> status = terminate(heldUp, 2s, fifo);
        ASSERT_TRUE(status) << "it did not end within 2 seconds of the termination signal";
        ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status);
        EXPECT_EQ(WEXITSTATUS(*status), 0);
    }
}

// One Traybell per profile: a second one in the same profile (its preferences and store) says so
// and ends at once, while one in a profile of its own runs beside the first.
TEST_F(TraybellProgram, ASecondCopyInTheSameProfileEndsSayingSoAndAnotherProfileKeepsItsOwn) {
    ProfileEnvironment one(folder_ / "one");
    ProfileEnvironment two(folder_ / "two");
    ChildProcess first({TRAYBELL}, one.options({STDERR_FILENO}));
    ASSERT_TRUE(catchesTheTerminationSignal(first));
    ChildProcess other({TRAYBELL}, two.options({STDERR_FILENO}));
    ASSERT_TRUE(catchesTheTerminationSignal(other));

    ChildProcess second({TRAYBELL}, one.options({STDERR_FILENO}));
    const std::string expected = "traybell: Traybell already runs in this profile (process " +
                                 std::to_string(first.pid()) + "); quitting.\n";
    const std::string printed = second.readUntil(expected, 5s);
    const std::optional<int> status = second.waitFor(5s);
    EXPECT_EQ(printed, expected);
    ASSERT_TRUE(status) << "the second copy in the same profile kept running";
    ASSERT_TRUE(WIFEXITED(*status)) << ChildProcess::describe(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    EXPECT_TRUE(first.running()) << "the first copy ended";
    EXPECT_TRUE(other.running()) << "the other profile's copy ended";
}

// Sets a variable of this process's environment for as long as it lives.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name))
            previous_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (previous_)
            ::setenv(name_, previous_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

// A Traybell a test starts claims its presence in the runtime folder of the test's profile, which
// goes with the test; the runtime folder of whoever runs the tests is left as it was.
TEST_F(TraybellProgram, ClaimsItsPresenceInTheProfilesRuntimeFolderAndNotInTheRunners) {
    const fs::path runners = folder_ / "runner";
    fs::create_directories(runners);
    fs::permissions(runners, fs::perms::owner_all);
    const ScopedVariable runtime("XDG_RUNTIME_DIR", runners.string());
    ProfileEnvironment environment(folder_ / "profile");
    ChildProcess traybell({TRAYBELL}, environment.options({STDERR_FILENO}));
    ASSERT_TRUE(catchesTheTerminationSignal(traybell)); // its claim is made by then

    EXPECT_TRUE(fs::is_empty(runners));
    std::vector<std::string> claims;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_ / "profile/runtime/orvanta", error))
        claims.push_back(entry.path().filename().string());
    ASSERT_EQ(claims.size(), 1u) << error.message();
    EXPECT_TRUE(claims[0].starts_with("companion-") && claims[0].ends_with(".lock")) << claims[0];
}

} // namespace
