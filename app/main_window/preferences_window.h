// The preferences window the coordinator shows, made over the process's shared instances.
#pragma once

namespace orvanta::preferences {
class PreferencesWindowController;
}

namespace orvanta::main_window {

class CoordinatorViewController;

/// A new preferences window over the coordinator's projects controller, preferences and
/// notification centre, the shared companion control and the group's shared preferences.
preferences::PreferencesWindowController* makePreferencesWindow(CoordinatorViewController& coordinator);

} // namespace orvanta::main_window
