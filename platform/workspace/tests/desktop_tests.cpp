// Tests of the desktop services that hand requests on: showing a file in the file manager over a
// private session bus (with and without a file manager there), opening addresses and launching
// applications through stand-in openers, and why a request could not be handed over.
#include "platform/workspace/workspace.h"

#include "platform/fs/testing/test_folder.h"
#include "platform/log/log.h"
#include "platform/notifications/center.h"
#include "platform/process/testing/child_process.h"
#include "platform/workspace/testing/scripted_opener.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The private session bus of this test program: started once, before anything connects to a bus.
struct PrivateBus {
    std::string address;
    // In the foreground, as a child of this program: only it is signalled and reaped.
    std::unique_ptr<process::testing::ChildProcess> daemon;
    std::string skipReason;
};

PrivateBus& bus() {
    static PrivateBus b;
    return b;
}

fs::path& busFolder() {
    static fs::path folder;
    return folder;
}

void startPrivateBus() {
    const std::optional<files::Path> daemon = workspace::executableNamed("dbus-daemon");
    if (!daemon) {
        bus().skipReason = "dbus-daemon is not installed (scripts/setup.sh installs the dbus package)";
        return;
    }
    busFolder() = files::testing::freshTestFolder("workspace-bus");
    // A bus of our own with no activatable services, so that no real file manager can answer.
    const fs::path config = busFolder() / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:dir="
                          << busFolder().string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    process::testing::ChildProcess::Options options;
    options.captured = {STDOUT_FILENO};
    try {
        bus().daemon = std::make_unique<process::testing::ChildProcess>(
            std::vector<std::string>{daemon->string(), "--config-file=" + config.string(), "--nofork",
                                     "--print-address=1"},
            options);
    } catch (const std::runtime_error& e) {
        bus().skipReason = e.what();
        return;
    }
    bus().address = bus().daemon->readUntil("\n", std::chrono::seconds(10));
    while (!bus().address.empty() && bus().address.back() == '\n')
        bus().address.pop_back();
    if (bus().address.empty())
        bus().skipReason = "dbus-daemon did not start a bus";
    else
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus().address.c_str(), 1);
}

void stopPrivateBus() {
    if (bus().daemon) {
        bus().daemon->signal(SIGTERM);
        // The daemon removes its socket from the folder as it stops, which would pull a file from
        // under the removal below: wait (a while at most) until it is gone.
        bus().daemon->waitFor(std::chrono::seconds(2));
        bus().daemon.reset();
    }
    if (!busFolder().empty()) {
        std::error_code ignored; // a leftover folder in the temporary space fails no test
        fs::remove_all(busFolder(), ignored);
    }
}

// A file manager on the bus: it records the items it was asked to show. It lives on a thread of
// its own, so that it answers while the test's thread waits for the reply.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    std::vector<QStringList> shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        std::lock_guard lock(mutex_);
        shown_.push_back(uris);
    }

private:
    std::mutex mutex_;
    std::vector<QStringList> shown_;
};

// Stand-in openers in a folder that becomes the whole PATH: each writes its arguments to a file.
class DesktopServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("workspace-desktop");
        fs::create_directories(dir_ / "bin");
        fs::create_directories(dir_ / "data/applications");
        savedPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        savedData_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        ::setenv("PATH", (dir_ / "bin").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        savedData_.empty() ? ::unsetenv("XDG_DATA_HOME") : ::setenv("XDG_DATA_HOME", savedData_.c_str(), 1);
        fs::remove_all(dir_);
    }

    void installOpener(const std::string& name) {
        const fs::path script = dir_ / "bin" / name;
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (dir_ / (name + ".args")).string()
                              << ".tmp\"\n/bin/mv \"" << (dir_ / (name + ".args")).string() << ".tmp\" \""
                              << (dir_ / (name + ".args")).string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // The arguments the opener was started with, one per line; empty when it did not run in time.
    std::string argumentsOf(const std::string& name) {
        const fs::path file = dir_ / (name + ".args");
        for (int i = 0; i < 200 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path dir_;
    std::string savedPath_;
    std::string savedData_;
    workspace::Services& services_ = workspace::Services::shared();
};

TEST_F(DesktopServicesTest, RevealAsksTheFileManagerOnTheSessionBus) {
    if (!bus().skipReason.empty())
        GTEST_SKIP() << bus().skipReason;
    installOpener("xdg-open");
    QThread thread;
    auto* manager = new FakeFileManager;
    manager->moveToThread(&thread);
    thread.start();
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus().address),
                                                               QStringLiteral("fake-file-manager"));
    ASSERT_TRUE(connection.isConnected());
    ASSERT_TRUE(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), manager,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    EXPECT_TRUE(services_.selectFile("/home/dev/My Apps/Weather & Co.xcodeproj", "/home/dev/My Apps"));
    const auto shown = manager->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], QStringList{QStringLiteral("file:///home/dev/My%20Apps/Weather%20&%20Co.xcodeproj")});
    EXPECT_FALSE(fs::exists(dir_ / "xdg-open.args")); // the folder was not opened as well

    connection.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    connection.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
    thread.quit();
    thread.wait();
    delete manager;
}

