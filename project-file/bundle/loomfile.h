// A whole project bundle (".xcodeproj"): project file, workspace, shared and per-user data.
#pragma once

#include "platform/fs/path.h"
#include "project-file/bundle/shared_data.h"
#include "project-file/bundle/workspace.h"
#include "project-file/core/output_settings.h"
#include "project-file/core/pbxproj.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loomfile {

/// An opened project bundle. Discovery inside the bundle lists its folders and matches names, so a
/// bundle whose own name holds pattern characters ("App [old].xcodeproj") opens like any other.
class Loomfile : public Writable {
public:
    /// Opens the bundle at `path` (a text path converts unchanged): the first "*.pbxproj" in name
    /// order, the first "*.xcworkspace" (none: the default workspace), "xcshareddata" (no value when
    /// it fails in any way) and every "xcuserdata/*.xcuserdatad" that reads. Throws
    /// LoomfileError::notFound, LoomfileError::pbxprojNotFound (also for a plain file), the project
    /// file's read errors and the workspace's.
    explicit Loomfile(const Path& path);
    Loomfile(XCWorkspace workspace, std::shared_ptr<PBXProj> pbxproj, std::optional<XCSharedData> sharedData,
             std::vector<XCUserData> userData);

    /// Opens only what decides whether the bundle opens: the project file and the workspace, found
    /// and read as the full open reads them, so it fails exactly when the full open fails, with the
    /// same error. The shared and per-user data, which never make an open fail, are not read:
    /// `sharedData` has no value and `userData` is empty. `options` go to the project-file read.
    static Loomfile projectAndWorkspace(const Path& path, ReadOptions options = {});

    XCWorkspace workspace;
    /// Never null in a bundle that opened.
    std::shared_ptr<PBXProj> pbxproj;
    std::optional<XCSharedData> sharedData;
    std::vector<XCUserData> userData;

    /// Writes the whole bundle with the default output settings.
    void write(const Path& path, bool override) override { write(path, override, PBXOutputSettings()); }
    using Writable::write;
    /// Creates the bundle folder, then writes the workspace, the project file, the shared data and
    /// the user data, stopping at the first failure. Nothing else in the folder is touched; with
    /// `override`, only the schemes and breakpoint lists that were read and then taken out go.
    void write(const Path& path, bool override, const PBXOutputSettings& outputSettings);

    void writeWorkspace(const Path& path, bool override);
    /// Creates no folder.
    void writePBXProj(const Path& path, bool override, const PBXOutputSettings& outputSettings);
    void writeSharedData(const Path& path, bool override);
    void writeUserData(const Path& path, bool override);
    void writeSchemes(const Path& path, bool override);
    void writeBreakPoints(const Path& path, bool override);

    static Path workspacePath(const Path& path);
    static Path pbxprojPath(const Path& path);
    static Path sharedDataPath(const Path& path);
    static Path schemesPath(const Path& path);
    static Path schemePath(const Path& path, const std::string& schemeName);
    static Path debuggerPath(const Path& path);
    static Path breakPointsPath(const Path& path);

    /// Workspace members, project files, shared data and user data, in that order.
    friend bool operator==(const Loomfile& a, const Loomfile& b);
};

} // namespace loomfile
