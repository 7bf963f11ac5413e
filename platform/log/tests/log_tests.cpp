// Tests of the system log's sink, and of the escaping of what it writes and prints.
#include "platform/log/log.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(SystemLog, SendsMessagesToTheInstalledSinkUntilItIsRemoved) {
    std::vector<std::string> lines;
    systemlog::setSink([&](std::string_view m) { lines.emplace_back(m); });
    systemlog::write("Migration started");
    systemlog::write("100% done %s"); // a message is never a format
    systemlog::setSink(nullptr);
    systemlog::write("to syslog");
    EXPECT_EQ(lines, (std::vector<std::string>{"Migration started", "100% done %s"}));
}

// A message's control characters reach neither the log nor the terminal: a path holding a line
// feed, ESC or CR goes out as the escaping writes it, on one line, in both places.
TEST(SystemLog, MessagesAreWrittenAndPrintedEscapedOnOneLine) {
    std::vector<std::string> lines;
    systemlog::setSink([&](std::string_view m) { lines.emplace_back(m); });
    ::testing::internal::CaptureStderr();
    systemlog::writeAndPrint("Could not open /p/a\nforged: line\x1b[2J\r.xcodeproj: no opener");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    systemlog::write("\xC2\x9B kept: D\xC3\xA9v \xE5\x90\x8D, cut \xE2\x82");
    systemlog::setSink(nullptr);

    const std::string escaped = "Could not open /p/a\\nforged: line\\x1B[2J\\x0D.xcodeproj: no opener";
    EXPECT_EQ(printed, escaped + "\n");
    EXPECT_EQ(lines, (std::vector<std::string>{escaped,
                                               "\\xC2\\x9B kept: D\xC3\xA9v \xE5\x90\x8D, cut \\xE2\\x82"}));
    // What was escaped once stays as it is.
    EXPECT_EQ(systemlog::escapingControlCharacters(escaped), escaped);
}

// A text view breaks a line at the line and paragraph separators: they go out as their bytes
// escaped, as the C1 controls do, and the characters around them stay as they are.
TEST(SystemLog, LineAndParagraphSeparatorsAreEscapedAsTheirBytes) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"Line\xE2\x80\xA8next", "Line\\xE2\\x80\\xA8next"},
        {"Para\xE2\x80\xA9graph", "Para\\xE2\\x80\\xA9graph"},
        // Their neighbours stay: an em dash, the hyphenation point, the narrow no-break space.
        {"\xE2\x80\x94 \xE2\x80\xA7 \xE2\x80\xAF", "\xE2\x80\x94 \xE2\x80\xA7 \xE2\x80\xAF"},
        {"cut \xE2\x80", "cut \\xE2\\x80"}, // not UTF-8, as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped);
        EXPECT_EQ(systemlog::escapingControlCharacters(c.text), c.escaped);
        EXPECT_EQ(systemlog::escapingControlCharacters(c.escaped), c.escaped);
    }
    std::vector<std::string> lines;
    systemlog::setSink([&](std::string_view m) { lines.emplace_back(m); });
    systemlog::write("/p/a\xE2\x80\xA8not: a line");
    systemlog::setSink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"/p/a\\xE2\\x80\\xA8not: a line"});
}

} // namespace
