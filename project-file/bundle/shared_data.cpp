// Reading and writing the shared and per-user data folders of a bundle.
#include "project-file/bundle/shared_data.h"

#include "project-file/core/errors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace loomfile {

namespace {

constexpr std::string_view kSchemesFolder = "xcschemes";
constexpr std::string_view kDebuggerFolder = "xcdebugger";
constexpr std::string_view kSettingsFile = "WorkspaceSettings.xcsettings";
constexpr std::string_view kSchemeManagementFile = "xcschememanagement.plist";

// The path of `file` below `folder`.
std::string below(const Path& file, const Path& folder) {
    const std::string& text = file.string();
    const std::string& prefix = folder.string();
    if (text.size() > prefix.size() && text.compare(0, prefix.size(), prefix) == 0 &&
        text[prefix.size()] == '/')
        return text.substr(prefix.size() + 1);
    return file.relative(folder).string();
}

// The schemes of a schemes folder that read, in order of their paths; the others are left out.
std::vector<XCScheme> readSchemes(const Path& schemesFolder, std::vector<std::string>* files) {
    std::vector<XCScheme> schemes;
    for (const Path& file : XCScheme::schemePaths(schemesFolder)) {
        try {
            schemes.push_back(XCScheme(file, schemesFolder));
            if (files)
                files->push_back(below(file, schemesFolder));
        } catch (const std::exception&) {
            // A scheme that does not read is left out, and stays on disk when the data is written.
        }
    }
    return schemes;
}

std::optional<XCBreakpointList> readBreakpoints(const Path& folder) {
    try {
        return XCBreakpointList(XCBreakpointList::path(folder / kDebuggerFolder));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Removes `folder` and the folders above it up to and including `top` while they are empty.
void removeEmptyFolders(Path folder, const Path& top) {
    while (true) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder.native(), ec) ||
            !std::filesystem::is_empty(folder.native(), ec) || ec)
            return;
        folder.remove();
        if (folder == top)
            return;
        folder = folder.parent();
    }
}

// Removes everything in `folder` but the files at the `kept` paths below it and the folders that lead
// to them; with nothing kept, the folder itself goes.
void keepOnly(const Path& folder, const std::vector<std::string>& kept, const std::string& prefix = {}) {
    if (!folder.exists())
        return;
    if (kept.empty()) {
        folder.remove();
        return;
    }
    if (!folder.isDirectory())
        return;
    for (const Path& child : folder.children()) {
        const std::string name = prefix + child.lastComponent();
        if (std::find(kept.begin(), kept.end(), name) != kept.end())
            continue;
        const bool leadsToKept = std::any_of(kept.begin(), kept.end(), [&](const std::string& file) {
            return file.starts_with(name + "/");
        });
        if (leadsToKept && child.isDirectory())
            keepOnly(child, kept, name + "/");
        else
            child.remove();
    }
}

void writeSchemesInto(const std::vector<XCScheme>& schemes, const Path& schemesFolder, bool override) {
    for (const XCScheme& scheme : schemes)
        scheme.writeInFolder(schemesFolder, override);
}

} // namespace

XCSharedData::XCSharedData(std::vector<XCScheme> schemes_, std::optional<XCBreakpointList> breakpoints_,
                           std::optional<WorkspaceSettings> workspaceSettings_)
    : schemes(std::move(schemes_)), breakpoints(std::move(breakpoints_)),
      workspaceSettings(std::move(workspaceSettings_)) {}

XCSharedData::XCSharedData(const Path& path) {
    if (!path.exists())
        throw XCSharedDataError::notFound(path);
    read_.fromRead = true;
    schemes = readSchemes(path / kSchemesFolder, &read_.schemeFiles);
    breakpoints = readBreakpoints(path);
    read_.breakpoints = breakpoints.has_value();
    // A settings file that exists but does not read fails the whole shared data.
    if (const Path settings = path / kSettingsFile; settings.exists())
        workspaceSettings = WorkspaceSettings::at(settings);
}

Path XCSharedData::path(const Path& bundle) {
    return bundle / "xcshareddata";
}

