// Collapsing and expanding a pane of a QSplitter, keeping its size for the way back.
#pragma once

#include <functional>

class QSplitter;

namespace widgets {

/// Collapses the pane at `index` to nothing (its neighbour takes the room) or brings it back at
/// the size it had before it collapsed. Collapsing a collapsed pane or expanding a shown one does
/// nothing. The pane becomes collapsible.
void setPaneCollapsed(QSplitter* splitter, int index, bool collapsed);
/// True when the pane has no room (collapsed by code or dragged shut by the user).
bool isPaneCollapsed(const QSplitter* splitter, int index);
/// Calls `changed` with the new state whenever the pane collapses or expands, by code or by the
/// user dragging the divider; it stays connected as long as the splitter lives.
void onPaneCollapseChange(QSplitter* splitter, int index, std::function<void(bool collapsed)> changed);

} // namespace widgets
