// Tests of the XML property-list writer: layout, every value type, round trips and real files.
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Every document starts with these three lines. The tests append the body and "</plist>\n".
const std::string kHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                            "<plist version=\"1.0\">\n";

// Keys are written in byte order, so "B" comes before "a" and the inner "isShown" before
// "orderHint", whatever order they were given in. Each level adds one tab, empty containers close
// themselves, and &, < and > are escaped.
TEST(PlistXMLWriter, WritesTheSystemLayoutWithSortedKeys) {
    plist::Dictionary inner{{"orderHint", plist::Value(17)}, {"isShown", plist::Value(true)}};
    plist::Dictionary root{{"b", plist::Value(plist::Array{plist::Value("x & <y>"), plist::Value(false)})},
                           {"B", plist::Value(plist::Dictionary{})},
                           {"a", plist::Value(std::move(inner))},
                           {"c", plist::Value(plist::Array{})}};
    EXPECT_EQ(plist::writeXML(plist::Value(std::move(root))), kHeader +
                                                                  "<dict>\n"
                                                                  "\t<key>B</key>\n"
                                                                  "\t<dict/>\n"
                                                                  "\t<key>a</key>\n"
                                                                  "\t<dict>\n"
                                                                  "\t\t<key>isShown</key>\n"
                                                                  "\t\t<true/>\n"
                                                                  "\t\t<key>orderHint</key>\n"
                                                                  "\t\t<integer>17</integer>\n"
                                                                  "\t</dict>\n"
                                                                  "\t<key>b</key>\n"
                                                                  "\t<array>\n"
                                                                  "\t\t<string>x &amp; &lt;y&gt;</string>\n"
                                                                  "\t\t<false/>\n"
                                                                  "\t</array>\n"
                                                                  "\t<key>c</key>\n"
                                                                  "\t<array/>\n"
                                                                  "</dict>\n"
                                                                  "</plist>\n");
}

// The ten values cover both integer signs, reals, dates on either side of the reference moment,
// data with and without bytes, and strings that are empty or padded with spaces.
TEST(PlistXMLWriter, WritesScalarsThatReadBackEqual) {
    plist::Data bytes;
    for (int i = 0; i < 70; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 7));
    const plist::Value value(plist::Array{
        plist::Value(-42), plist::Value(plist::Integer{-1, true}), plist::Value(0.1), plist::Value(3.0),
        plist::Value(plist::Date{-86400.5}), plist::Value(plist::Date{725760000}), plist::Value(bytes),
        plist::Value(plist::Data{}), plist::Value(""), plist::Value("  spaced  ")});
    const std::string text = plist::writeXML(value);
    // The unsigned-flagged -1 is written as the largest uint64.
    EXPECT_NE(text.find("<integer>18446744073709551615</integer>"), std::string::npos);
    // 0.1 is written in its shortest form that reads back the same.
    EXPECT_NE(text.find("<real>0.1</real>"), std::string::npos);
    // -86400.5 seconds is half a second before 2000-12-30T23:59:59Z. The date is written rounded
    // down to the whole second, so it reads back as -86401.
    EXPECT_NE(text.find("<date>2000-12-30T23:59:59Z</date>"), std::string::npos);
    // 725760000 seconds is 8400 days, which are 23 years with five leap days.
    EXPECT_NE(text.find("<date>2024-01-01T00:00:00Z</date>"), std::string::npos);
    // The empty string is written as an open and a close tag, not as a self-closing element.
    EXPECT_NE(text.find("<string></string>"), std::string::npos);
    const plist::Value back = plist::parse(text);
    const plist::Array& items = *back.asArray();
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0], value.asArray()->at(0));
    EXPECT_EQ(items[1], value.asArray()->at(1));
    EXPECT_EQ(items[2], value.asArray()->at(2));
    // The whole real 3.0 is checked through asReal, so it must still be a real after the round
    // trip.
    EXPECT_EQ(*items[3].asReal(), 3.0);
    EXPECT_EQ(items[4], plist::Value(plist::Date{-86401}));
    EXPECT_EQ(items[5], value.asArray()->at(5));
    EXPECT_EQ(items[6], value.asArray()->at(6));
    EXPECT_EQ(items[7], value.asArray()->at(7));
    EXPECT_EQ(items[9], value.asArray()->at(9));
}

// XML property lists that the IDE wrote read and write back to the same bytes.
TEST(PlistXMLWriter, WritesCorpusXMLPropertyListsBackToTheirBytes) {
    // The corpus path comes from the ORVANTA_CORPUS_DIR macro, and the test is skipped when that
    // directory is absent.
    const fs::path dir = fs::path(ORVANTA_CORPUS_DIR) / "bundles";
    if (!fs::is_directory(dir))
        GTEST_SKIP() << "no corpus at " << dir;
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // Only files with these three names are compared.
        if (!entry.is_regular_file() ||
            (name != "xcschememanagement.plist" && name != "WorkspaceSettings.xcsettings" &&
             name != "IDEWorkspaceChecks.plist"))
            continue;
        const std::string bytes = plist::readFile(entry.path());
        // Files in other formats are skipped, because only XML input can be expected to come back
        // as the same bytes.
        if (plist::detectFormat(bytes) != plist::Format::XML)
            continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        // The written text must equal the file byte for byte, covering the header, tabs, key order
        // and escaping.
        EXPECT_EQ(plist::writeXML(plist::parse(bytes)), bytes);
    }
    // Requires at least one file to have been compared, so that a corpus with no matching files
    // does not pass.
    EXPECT_GT(files, 0u);
}

} // namespace
