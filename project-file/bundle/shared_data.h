// A bundle's side data: the shared "xcshareddata" folder and one user's ".xcuserdatad" folder.
#pragma once

#include "platform/fs/path.h"
#include "project-file/bundle/breakpoint_list.h"
#include "project-file/bundle/workspace_settings.h"
#include "project-file/core/pbxproj.h"
#include "project-file/schemes/scheme.h"
#include "project-file/schemes/scheme_management.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile {

/// The shared data of a bundle or workspace: shared schemes, the shared breakpoint list and the
/// workspace settings.
class XCSharedData : public Writable {
public:
    XCSharedData(std::vector<XCScheme> schemes, std::optional<XCBreakpointList> breakpoints,
                 std::optional<WorkspaceSettings> workspaceSettings);
    /// Reads a shared data folder: every scheme file of "xcschemes" (also in folders below it, a
    /// scheme whose name holds "/"), in order of their paths, leaving out those that fail; the
    /// breakpoint list of "xcdebugger" unless it is absent or fails; the workspace settings when the
    /// file exists. Throws XCSharedDataError when nothing is at the path, and the settings' failure.
    explicit XCSharedData(const Path& path);

    std::vector<XCScheme> schemes;
    std::optional<XCBreakpointList> breakpoints;
    std::optional<WorkspaceSettings> workspaceSettings;

    /// A bundle's folder joined with "xcshareddata".
    static Path path(const Path& bundle);

    /// Writes the schemes, the breakpoint list and the settings into the folder at `path`, creating
    /// what is missing. With `override`, the scheme files and the breakpoint list that this document
    /// read and no longer holds are removed (and their folders, when that leaves them empty);
    /// nothing else on disk is touched. Data made in code, having read nothing, rebuilds the schemes
    /// and debugger folders instead: once its files are written, the rest of those folders goes
    /// (the folders too, when it holds nothing for them). Every file goes through a temporary file
    /// beside it.
    void write(const Path& path, bool override) override;
    using Writable::write;
    /// The scheme step of `write` alone.
    void writeSchemes(const Path& path, bool override) const;
    /// The debugger step of `write` alone.
    void writeBreakpoints(const Path& path, bool override) const;

    /// Same schemes in order, breakpoint lists and settings; what was read takes no part.
    friend bool operator==(const XCSharedData& a, const XCSharedData& b);

private:
    // What a read found on disk, so that a later write with `override` removes only what the caller
    // took out of the document, never what the read could not take in.
    struct ReadRecord {
        /// Whether the document was read from a folder (and not made in code).
        bool fromRead = false;
        /// The scheme files read, as paths below the schemes folder ("App.xcscheme", "Tools/Lint.xcscheme").
        std::vector<std::string> schemeFiles;
        /// Whether a breakpoint list was read.
        bool breakpoints = false;
    };
    ReadRecord read_;
};

/// One user's data: the user's schemes, scheme list and breakpoint list.
class XCUserData : public Writable {
public:
    XCUserData(std::string userName, std::vector<XCScheme> schemes,
               std::optional<XCBreakpointList> breakpoints,
               std::optional<XCSchemeManagement> schemeManagement);
    /// Reads a user's folder ("jane.xcuserdatad" gives the user jane). Only a missing folder fails
    /// (XCUserDataError); schemes that fail are left out, a scheme list or breakpoint list that fails
    /// is absent.
    explicit XCUserData(const Path& path);

    std::string userName;
    std::vector<XCScheme> schemes;
    std::optional<XCSchemeManagement> schemeManagement;
    std::optional<XCBreakpointList> breakpoints;

    /// A bundle's folder joined with "xcuserdata".
    static Path path(const Path& bundle);
    /// A bundle's folder joined with "xcuserdata" and the user's name with ".xcuserdatad".
    static Path path(const Path& bundle, const std::string& userName);

    /// Writes into the user's folder at `path` what the document holds (scheme files, the breakpoint
    /// list, the scheme list), creating folders only for what is written; nothing is removed.
    void write(const Path& path, bool override) override;
    using Writable::write;
    /// The scheme step of `write` alone.
    void writeSchemes(const Path& path, bool override) const;
    /// The breakpoint step of `write` alone.
    void writeBreakpoints(const Path& path, bool override) const;

    friend bool operator==(const XCUserData& a, const XCUserData& b);
};

} // namespace loomfile