TEST_F(DesktopServicesTest, RevealWithoutAFileManagerOpensTheFolderInstead) {
    if (!bus().skipReason.empty())
        GTEST_SKIP() << bus().skipReason;
    installOpener("xdg-open");
    EXPECT_TRUE(services_.selectFile("/home/dev/Apps/Weather.xcodeproj", "/home/dev/Apps"));
    EXPECT_EQ(argumentsOf("xdg-open"), "/home/dev/Apps\n");
    fs::remove(dir_ / "xdg-open.args");
    EXPECT_TRUE(services_.selectFile("/home/dev/Apps/Weather.xcodeproj", ""));
    EXPECT_EQ(argumentsOf("xdg-open"), "/home/dev/Apps\n");
}

TEST_F(DesktopServicesTest, OpensAddressesAndLaunchesApplicationsByTheirDesktopEntry) {
    installOpener("xdg-open");
    installOpener("gio");
    EXPECT_TRUE(services_.openURL("https://example.com/a?b=1&c=$(id)"));
    EXPECT_EQ(argumentsOf("xdg-open"), "https://example.com/a?b=1&c=$(id)\n");
    EXPECT_FALSE(services_.openURL("--help"));
    EXPECT_FALSE(services_.openURL(""));

    std::ofstream(dir_ / "data/applications/com.example.Orvanta.desktop") << "[Desktop Entry]\nType=Application\n";
    EXPECT_TRUE(services_.launchApplication("com.example.Orvanta"));
    EXPECT_EQ(argumentsOf("gio"), "launch\n" + (dir_ / "data/applications/com.example.Orvanta.desktop").string() + "\n");
    EXPECT_FALSE(services_.launchApplication("com.example.Absent"));
    EXPECT_FALSE(services_.launchApplication("../escape"));
}

