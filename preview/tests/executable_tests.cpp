// peekwell-preview as a program: its usage, an unsupported file, and the preferences it writes
// going to its own domain.
#include "index/identifiers.h"
#include "index/preferences.h"
#include "platform/bookmark/bookmark.h"
#include "platform/defaults/defaults.h"
#include "platform/fs/testing/test_folder.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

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

} // namespace