void XCSharedData::writeSchemes(const Path& path, bool override) const {
    const Path schemesFolder = path / kSchemesFolder;
    // Every name is checked before anything is removed.
    std::vector<std::string> kept;
    for (const XCScheme& scheme : schemes)
        kept.push_back(below(scheme.path(schemesFolder), schemesFolder));
    if (override && read_.fromRead) {
        for (const std::string& file : read_.schemeFiles) {
            if (std::find(kept.begin(), kept.end(), file) != kept.end())
                continue;
            const Path stale = schemesFolder / file;
            if (stale.exists() && !stale.isDirectory()) {
                stale.remove();
                removeEmptyFolders(stale.parent(), schemesFolder);
            }
        }
    }
    writeSchemesInto(schemes, schemesFolder, override);
    // Data made in code read nothing that could have been left out: its folder is rebuilt to hold
    // its schemes alone, once they are written.
    if (override && !read_.fromRead)
        keepOnly(schemesFolder, kept);
}

void XCSharedData::writeBreakpoints(const Path& path, bool override) const {
    const Path debugger = path / kDebuggerFolder;
    const Path file = XCBreakpointList::path(debugger);
    if (breakpoints) {
        debugger.mkpath();
        XCBreakpointList(*breakpoints).write(file, override);
        if (override && !read_.fromRead)
            keepOnly(debugger, {file.lastComponent()});
    } else if (override && !read_.fromRead) {
        keepOnly(debugger, {});
    } else if (override && read_.breakpoints && file.exists() && !file.isDirectory()) {
        file.remove();
        removeEmptyFolders(debugger, debugger);
    }
}

void XCSharedData::write(const Path& path, bool override) {
    writeSchemes(path, override);
    writeBreakpoints(path, override);
    if (!path.exists())
        path.mkpath();
    // Without settings, a settings file on disk stays whatever `override` says.
    if (workspaceSettings)
        workspaceSettings->write(path / kSettingsFile, override);
}

bool operator==(const XCSharedData& a, const XCSharedData& b) {
    return a.schemes == b.schemes && a.breakpoints == b.breakpoints &&
           a.workspaceSettings == b.workspaceSettings;
}

XCUserData::XCUserData(std::string userName_, std::vector<XCScheme> schemes_,
                       std::optional<XCBreakpointList> breakpoints_,
                       std::optional<XCSchemeManagement> schemeManagement_)
    : userName(std::move(userName_)), schemes(std::move(schemes_)),
      schemeManagement(std::move(schemeManagement_)), breakpoints(std::move(breakpoints_)) {}

XCUserData::XCUserData(const Path& path) {
    if (!path.exists())
        throw XCUserDataError::notFound(path);
    userName = path.lastComponentWithoutExtension();
    schemes = readSchemes(path / kSchemesFolder, nullptr);
    try {
        schemeManagement = XCSchemeManagement(path / kSchemesFolder / kSchemeManagementFile);
    } catch (const std::exception&) {
        schemeManagement.reset();
    }
    breakpoints = readBreakpoints(path);
}

Path XCUserData::path(const Path& bundle) {
    return bundle / "xcuserdata";
}

Path XCUserData::path(const Path& bundle, const std::string& userName) {
    return path(bundle) / (userName + ".xcuserdatad");
}

void XCUserData::writeSchemes(const Path& path, bool override) const {
    writeSchemesInto(schemes, path / kSchemesFolder, override);
}

void XCUserData::writeBreakpoints(const Path& path, bool override) const {
    if (!breakpoints)
        return;
    const Path debugger = path / kDebuggerFolder;
    debugger.mkpath();
    XCBreakpointList(*breakpoints).write(XCBreakpointList::path(debugger), override);
}

void XCUserData::write(const Path& path, bool override) {
    writeSchemes(path, override);
    writeBreakpoints(path, override);
    if (schemeManagement) {
        const Path schemesFolder = path / kSchemesFolder;
        schemesFolder.mkpath();
        schemeManagement->write(schemesFolder / kSchemeManagementFile, override);
    }
}

bool operator==(const XCUserData& a, const XCUserData& b) {
    return a.userName == b.userName && a.schemes == b.schemes && a.breakpoints == b.breakpoints &&
           a.schemeManagement == b.schemeManagement;
}

} // namespace loomfile
