// Pane collapse for splitters: sizes moved to and from the neighbour, and watchers of the state.
#include "platform/widgets/split_view.h"

#include <QSplitter>
#include <QVariant>

#include <algorithm>

namespace widgets {

namespace {

// The size a pane had before it collapsed is kept as a dynamic property on the pane widget itself,
// so each pane remembers its own size and nothing else has to store it.
constexpr const char* kExpandedSize = "widgets.expandedSize";
// tellWatchers casts every splitter child with this object name to PaneWatcher, so no other child
// of a splitter may carry this name.
const QString kWatcherName = QStringLiteral("widgets.paneWatcher");

// Tells one pane's changes of state; found among the splitter's children by name.
class PaneWatcher final : public QObject {
public:
    PaneWatcher(QSplitter* splitter, int index, std::function<void(bool)> changed)
        : QObject(splitter), splitter_(splitter), index_(index), changed_(std::move(changed)),
          collapsed_(isPaneCollapsed(splitter, index)) {
        setObjectName(kWatcherName);
        // This connection covers the user dragging a divider; changes made by setPaneCollapsed
        // reach check() through tellWatchers.
        connect(splitter, &QSplitter::splitterMoved, this, [this] { check(); });
    }

    void check() {
        const bool now = isPaneCollapsed(splitter_, index_);
        // Only a change of state is reported, so a drag that moves the divider without opening or
        // shutting the pane stays silent, and so does a second check after the same change.
        if (now == collapsed_)
            return;
        collapsed_ = now;
        if (changed_)
            changed_(now);
    }

private:
    QSplitter* splitter_;
    int index_;
    std::function<void(bool)> changed_;
    bool collapsed_;
};

void tellWatchers(QSplitter* splitter) {
    for (QObject* child : splitter->children())
        if (child->objectName() == kWatcherName)
            static_cast<PaneWatcher*>(child)->check();
}

} // namespace

bool isPaneCollapsed(const QSplitter* splitter, int index) {
    const QList<int> sizes = splitter->sizes();
    return index >= 0 && index < sizes.size() && sizes[index] == 0;
}

void setPaneCollapsed(QSplitter* splitter, int index, bool collapsed) {
    QList<int> sizes = splitter->sizes();
    // Two panes are needed because the room goes to a neighbour; an index out of range, or a pane
    // already in the wanted state, changes no size and tells no watcher.
    if (index < 0 || index >= sizes.size() || sizes.size() < 2 || isPaneCollapsed(splitter, index) == collapsed)
        return;
    splitter->setCollapsible(index, true);
    QWidget* pane = splitter->widget(index);
    // The neighbour is the next pane, or the previous one for the last pane. Collapsing pane 2 of
    // sizes {200, 500, 200} keeps 200 on pane 2 and gives {200, 700, 0}.
    const int neighbour = index + 1 < sizes.size() ? index + 1 : index - 1;
    if (collapsed) {
        pane->setProperty(kExpandedSize, sizes[index]);
        sizes[neighbour] += sizes[index];
        sizes[index] = 0;
    } else {
        const QVariant kept = pane->property(kExpandedSize);
        const QSize hint = pane->sizeHint();
        // A pane the user dragged shut has no kept size, so its size hint along the splitter's
        // orientation is used instead.
        int wanted = kept.isValid() ? kept.toInt()
                                    : (splitter->orientation() == Qt::Horizontal ? hint.width() : hint.height());
        // At least 1, so the pane no longer counts as collapsed. At most the neighbour's room, so
        // a kept 300 beside a neighbour of 250 comes back as 250 and leaves the neighbour at 0.
        wanted = std::clamp(wanted, 1, std::max(1, sizes[neighbour]));
        sizes[neighbour] -= wanted;
        sizes[index] = wanted;
    }
    splitter->setSizes(sizes);
    tellWatchers(splitter);
}

void onPaneCollapseChange(QSplitter* splitter, int index, std::function<void(bool collapsed)> changed) {
    // The splitter is the watcher's QObject parent and deletes it. Each call adds one more
    // watcher, so two calls for one pane report each change twice.
    new PaneWatcher(splitter, index, std::move(changed));
}

} // namespace widgets
