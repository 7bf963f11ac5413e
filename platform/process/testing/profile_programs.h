// Test support: one of our programs started in a profile of its own (its configuration, data and
// runtime folders) on the offscreen platform.
#pragma once

#include "platform/process/testing/child_process.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace process::testing {

/// This process's environment with the folder's profile and the offscreen platform (no tray) in
/// place of its own. The runtime folder, where the programs keep their locks and sockets, is made
/// in the folder, closed to others as the programs require of it, and goes with the folder.
struct ProfileEnvironment {
    explicit ProfileEnvironment(const std::filesystem::path& folder) {
        const std::filesystem::path runtime = folder / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        entries = {"QT_QPA_PLATFORM=offscreen", "XDG_CONFIG_HOME=" + (folder / "config").string(),
                   "XDG_DATA_HOME=" + (folder / "data").string(), "XDG_RUNTIME_DIR=" + runtime.string()};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            if (!entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("XDG_CONFIG_HOME=") &&
                !entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("XDG_RUNTIME_DIR="))
                entries.emplace_back(entry);
        }
        for (std::string& e : entries)
            pointers.push_back(e.data());
        pointers.push_back(nullptr);
    }
    ProfileEnvironment(const ProfileEnvironment&) = delete;
    ProfileEnvironment& operator=(const ProfileEnvironment&) = delete;

    /// Options that start a child with this environment, its descriptors `captured` read through
    /// its output.
    ChildProcess::Options options(std::vector<int> captured = {}) const {
        ChildProcess::Options options;
        options.environment = pointers.data();
        options.captured = std::move(captured);
        return options;
    }

    std::vector<std::string> entries;
    std::vector<char*> pointers;
};

} // namespace process::testing
