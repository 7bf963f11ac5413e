// Test support: the desktop's real services with an opener of the test's own, a shell script first
// on PATH, and no session bus to reach a file manager on, so that opening and showing an item both
// start the script; the environment is restored when it goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace workspace::testing {

/// A way the scripted opener can end badly once it runs (its shell lines), and how a sentence says
/// it: xdg-open's four failing statuses in its manual's words, and a signal.
struct OpenerEnding {
    const char* script;
    const char* said;
};
inline constexpr OpenerEnding kFailedOpenerEndings[] = {
    {"exit 1", "\"xdg-open\" exited with status 1 (error in command line syntax)"},
    {"exit 2", "\"xdg-open\" exited with status 2 (one of the files passed on the command line did not exist)"},
    {"exit 3", "\"xdg-open\" exited with status 3 (a required tool could not be found)"},
    {"exit 4", "\"xdg-open\" exited with status 4 (the action failed)"},
    {"kill -KILL $$", "\"xdg-open\" was ended by signal 9 (Killed)"},
};

class ScriptedOpener {
public:
    /// Puts the opener in `folder`/bin, which must be the test's own.
    explicit ScriptedOpener(const std::filesystem::path& folder)
        : bin_(folder / "bin"), gate_(folder / "opener-released") {
        std::filesystem::create_directories(bin_);
        std::filesystem::remove(gate_);
        runs("exit 0");
        const std::optional<std::string> path = saved_[0].value;
        ::setenv("PATH", (bin_.string() + (path ? ":" + *path : std::string())).c_str(), 1);
        // A bus that is not there: no file manager of the desktop running the tests is asked.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    }
    ~ScriptedOpener() {
        for (const Saved& s : saved_)
            s.value ? ::setenv(s.name, s.value->c_str(), 1) : ::unsetenv(s.name);
    }
    ScriptedOpener(const ScriptedOpener&) = delete;
    ScriptedOpener& operator=(const ScriptedOpener&) = delete;

    /// The opener, "xdg-open", runs these shell lines (for instance "exit 4") whatever it is given.
    void runs(std::string_view lines) const {
        const std::filesystem::path opener = bin_ / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\n" << lines << "\n";
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    }
    /// The same, but only once `release()` was called: the opener holds on meanwhile.
    void runsOnRelease(std::string_view lines) const {
        std::filesystem::remove(gate_);
        runs("while [ ! -e '" + gate_.string() + "' ]; do sleep 0.01; done\n" + std::string(lines));
    }
    void release() const { std::ofstream(gate_.string()).flush(); }

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    static Saved save(const char* name) {
        const char* value = std::getenv(name);
        return {name, value ? std::optional<std::string>(value) : std::nullopt};
    }

    std::filesystem::path bin_;
    std::filesystem::path gate_;
    Saved saved_[2] = {save("PATH"), save("DBUS_SESSION_BUS_ADDRESS")};
};

} // namespace workspace::testing
