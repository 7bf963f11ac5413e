// Test support: one of our programs started in a profile of its own (its configuration and data
// folders) on the offscreen platform, its output read through a pipe as it comes.
#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace process::testing {

/// This process's environment with the folder's profile and the offscreen platform (no tray) in
/// place of its own.
struct ProfileEnvironment {
    explicit ProfileEnvironment(const std::filesystem::path& folder) {
        entries = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (folder / "config").string(),
                   "XDG_DATA_HOME=" + (folder / "data").string()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                entry.rfind("XDG_DATA_HOME=", 0) != 0)
                entries.push_back(entry);
        }
        for (std::string& e : entries)
            pointers.push_back(e.data());
        pointers.push_back(nullptr);
    }
    ProfileEnvironment(const ProfileEnvironment&) = delete;
    ProfileEnvironment& operator=(const ProfileEnvironment&) = delete;

    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

/// Starts the program (the first argument) with its descriptor `stream` into a pipe whose reading
/// end, which never blocks, is put in `output`; the caller closes it. -1 when it could not start.
inline pid_t spawnWithOutput(std::vector<std::string> arguments, ProfileEnvironment& environment, int stream,
                             int& output) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], stream);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environment.pointers.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    output = ends[0];
    return pid;
}

/// Reads the output until it holds `text`, for at most `patience`; all that was read.
inline std::string readUntil(int output, const std::string& text, std::chrono::seconds patience) {
    std::string read;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (read.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        char buffer[512];
        const ssize_t n = ::read(output, buffer, sizeof buffer);
        if (n > 0)
            read.append(buffer, static_cast<std::size_t>(n));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read;
}

} // namespace process::testing
