// peekwell-preview as a program: its usage, an unsupported file, the preferences it writes going
// to its own domain, and a store that cannot be opened.
#include "index/identifiers.h"
#include "index/preferences.h"
#include "platform/bookmark/bookmark.h"
#include "platform/defaults/defaults.h"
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
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string errors;
};

// Runs the program with the folder's configuration and data folders and the offscreen platform.
Outcome run(const fs::path& folder, const std::string& arguments) {
    const std::string command = "env XDG_CONFIG_HOME='" + (folder / "config").string() + "' XDG_DATA_HOME='" +
                                (folder / "data").string() + "' QT_QPA_PLATFORM=offscreen '" +
                                PEEKWELL_PREVIEW + "' " + arguments + " 2>&1";
    Outcome result;
    FILE* pipe = ::popen(command.c_str(), "r");
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        result.errors += buffer.data();
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(PeekwellPreview, SaysHowToUseItAndRefusesOtherFilesWithTheirReason) {
    const fs::path folder = files::testing::freshTestFolder("peekwell-run");
    EXPECT_EQ(run(folder, "").status, 2);
    std::ofstream(folder / "notes.txt") << "text";
    const Outcome refused = run(folder, "'" + (folder / "notes.txt").string() + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("notes.txt: The file is not an Xcode project, workspace or playground."),
              std::string::npos)
        << refused.errors;
    fs::remove_all(folder);
}

// A name with a line feed, ESC or CR is printed escaped: it can neither forge a line of its own
// nor reach the terminal as a control.
TEST(PeekwellPreview, APathIsPrintedWithItsControlCharactersEscaped) {
    const fs::path folder = files::testing::freshTestFolder("peekwell-escape");
    const std::string name = "notes\npeekwell-preview: forged\x1b[31m\r.txt";
    std::ofstream(folder / name) << "text";
    const Outcome refused = run(folder, "'" + (folder / name).string() + "'");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("peekwell-preview: " + folder.string() +
                                  "/notes\\npeekwell-preview: forged\\x1B[31m\\x0D.txt: The file is not an Xcode "
                                  "project, workspace or playground.\n"),
              std::string::npos)
        << refused.errors;
    EXPECT_EQ(refused.errors.find("\npeekwell-preview: forged"), std::string::npos) << refused.errors;
    EXPECT_EQ(refused.errors.find_first_of("\x1b\r"), std::string::npos) << refused.errors;
    fs::remove_all(folder);
}

TEST(PeekwellPreview, KeepsItsCopyOfTheRootFolderBookmarkInItsOwnDomain) {
    const fs::path folder = files::testing::freshTestFolder("peekwell-domain");
    fs::create_directories(folder / "root");
    fs::create_directories(folder / "config" / "orvanta" / "Preferences");
    const fs::path preferences = folder / "config" / "orvanta" / "Preferences";
    {
        defaults::UserDefaults group(
            files::Path((preferences / (std::string(orvanta::kApplicationGroupIdentifier) + ".plist")).string()));
        group.set(orvanta::keys::sharedBookmark,
                  bookmark::createBookmarkData(files::Path((folder / "root").string()), bookmark::kMinimalBookmark));
    }
    std::ofstream(folder / "notes.txt") << "text";
    EXPECT_EQ(run(folder, "'" + (folder / "notes.txt").string() + "'").status, 1);

    const fs::path own = preferences / (std::string(orvanta::kPeekwellBundleIdentifier) + ".plist");
    ASSERT_TRUE(fs::exists(own));
    defaults::UserDefaults written{files::Path(own.string())};
    const std::optional<plist::Data> copy = written.dataForKey(orvanta::keys::bookmark);
    ASSERT_TRUE(copy);
    EXPECT_EQ(bookmark::resolveBookmarkData(*copy, bookmark::kResolveWithSecurityScope).path.string(),
              (folder / "root").string());
    // Nothing went to a domain named after the program's file.
    EXPECT_FALSE(fs::exists(preferences / "peekwell-preview.plist"));
    fs::remove_all(folder);
}

// A FIFO at the store's path: the program says so, on standard error, and goes on to show the
// preview rather than wait for good on the pipe before any window.
TEST(PeekwellPreview, AFIFOAtTheStoresPathIsNamedAndThePreviewStillShows) {
    const fs::path folder = files::testing::freshTestFolder("peekwell-fifo");
    const fs::path store = folder / "data/orvanta/Group Containers" / orvanta::kApplicationGroupIdentifier /
                           "Library/Application Support/Store/Orvanta.sqlite";
    fs::create_directories(store.parent_path());
    ASSERT_EQ(::mkfifo(store.c_str(), 0644), 0);

    process::testing::ProfileEnvironment environment(folder);
    int output = -1;
    const pid_t pid = process::testing::spawnWithOutput(
        {PEEKWELL_PREVIEW, ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj"}, environment, 2, output);
    ASSERT_GT(pid, 0);

    const std::string expected = "The store at " + store.string() +
                                 " could not be opened: it is a named pipe (FIFO), not a regular file.\n";
    const std::string errors = process::testing::readUntil(output, expected, std::chrono::seconds(10));
    // It is running its window now; a program that waits on the pipe is let go first.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int status = 0;
    const bool ranOn = ::waitpid(pid, &status, WNOHANG) == 0;
    const int end = ::open(store.c_str(), O_WRONLY | O_NONBLOCK);
    if (end >= 0)
        ::close(end);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ::close(output);
    EXPECT_NE(errors.find(expected), std::string::npos) << errors;
    EXPECT_TRUE(ranOn) << "it ended instead of showing the preview";
    struct stat st {};
    EXPECT_TRUE(::stat(store.c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    fs::remove_all(folder);
}

} // namespace
