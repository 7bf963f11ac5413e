// Outside text (a name, a path, a reason) as a one-line text of a window shows it.
#pragma once

#include <string_view>

class QString;

namespace widgets {

/// The text as a title, a label or a row of one line shows it: every control character in it (a
/// line feed, a carriage return, a tab, an escape), the line and paragraph separators at which Qt
/// breaks a line, and every byte that is not UTF-8 written as the log writes them
/// (`systemlog::escapingControlCharacters`), so that no name breaks the line, moves the rest of it,
/// or makes a window taller. Showing an escaped text again changes nothing.
QString oneLine(std::string_view text);
QString oneLine(const QString& text);

} // namespace widgets
