// Tests of finding, signalling, awaiting and starting the user's own processes of one program, with
// real processes of a program copied into test folders.
#include "platform/fs/testing/test_folder.h"
#include "platform/process/process.h"
#include "platform/process/testing/child_processes.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using process::testing::Children;

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = files::testing::freshTestFolder("process");
        fs::permissions(folder_, fs::perms(0755));
        installed_ = folder_ / "install/traybell";
        elsewhere_ = folder_ / "elsewhere/traybell";
        process::testing::placeProgram(installed_, ORVANTA_DUMMY_PROGRAM);
        process::testing::placeProgram(elsewhere_, ORVANTA_DUMMY_PROGRAM);
    }
    void TearDown() override {
        // Copies a failed test started on their own would outlive it.
        for (pid_t pid : process::instancesOf(path(installed_)))
            ::kill(pid, SIGKILL);
        fs::remove_all(folder_);
    }

    static files::Path path(const fs::path& p) { return files::Path(p.string()); }

    /// The running copies of the installed program, once one has come up (none after a second).
    std::vector<pid_t> copiesOnceStarted() const {
        std::vector<pid_t> found;
        for (int i = 0; i < 500 && found.empty(); ++i) {
            found = process::instancesOf(path(installed_));
            if (found.empty())
                ::usleep(2000);
        }
        return found;
    }

    fs::path folder_, installed_, elsewhere_;
    Children children_;
};

TEST_F(ProcessTest, FindsAndTerminatesOnlyTheProcessesOfTheExactProgram) {
    const pid_t ours = children_.start(installed_);
    const pid_t sameName = children_.start(elsewhere_);

    EXPECT_EQ(process::instancesOf(path(installed_)), (std::vector<pid_t>{ours}));
    EXPECT_TRUE(process::isInstanceOf(ours, path(installed_)));
    EXPECT_FALSE(process::isInstanceOf(sameName, path(installed_)));
    // The same-named process is never signalled as a copy of the installed one.
    EXPECT_FALSE(process::terminate(sameName, path(installed_)));

    EXPECT_TRUE(process::terminate(ours, path(installed_)));
    EXPECT_TRUE(process::waitForExit({ours}, 5s));
    EXPECT_EQ(children_.reap(ours), SIGTERM);
    EXPECT_TRUE(Children::running(sameName));
    EXPECT_TRUE(process::instancesOf(path(installed_)).empty());
}

TEST_F(ProcessTest, APathThroughALinkNamesTheSameProgram) {
    fs::create_symlink(installed_, folder_ / "link");
    const pid_t ours = children_.start(installed_);
    EXPECT_EQ(process::instancesOf(path(folder_ / "link")), (std::vector<pid_t>{ours}));
    // The program started through the link is the file it leads to.
    const pid_t throughLink = children_.start(folder_ / "link");
    EXPECT_EQ(process::instancesOf(path(installed_)).size(), 2u);
    EXPECT_TRUE(process::isInstanceOf(throughLink, path(installed_)));
}

TEST_F(ProcessTest, AProgramReplacedWhileItRunsIsStillACopyOfIt) {
    const pid_t old = children_.start(installed_);
    // An installation writes a new file at the same path.
    fs::remove(installed_);
    process::testing::placeProgram(installed_, ORVANTA_DUMMY_PROGRAM);
    EXPECT_EQ(process::instancesOf(path(installed_)), (std::vector<pid_t>{old}));
    EXPECT_TRUE(process::terminate(old, path(installed_)));
    EXPECT_EQ(children_.reap(old), SIGTERM);
}

TEST_F(ProcessTest, AnotherUsersCopyIsNeitherFoundNorSignalled) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "starting a process as another user needs root";
    const pid_t theirs = children_.start(installed_, 65534);
    ASSERT_GT(theirs, 0);
    EXPECT_TRUE(process::instancesOf(path(installed_)).empty());
    EXPECT_FALSE(process::terminate(theirs, path(installed_)));
    EXPECT_TRUE(Children::running(theirs));
}

