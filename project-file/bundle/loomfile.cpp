// Opening, writing and comparing whole project bundles.
#include "project-file/bundle/loomfile.h"

#include "project-file/core/errors.h"

namespace loomfile {

namespace {

// The steps of an open that can fail: the project file, then the workspace.
void openProjectAndWorkspace(const Path& path, ReadOptions options, Loomfile& bundle) {
    // Existence is checked first, so a missing bundle reports notFound rather than
    // pbxprojNotFound.
    if (!path.exists())
        throw LoomfileError::notFound(path);
    // The first match in name order is taken; a plain file has no entries and so ends in
    // pbxprojNotFound.
    const std::vector<Path> projects = files::entriesMatching(path, "*.pbxproj");
    if (projects.empty())
        throw LoomfileError::pbxprojNotFound(path);
    // A project file that fails to read throws out of here, before the workspace is looked at.
    bundle.pbxproj = std::make_shared<PBXProj>(projects.front(), options);

    // With no workspace entry, the workspace the caller set up beforehand is kept as it is.
    if (const std::vector<Path> workspaces = files::entriesMatching(path, "*.xcworkspace");
        !workspaces.empty())
        bundle.workspace = XCWorkspace(workspaces.front());
}

} // namespace

Loomfile Loomfile::projectAndWorkspace(const Path& path, ReadOptions options) {
    // Starts empty so that only the project file and the workspace change; the shared and user
    // data stay absent.
    Loomfile bundle(XCWorkspace(), nullptr, std::nullopt, {});
    openProjectAndWorkspace(path, options, bundle);
    return bundle;
}

Loomfile::Loomfile(const Path& path) {
    // The same steps as projectAndWorkspace, so both opens fail on the same inputs with the same
    // error.
    openProjectAndWorkspace(path, ReadOptions(), *this);

    try {
        // Any std::exception here, such as a missing folder or settings that fail, leaves no
        // shared data instead of failing the open.
        sharedData = XCSharedData(XCSharedData::path(path));
    } catch (const std::exception&) {
        sharedData.reset();
    }

    for (const Path& folder : files::entriesMatching(XCUserData::path(path), "*.xcuserdatad")) {
        try {
            // Each user folder is read on its own, so one failure drops only that user.
            userData.emplace_back(folder);
        } catch (const std::exception&) {
            // A user folder that does not read is left out.
        }
    }
}

Loomfile::Loomfile(XCWorkspace workspace_, std::shared_ptr<PBXProj> pbxproj_,
                   std::optional<XCSharedData> sharedData_, std::vector<XCUserData> userData_)
    : workspace(std::move(workspace_)), pbxproj(std::move(pbxproj_)), sharedData(std::move(sharedData_)),
      userData(std::move(userData_)) {}

void Loomfile::write(const Path& path, bool override, const PBXOutputSettings& outputSettings) {
    // The folder comes first; the parts follow in this order, and a throw leaves the earlier parts
    // already written.
    path.mkpath();
    writeWorkspace(path, override);
    writePBXProj(path, override, outputSettings);
    writeSharedData(path, override);
    writeUserData(path, override);
}

void Loomfile::writeWorkspace(const Path& path, bool override) {
    workspace.write(workspacePath(path), override);
}

void Loomfile::writePBXProj(const Path& path, bool override, const PBXOutputSettings& outputSettings) {
    // pbxproj is dereferenced, so it must not be null.
    pbxproj->write(pbxprojPath(path), override, outputSettings);
}

void Loomfile::writeSharedData(const Path& path, bool override) {
    if (sharedData)
        sharedData->write(sharedDataPath(path), override);
}

void Loomfile::writeUserData(const Path& path, bool override) {
    for (XCUserData& user : userData)
        user.write(XCUserData::path(path, user.userName), override);
}

void Loomfile::writeSchemes(const Path& path, bool override) {
    if (sharedData)
        sharedData->writeSchemes(sharedDataPath(path), override);
    for (const XCUserData& user : userData)
        user.writeSchemes(XCUserData::path(path, user.userName), override);
}

void Loomfile::writeBreakPoints(const Path& path, bool override) {
    if (sharedData)
        sharedData->writeBreakpoints(sharedDataPath(path), override);
    for (const XCUserData& user : userData)
        user.writeBreakpoints(XCUserData::path(path, user.userName), override);
}

Path Loomfile::workspacePath(const Path& path) {
    return path / "project.xcworkspace";
}

Path Loomfile::pbxprojPath(const Path& path) {
    return path / "project.pbxproj";
}

Path Loomfile::sharedDataPath(const Path& path) {
    return XCSharedData::path(path);
}

Path Loomfile::schemesPath(const Path& path) {
    return sharedDataPath(path) / "xcschemes";
}

Path Loomfile::schemePath(const Path& path, const std::string& schemeName) {
    // For "App" this gives path/xcshareddata/xcschemes/App.xcscheme.
    return schemesPath(path) / (schemeName + ".xcscheme");
}

Path Loomfile::debuggerPath(const Path& path) {
    return sharedDataPath(path) / "xcdebugger";
}

Path Loomfile::breakPointsPath(const Path& path) {
    return debuggerPath(path) / "Breakpoints_v2.xcbkptlist";
}

bool operator==(const Loomfile& a, const Loomfile& b) {
    // Only the workspace members are compared, not the rest of the workspace.
    if (!(a.workspace.data.children == b.workspace.data.children))
        return false;
    // The same pointer, including both null, counts as equal; one null is unequal; otherwise the
    // contents decide.
    if (a.pbxproj != b.pbxproj && (!a.pbxproj || !b.pbxproj || !(*a.pbxproj == *b.pbxproj)))
        return false;
    // Absent shared data equals only absent shared data, and users compare in order.
    return a.sharedData == b.sharedData && a.userData == b.userData;
}

} // namespace loomfile
