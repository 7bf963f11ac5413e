// Relative dates with times, in the locale's medium styles.
#include "index/support/date_time.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>

namespace orvanta {

// Drops the weekday, written as four d, together with any commas, dots or blanks after it, then
// shortens full month names to short ones: "dddd, MMMM d, yyyy" becomes "MMM d, yyyy". Trimming
// clears any blanks left at either end.
QString mediumDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.\\s]*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return format.trimmed();
}

// Any run of t goes along with its leading blank and an optional bracket on each side, so "h:mm:ss
// AP t" becomes "h:mm:ss AP".
QString mediumTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::LongFormat);
    // The zone, with the blank or bracket around it.
    format.remove(QRegularExpression(QStringLiteral("\\s*[(\\[]?t+[)\\]]?")));
    return format.trimmed();
}

// locale_ is declared before both formats, so it is already built when they are derived from it;
// the moved-from parameter is not read again.
RelativeDateTimeFormatter::RelativeDateTimeFormatter(QLocale locale, Clock now)
    : locale_(std::move(locale)), now_(std::move(now)), dateFormat_(mediumDateFormat(locale_)),
      timeFormat_(mediumTimeFormat(locale_)) {}

std::string RelativeDateTimeFormatter::string(DateTime date) const {
    // The instant is shown in local time at millisecond precision, and any nanoseconds below a
    // millisecond are truncated.
    const auto local = [](DateTime d) {
        return QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count());
    };
    const QDateTime when = local(date);
    // Without an injected clock, the system clock is read again on each call.
    const QDate today = local(now_ ? now_() : DateTime(std::chrono::system_clock::now())).date();
    // This counts calendar days, not 24-hour spans. With now at 13 Dec 15:04, 12 Dec 09:08 gives
    // -1 (Yesterday). 11 Dec 23:59 gives -2 and the medium date, although it is under 48 hours
    // away.
    const qint64 days = today.daysTo(when.date());
    QString day;
    if (days == 0)
        day = QCoreApplication::translate("dateTimeFormatter", "Today");
    else if (days == -1)
        day = QCoreApplication::translate("dateTimeFormatter", "Yesterday");
    else if (days == 1)
        day = QCoreApplication::translate("dateTimeFormatter", "Tomorrow");
    else
        day = locale_.toString(when.date(), dateFormat_);
    // The day and the time are always joined by a comma and a blank, whichever word or date came
    // first.
    return (day + QStringLiteral(", ") + locale_.toString(when.time(), timeFormat_)).toStdString();
}

const RelativeDateTimeFormatter& dateTimeFormatter() {
    // This is a function-local static, built once on the first call with the default locale of
    // that moment and the system clock. Later changes to the default locale do not reach it.
    static const RelativeDateTimeFormatter formatter;
    return formatter;
}

} // namespace orvanta
