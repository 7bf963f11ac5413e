// Reading and writing a whole scheme file, and finding the scheme files of a schemes folder.
#include "project-file/schemes/scheme.h"

#include "project-file/core/constants.h"
#include "project-file/core/xml_layout.h"
#include "project-file/schemes/tables.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace loomfile {

namespace {

using namespace scheme;

// The name of a scheme file: its path below the schemes folder without the last extension; a
// file that is not below the folder is named by its file name alone.
std::string nameBelow(const files::Path& path, const files::Path& folder) {
    // Both paths are made absolute so that a relative path and folder still line up. No
    // components, or a leading "..", means the file is not below the folder.
    const files::Path relative = path.absolute().relative(folder.absolute());
    const std::vector<std::string> components = relative.components();
    if (components.empty() || components.front() == "..")
        return path.lastComponentWithoutExtension();
    // For a relative "Team/App.xcscheme", cutting "App.xcscheme" off the end leaves "Team/", and
    // adding "App" gives "Team/App".
    const std::string text = relative.string();
    return text.substr(0, text.size() - relative.lastComponent().size()) +
           relative.lastComponentWithoutExtension();
}

// Whether a name stays below the schemes folder once ".xcscheme" is added: no empty, "." or ".."
// component, and not absolute.
bool staysBelowFolder(std::string_view name) {
    // Splits at each '/' and rejects the first bad component. "" and "/x" fail on an empty first
    // component, "a//b" on an empty middle one, and "a/../b" on "..".
    std::size_t start = 0;
    while (true) {
        const std::size_t end = name.find('/', start);
        // With no further '/', npos as the length takes the rest of the text.
        const std::string_view component =
            name.substr(start, end == std::string_view::npos ? end : end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

// The existence check comes first, so an absent file throws XCSchemeError::notFound instead of the
// file system's read error.
XCScheme readScheme(const files::Path& path, std::string name) {
    if (!path.exists())
        throw XCSchemeError::notFound(path);
    return XCScheme::fromBytes(path.read(ReadLimit::scheme), std::move(name), path);
}

} // namespace

XCScheme::XCScheme(std::string schemeName, std::optional<std::string> upgradeVersion,
                   std::optional<std::string> schemeVersion, std::optional<BuildAction> build,
                   std::optional<TestAction> test, std::optional<LaunchAction> launch,
                   std::optional<ProfileAction> profile, std::optional<AnalyzeAction> analyze,
                   std::optional<ArchiveAction> archive, std::optional<bool> forAppExtension)
    : buildAction(std::move(build)), testAction(std::move(test)), launchAction(std::move(launch)),
      profileAction(std::move(profile)), analyzeAction(std::move(analyze)), archiveAction(std::move(archive)),
      lastUpgradeVersion(std::move(upgradeVersion)), version(std::move(schemeVersion)),
      wasCreatedForAppExtension(forAppExtension), name(std::move(schemeName)) {}

XCScheme::XCScheme(const files::Path& path)
    : XCScheme(readScheme(path, path.lastComponentWithoutExtension())) {}

XCScheme::XCScheme(const files::Path& path, const files::Path& schemesFolder)
    : XCScheme(readScheme(path, nameBelow(path, schemesFolder))) {}

XCScheme XCScheme::fromBytes(std::string_view bytes, std::string schemeName, const files::Path& path) {
    const xml::Document document = xml::Document::parse(bytes);
    const xml::Element root = document.root();
    // A document of another kind would otherwise read as a default scheme and replace the file
    // with one when written back.
    if (root.name() != "Scheme")
        throw XCSchemeError::notAScheme(path, std::string(root.name()));

    // The name comes from the caller because the file does not hold it. The actions are read in a
    // different order from the one `makeDocument` writes, but each reads only its own child.
    XCScheme scheme;
    scheme.name = std::move(schemeName);
    readAttributes(kSchemeAttributes, scheme, root);
    scheme.buildAction = BuildAction(root.child("BuildAction"));
    scheme.testAction = TestAction(root.child("TestAction"));
    scheme.launchAction = LaunchAction(root.child("LaunchAction"));
    scheme.analyzeAction = AnalyzeAction(root.child("AnalyzeAction"));
    scheme.archiveAction = ArchiveAction(root.child("ArchiveAction"));
    scheme.profileAction = ProfileAction(root.child("ProfileAction"));
    return scheme;
}

// The actions are appended in the order build, test, launch, profile, analyze, archive, after the
// scheme's attributes, and an absent action writes no element.
xml::Document XCScheme::makeDocument() const {
    xml::Document document;
    const xml::Element root = document.appendRoot("Scheme");
    xmlfields::write(kSchemeAttributes, *this, root);
    if (buildAction)
        buildAction->makeElement(root);
    if (testAction)
        testAction->makeElement(root);
    if (launchAction)
        launchAction->makeElement(root);
    if (profileAction)
        profileAction->makeElement(root);
    if (analyzeAction)
        analyzeAction->makeElement(root);
    if (archiveAction)
        archiveAction->makeElement(root);
    return document;
}

std::string XCScheme::fileText() const {
    return xcodeLayoutXML(makeDocument().pugi());
}

// `override` is ignored: a file at the path is replaced either way.
void XCScheme::write(const files::Path& path, bool /*override*/) {
    writeFile(path);
}

void XCScheme::writeFile(const files::Path& path) const {
    // The whole text is made before the disk is touched, and it replaces the old file by a rename.
    path.write(fileText(), /*atomic=*/true);
}

// The name is checked before joining, so "../x" or "/x" throws instead of naming a file outside
// the folder.
files::Path XCScheme::path(const files::Path& schemesFolder) const {
    if (!staysBelowFolder(name))
        throw std::invalid_argument("The scheme name \"" + name +
                                    "\" is not a file name below the schemes folder");
    return schemesFolder / (name + ".xcscheme");
}

void XCScheme::writeInFolder(const files::Path& schemesFolder, bool /*override*/) const {
    const files::Path target = path(schemesFolder);
    // A name such as "Team/App" needs the folder "Team" below the schemes folder, which is created
    // before writing.
    target.parent().mkpath();
    writeFile(target);
}

std::vector<files::Path> XCScheme::schemePaths(const files::Path& schemesFolder) {
    std::vector<std::pair<std::string, files::Path>> found;
    // With the error code, a missing or unreadable folder stops the loop instead of throwing, so
    // the result is empty or partial.
    std::error_code error;
    namespace fs = std::filesystem;
    const fs::path root = schemesFolder.native();
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string fileName = it->path().filename().string();
        // A hidden entry is skipped. A hidden folder also has its recursion switched off, so
        // nothing inside it is listed.
        if (fileName.starts_with(".")) {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        // A folder named "X.xcscheme" is not a scheme file and is skipped.
        if (it->path().extension() != ".xcscheme" || it->is_directory(error))
            continue;
        const std::string below = it->path().lexically_relative(root).string();
        found.emplace_back(below, schemesFolder / below);
    }
    // Directory order is unspecified, so the paths are sorted by their text below the folder, e.g.
    // "A.xcscheme" before "Team/B.xcscheme".
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<files::Path> paths;
    paths.reserve(found.size());
    for (auto& entry : found)
        paths.push_back(std::move(entry.second));
    return paths;
}

// Every field takes part, including `name`, although the file does not store it.
bool operator==(const XCScheme& a, const XCScheme& b) {
    return a.buildAction == b.buildAction && a.testAction == b.testAction &&
           a.launchAction == b.launchAction && a.profileAction == b.profileAction &&
           a.analyzeAction == b.analyzeAction && a.archiveAction == b.archiveAction &&
           a.lastUpgradeVersion == b.lastUpgradeVersion && a.version == b.version && a.name == b.name &&
           a.wasCreatedForAppExtension == b.wasCreatedForAppExtension;
}

} // namespace loomfile
