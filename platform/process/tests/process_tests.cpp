// Tests of finding, signalling, awaiting and starting the user's own processes of one program, with
// real processes of a program copied into test folders.
#include "platform/fs/testing/test_folder.h"
#include "platform/process/process.h"
#include "platform/process/testing/child_processes.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using process::testing::ChildProcess;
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
    EXPECT_TRUE(children_.running(sameName));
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
    EXPECT_TRUE(children_.running(theirs));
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

// A program a test cannot start ends the test at once, with the system's words for why: the C
// library's result, or the exit status 127 of a child that could not execute it.
TEST_F(ProcessTest, AProgramThatCannotBeStartedEndsTheTestSayingWhy) {
    struct Case {
        const char* what;
        fs::path program;
        std::optional<uid_t> user;
        const char* reason;
    };
    fs::create_directories(folder_ / "install/folder");
    std::ofstream(folder_ / "install/plain") << "not a program\n";
    std::ofstream(folder_ / "install/text") << "not a program either\n";
    fs::permissions(folder_ / "install/text", fs::perms(0755));
    process::testing::placeProgram(folder_ / "closed/traybell", ORVANTA_DUMMY_PROGRAM);
    fs::permissions(folder_ / "closed", fs::perms(0700));
    const Case cases[] = {
        {"a missing program", folder_ / "install/missing", std::nullopt, "No such file or directory"},
        {"a file that may not be executed", folder_ / "install/plain", std::nullopt, "Permission denied"},
        {"a file that is not a program", folder_ / "install/text", std::nullopt, "Exec format error"},
        {"a folder", folder_ / "install/folder", std::nullopt, "Permission denied"},
        {"a program another user may not execute", folder_ / "closed/traybell", 65534,
         "it ended with status 127 before it ran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.user && ::geteuid() != 0)
            continue; // starting a process as another user needs root
        try {
            children_.start(c.program, c.user);
            ADD_FAILURE() << "it was started";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.program.string() + " cannot be started: " + c.reason);
        }
    }
}

// The helpers act only on the children they started: 0, -1 or another process's number is refused,
// never waited for (which would reap any child) nor signalled.
TEST_F(ProcessTest, ChildrenActOnlyOnTheirOwnNumbers) {
    const pid_t ours = children_.start(installed_);
    ASSERT_TRUE(process::terminate(ours, path(installed_)));
    ASSERT_TRUE(process::waitForExit({ours}, 5s));
    for (const pid_t other : {0, -1, ::getpid()}) {
        SCOPED_TRACE(other);
        ::testing::TestPartResultArray failures;
        int reaped = 0;
        {
            const ::testing::ScopedFakeTestPartResultReporter reporter(&failures);
            reaped = children_.reap(other);
        }
        EXPECT_EQ(reaped, -1);
        ASSERT_EQ(failures.size(), 1);
        const std::string message = failures.GetTestPartResult(0).message();
        EXPECT_NE(message.find(std::to_string(other) + " is not a child this test started"),
                  std::string::npos)
            << message;
        EXPECT_FALSE(children_.running(other));
    }
    EXPECT_EQ(children_.reap(ours), SIGTERM);
}

// A child is signalled and reaped only through the object that started it: once reaped, its number
// is never used again, and one still running when its owner goes is killed and reaped.
TEST_F(ProcessTest, AChildProcessOwnsItsChild) {
    pid_t left = 0;
    {
        ChildProcess child({installed_.string()});
        left = child.pid();
        ASSERT_GT(left, 0);
        EXPECT_TRUE(child.running());
        EXPECT_FALSE(child.waitFor(0ms));
    }
    siginfo_t info{};
    EXPECT_EQ(::waitid(P_PID, static_cast<id_t>(left), &info, WEXITED | WNOHANG), -1) << "not reaped";
    EXPECT_EQ(errno, ECHILD);

    ChildProcess child({installed_.string()});
    ASSERT_TRUE(child.signal(SIGTERM));
    const std::optional<int> status = child.waitFor(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(ChildProcess::describe(*status), "was ended by signal 15");
    EXPECT_FALSE(child.running());
    EXPECT_FALSE(child.signal(SIGTERM));
    EXPECT_EQ(child.end(), status);
}

// What the child writes on the captured descriptors comes through one pipe, to its end; its input
// ends when the test closes it.
TEST_F(ProcessTest, AChildProcessGetsItsInputAndGivesItsOutput) {
    ChildProcess::Options options;
    options.captured = {STDOUT_FILENO, STDERR_FILENO};
    options.input = true;
    ChildProcess cat({"/bin/sh", "-c", "echo err >&2; cat; echo out"}, options);
    EXPECT_EQ(cat.readUntil("err\n", 5s), "err\n");
    cat.closeInput();
    EXPECT_EQ(cat.readToEnd(5s), "out\n");
    const std::optional<int> status = cat.waitFor(5s);
    ASSERT_TRUE(status);
    EXPECT_EQ(ChildProcess::describe(*status), "exited with status 0");
}

TEST(ProcessExit, IsDescribedByStatusOrSignal) {
    EXPECT_EQ(process::describeExit(0), "exited with status 0");
    EXPECT_EQ(process::describeExit(2 << 8), "exited with status 2");
    EXPECT_EQ(process::describeExit(SIGKILL), "was ended by signal 9 (Killed)");
}

} // namespace
