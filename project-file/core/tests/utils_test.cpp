// Tests of the shared helpers: quoting, de-duplication, property-list loading and MD5 text.
#include "project-file/core/utils.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

// Booleans map to the words YES and NO and to the numbers 1 and 0.
TEST(Utils, BooleanWords) {
    EXPECT_EQ(loomfile::xmlString(true), "YES");
    EXPECT_EQ(loomfile::xmlString(false), "NO");
    EXPECT_EQ(loomfile::toInt(true), 1u);
    EXPECT_EQ(loomfile::toInt(false), 0u);
}

TEST(Utils, QuotingAddsQuotesWithoutEscaping) {
    // Inner quotes are left as they are, so "a \"b\"" just gains outer quotes.
    EXPECT_EQ(loomfile::quoted(""), "\"\"");
    EXPECT_EQ(loomfile::quoted("a \"b\""), "\"a \"b\"\"");
    struct Case {
        const char* text;
        bool expected;
    };
    // A text counts as quoted only if it starts and ends with a quote. A lone quote character
    // counts as both.
    const Case cases[] = {{"", false},    {"\"", true},   {"\"\"", true}, {"\"a\"", true},
                          {"\"a", false}, {"a\"", false}, {"a", false}};
    for (const Case& c : cases)
        EXPECT_EQ(loomfile::isQuoted(c.text), c.expected) << c.text;
}

TEST(Utils, UniquedKeepsFirstOccurrences) {
    // Later duplicates are dropped, and first occurrences keep their order.
    EXPECT_EQ(loomfile::uniqued(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(loomfile::uniqued(std::vector<std::string>{"b", "a", "b", "b"}),
              (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(loomfile::uniqued(std::vector<int>{}).empty());
}

TEST(Utils, Md5GivesLowerCaseHexDigests) {
    struct Case {
        std::string text;
        const char* digest;
    };
    // Digests are 32 lower-case hex characters. The 80-character input is longer than one 64-byte
    // block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loomfile::md5(c.text), c.digest) << c.text;
}

class LoadPlist : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so separate test processes do not share files.
        // TearDown removes the folder with everything written into it.
        folder_ = std::filesystem::temp_directory_path() / ("loomfile-utils-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& contents) {
        const std::filesystem::path path = folder_ / name;
        // Binary mode writes the bytes unchanged. The returned path is what loadPlist receives.
        std::ofstream(path, std::ios::binary) << contents;
        return path.string();
    }

    std::filesystem::path folder_;
};

// Both XML and text property lists load as dictionaries, and the XML integer comes through as the
// number 2.
TEST_F(LoadPlist, ReadsDictionariesInAnyFormat) {
    const auto xml = loomfile::loadPlist(
        write("a.plist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                         "<plist version=\"1.0\"><dict><key>name</key><string>App</string>"
                         "<key>count</key><integer>2</integer></dict></plist>\n"));
    ASSERT_TRUE(xml.has_value());
    EXPECT_EQ(*xml, (plist::Dictionary{{"name", "App"}, {"count", 2}}));

    const auto text = loomfile::loadPlist(write("b.plist", "{ name = App; }"));
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, (plist::Dictionary{{"name", "App"}}));
}

TEST_F(LoadPlist, GivesAbsentForMissingMalformedOrNonDictionaryFiles) {
    // A missing file, a folder, a top-level array and truncated text all yield an absent result
    // instead of a throw.
    EXPECT_FALSE(loomfile::loadPlist((folder_ / "missing.plist").string()).has_value());
    EXPECT_FALSE(loomfile::loadPlist(folder_.string()).has_value()) << "a folder";
    EXPECT_FALSE(loomfile::loadPlist(write("array.plist", "( a, b )")).has_value());
    EXPECT_FALSE(loomfile::loadPlist(write("broken.plist", "{ name = ")).has_value());
}
