// Handing work from any thread to the thread of the application's event loop.
#pragma once

#include <functional>

namespace handover {

/// Runs `work` on the thread of the application's event loop, from any thread; works handed over
/// from one thread run in the order they were handed over. False when there is no application:
/// the work is dropped.
///
/// The work crosses under a lock of our own, where a thread checker sees it go; Qt carries only
/// the wake-up, a queued call of a method whose event Qt makes and frees itself. A functor posted
/// through Qt would be made on the posting thread and freed by whichever thread lets go of it
/// last, through a count inside Qt that a checker cannot see.
bool onApplicationThread(std::function<void()> work);

} // namespace handover
