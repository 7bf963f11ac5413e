// A name from the user's folders that Qt puts into a warning can neither forge a line of its own
// nor reach the terminal as a control.
#include "platform/widgets/messages.h"

#include "platform/log/log.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace widgets {

namespace {

void printEscaped(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const std::string line =
        systemlog::escapingControlCharacters(qFormatLogMessage(type, context, message).toStdString());
    std::fprintf(stderr, "%s\n", line.c_str());
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

QtMessageHandler printQtMessagesEscaped() {
    return qInstallMessageHandler(printEscaped);
}

} // namespace widgets
