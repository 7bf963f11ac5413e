// Login items of the desktop session: a program the session starts when the user logs in is an
// XDG autostart entry, "<identifier>.desktop" in the autostart folder of the user's configuration.
#pragma once

#include "platform/fs/path.h"

#include <optional>
#include <string>
#include <string_view>

namespace loginitem {

/// "$XDG_CONFIG_HOME/autostart", XDG_CONFIG_HOME falling back to "$HOME/.config". Read from the
/// environment at each call.
files::Path autostartDirectory();

/// The entry file of the item with this identifier; none when the identifier cannot be one file
/// name.
std::optional<files::Path> entryFile(std::string_view identifier);

/// What the session starts: a display name and the absolute path of the program, run without
/// arguments.
struct Item {
    std::string identifier;
    std::string name;
    files::Path executable;
};

/// The text of the item's entry; none when the name or the path holds a control character or
/// the path is not absolute, which no entry line could carry safely. The path is quoted, so the
/// session runs exactly that file whatever characters its name has.
std::optional<std::string> entryText(const Item& item);

/// Registers the item: writes its entry (replacing an older one) atomically. False when the
/// identifier or the entry is not valid, the program is not an executable file, or the write
/// failed.
bool enable(const Item& item);

/// Removes the item's entry. True when no entry is left (also when there was none).
bool disable(std::string_view identifier);

/// Whether the item's entry exists.
bool isEnabled(std::string_view identifier);

} // namespace loginitem
