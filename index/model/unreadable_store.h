// The one sentence in which every program names the store it cannot read.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

/// "The store at “PATH” cannot be read: REASON", the store's path escaped as the log escapes it.
/// Orvanta's statistics line (`StorageError::unreadable`), Traybell's menu and Peekwell's preview
/// say it in these words, whatever kept the store from being read: it did not open, or a reading
/// of it failed.
std::string unreadableStoreSentence(std::string_view store, std::string_view reason);

} // namespace orvanta
