// The system log: one line per message, to syslog, or to a sink that tests install; and, for the
// failures someone at a terminal waits on, standard error too.
#pragma once

#include <functional>
#include <string_view>

namespace systemlog {

using Sink = std::function<void(std::string_view message)>;

/// Writes one message to the system log (syslog, under the program's name). Thread-safe.
void write(std::string_view message);

/// Writes the message to the system log and prints it on standard error, where the person who
/// started the program from a terminal sees it: for a failure the user is waiting on, such as a
/// program that does not come up. Thread-safe.
void writeAndPrint(std::string_view message);

/// Sends the messages to `sink` instead (an empty one restores the system log); returns the sink
/// that was installed before.
Sink setSink(Sink sink);

} // namespace systemlog
