// peekwell-preview as a program: its usage, an unsupported file, the preferences it writes going
// to its own domain, and a store that cannot be opened.
#include "index/identifiers.h"
#include "index/preferences.h"
#include "platform/bookmark/bookmark.h"
#include "platform/defaults/defaults.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/process/testing/profile_programs.h"

#include <chrono>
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

struct Outcome {
    int status = -1;
    std::string errors;
};

// The test's folder holds the profile of the programs it starts; it goes with the test, however the
// test ends.
class PeekwellPreview : public ::testing::Test {
protected:
    void SetUp() override { folder_ = files::testing::freshTestFolder("peekwell"); }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the program to its end in the folder's profile on the offscreen platform; what it
    // printed on either stream.
    Outcome run(std::vector<std::string> arguments) const {
        ProfileEnvironment environment(folder_);
        arguments.insert(arguments.begin(), PEEKWELL_PREVIEW);
        ChildProcess peekwell(std::move(arguments), environment.options({STDOUT_FILENO, STDERR_FILENO}));
        Outcome result;
        result.errors = peekwell.readToEnd(60s);
        const std::optional<int> status = peekwell.waitFor(5s);
        result.status = status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
        return result;
    }

    fs::path folder_;
};

TEST_F(PeekwellPreview, SaysHowToUseItAndRefusesOtherFilesWithTheirReason) {
    EXPECT_EQ(run({}).status, 2);
    std::ofstream(folder_ / "notes.txt") << "text";
    const Outcome refused = run({(folder_ / "notes.txt").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("notes.txt: The file is not an Xcode project, workspace or playground."),
              std::string::npos)
        << refused.errors;
}

// A name with a line feed, ESC or CR is printed escaped: it can neither forge a line of its own
// nor reach the terminal as a control.
TEST_F(PeekwellPreview, APathIsPrintedWithItsControlCharactersEscaped) {
    const std::string name = "notes\npeekwell-preview: forged\x1b[31m\r.txt";
    std::ofstream(folder_ / name) << "text";
    const Outcome refused = run({(folder_ / name).string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(
        refused.errors.find("peekwell-preview: " + folder_.string() +
                            "/notes\\npeekwell-preview: forged\\x1B[31m\\x0D.txt: The file is not an Xcode "
                            "project, workspace or playground.\n"),
        std::string::npos)
        << refused.errors;
    EXPECT_EQ(refused.errors.find("\npeekwell-preview: forged"), std::string::npos) << refused.errors;
    EXPECT_EQ(refused.errors.find_first_of("\x1b\r"), std::string::npos) << refused.errors;
}

TEST_F(PeekwellPreview, KeepsItsCopyOfTheRootFolderBookmarkInItsOwnDomain) {
    fs::create_directories(folder_ / "root");
    fs::create_directories(folder_ / "config" / "orvanta" / "Preferences");
    const fs::path preferences = folder_ / "config" / "orvanta" / "Preferences";
    {
        defaults::UserDefaults group(files::Path(
            (preferences / (std::string(orvanta::kApplicationGroupIdentifier) + ".plist")).string()));
        group.set(orvanta::keys::sharedBookmark,
                  bookmark::createBookmarkData(files::Path((folder_ / "root").string()),
                                               bookmark::kMinimalBookmark));
    }
    std::ofstream(folder_ / "notes.txt") << "text";
    EXPECT_EQ(run({(folder_ / "notes.txt").string()}).status, 1);

    const fs::path own = preferences / (std::string(orvanta::kPeekwellBundleIdentifier) + ".plist");
    ASSERT_TRUE(fs::exists(own));
    defaults::UserDefaults written{files::Path(own.string())};
    const std::optional<plist::Data> copy = written.dataForKey(orvanta::keys::bookmark);
    ASSERT_TRUE(copy);
    EXPECT_EQ(bookmark::resolveBookmarkData(*copy, bookmark::kResolveWithSecurityScope).path.string(),
              (folder_ / "root").string());
    // Nothing went to a domain named after the program's file.
    EXPECT_FALSE(fs::exists(preferences / "peekwell-preview.plist"));
}

// A FIFO at the store's path: the program says so, on standard error, and goes on to show the
// preview rather than wait for good on the pipe before any window.
TEST_F(PeekwellPreview, AFIFOAtTheStoresPathIsNamedAndThePreviewStillShows) {
    const fs::path store = folder_ / "data/orvanta/Group Containers" / orvanta::kApplicationGroupIdentifier /
                           "Library/Application Support/Store/Orvanta.sqlite";
    fs::create_directories(store.parent_path());
    ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);

    ProfileEnvironment environment(folder_);
    ChildProcess peekwell({PEEKWELL_PREVIEW, ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj"},
                          environment.options({STDERR_FILENO}));
    const std::string expected = "The store at " + store.string() +
                                 " could not be opened: it is a named pipe (FIFO), not a regular file.\n";
    const std::string errors = peekwell.readUntil(expected, 10s);
    // It is running its window now; a program that waits on the pipe is let go first.
    std::this_thread::sleep_for(300ms);
    const bool ranOn = peekwell.running();
    const int end = ::open(store.c_str(), O_WRONLY | O_NONBLOCK);
    if (end >= 0)
        ::close(end);
    const std::optional<int> status = peekwell.end();
    EXPECT_NE(errors.find(expected), std::string::npos) << errors;
    EXPECT_TRUE(ranOn) << "it " << (status ? ChildProcess::describe(*status) : "ended")
                       << " instead of showing the preview";
    struct stat st {};
    EXPECT_TRUE(::stat(store.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
}

} // namespace