// Collects the log's lines, which may come from the threads that reap started programs.
class LogLines {
public:
    LogLines() {
        previous_ = systemlog::setSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogLines() { systemlog::setSink(previous_); }
    /// The lines so far, after waiting up to five seconds for there to be `count`.
    std::vector<std::string> waitFor(std::size_t count) {
        for (int i = 0; i < 500; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (lines_.size() >= count)
                    return lines_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    systemlog::Sink previous_;
};

TEST_F(DesktopServicesTest, ALaunchThatFailsSaysWhyAndOneThatEndsBadlyIsLogged) {
    const fs::path entry = dir_ / "data/applications/com.example.Orvanta.desktop";
    workspace::Launch launched = services_.launchApplication("com.example.Absent");
    EXPECT_FALSE(launched);
    EXPECT_EQ(launched.failure,
              "no desktop entry \"com.example.Absent.desktop\" in the applications folders of the data folders");
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\n";
    launched = services_.launchApplication("com.example.Orvanta");
    EXPECT_EQ(launched.failure, "no launcher: \"gio\" was not found in PATH");

    LogLines log;
    // A launcher that refuses the entry, and a program that fails once it runs.
    const fs::path gio = dir_ / "bin/gio";
    std::ofstream(gio) << "#!/bin/sh\nexit 2\n";
    fs::permissions(gio, fs::perms::owner_all);
    EXPECT_TRUE(services_.launchApplication("com.example.Orvanta"));
    const fs::path program = dir_ / "program with spaces";
    std::ofstream(program) << "#!/bin/sh\n[ \"$1\" = \"--flag\" ] && exit 4\nexit 0\n";
    fs::permissions(program, fs::perms::owner_all);
    EXPECT_TRUE(services_.launchProgram(files::Path(program.string()), {"--flag"}));
    std::vector<std::string> lines = log.waitFor(2);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{program.string() + " exited with status 4",
                                               "The launch of " + entry.string() + " exited with status 2"}));

    // One that ends well says nothing; one that cannot start says why at once.
    EXPECT_TRUE(services_.launchProgram(files::Path(program.string()), {}));
    launched = services_.launchProgram(files::Path((dir_ / "missing").string()), {});
    EXPECT_EQ(launched.failure, "cannot start " + (dir_ / "missing").string() + ": No such file or directory");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(log.waitFor(0).size(), 2u);
}

// Every request that cannot be handed over says why, so that its caller can tell the user; the
// services themselves log nothing then. An opener that takes a request but fails later is logged
// with how it ended.
TEST_F(DesktopServicesTest, ARequestThatCannotBeHandedOverSaysWhyAndAnOpenerThatFailsLaterIsLogged) {
    LogLines log;
    const std::string noOpener = "no opener: \"xdg-open\" was not found in PATH";
    EXPECT_EQ(services_.openURL("https://example.com").failure, noOpener);
    EXPECT_EQ(services_.openURL("--help").failure, "\"--help\" is not an address");
    EXPECT_EQ(services_.openFile("/tmp/a.xcodeproj").failure, noOpener);
    EXPECT_EQ(services_.openFile("/tmp/a.xcodeproj", "Xcode").failure,
              "no program \"Xcode\" was found in PATH");
    EXPECT_EQ(services_.open({"/tmp/a.xcodeproj"}, "/opt/Xcode.desktop", {}).failure,
              "no opener: \"gio\" was not found in PATH");
    if (bus().skipReason.empty()) {
        EXPECT_EQ(services_.selectFile("/tmp/a.xcodeproj", "/tmp").failure,
                  "no file manager answers on the session bus, and its folder could not be opened: " +
                      noOpener);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(log.waitFor(0).empty());

    const fs::path opener = dir_ / "bin/xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nexit 4\n";
    fs::permissions(opener, fs::perms::owner_all);
    EXPECT_TRUE(services_.openFile("/tmp/a\nb.xcodeproj"));
    EXPECT_EQ(log.waitFor(1),
              (std::vector<std::string>{"xdg-open /tmp/a\\nb.xcodeproj exited with status 4"}));
}

// An opener that takes a request and then fails (xdg-open finding no application for the item)
// is reported as a request that fails at once: in the same sentence, with how it ended in words,
// on the application's thread, once the request has long returned.
TEST_F(DesktopServicesTest, AnOpenerThatFailsOnceItRunsIsReportedWithHowItEndedInWords) {
    // Every failing end the windows' tests try, and a status without words of its own.
    std::vector<workspace::testing::OpenerEnding> endings(std::begin(workspace::testing::kFailedOpenerEndings),
                                                          std::end(workspace::testing::kFailedOpenerEndings));
    endings.push_back({"exit 9", "\"xdg-open\" exited with status 9"});
    struct Request {
        const char* name;
        std::function<bool()> ask;
        std::string beginning;
        bool needsBus;
    };
    const Request requests[] = {
        {"an address", [&] { return workspace::openURLOrReport(services_, "https://example.com/page"); },
         "Could not open https://example.com/page: ", false},
        {"a file with its default application",
         [&] {
             return workspace::requestOrReport(
                 "Could not open /tmp/a\nb.xcodeproj: ", [&](workspace::FailedLater failedLater) {
                     return services_.openFile("/tmp/a\nb.xcodeproj", std::move(failedLater));
                 });
         },
         "Could not open /tmp/a\\nb.xcodeproj: ", false},
        {"a file shown in its folder, with no file manager on the bus",
         [&] { return workspace::selectFileOrReport(services_, "/tmp/a.xcodeproj", "/tmp"); },
         "Could not show /tmp/a.xcodeproj in a file manager: no file manager answers on the session bus, "
         "and its folder could not be opened: ",
         true},
    };
    std::vector<std::string> reported;
    bool onApplicationThread = true;
    const notifications::Observation observation =
        workspace::observeFailedRequests([&](const std::string& sentence) {
            onApplicationThread =
                onApplicationThread && QThread::currentThread() == QCoreApplication::instance()->thread();
            reported.push_back(sentence);
        });
    const fs::path opener = dir_ / "bin/xdg-open";
    for (const Request& request : requests) {
        if (request.needsBus && !bus().skipReason.empty())
            continue; // said by the other tests that need the bus
        for (const workspace::testing::OpenerEnding& ending : endings) {
            SCOPED_TRACE(std::string(request.name) + ", " + ending.script);
            std::ofstream(opener) << "#!/bin/sh\n" << ending.script << "\n";
            fs::permissions(opener, fs::perms::owner_all);
            reported.clear();
            LogLines log;
            ::testing::internal::CaptureStderr();
            EXPECT_TRUE(request.ask());
            EXPECT_TRUE(reported.empty()) << "the request returns before its opener ends";
            for (int i = 0; i < 500 && reported.empty(); ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::string printed = ::testing::internal::GetCapturedStderr();
            const std::string sentence = request.beginning + ending.said;
            EXPECT_EQ(reported, std::vector<std::string>{sentence});
            EXPECT_EQ(log.waitFor(0), std::vector<std::string>{sentence});
            EXPECT_EQ(printed, sentence + "\n");
        }
    }
    EXPECT_TRUE(onApplicationThread);

    // An opener that ends well says nothing, nor does one whose failure nobody asked to be told of
    // but the log.
    std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
    reported.clear();
    LogLines log;
    EXPECT_TRUE(workspace::openURLOrReport(services_, "https://example.com/page"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(log.waitFor(0).empty());
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Test discovery only lists the tests: no bus for it.
    const bool listing = ::testing::GTEST_FLAG(list_tests);
    if (!listing)
        startPrivateBus();
    QCoreApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!listing)
        stopPrivateBus();
    return result;
}

#include "desktop_tests.moc"
