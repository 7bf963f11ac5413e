// Tests of the container folders: where they are, and identifiers that name no folder.
#include "platform/container/container.h"
#include "platform/fs/testing/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder and points XDG_DATA_HOME at its "data" subfolder, so every
// container lands there and goes away with the folder in TearDown.
class Container : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("container-test");
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(Container, TheGroupContainerIsAFolderUnderTheXDGDataFolder) {
    const auto folder = container::groupContainer("group.com.example.app");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->string(),
              (dir_ / "data" / "orvanta" / "Group Containers" / "group.com.example.app").string());
    EXPECT_TRUE(folder->isDirectory());
    // Joining the support subpath only builds the path text; nothing is made or checked on disk.
    const files::Path store = *folder / container::kApplicationSupportSubpath / "Store" / "Orvanta.sqlite";
    EXPECT_EQ(store.string(), folder->string() + "/Library/Application Support/Store/Orvanta.sqlite");
    EXPECT_EQ(container::userApplicationSupportDirectory().string(),
              (dir_ / "data" / "orvanta" / "Application Support").string());
}

// A relative XDG_DATA_HOME counts as unset, so HOME decides the data folder.
TEST_F(Container, WithoutXDGDataHomeTheFolderIsUnderTheHomeFolder) {
    ::setenv("XDG_DATA_HOME", "not/absolute", 1);
    ::setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(container::dataHome().string(), (dir_ / ".local" / "share").string());
}

// Each of these is empty, a dot name or holds a slash. The last check shows the traversal case
// made nothing on disk.
TEST_F(Container, IdentifiersThatNameNoSingleFolderGiveNone) {
    for (const char* bad : {"", ".", "..", "../../etc", "a/b"})
        EXPECT_FALSE(container::groupContainer(bad)) << bad;
    EXPECT_FALSE(fs::exists(dir_ / "etc"));
}

// A plain file stands where the data folder should be. Making any folder below it fails, and
// groupContainer gives none instead of throwing.
TEST_F(Container, AFolderThatCannotBeCreatedGivesNone) {
    const fs::path blocker = dir_ / "file";
    files::Path(blocker.string()).write("x");
    ::setenv("XDG_DATA_HOME", blocker.c_str(), 1);
    EXPECT_FALSE(container::groupContainer("group.x"));
}

} // namespace

namespace {

TEST_F(Container, SupportFoldersAreMadeEachTimeAndReportedWhenTheyCannotBe) {
    const auto folder = container::groupSupportFolder("group.com.example.app", "AppStoreInfo");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->string(), (dir_ / "data/orvanta/Group Containers/group.com.example.app/Library/"
                                        "Application Support/AppStoreInfo")
                                    .string());
    EXPECT_TRUE(folder->isDirectory());
    // Deleting the folder and asking again shows that it is made at each call, not just the first.
    fs::remove_all(folder->native());
    EXPECT_TRUE(container::groupSupportFolder("group.com.example.app", "AppStoreInfo")->isDirectory());

    // A file where the folder belongs: the error goes to standard output and the path comes back.
    fs::remove_all(folder->native());
    // With a file at the folder's path mkpath fails, yet the same path must come back and one line
    // ending in a line feed must be printed.
    files::Path(folder->string()).write(std::string_view("x"));
    ::testing::internal::CaptureStdout();
    const auto blocked = container::groupSupportFolder("group.com.example.app", "AppStoreInfo");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(blocked, folder);
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), '\n');
    // An identifier that names no folder gives none before any folder is tried.
    EXPECT_FALSE(container::groupSupportFolder("..", "AppStoreInfo"));
}

} // namespace