TEST_F(ProcessTest, NothingIsFoundForAMissingProgramOrNumber) {
    children_.start(installed_);
    EXPECT_TRUE(process::instancesOf(path(folder_ / "install/missing")).empty());
    EXPECT_FALSE(process::terminate(0, path(installed_)));
    EXPECT_FALSE(process::terminate(-1, path(installed_)));
    EXPECT_FALSE(process::isInstanceOf(::getpid(), path(installed_)));
}

TEST_F(ProcessTest, WaitingEndsAtTheTimeOutWhileAProcessRuns) {
    const pid_t ours = children_.start(installed_);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(process::waitForExit({ours}, 100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
    EXPECT_TRUE(process::waitForExit({}, 0ms));
}

TEST_F(ProcessTest, ADetachedProgramRunsInASessionOfItsOwn) {
    EXPECT_FALSE(process::launchDetached(files::Path("relative/traybell")));
    EXPECT_FALSE(process::launchDetached(path(folder_ / "install/missing")));

    ASSERT_TRUE(process::launchDetached(path(installed_)));
    const std::vector<pid_t> found = copiesOnceStarted();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(::getsid(found[0]), found[0]);
    EXPECT_NE(::getsid(found[0]), ::getsid(0));
    EXPECT_TRUE(process::terminate(found[0], path(installed_)));
    EXPECT_TRUE(process::waitForExit(found, 5s));
}

// A program started by one that ignores the requests it acts on still gets them: here the request
// to open a menu, which the stand-in program does not handle and so ends by.
TEST_F(ProcessTest, ADetachedProgramGetsTheSignalsItActsOnEvenWhenWeIgnoreThem) {
    struct sigaction ignore {
    }, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &previous);
    const bool launched = process::launchDetached(path(installed_));
    ::sigaction(SIGUSR1, &previous, nullptr);
    ASSERT_TRUE(launched);
    const std::vector<pid_t> found = copiesOnceStarted();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(process::sendSignal(found[0], path(installed_), SIGUSR1));
    EXPECT_TRUE(process::waitForExit(found, 5s));
}

TEST_F(ProcessTest, ALaunchThatFailsSaysWhy) {
    struct Case {
        const char* what;
        fs::path program;
        const char* reason;
    };
    fs::create_directories(folder_ / "install/folder");
    std::ofstream(folder_ / "install/plain") << "not a program\n";
    const Case cases[] = {
        {"a relative path", "relative/traybell", "\"relative/traybell\" is not an absolute path"},
        {"a missing program", folder_ / "install/missing", "No such file or directory"},
        {"a file that is not executable", folder_ / "install/plain", "Permission denied"},
        {"a folder", folder_ / "install/folder", "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string failure;
        EXPECT_FALSE(process::launchDetached(path(c.program), {}, &failure));
        EXPECT_EQ(failure, c.reason);
    }
}

// The arguments reach the program word for word, and its end is reported with its status.
TEST_F(ProcessTest, ALaunchedProgramGetsItsArgumentsAndItsEndIsReported) {
    const fs::path script = folder_ / "install/script";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out\"\nexit 3\n";
    fs::permissions(script, fs::perms(0755));
    std::promise<int> ended;
    std::string failure;
    ASSERT_TRUE(process::launchDetached(path(script), {"one two", "-x", ""}, &failure,
                                        [&ended](int status) { ended.set_value(status); }));
    std::future<int> status = ended.get_future();
    ASSERT_EQ(status.wait_for(10s), std::future_status::ready);
    const int code = status.get();
    ASSERT_TRUE(WIFEXITED(code));
    EXPECT_EQ(WEXITSTATUS(code), 3);
    EXPECT_EQ(process::describeExit(code), "exited with status 3");
    std::stringstream words;
    words << std::ifstream(folder_ / "install/script.out").rdbuf();
    EXPECT_EQ(words.str(), "one two\n-x\n\n");
    EXPECT_TRUE(failure.empty());
}

TEST(ProcessExit, IsDescribedByStatusOrSignal) {
    EXPECT_EQ(process::describeExit(0), "exited with status 0");
    EXPECT_EQ(process::describeExit(2 << 8), "exited with status 2");
    EXPECT_EQ(process::describeExit(SIGKILL), "was ended by signal 9 (Killed)");
}

} // namespace
