// Dates with their time of day for the details pane and the previews: "Today"/"Yesterday" near the
// present, otherwise the locale's medium date; then the locale's medium time.
#pragma once

#include <QLocale>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

namespace orvanta {

using DateTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;

/// The locale's medium date: its long date without the weekday and with short month names
/// ("MMM d, yyyy" in US English).
QString mediumDateFormat(const QLocale& locale);
/// The locale's medium time: its long time without the time zone ("h:mm:ss AP" in US English).
QString mediumTimeFormat(const QLocale& locale);

/// "Today, 3:04:05 PM", "Yesterday, …", "Tomorrow, …", else "Dec 1, 2026, 3:04:05 PM" in US
/// English, in local time.
class RelativeDateTimeFormatter {
public:
    using Clock = std::function<DateTime()>;
    explicit RelativeDateTimeFormatter(QLocale locale = QLocale(), Clock now = {});
    std::string string(DateTime date) const;

private:
    QLocale locale_;
    Clock now_;
    QString dateFormat_;
    QString timeFormat_;
};

/// The date-and-time formatter of the process, made once (thread-safely) on first use.
const RelativeDateTimeFormatter& dateTimeFormatter();

} // namespace orvanta
