// Tests of login items as autostart entries: where they are written, what they say, and paths and
// names that no entry may carry.
#include "platform/fs/testing/test_folder.h"
#include "platform/loginitem/login_item.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder with XDG_CONFIG_HOME pointed inside it, so every autostart entry
// lands there, and a small shell script to register as the program.
class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = files::testing::freshTestFolder("loginitem");
        ::setenv("XDG_CONFIG_HOME", (folder_ / "config").c_str(), 1);
        // The space in "install dir" sits inside the quoted Exec value, so the first test's
        // expected text also checks that quoting.
        program_ = folder_ / "install dir/traybell";
        fs::create_directories(program_.parent_path());
        files::Path(program_.string()).write(std::string_view("#!/bin/sh\n"));
        // Mode 0755 makes the script executable, which enable requires through its stat and
        // access(X_OK) checks.
        fs::permissions(program_, fs::perms(0755));
    }
    // autostartDirectory reads the environment at each call, so unsetting here keeps this folder
    // from leaking into later tests.
    void TearDown() override {
        ::unsetenv("XDG_CONFIG_HOME");
        fs::remove_all(folder_);
    }

    loginitem::Item item() const { return {"com.example.Tray", "Tray", files::Path(program_.string())}; }

    fs::path folder_, program_;
};

TEST_F(LoginItemTest, EnablingWritesTheEntryInTheAutostartFolderAndDisablingRemovesIt) {
    // autostartDirectory reads the environment at each call, so it already follows the setenv in
    // SetUp.
    EXPECT_EQ(loginitem::autostartDirectory().string(), (folder_ / "config/autostart").string());
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));

    ASSERT_TRUE(loginitem::enable(item()));
    const files::Path entry((folder_ / "config/autostart/com.example.Tray.desktop").string());
    EXPECT_TRUE(loginitem::isEnabled("com.example.Tray"));
    EXPECT_EQ(entry.read(), "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=Tray\n"
                            "Exec=\"" +
                                program_.string() +
                                "\"\n"
                                "NoDisplay=true\n"
                                "Terminal=false\n"
                                "X-GNOME-Autostart-enabled=true\n");
    // Enabling again replaces the entry; nothing else is left in the folder.
    ASSERT_TRUE(loginitem::enable(item()));
    // A count of one shows the second atomic write replaced the entry and left no other file
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "config/autostart"), fs::directory_iterator()),
              1);

    EXPECT_TRUE(loginitem::disable("com.example.Tray"));
    EXPECT_FALSE(entry.exists());
    // disable is true when no entry is left, so a second call on the removed file succeeds through
    // ENOENT.
    EXPECT_TRUE(loginitem::disable("com.example.Tray"));
}

TEST_F(LoginItemTest, ThePathIsQuotedSoTheSessionRunsExactlyThatFile) {
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/opt/my tray/traybell", R"(Exec="/opt/my tray/traybell")"},
        {"/opt/100%/traybell", R"(Exec="/opt/100%%/traybell")"},
        {"/opt/a\"b/traybell", R"(Exec="/opt/a\\"b/traybell")"},
        {"/opt/$HOME/`x`/traybell", R"(Exec="/opt/\\$HOME/\\`x\\`/traybell")"},
        {"/opt/back\\slash/traybell", R"(Exec="/opt/back\\\\slash/traybell")"},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> text = loginitem::entryText({"id", "Tray", files::Path(c.path)});
        ASSERT_TRUE(text) << c.path;
        // Searching between line feeds matches the whole Exec line, not a prefix of a longer one.
        EXPECT_NE(text->find(std::string("\n") + c.exec + "\n"), std::string::npos) << *text;
    }
}

TEST_F(LoginItemTest, EntriesThatCannotBeWrittenSafelyAreRefused) {
    EXPECT_FALSE(loginitem::entryText({"id", "Tray", files::Path("relative/traybell")}));
    EXPECT_FALSE(loginitem::entryText({"id", "Tray", files::Path("/opt/new\nline")}));
    // A line feed in the name would start a line of its own, here a second Exec.
    EXPECT_FALSE(loginitem::entryText({"id", "Tray\nExec=/bin/evil", files::Path("/opt/traybell")}));
    EXPECT_FALSE(loginitem::entryFile(""));
    EXPECT_FALSE(loginitem::entryFile("../escape"));
    EXPECT_FALSE(loginitem::enable({"a/b", "Tray", files::Path(program_.string())}));
    // No entry for a program that is not there or cannot run.
    EXPECT_FALSE(
        loginitem::enable({"com.example.Tray", "Tray", files::Path((folder_ / "missing").string())}));
    // Mode 0644 drops the execute bits, so access(X_OK) fails; the isEnabled check then confirms
    // that neither refused enable left an entry.
    fs::permissions(program_, fs::perms(0644));
    EXPECT_FALSE(loginitem::enable(item()));
    EXPECT_FALSE(loginitem::isEnabled("com.example.Tray"));
}

} // namespace
