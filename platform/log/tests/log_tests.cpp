// Tests of the system log's sink.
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

} // namespace
