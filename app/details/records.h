// The panes keep records by identifier and read them from the view context when they draw.
#pragma once

#include "index/controller/projects_controller.h"

#include <optional>

namespace orvanta::details {

/// The record of `id` in the store's view context as a T; null when there is none, it is gone or
/// it is of another kind.
template <class T> T* record(ProjectsController& controller, const std::optional<persistence::ObjectID>& id) {
    if (!id)
        return nullptr;
    try {
        persistence::ManagedObject* object =
            controller.storage().persistentContainer().viewContext().existingObject(*id);
        return object && !object->isDeleted() ? dynamic_cast<T*>(object) : nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace orvanta::details
