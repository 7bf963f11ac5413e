// The preferences window is not part of this build yet: no window is made, and the coordinator
// tries again at the next request.
#include "app/main_window/preferences_window.h"

namespace orvanta::main_window {

QWidget* makePreferencesWindow(CoordinatorViewController&) {
    return nullptr;
}

} // namespace orvanta::main_window
