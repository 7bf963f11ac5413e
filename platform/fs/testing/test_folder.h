// Test support: a fresh, empty folder of a test's own under the temporary directory.
#pragma once

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace files::testing {

/// Makes and returns an empty folder named by `prefix`, the process and the running test (when one
/// runs; a suite's set-up has none), so that tests running side by side never share one. Whatever
/// an earlier run left there is removed first.
inline std::filesystem::path freshTestFolder(std::string_view prefix) {
    std::string name(prefix);
    name += "-" + std::to_string(::getpid());
    if (const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info()) {
        name += "-";
        name += test->name();
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace files::testing
