// Tests of the XML writer: the layout of every kind, escaping, and round trips through the reader.
// corpus's XML property lists.
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using plist::Array;
using plist::Data;
using plist::Dictionary;
using plist::Value;

TEST(PlistXMLWriter, WritesEveryKindInThePlatformsLayout) {
    const Dictionary d{
        {"s", "a & <b>"},
        {"i", std::int64_t{-42}},
        {"big", plist::Integer{-1, true}},
        {"r", 0.075572},
        {"whole", 2.0},
        {"t", true},
        {"f", false},
        {"d", plist::Date{86401.75}},
        {"before", plist::Date{-978307200}},
        {"data", Data{0x00, 0x01, 0x02, 0xFF}},
        {"a", Array{"x", 1, Array{}}},
        {"empty", Dictionary{}},
    };
    const std::string expected = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>a</key>
	<array>
		<string>x</string>
		<integer>1</integer>
		<array/>
	</array>
	<key>before</key>
	<date>1970-01-01T00:00:00Z</date>
	<key>big</key>
	<integer>18446744073709551615</integer>
	<key>d</key>
	<date>2001-01-02T00:00:01Z</date>
	<key>data</key>
	<data>
	AAEC/w==
	</data>
	<key>empty</key>
	<dict/>
	<key>f</key>
	<false/>
	<key>i</key>
	<integer>-42</integer>
	<key>r</key>
	<real>0.075572</real>
	<key>s</key>
	<string>a &amp; &lt;b&gt;</string>
	<key>t</key>
	<true/>
	<key>whole</key>
	<real>2</real>
</dict>
</plist>
)";
    EXPECT_EQ(plist::writeXML(Value(d)), expected);
}

TEST(PlistXMLWriter, ReadsBackWhatItWrote) {
    Data bytes(200);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    const Value v(
        Dictionary{{"nested", Dictionary{{"data", bytes}, {"list", Array{1.25, "é", plist::Date{-1}}}}},
                   {"k", "line\nbreak"}});
    const std::string xml = plist::writeXML(v);
    EXPECT_EQ(plist::parseXML(xml), v);
    // Data lines at depth 2 hold 60 characters after their two tabs.
    const auto line = xml.find("\t\t<data>\n") + 9;
    EXPECT_EQ(xml.find('\n', line) - line, 2 + 60u);
}

// The corpus's lists were last written by several tools (some indent with spaces, some keep keys
// unsorted or escape quotes), so the round trip compares values, not bytes.
TEST(PlistXMLWriter, RoundTripsTheValuesOfTheCorpusPropertyLists) {
    const std::filesystem::path dir(ORVANTA_CORPUS_DIR);
    if (!std::filesystem::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        const Value v = plist::parse(plist::readFile(entry.path()));
        EXPECT_TRUE(plist::parseXML(plist::writeXML(v)) == v);
    }
    EXPECT_GT(files, 0u);
}

} // namespace
