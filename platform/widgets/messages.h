// Qt's own messages printed as the programs' other messages are: one line each, escaped.
#pragma once

#include <QtGlobal>

namespace widgets {

/// From now on Qt's messages (its warnings name files, such as a folder it cannot watch) go to
/// standard error one line each, with their control characters escaped as every message of the
/// programs is (`systemlog::escapingControlCharacters`). A fatal one still ends the process.
/// Returns the handler it replaces.
QtMessageHandler printQtMessagesEscaped();

} // namespace widgets
