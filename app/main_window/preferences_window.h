// The preferences window the coordinator shows, made over the process's shared instances.
#pragma once

class QWidget;

namespace orvanta::main_window {

class CoordinatorViewController;

/// A new preferences window for the coordinator's folder and tags; null when this build has none.
QWidget* makePreferencesWindow(CoordinatorViewController& coordinator);

} // namespace orvanta::main_window
