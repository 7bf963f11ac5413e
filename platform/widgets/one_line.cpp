// One-line texts escaped as the log escapes its messages, so that the windows and the log name a
// file alike.
#include "platform/widgets/one_line.h"

#include "platform/log/log.h"

#include <QString>

#include <algorithm>

namespace widgets {

namespace {

// What the log's escaping leaves as it is, byte for byte: printable ASCII. Anything else takes the
// escaping's own reading.
bool isPlainASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

bool holdsControl(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 || (u >= 0x7F && u < 0xA0) || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

} // namespace

QString oneLine(std::string_view text) {
    if (isPlainASCII(text))
        return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromStdString(systemlog::escapingControlCharacters(text));
}

QString oneLine(const QString& text) {
    if (!holdsControl(text))
        return text;
    return oneLine(text.toStdString());
}

} // namespace widgets
