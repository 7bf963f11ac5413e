// Building preview items: the type by the file's name and kind, the record by exact path, the app
// icon from the project file, the dates from the file system.
#include "preview/quicklookable.h"

#include "index/discovery/query_language.h"
#include "index/discovery/content_types.h"
#include "index/support/text.h"
#include "index/support/date_time.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace orvanta::peekwell {

namespace {

// Asks statx for only the one timestamp the key names: creation reads the birth time, content
// modification the modification time, and content access the access time.
std::optional<std::chrono::system_clock::time_point> statDate(const std::string& path, DateKey key) {
    struct statx st {};
    const unsigned mask = key == DateKey::creation ? STATX_BTIME
                          : key == DateKey::contentModification ? STATX_MTIME
                                                                : STATX_ATIME;
    // A successful call can still leave the requested field unreported, for example a birth time
    // on a file system that keeps none; the mask check turns that into none instead of the zeroed
    // timestamp, which would read as the epoch.
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &st) != 0 || (st.stx_mask & mask) == 0)
        return std::nullopt;
    const statx_timestamp& t = key == DateKey::creation ? st.stx_btime
                               : key == DateKey::contentModification ? st.stx_mtime
                                                                     : st.stx_atime;
    // Seconds and nanoseconds are summed and then cast to the clock's own duration, so tv_sec 10
    // with tv_nsec 500000000 becomes 10.5 s.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(t.tv_sec) +
                                                                        std::chrono::nanoseconds(t.tv_nsec)));
}

} // namespace

std::string Quicklookable::title() const {
    return lastPathComponent(url());
}

ImageReference Quicklookable::icon() const {
    return ImageReference::fileIcon(url());
}

std::string Quicklookable::lastOpened() const {
    return dateString(url(), DateKey::contentAccess);
}

std::string Quicklookable::modified() const {
    return dateString(url(), DateKey::contentModification);
}

std::string Quicklookable::created() const {
    return dateString(url(), DateKey::creation);
}

std::optional<std::string> Quicklookable::gitDirectory() const {
    return gitDirectoryAround(url());
}

// A date that statDate cannot give is shown as the word "Unknown", never as an empty string.
std::string dateString(const std::string& path, DateKey key) {
    const std::optional<std::chrono::system_clock::time_point> date = statDate(path, key);
    return date ? dateTimeFormatter().string(*date) : "Unknown";
}

std::string coverTitle(const Project& project) {
    return project.title().value_or("Unknown");
}

// Chooses the image the same way build does for a project item: the app icon's file if appIcon
// finds one, falling back through orElse to the desktop's file icon.
std::optional<ImageReference> coverImage(const Project& project) {
    const std::optional<std::string> path = project.path();
    if (!path)
        return std::nullopt;
    const ImageReference fileIcon = ImageReference::fileIcon(*path);
    if (const std::optional<std::string> icon = appIcon(*path))
        return ImageReference::file(*icon).orElse(fileIcon);
    return fileIcon;
}

// If absolute fails, the given text is kept as it is. lexically_normal removes "." and ".." and
// doubled "/" but keeps a trailing separator, which the loop strips; "size > 1" leaves the root
// "/" whole. With the working folder /home/u, "App.xcodeproj/" becomes "/home/u/App.xcodeproj".
std::string normalizedPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        absolute = path;
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// status follows symbolic links; a path that is missing or cannot be read gives none. The content
// type is chosen from whether the path is a folder and from its last component, and only the three
// previewable types pass.
std::optional<std::string> QuicklookableItemBuilder::typeIdentifier(const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        return std::nullopt;
    const std::string_view type =
        discovery::contentTypeOf(std::filesystem::is_directory(status), lastPathComponent(path));
    if (type != contentTypes::project && type != contentTypes::workspace && type != contentTypes::playground)
        return std::nullopt;
    return std::string(type);
}

// The path is normalised first because the store looks records up by exact path. A file of any
// other type throws before the store is read. A missing record gives no tag and empty lists; a
// record of the wrong kind still gives its tag, but the dynamic_cast gives no lists.
std::unique_ptr<Quicklookable> QuicklookableItemBuilder::build(const std::string& given) {
    const std::string path = normalizedPath(given);
    const std::optional<std::string> type = typeIdentifier(path);
    if (!type)
        throw Error();
    XcodeEntity* record = projectsStorage_.entity(path);
    Tag* tag = record != nullptr ? record->tag() : nullptr;
    if (*type == contentTypes::project) {
        auto item = std::make_unique<ProjectItem>();
        item->path = path;
        const ImageReference fileIcon = ImageReference::fileIcon(path);
        const std::optional<std::string> icon = appIcon(path);
        item->iconImage = icon ? ImageReference::file(*icon).orElse(fileIcon) : fileIcon;
        item->storedTag = tag;
        if (const auto* project = dynamic_cast<const Project*>(record)) {
            item->storedTargets = project->sortedTargets();
            item->storedPackages = project->sortedPackages();
        }
        return item;
    }
    if (*type == contentTypes::workspace) {
        auto item = std::make_unique<WorkspaceItem>();
        item->path = path;
        item->storedTag = tag;
        if (const auto* workspace = dynamic_cast<const Workspace*>(record))
            item->storedProjects = workspace->projects();
        return item;
    }
    // Only a playground is left here, since typeIdentifier returns no other type.
    auto item = std::make_unique<PlaygroundItem>();
    item->path = path;
    item->storedTag = tag;
    return item;
}

} // namespace orvanta::peekwell
