// Tests of the desktop's workspace services: finding applications by identifier and by name.
#include "platform/workspace/workspace.h"
#include "platform/fs/testing/test_folder.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder holding home and system application folders and a bin folder, and
// points the data-folder and PATH variables into it until TearDown.
class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("workspace");
        fs::create_directories(dir_ / "home/applications");
        fs::create_directories(dir_ / "system/applications");
        fs::create_directories(dir_ / "bin");
        // Saved in the order TearDown restores them by index; the data folders list begins with a
        // relative entry that the lookup must skip to reach the system folder.
        saved_ = {get("XDG_DATA_HOME"), get("XDG_DATA_DIRS"), get("PATH")};
        ::setenv("XDG_DATA_HOME", (dir_ / "home").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", ("relative:" + (dir_ / "system").string()).c_str(), 1);
        ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    }
    void TearDown() override {
        restore("XDG_DATA_HOME", saved_[0]);
        restore("XDG_DATA_DIRS", saved_[1]);
        restore("PATH", saved_[2]);
        fs::remove_all(dir_);
    }
    static std::string get(const char* name) {
        const char* v = std::getenv(name);
        return v ? v : "";
    }
    static void restore(const char* name, const std::string& value) {
        // An empty saved value is restored as unset, so a variable that was set to an empty string
        // comes back unset.
        value.empty() ? ::unsetenv(name) : ::setenv(name, value.c_str(), 1);
    }
    // By default the file is not executable, which lets a test check that PATH lookup rejects it.
    void touch(const fs::path& path, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
        std::ofstream(path) << "[Desktop Entry]\n";
        fs::permissions(path, perms);
    }

    fs::path dir_;
    std::array<std::string, 3> saved_;
};

TEST_F(WorkspaceTest, FindsTheDesktopEntryOfAnIdentifierInTheDataFoldersInOrder) {
    touch(dir_ / "system/applications/com.apple.dt.Xcode.desktop");
    EXPECT_EQ(workspace::desktopEntry("com.apple.dt.Xcode")->string(),
              (dir_ / "system/applications/com.apple.dt.Xcode.desktop").string());
    // Once both exist, the home entry wins because XDG_DATA_HOME is searched before XDG_DATA_DIRS.
    touch(dir_ / "home/applications/com.apple.dt.Xcode.desktop");
    EXPECT_EQ(workspace::desktopEntry("com.apple.dt.Xcode")->string(),
              (dir_ / "home/applications/com.apple.dt.Xcode.desktop").string());
    // Identifiers are compared exactly, and only plain names are looked for.
    EXPECT_FALSE(workspace::desktopEntry("com.apple.dt.xcode"));
    // Rejected because the name with a slash is not a plain file name, even though the file it
    // reaches exists.
    EXPECT_FALSE(workspace::desktopEntry("../applications/com.apple.dt.Xcode"));
    EXPECT_FALSE(workspace::desktopEntry(""));
    EXPECT_FALSE(workspace::Services::shared().urlForApplication("com.example.absent"));
}

TEST_F(WorkspaceTest, FindsOnlyExecutablePlainNamesOnThePath) {
    touch(dir_ / "bin/Xcode", fs::perms::owner_all);
    touch(dir_ / "bin/notes");
    EXPECT_EQ(workspace::executableNamed("Xcode")->string(), (dir_ / "bin/Xcode").string());
    // The file exists in the bin folder but lacks execute permission.
    EXPECT_FALSE(workspace::executableNamed("notes"));
    EXPECT_FALSE(workspace::executableNamed("../bin/Xcode"));
    // Fails before anything is started, because no executable of that name is in the bin folder.
    EXPECT_FALSE(workspace::Services::shared().openFile("/tmp/a.xcodeproj", "NoSuchApplication"));
    // The desktop services list no running applications.
    EXPECT_TRUE(workspace::Services::shared().runningApplications().empty());
}

} // namespace
