/*
 * Builds one list for each content type on first use, stacks them in a layout and shows the list
 * for the current type. The filter and the search text are stored here first and then pushed to
 * every list, so lists built later still start with them. Each list's callbacks are forwarded to
 * this controller's own callbacks. Selection is forwarded only from the list whose type is
 * current. showContent both switches the stack and asks the shown list to report its selection.
 */
#include "app/lists/content_view_controller.h"

#include <QStackedLayout>

namespace orvanta::lists {

ContentViewController::ContentViewController(ProjectsController& projectsController, Preferences& preferences,
                                             QWidget* parent, workspace::Services* workspace)
    : QWidget(parent), projectsController_(projectsController), preferences_(preferences), workspace_(workspace) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // This builds all five lists and shows the projects list. Its selection report goes nowhere
    // yet, because onEntitySelected is still empty at this point.
    showContent(content_);
}

const std::array<XcodeEntityViewController*, 5>& ContentViewController::contentControllers() {
    // The lists are made once. Every later call returns the same array, which the stack already
    // holds.
    if (built_)
        return lists_;
    built_ = true;
    struct Row {
        GlobalContentType type;
        const char* title;
        XcodeEntityViewProvider provider;
    };
    // UniversalEntityViewController has its own cellIdentifier, which picks the identifier by each
    // row's entity kind.
    const Row rows[] = {
        {GlobalContentType::projects, "Projects", XcodeEntityViewProvider::of<Project>("ProjectTableCellView")},
        {GlobalContentType::workspaces, "Workspaces", XcodeEntityViewProvider::of<Workspace>("WorkspaceTableCellView")},
        {GlobalContentType::playgrounds, "Playgrounds",
         XcodeEntityViewProvider::of<Playground>("PlaygroundTableCellView")},
        {GlobalContentType::swiftPackages, "Swift Packages",
         XcodeEntityViewProvider::of<SwiftPackage>("SwiftPackageTableCellView")},
        {GlobalContentType::all, "All Items", XcodeEntityViewProvider::of<XcodeEntity>("SwiftPackageTableCellView")},
    };
    for (const Row& row : rows) {
        XcodeEntityViewController* list =
            row.type == GlobalContentType::all
                ? new UniversalEntityViewController(projectsController_, preferences_, row.title, row.provider, this,
                                                    workspace_)
                : new XcodeEntityViewController(projectsController_, preferences_, row.title, row.provider, this,
                                                workspace_);
        // A list built after setFilter or setSearchText was called gets the stored values here,
        // before it is first shown.
        list->setSearchText(searchText_);
        list->setFilter(filter_);
        // This is copied so that the lambda captures the row's type by value rather than the loop
        // variable.
        const GlobalContentType type = row.type;
        // Only the list shown speaks for the details pane; a hidden list keeps its selection
        // and reports it when it is shown again.
        list->onEntitySelect = [this, type](const std::vector<XcodeEntity*>& entities) {
            // The check runs at call time, so it follows whichever list setContent made current
            // last.
            if (type == content_ && onEntitySelected)
                onEntitySelected(entities);
        };
        list->onEntityLaunch = [this](XcodeEntity& entity) {
            if (onEntityLaunch)
                onEntityLaunch(entity);
        };
        list->onSwitchToLeft = [this] {
            if (onSwitchToLeft)
                onSwitchToLeft();
        };
        // The slot is the enum value, so lists_[2] is the playgrounds list, matching
        // globalContentType(2).
        lists_[static_cast<int>(type)] = list;
        stack_->addWidget(list);
    }
    return lists_;
}

void ContentViewController::setFilter(std::shared_ptr<const sidebar::Filter> filter) {
    filter_ = std::move(filter);
    // This may be the call that builds the lists; they then take filter_, which is already set
    // above.
    for (XcodeEntityViewController* list : contentControllers())
        list->setFilter(filter_);
}

void ContentViewController::setSearchText(std::optional<std::string> text) {
    searchText_ = std::move(text);
    for (XcodeEntityViewController* list : contentControllers())
        list->setSearchText(searchText_);
}

void ContentViewController::setContent(GlobalContentType content) {
    content_ = content;
    showContent(content);
}

void ContentViewController::showContent(GlobalContentType content) {
    // The index assumes content is one of the five enumerators; other values would read outside
    // the array.
    XcodeEntityViewController* list = contentControllers()[static_cast<int>(content)];
    stack_->setCurrentWidget(list);
    // Reporting at once lets the details pane follow the newly shown list's kept selection,
    // including an empty one.
    list->notifySelection();
}

void ContentViewController::acceptFirstResponder() {
    // qobject_cast yields null if the current widget is not a list, and then nothing takes focus.
    if (auto* list = qobject_cast<XcodeEntityViewController*>(stack_->currentWidget()))
        list->acceptFirstResponder();
}

} // namespace orvanta::lists
