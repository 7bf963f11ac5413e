// Web addresses checked through Qt's strict URL parser.
#include "index/support/web_address.h"

#include <QUrl>

namespace orvanta {

namespace {

bool check(std::string_view text, bool secureOnly) {
    // Blanks and control characters anywhere, the ends included, make it no address to open.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return false;
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") || (!secureOnly && scheme == QLatin1String("http"));
}

} // namespace

bool isWebAddress(std::string_view text) {
    return check(text, false);
}

bool isSecureWebAddress(std::string_view text) {
    return check(text, true);
}

} // namespace orvanta
