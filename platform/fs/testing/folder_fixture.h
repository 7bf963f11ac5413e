// Test support for code that reads folders: a fresh folder per test and a way to run as an unprivileged user.
#pragma once

#include "platform/fs/path.h"
#include "platform/fs/testing/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace files::testing {

/// A new folder under the temporary directory for each test, removed (whatever its modes) after it.
class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = Path(freshTestFolder("orvanta-folder").string());
    }
    void TearDown() override {
        std::error_code error;
        std::filesystem::remove_all(root_.native(), error);
        if (!error)
            return;
        // A folder a test closed keeps its entries from everyone but root: open them all first.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(
                 root_.native(), std::filesystem::directory_options::skip_permission_denied, error))
            if (entry.is_directory(error) && !entry.is_symlink(error))
                ::chmod(entry.path().c_str(), 0755);
        std::filesystem::remove_all(root_.native(), error);
    }

    /// A one-byte file, with the folders that lead to it.
    void file(const std::string& relative) const {
        (root_ / relative).parent().mkpath();
        (root_ / relative).write(std::string_view("x"));
    }
    void folder(const std::string& relative) const { (root_ / relative).mkpath(); }
    void link(const std::string& target, const std::string& relative) const {
        ASSERT_EQ(::symlink(target.c_str(), (root_ / relative).string().c_str()), 0) << relative;
    }

    Path root_;
};

/// Runs `body` where file permissions bind: as root (whom they do not bind), in a child process
/// that has become the user "nobody"; failures in the child fail the test.
template <typename Body> void asUnprivileged(Body body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    EXPECT_EXIT(
        {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                std::_Exit(2);
            body();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace files::testing
