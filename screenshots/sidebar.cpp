// The sidebar's filters over the store: every row as the sidebar builds it, with the number of
// items each of the five lists would show under it.
#include "screenshots/screens.h"
#include "app/sidebar/filters.h"
#include "app/ui/images.h"
#include "app/ui/plain_text.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace orvanta::screenshots {
namespace {

// Each pair is a column heading and the entity that column counts. The order is the column order:
// column 1 of the tree is "All Items", counted over XcodeEntity. addRow indexes this array by
// column.
const std::pair<const char*, const char*> kLists[] = {{"All Items", "XcodeEntity"},
                                                      {"Projects", "Project"},
                                                      {"Workspaces", "Workspace"},
                                                      {"Playgrounds", "Playground"},
                                                      {"Swift Packages", "SwiftPackage"}};

// Counts by fetching every matching object and taking the size of the result, so the cost grows
// with the store. A fetch that throws puts "error: " and its message in the cell, and the
// screenshot still gets drawn.
QString count(persistence::ManagedObjectContext& context, const char* entity,
              const std::optional<persistence::Predicate>& predicate) {
    persistence::FetchRequest request;
    request.entityName = entity;
    // An empty predicate applies no filter, so the count covers every object of the entity.
    request.predicate = predicate;
    try {
        return QString::number(context.fetch(request).size());
    } catch (const std::exception& e) {
        return QStringLiteral("error: ") + QString::fromStdString(e.what());
    }
}

// Builds one tree row for the element, then recurses into its children so nested filters appear
// under their parent. Counts are filled in only when there is a context and the element carries a
// filter.
void addRow(QTreeWidget& tree, QTreeWidgetItem* parent, const sidebar::FilterElement& element,
            persistence::ManagedObjectContext* context) {
    // A null parent makes a top-level row of the tree.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(&tree);
    item->setText(0, QString::fromStdString(element.title()));
    if (element.tooltip())
        item->setToolTip(0, ui::plainToolTip(QString::fromStdString(*element.tooltip())));
    // Rows the user cannot interact with are drawn as section headings: bold, at 90 percent of the
    // tree's point size, grey, and only enabled, so they cannot be selected.
    if (!element.isUserInteractive()) {
        QFont font = tree.font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 0.9);
        item->setFont(0, font);
        item->setForeground(0, QColor(0x80, 0x86, 0x8E));
        item->setFlags(Qt::ItemIsEnabled);
    } else if (element.isTagFilter()) {
        // A tag row's color is dereferenced without a check, so every tag filter is expected to
        // carry one.
        item->setIcon(0, ui::icon(ImageReference::named("tagDotTemplate").tinted(*element.color())));
    } else {
        item->setIcon(0, element.image());
    }
    // The five count columns start at column 1 because column 0 holds the title. The bound of 5
    // matches the five entries of kLists.
    if (context && element.filter())
        for (int column = 0; column < 5; ++column) {
            item->setText(column + 1, count(*context, kLists[column].second, element.filter()->predicate()));
            item->setTextAlignment(column + 1, Qt::AlignCenter);
        }
    for (const sidebar::FilterElement& child : element.children())
        addRow(tree, item, child, context);
    // Every row is expanded so that the height sum in filters() covers all rows, children
    // included.
    item->setExpanded(true);
}

void filters(Shots& shots) {
    persistence::ManagedObjectContext* context = shots.viewContext();
    // The builder gets the tags through this callback, oldest insertion date first. Without a
    // context it gets no tags.
    const sidebar::FiltersBuilder builder([context] {
        if (!context)
            return std::vector<Tag*>{};
        persistence::TypedFetchRequest<Tag> request;
        request.sortDescriptors = {{"insertionDate", true}};
        return context->fetch(request);
    });
    QTreeWidget tree;
    tree.setWindowTitle(QStringLiteral("Sidebar filters"));
    QStringList headers = {QStringLiteral("Filter")};
    for (const auto& list : kLists)
        headers << QString::fromLatin1(list.first);
    tree.setHeaderLabels(headers);
    tree.setIconSize(QSize(18, 18));
    tree.setRootIsDecorated(true);
    for (const sidebar::FilterElement& element : builder.allFilters())
        addRow(tree, nullptr, element, context);
    tree.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tree.header()->setStretchLastSection(false);
    // Selects the first child of the fifth top-level row so the shot shows a highlighted row. This
    // needs at least five top-level rows, with the fifth having a child.
    tree.setCurrentItem(tree.topLevelItem(4)->child(0));
    // Sums the height of every row, all of them expanded, so the window shows every row without
    // scrolling. The header length plus 40 and the extra 24 leave margins around the tree.
    int rowsHeight = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        rowsHeight += tree.visualItemRect(*it).height();
    tree.resize(tree.header()->length() + 40, rowsHeight + tree.header()->height() + 24);
    shots.save(tree, QStringLiteral("sidebar-filters"));
}

const Registration registration{{"sidebar-filters", "the sidebar's rows with the items each list shows under them",
                                 filters}};

} // namespace
} // namespace orvanta::screenshots
