// The system log: one line per message, to syslog, or to a sink that tests install; and, for the
// failures someone at a terminal waits on, standard error too. Every message goes out with its
// control characters escaped, as every program prints the paths and reasons in its messages.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace systemlog {

using Sink = std::function<void(std::string_view message)>;

/// Writes one message to the system log (syslog, under the program's name), escaped as
/// `escapingControlCharacters` does. Thread-safe.
void write(std::string_view message);

/// Writes the message to the system log and prints it on standard error, where the person who
/// started the program from a terminal sees it: for a failure the user is waiting on, such as a
/// program that does not come up. Both get it escaped, on one line. Thread-safe.
void writeAndPrint(std::string_view message);

/// Sends the messages to `sink` instead (an empty one restores the system log); returns the sink
/// that was installed before.
Sink setSink(Sink sink);

/// The text as it may be printed on a terminal or written to the log: a line feed as "\n", every
/// other control character (C0, DEL, and U+0080 to U+009F), the line and paragraph separators
/// (U+2028, U+2029) and every byte that is not part of valid UTF-8 as "\xNN" (a character byte by
/// byte: U+2028 as "\xE2\x80\xA8"); everything else as it is. A name cannot then forge a line of
/// its own or act on the terminal. Escaping an escaped text changes nothing. Every program prints every path
/// and reason of its messages through this one function.
std::string escapingControlCharacters(std::string_view text);

} // namespace systemlog
