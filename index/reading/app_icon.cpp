// The app-icon lookup over the decoded project and the icon sets' "Contents.json" files.
#include "index/reading/app_icon.h"

#include "project-file/objects/build_configuration.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/file_element.h"
#include "project-file/project/project.h"
#include "project-file/project/target.h"

#include <nlohmann/json.hpp>

namespace orvanta {
namespace {

// The build setting whose text is the icon set's name, without the ".appiconset" suffix that
// appIconFile adds.
constexpr std::string_view kAppIconSetting = "ASSETCATALOG_COMPILER_APPICON_NAME";

// An icon set's "Contents.json" lists a few dozen images in a few KiB; a MiB leaves wide room.
constexpr std::size_t kContentsReadLimit = std::size_t{1} << 20;

/// Joins a folder and a plain name (see files::isPlainName) with one separator.
std::string joined(std::string_view folder, std::string_view name) {
    // Trailing slashes are dropped but a lone "/" is kept, so joined("a//", "b") gives "a/b" and
    // joined("/", "b") gives "/b".
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    std::string path(folder);
    if (path.empty() || path.back() != '/')
        path += '/';
    return path.append(name);
}

} // namespace

const loomfile::XCBuildConfiguration* defaultConfiguration(const loomfile::XCConfigurationList* list) {
    // A list without a default name gives null here; with a name, the lookup by that name may
    // still find no configuration.
    if (list == nullptr || !list->defaultConfigurationName)
        return nullptr;
    return list->configuration(*list->defaultConfigurationName);
}

std::optional<std::string> textSetting(const loomfile::XCBuildConfiguration& configuration,
                                       std::string_view key) {
    // find gives null for a key absent from this configuration's own settings.
    const plist::Value* value = configuration.buildSettings.find(key);
    if (value == nullptr)
        return std::nullopt;
    // asString is non-null only for text, so a list value such as (AppIcon, Other) gives none.
    if (const std::string* text = value->asString())
        return *text;
    return std::nullopt;
}

namespace {

std::optional<std::string> iconName(const loomfile::XCConfigurationList* list) {
    const loomfile::XCBuildConfiguration* configuration = defaultConfiguration(list);
    // A missing configuration means no name at all, not an empty one.
    return configuration ? textSetting(*configuration, kAppIconSetting) : std::nullopt;
}

} // namespace

std::optional<std::string> appIconName(const loomfile::PBXTarget& target) {
    return iconName(target.buildConfigurationList());
}

std::optional<std::string> appIconName(const loomfile::PBXProject& project) {
    return iconName(project.buildConfigurationList());
}

std::optional<std::string> appIconFile(const std::string& catalog, const std::string& iconName,
                                       const FileReadObserver& willRead) {
    // Both names come from the user's files: one that would lead out of the catalog or the icon set
    // ("/", "..") names no icon.
    const std::string iconSetName = iconName + ".appiconset";
    // This runs before anything is read. "../Outside" becomes "../Outside.appiconset", which holds
    // "/", so neither the observer nor the disk is touched.
    if (!files::isPlainName(iconSetName))
        return std::nullopt;
    const std::string iconSet = joined(catalog, iconSetName);
    const std::string contents = joined(iconSet, "Contents.json");
    // The observer hears the path before the read, so it is told even when the file then turns out
    // missing or refused.
    if (willRead)
        willRead(contents);
    std::string bytes;
    try {
        // A read that throws, whether the file is missing or its kind or size is refused, gives
        // none rather than letting the exception escape.
        bytes = files::Path(contents).read(kContentsReadLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // With no callback and exceptions turned off, malformed text yields a discarded value instead
    // of throwing, and the next check turns that into none.
    const nlohmann::json document = nlohmann::json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return std::nullopt;
    const auto images = document.find("images");
    if (images == document.end() || !images->is_array())
        return std::nullopt;
    // The images must all be objects of texts; one other value spoils the whole set.
    const std::string* last = nullptr;
    // last keeps the most recent "filename", so the last image that names a file wins. In a set
    // listing icon-512.png and then icon-1024.png, icon-1024.png is chosen. The pointer stays
    // valid because document outlives its use.
    for (const nlohmann::json& image : *images) {
        if (!image.is_object())
            return std::nullopt;
        for (const auto& [key, value] : image.items()) {
            // A non-text value in any image rejects the whole set, even after a filename has been
            // seen.
            if (!value.is_string())
                return std::nullopt;
            if (key == "filename")
                last = value.get_ptr<const std::string*>();
        }
    }
    // None when no image names a file, or when the last name holds "/" or is "..". Earlier plain
    // names are not tried instead.
    if (last == nullptr || !files::isPlainName(*last))
        return std::nullopt;
    return joined(iconSet, *last);
}

std::vector<std::string> iconCatalogPaths(const std::vector<loomfile::PBXBuildFile*>& buildFiles,
                                          const files::Path& sourceRoot) {
    std::vector<std::string> catalogs;
    for (const loomfile::PBXBuildFile* buildFile : buildFiles) {
        const loomfile::PBXFileElement* file = buildFile->file();
        // The test is a substring anywhere in the element's path, so "Assets.xcassets" qualifies
        // and "Main.storyboard" does not.
        if (file == nullptr || !file->path || file->path->find("xcassets") == std::string::npos)
            continue;
        try {
            // fullPath resolves the element against the source root. A result of none, or a throw,
            // drops just this element; the others keep their order.
            if (const std::optional<files::Path> full = file->fullPath(sourceRoot))
                catalogs.push_back(full->string());
        } catch (const std::exception&) {
            // A group on the way that cannot be resolved: no catalog from this file.
        }
    }
    return catalogs;
}

std::optional<std::string> appIconPath(const loomfile::PBXProject& project, const files::Path& sourceRoot,
                                       const FileReadObserver& willRead) {
    // Only the first target in the project's order is consulted; later targets are never looked
    // at.
    const std::vector<loomfile::PBXTarget*> targets = project.targets();
    if (targets.empty())
        return std::nullopt;
    const loomfile::PBXTarget& target = *targets.front();
    // The project's default configuration serves only when the target's gives no text name.
    std::optional<std::string> name = appIconName(target);
    if (!name)
        name = appIconName(project);
    if (!name)
        return std::nullopt;

    const loomfile::PBXResourcesBuildPhase* resources = nullptr;
    try {
        // Resolving the phase can throw; that yields none, the same as a target without a
        // resources phase.
        resources = target.resourcesBuildPhase();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (resources == nullptr)
        return std::nullopt;
    const std::optional<std::vector<loomfile::PBXBuildFile*>> buildFiles =
        static_cast<const loomfile::PBXBuildPhase*>(resources)->files();
    // When files() gives none, the lookup ends with no icon.
    if (!buildFiles)
        return std::nullopt;
    // Catalogs are tried in build-phase order, and the loop stops at the first that yields a file,
    // so later catalogs are never read.
    for (const std::string& catalog : iconCatalogPaths(*buildFiles, sourceRoot))
        if (std::optional<std::string> file = appIconFile(catalog, *name, willRead))
            return file;
    return std::nullopt;
}

} // namespace orvanta
