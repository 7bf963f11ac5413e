// The file an item stands for.
#include "app/lists/item_path.h"

namespace orvanta::lists {

std::optional<files::Path> openablePath(const XcodeEntity& entity) {
    std::optional<std::string> path = entity.path();
    if (!path || path->empty())
        return std::nullopt;
    return files::Path(std::move(*path));
}

} // namespace orvanta::lists
