// The system log: one line per message, to syslog, or to a sink that tests install.
#pragma once

#include <functional>
#include <string_view>

namespace systemlog {

using Sink = std::function<void(std::string_view message)>;

/// Writes one message to the system log (syslog, under the program's name). Thread-safe.
void write(std::string_view message);

/// Sends the messages to `sink` instead (an empty one restores the system log); returns the sink
/// that was installed before.
Sink setSink(Sink sink);

} // namespace systemlog
