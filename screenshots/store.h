// What the screens drawn over the index's own controller share: the controller over the program's
// store, a write to that store, and letting the windows catch up with the main queue.
#pragma once

#include "screenshots/screens.h"
#include "index/controller/projects_controller.h"

#include <functional>
#include <memory>
#include <string_view>

namespace orvanta::screenshots {

/// A controller over the store the program was given; null, with a message naming `screens`, when
/// it was given none.
std::unique_ptr<ProjectsController> openStore(const Shots& shots, std::string_view screens);

/// Runs `task` on a background context of the controller's store, saves it, and waits until the
/// save reached the view context. A failed save is reported on standard error: the screens are
/// drawn from what the store holds.
void writeToStore(ProjectsController& controller,
                  const std::function<void(persistence::ManagedObjectContext&)>& task);

/// Lets the windows lay out and read what their rows read on the main queue.
void runEventsAndMainQueue();

} // namespace orvanta::screenshots
