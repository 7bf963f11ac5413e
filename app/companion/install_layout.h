// Where Orvanta's programs and pieces lie, found from the folder of the running program: in an
// installation under any prefix, or in the build tree where the build leaves them.
#pragma once

#include "platform/fs/path.h"

namespace orvanta {

/// The programs that find one another.
enum class Program { orvanta, traybell, peekwell };

class InstallLayout {
public:
    /// The layout around `programFolder`, the folder that holds `program`. It is the build tree
    /// when the folder is where the build puts that program and the tree's "CMakeCache.txt" lies
    /// at the matching height above it; otherwise an installation.
    explicit InstallLayout(files::Path programFolder, Program program = Program::orvanta);
    /// The layout around the running executable (from /proc/self/exe), which is `program`.
    static InstallLayout ofRunningProgram(Program program);

    const files::Path& programFolder() const { return programFolder_; }
    bool isBuildTree() const { return buildTree_; }

    /// Where the program's executable lies in this layout (it may be missing).
    files::Path executable(Program program) const;
    /// The companion's executable, "traybell": in Orvanta's private program folder, or where the
    /// build puts it.
    files::Path companionExecutable() const { return executable(Program::traybell); }
    /// The companion's information, "traybell.plist", beside its executable.
    files::Path companionInformation() const;
    /// Orvanta's resources, among them the "Example Projects" of demo mode.
    files::Path resourcesFolder() const;

private:
    files::Path programFolder_;
    Program program_;
    bool buildTree_ = false;
    /// The installation's prefix, or the build tree's top folder.
    files::Path root_;
};

} // namespace orvanta
