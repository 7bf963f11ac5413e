// Starting Orvanta, or Peekwell on one item, from another of the programs: the program as the
// running one's layout places it, and a failure reported with its reason.
#pragma once

#include "app/companion/install_layout.h"
#include "platform/workspace/workspace.h"

#include <string>

namespace orvanta {

/// Starts Orvanta; a running Orvanta then comes forward, as a second launch makes it do. The
/// program is the one `layout` places (beside the build tree's programs, or in the installation),
/// else the one of Orvanta's desktop entry. False when neither started; the reasons are reported
/// (`workspace::reportFailedRequest`).
bool launchMainApp(workspace::Services& workspace, const InstallLayout& layout);

/// Shows Peekwell's preview of the item at `path` in a window of its own. False when the preview
/// program could not be started; the reason is reported.
bool launchPreview(workspace::Services& workspace, const InstallLayout& layout, const std::string& path);

} // namespace orvanta
