// Tests of the date-and-time formatter and of the web-address checks.
#include "index/support/date_time.h"
#include "index/support/web_address.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using namespace orvanta;

// Builds the instant from a local wall-clock time. The formatter also reads local time, so the
// expected strings do not depend on the machine's time zone.
DateTime at(int year, int month, int day, int hour, int minute, int second) {
    const QDateTime local(QDate(year, month, day), QTime(hour, minute, second));
    return DateTime(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
}

TEST(RelativeDateTimeFormatter, NamesNearbyDaysAndOtherwiseGivesTheMediumDateWithTheMediumTime) {
    // A fixed clock at 13 Dec 2026 15:04:05 and a fixed US English locale make the day words and
    // formats the same on every run.
    const RelativeDateTimeFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates),
                                              [] { return at(2026, 12, 13, 15, 4, 5); });
    struct Case {
        DateTime date;
        const char* expected;
    };
    // Midnight and 23:59:59 bound Today. 11 Dec 23:59:59 is under 48 hours back but two calendar
    // days away, so it gets the medium date. The English words appear because translate returns
    // the source text when no translation is installed.
    const Case cases[] = {
        {at(2026, 12, 13, 0, 0, 0), "Today, 12:00:00 AM"},
        {at(2026, 12, 13, 23, 59, 59), "Today, 11:59:59 PM"},
        {at(2026, 12, 12, 9, 8, 7), "Yesterday, 9:08:07 AM"},
        {at(2026, 12, 14, 13, 0, 1), "Tomorrow, 1:00:01 PM"},
        {at(2026, 12, 11, 23, 59, 59), "Dec 11, 2026, 11:59:59 PM"},
        {at(2025, 1, 2, 3, 4, 5), "Jan 2, 2025, 3:04:05 AM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatter.string(c.date), c.expected);
}

TEST(RelativeDateTimeFormatter, MediumTimeDropsOnlyTheZone) {
    // For US English, both formats are expected exactly: the time loses only its zone, and the
    // date loses the weekday and gets a short month.
    EXPECT_EQ(mediumTimeFormat(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("h:mm:ss AP"));
    EXPECT_EQ(mediumDateFormat(QLocale(QLocale::English, QLocale::UnitedStates)), QStringLiteral("MMM d, yyyy"));
    // For German, only the absence of any t is checked, whatever the rest of its format looks
    // like.
    EXPECT_FALSE(mediumTimeFormat(QLocale(QLocale::German, QLocale::Germany)).contains(QLatin1Char('t')));
}

TEST(WebAddress, AcceptsOnlyHttpOrHttpsWithAHost) {
    struct Case {
        const char* text;
        bool web;
        bool secure;
    };
    // The cases expect only http or https with "//" and a non-empty host. Letter case in the
    // scheme does not matter, and users, ports and bracketed IPv6 hosts are allowed. A leading
    // blank, an inner space or a newline rejects the text. Only https counts as secure, so plain
    // http is web but not secure.
    const Case cases[] = {
        {"https://github.com/apple/swift-nio.git", true, true},
        {"http://example.com", true, false},
        {"HTTPS://Example.com/path?q=1#frag", true, true},
        {"https://user@host:8443/x", true, true},
        {"https://", false, false},
        {"https:///path-only", false, false},
        {"http:example.com", false, false},
        {"file:///etc/passwd", false, false},
        {"javascript:alert(1)", false, false},
        {"git@github.com:apple/swift-nio.git", false, false},
        {"ssh://git@github.com/apple/swift-nio.git", false, false},
        {"github.com/apple/swift-nio", false, false},
        {"/Users/dev/Package.swift", false, false},
        {"", false, false},
        {" https://example.com", false, false},
        {"https://example.com/a b", false, false},
        {"https://exa\nmple.com", false, false},
        {"https://[::1]/", true, true},
    };
    for (const Case& c : cases) {
        // Streaming the text names the failing case in the output.
        EXPECT_EQ(isWebAddress(c.text), c.web) << c.text;
        EXPECT_EQ(isSecureWebAddress(c.text), c.secure) << c.text;
    }
}

} // namespace
