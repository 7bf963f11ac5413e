// The preferences window over the process's shared companion control and group suite.
#include "app/main_window/preferences_window.h"

#include "app/companion/menu_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/preferences/preferences_window_controller.h"

namespace orvanta::main_window {

// Each call allocates a new window from the coordinator's projects controller, user defaults and
// notification centre plus the shared instances; nothing here keeps the pointer.
preferences::PreferencesWindowController* makePreferencesWindow(CoordinatorViewController& coordinator) {
    // An empty local subclass, built as a temporary only to call menuController() from
    // MenuControllerInjectable.
    struct Injected : MenuControllerInjectable {};
    return new preferences::PreferencesWindowController(preferences::PreferencesContext{
        coordinator.projectsController(), Injected().menuController(), coordinator.preferences().userDefaults(),
        SharedPreferences::shared(), coordinator.notificationCenter()});
}

} // namespace orvanta::main_window
