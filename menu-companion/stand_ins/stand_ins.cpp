// The stand-ins: Qt's URL parser, QLocale's formats and Qt's desktop services.
#include "menu-companion/stand_ins/stand_ins.h"

#include "platform/workspace/workspace.h"

#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QUrl>

namespace orvanta::standins {

// Doubling every "&" keeps Qt from taking it as a mnemonic marker, so "Home & Garden" shows as
// typed.
QString menuTitle(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).replace('&', QStringLiteral("&&"));
}

bool isWebAddress(std::string_view text) {
    // StrictMode rejects invalid text instead of correcting it. Relative addresses, other schemes
    // and empty hosts are refused as well.
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

std::string dateTimeString(std::chrono::system_clock::time_point date) {
    const QLocale locale;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
    // The day offset is counted in local dates. 0 gives "Today" and -1 gives "Yesterday"; any
    // other day, past or future, uses the locale's short date.
    const qint64 days = QDate::currentDate().daysTo(when.date());
    QString day;
    if (days == 0)
        day = QStringLiteral("Today");
    else if (days == -1)
        day = QStringLiteral("Yesterday");
    else
        day = locale.toString(when.date(), QLocale::ShortFormat);
    return (day + QStringLiteral(", ") + locale.toString(when.time(), QLocale::LongFormat)).toStdString();
}

void revealInFileManager(const std::string& path) {
    // Opens the containing folder rather than selecting the file; the result of openUrl is
    // ignored.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absolutePath()));
}

void launchApplication(std::string_view desktopIdentifier) {
    // Without a desktop entry for the identifier, nothing starts. Otherwise gtk-launch runs it
    // detached.
    if (!workspace::desktopEntry(desktopIdentifier))
        return;
    QProcess::startDetached(QStringLiteral("gtk-launch"),
                            {QString::fromUtf8(desktopIdentifier.data(), static_cast<qsizetype>(desktopIdentifier.size()))});
}

void openWebAddress(const std::string& address) {
    // Anything but an absolute http or https address with a host is dropped silently.
    if (isWebAddress(address))
        QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
}

} // namespace orvanta::standins
