// The right-hand pane of the main window: the details of what the item list selected, one item's
// or several items', never both.
#pragma once

#include "app/details/project_details_view_controller.h"

#include <QWidget>

#include <vector>

namespace orvanta {
class ProjectsController;
class XcodeEntity;
} // namespace orvanta

namespace orvanta::details {

class MultipleProjectsDetailsViewController;

/// The coordinator hands it the selection (`setCover`) and then calls `refresh()`. The selection
/// is kept by identifier: the records are read again whenever a pane draws.
class ProjectDetailsContainerViewController : public QWidget {
    Q_OBJECT
public:
    explicit ProjectDetailsContainerViewController(ProjectsController& projectsController,
                                                   DetailsServices services = {}, QWidget* parent = nullptr);

    const std::vector<persistence::ObjectID>& cover() const { return cover_; }
    /// The selected entities of the view context, in list order.
    void setCover(const std::vector<XcodeEntity*>& entities);
    void setCover(std::vector<persistence::ObjectID> cover);

    /// Several items: the several-items pane; none or one: the single-item pane.
    void refresh();

    QWidget* containerView() const { return containerView_; }
    ProjectDetailsViewController* singleProjectDetailsViewController();
    MultipleProjectsDetailsViewController* multipleProjectDetailsViewController();

private:
    ProjectsController& projectsController_;
    DetailsServices services_;
    std::vector<persistence::ObjectID> cover_;
    QWidget* containerView_ = nullptr;
    ProjectDetailsViewController* single_ = nullptr;
    MultipleProjectsDetailsViewController* multiple_ = nullptr;
};

} // namespace orvanta::details
