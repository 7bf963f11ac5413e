// The base of the preference tabs that show store data.
#pragma once

#include "index/controller/projects_controller.h"

#include <QWidget>

namespace orvanta::preferences {

/// A tab over the projects controller's store; `context()` is the view context its lists show.
class PreferenceTabViewController : public QWidget {
public:
    explicit PreferenceTabViewController(ProjectsController& projectsController, QWidget* parent = nullptr)
        : QWidget(parent), projectsController_(projectsController) {}

    ProjectsController& projectsController() const { return projectsController_; }
    persistence::ManagedObjectContext& context() const {
        return projectsController_.storage().persistentContainer().viewContext();
    }

private:
    ProjectsController& projectsController_;
};

} // namespace orvanta::preferences
