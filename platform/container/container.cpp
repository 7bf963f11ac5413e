// Locating the group container and the support folder.
#include "platform/container/container.h"

namespace container {

namespace {

files::Path orvantaData() {
    return dataHome() / "orvanta";
}

} // namespace

files::Path dataHome() {
    return files::xdgDirectory("XDG_DATA_HOME", ".local/share");
}

std::optional<files::Path> groupContainer(std::string_view identifier) {
    if (!files::isPlainName(identifier))
        return std::nullopt;
    files::Path folder = orvantaData() / "Group Containers" / std::string(identifier);
    try {
        folder.mkpath();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return folder;
}

files::Path userApplicationSupportDirectory() {
    return orvantaData() / "Application Support";
}

} // namespace container
