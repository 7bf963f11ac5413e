// Orvanta's requests to its companion: SIGTERM ends it, and the companion then leaves its event
// loop as "Quit Menu" does, instead of dying mid-way; SIGUSR1 opens its menu.
#pragma once

#include <functional>

namespace orvanta::traybell {

/// From now on SIGTERM makes the running application's event loop return 0, and SIGUSR1 runs the
/// handler set with `onMenuRequest` on the event loop. The signals only write a byte into a pipe
/// that the event loop watches, so they may arrive at any moment, before the loop runs too (the
/// loop then ends, or opens the menu, as soon as it starts). Whatever the main thread is doing,
/// SIGTERM ends the process within half a second: when the loop has not ended it by then (it is
/// not running yet, or the thread is held up), a timer's SIGALRM ends it with status 0. Call once,
/// after the application object exists; false when the pipe, the timer or the handlers could not
/// be set up.
bool quitOnTerminationSignal();

/// What SIGUSR1 does from now on; without a handler (before the menu exists) it does nothing.
void onMenuRequest(std::function<void()> handler);

} // namespace orvanta::traybell
