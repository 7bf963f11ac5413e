// The dispatch main queue inside a Qt application: its work runs on the GUI thread, from the event loop.
#pragma once

class QCoreApplication;

namespace widgets {

/// Makes the application's event loop drain the dispatch main queue: a submission (from any
/// thread) wakes the application's thread with one queued call that carries none of the work,
/// and that thread runs the queue's due work, so promise continuations and merges of saved changes
/// reach the GUI thread. Marks the application's thread as the main thread. Call it right after
/// creating the application (later calls do nothing); when the application is destroyed the queue
/// goes back to waiting for someone to drain it. Work submitted before the call runs at the first
/// turn of the loop.
void runMainQueueInEventLoop(QCoreApplication* application);

} // namespace widgets
