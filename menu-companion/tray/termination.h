// Orvanta ends the companion by sending it SIGTERM and waiting for it to exit; the companion
// then leaves its event loop as "Quit Menu" does, instead of dying mid-way.
#pragma once

namespace orvanta::traybell {

/// From now on SIGTERM makes the running application's event loop return 0. The signal only
/// writes a byte into a pipe that the event loop watches, so it may arrive at any moment,
/// before the loop runs too (the loop then ends as soon as it starts). Call once, after the
/// application object exists; false when the pipe or the handler could not be set up.
bool quitOnTerminationSignal();

} // namespace orvanta::traybell
