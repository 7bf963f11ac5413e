// A temporary configuration folder for the preference and bookmark tests, so that no test touches
// the real home folder, and helpers to look at the domains' files.
#pragma once

#include "platform/defaults/defaults.h"
#include "platform/plist/reader.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace orvanta::testing {

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("index-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ::setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    files::Path domainFile(const std::string& domain) const {
        return defaults::preferencesDirectory() / (domain + ".plist");
    }
    /// What the domain's file holds; empty when there is no file.
    plist::Dictionary onDisk(const std::string& domain) const {
        const files::Path file = domainFile(domain);
        if (!file.exists())
            return {};
        return *plist::parse(file.read()).asDictionary();
    }

    std::filesystem::path dir_;
};

} // namespace orvanta::testing
