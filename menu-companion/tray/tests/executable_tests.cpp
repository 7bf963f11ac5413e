// traybell as a program: without a system tray it waits a little, says so and quits.
#include "platform/fs/testing/test_folder.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

TEST(TraybellProgram, WithoutASystemTrayItWaitsSaysSoAndQuits) {
    const fs::path folder = files::testing::freshTestFolder("traybell-run");
    // The offscreen platform has no tray.
    const std::string command = "env XDG_CONFIG_HOME='" + (folder / "config").string() + "' XDG_DATA_HOME='" +
                                (folder / "data").string() + "' QT_QPA_PLATFORM=offscreen '" + TRAYBELL + "' 2>&1";
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    std::array<char, 512> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        output += buffer.data();
    const int status = ::pclose(pipe);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(output.find("traybell: no system tray is available on this desktop; quitting."), std::string::npos)
        << output;
    EXPECT_GE(waited, std::chrono::seconds(9));
    EXPECT_FALSE(fs::exists(folder / "data" / "orvanta")); // no store, no container made
    fs::remove_all(folder);
}

} // namespace
