// Where the installed pieces of Orvanta lie, found from the folder of Orvanta's own executable so
// that an installation works under any prefix.
#pragma once

#include "platform/fs/path.h"

namespace orvanta {

class InstallLayout {
public:
    /// The layout around the folder that holds Orvanta's executable.
    explicit InstallLayout(files::Path programFolder);
    /// The layout around the running executable (from /proc/self/exe).
    static InstallLayout ofRunningProgram();

    const files::Path& programFolder() const { return programFolder_; }
    /// The companion's executable, "traybell", in Orvanta's private program folder.
    files::Path companionExecutable() const;
    /// The companion's information, "traybell.plist", beside its executable.
    files::Path companionInformation() const;
    /// Orvanta's resources, among them the "Example Projects" of demo mode.
    files::Path resourcesFolder() const;

private:
    files::Path programFolder_;
};

} // namespace orvanta
