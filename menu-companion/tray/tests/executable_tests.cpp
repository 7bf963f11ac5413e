// traybell as a program: without a system tray it waits a little, says so and quits; the
// termination signal Orvanta sends ends it at once, with success, and its request to open the menu
// leaves it running.
#include "platform/fs/testing/test_folder.h"

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

// Whether the process has its own handler for the signal (rather than the default, which ends it).
bool catches(pid_t pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1u;
    return false;
}

TEST(TraybellProgram, TheTerminationSignalEndsItAtOnceWithSuccessAndTheMenuRequestDoesNotAlsoWhileItWaits) {
    const fs::path folder = files::testing::freshTestFolder("traybell-term");
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", // no tray: it waits
                                            "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                            "XDG_DATA_HOME=" + (folder / "data").string()};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
            entry.rfind("XDG_DATA_HOME=", 0) != 0)
            environment.push_back(entry);
    }
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = TRAYBELL;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // Once it has its handler, the signal is its to answer.
    const auto started = std::chrono::steady_clock::now();
    while (!catches(pid, SIGTERM) && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(catches(pid, SIGTERM));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // well into its wait
    // Orvanta's request to open the menu does not end it, even before there is a menu.
    EXPECT_TRUE(catches(pid, SIGUSR1));
    ASSERT_EQ(::kill(pid, SIGUSR1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int early = 0;
    ASSERT_EQ(::waitpid(pid, &early, WNOHANG), 0) << "ended by the request to open the menu";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);

    int status = 0;
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - sent < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "traybell did not end within 5 seconds of the termination signal";
    }
    ASSERT_EQ(ended, pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Far sooner than its wait for the tray would have ended.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    fs::remove_all(folder);
}

} // namespace
