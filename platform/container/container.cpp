// Locating the group container and the support folder.
#include "platform/container/container.h"

#include "platform/log/log.h"

#include <cstdio>

namespace container {

namespace {

// The application's folder under the data folder, which holds both the group containers and the
// application's own support folder.
files::Path orvantaData() {
    return dataHome() / "orvanta";
}

} // namespace

files::Path dataHome() {
    return files::xdgDirectory("XDG_DATA_HOME", ".local/share");
}

// The identifier is checked before it is joined, so "..", "a/b" and the like cannot reach outside
// "Group Containers". This call makes nothing on disk.
std::optional<files::Path> groupContainerPath(std::string_view identifier) {
    if (!files::isPlainName(identifier))
        return std::nullopt;
    return orvantaData() / "Group Containers" / std::string(identifier);
}

std::optional<files::Path> groupContainer(std::string_view identifier) {
    std::optional<files::Path> path = groupContainerPath(identifier);
    if (!path)
        return std::nullopt;
    files::Path folder = std::move(*path);
    // Any exception from mkpath, such as a file standing where a parent should be, makes the
    // result none rather than reaching the caller.
    try {
        folder.mkpath();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return folder;
}

std::optional<files::Path> groupSupportFolder(std::string_view identifier, std::string_view name) {
    const std::optional<files::Path> group = groupContainer(identifier);
    if (!group)
        return std::nullopt;
    const files::Path folder = *group / std::string(kApplicationSupportSubpath) / std::string(name);
    // Unlike groupContainer, a failure here is only printed, and the path is returned all the
    // same.
    try {
        folder.mkpath();
    } catch (const std::exception& e) {
        std::printf("%s\n", systemlog::escapingControlCharacters(e.what()).c_str());
        std::fflush(stdout);
    }
    return folder;
}

files::Path userApplicationSupportDirectory() {
    return orvantaData() / "Application Support";
}

} // namespace container
