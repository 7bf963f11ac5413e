// The file an item stands for, as the actions that open or reveal it take it.
#pragma once

#include "index/model/model.h"
#include "platform/fs/path.h"

#include <optional>

namespace orvanta::lists {

/// The item's file; none when its path is missing or empty, since an empty path would name the
/// current folder. Every action that opens or reveals an item goes through this.
std::optional<files::Path> openablePath(const XcodeEntity& entity);

} // namespace orvanta::lists
