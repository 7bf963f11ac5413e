// Switching between the single-item and the several-items details.
#include "app/details/project_details_container_view_controller.h"

#include "app/details/multiple_projects_details_view_controller.h"
#include "index/model/model.h"
#include "platform/widgets/widgets.h"

#include <QVBoxLayout>

namespace orvanta::details {

// Both panes are children of containerView_. The closing refresh() runs with an empty cover_, so
// it creates the single-item pane and shows it, and creates the several-items pane only to hide
// it.
ProjectDetailsContainerViewController::ProjectDetailsContainerViewController(ProjectsController& projectsController,
                                                                             DetailsServices services,
                                                                             QWidget* parent)
    : QWidget(parent), projectsController_(projectsController), services_(services) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    containerView_ = new QWidget(this);
    layout->addWidget(containerView_);
    setMinimumWidth(300);
    refresh();
}

// Null entries are skipped and list order is kept. The identifiers are then stored through the
// other overload.
void ProjectDetailsContainerViewController::setCover(const std::vector<XcodeEntity*>& entities) {
    std::vector<persistence::ObjectID> ids;
    ids.reserve(entities.size());
    for (const XcodeEntity* entity : entities)
        if (entity != nullptr)
            ids.push_back(entity->objectID());
    setCover(std::move(ids));
}

// Only stores the identifiers; nothing is drawn until refresh() is called.
void ProjectDetailsContainerViewController::setCover(std::vector<persistence::ObjectID> cover) {
    cover_ = std::move(cover);
}

ProjectDetailsViewController* ProjectDetailsContainerViewController::singleProjectDetailsViewController() {
    // Created and embedded on first use only; every later call returns the same pane.
    if (single_ == nullptr) {
        single_ = new ProjectDetailsViewController(projectsController_, services_);
        widgets::embed(containerView_, single_);
    }
    return single_;
}

MultipleProjectsDetailsViewController* ProjectDetailsContainerViewController::multipleProjectDetailsViewController() {
    if (multiple_ == nullptr) {
        multiple_ = new MultipleProjectsDetailsViewController(projectsController_);
        widgets::embed(containerView_, multiple_);
    }
    return multiple_;
}

void ProjectDetailsContainerViewController::refresh() {
    // Two or more identifiers select the several-items pane. setCovers only stores the
    // identifiers, so both of its refresh methods are called explicitly.
    if (cover_.size() > 1) {
        singleProjectDetailsViewController()->hide();
        MultipleProjectsDetailsViewController* multiple = multipleProjectDetailsViewController();
        multiple->show();
        multiple->setCovers(cover_);
        multiple->refreshCovers();
        multiple->refreshTagsMenu();
        return;
    }
    ProjectDetailsViewController* single = singleProjectDetailsViewController();
    // An empty selection passes std::nullopt, which the single-item pane shows as its "No
    // Selection" placeholder.
    single->setCover(cover_.empty() ? std::nullopt : std::optional(cover_.front()));
    single->refresh();
    single->show();
    // This may create the several-items pane only to hide it, so the two panes are never shown
    // together.
    multipleProjectDetailsViewController()->hide();
}

} // namespace orvanta::details
