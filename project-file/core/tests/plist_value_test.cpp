// Tests of commented strings (spelling, equality, hashing) and project-file values.
#include "project-file/core/plist_value.h"

#include <functional>
#include <gtest/gtest.h>
#include <unordered_set>

using loomfile::CommentedString;
using loomfile::PlistDictionary;
using loomfile::PlistValue;

// The cases trace the spelling rule. Only lower-case true and false become YES and NO, and the
// empty text is quoted. "//" and "___" force quotes although / and _ are bare on their own. Tab,
// quote, backslash and newline are escaped, but carriage returns stay raw. A newline directly
// after a carriage return also stays raw, so in "cr\r\n\nlf" only the second newline is escaped.
TEST(CommentedString, ValidStringSpellsTextsAsProjectFilesHoldThem) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"true", "YES"},
        {"false", "NO"},
        {"YES", "YES"},
        {"True", "True"},
        {"FALSE", "FALSE"},
        {"main.m", "main.m"},
        {"$(SRCROOT)/Info.plist", "\"$(SRCROOT)/Info.plist\""},
        {"en-GB", "\"en-GB\""},
        {"Sources/App", "Sources/App"},
        {"Sources//App", "\"Sources//App\""},
        {"a___b", "\"a___b\""},
        {"__PRIVATE", "__PRIVATE"},
        {"word_word", "word_word"},
        {"$SRCROOT", "$SRCROOT"},
        {"ABCDEF0123456789ABCDEF01", "ABCDEF0123456789ABCDEF01"},
        {"TEMP_0A1B-2C3D", "\"TEMP_0A1B-2C3D\""},
        {"<group>", "\"<group>\""},
        {"two words", "\"two words\""},
        {"a+b@c:d", "\"a+b@c:d\""},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
        {"a\tb\"c", "\"a\\tb\\\"c\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"line\nbreak", "\"line\\nbreak\""},
        {"\n\n", "\"\\n\\n\""},
        {"cr\r\nlf", "\"cr\r\nlf\""},
        {"cr\r\n\nlf", "\"cr\r\n\\nlf\""},
        {"lone\rcr", "\"lone\rcr\""},
        // A quote followed by a combining acute accent: the quote is escaped, the mark kept.
        {"\"\xCC\x81", "\"\\\"\xCC\x81\""},
    };
    // Each case is checked with and without a comment, since comments are never part of the
    // spelling.
    for (const Case& c : cases) {
        EXPECT_EQ(CommentedString(c.text).validString(), c.expected) << "text: " << c.text;
        EXPECT_EQ(CommentedString(c.text, "comment").validString(), c.expected) << "comment never matters";
    }
}

// Long texts are checked many bytes at a time: every byte value, at the start, in the middle, at
// a group's edges and last, must decide quoting exactly as the rule for bare characters does.
TEST(CommentedString, EveryByteAnywhereInALongTextDecidesQuotingByTheBareCharacters) {
    // These are the bare characters: ASCII letters and digits, $, . , _ and /. Any other byte
    // forces quotes.
    auto bare = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '$' ||
               c == '.' || c == '_' || c == '/';
    };
    // The positions put the byte first, inside a group, at index 15 and last. For length 33 they
    // are 0, 7, 15, 17 and 32. For length 16, length / 2 + 1 is 9.
    for (std::size_t length : {16u, 17u, 24u, 33u}) {
        for (std::size_t position : {std::size_t(0), std::size_t(7), std::size_t(15), length / 2 + 1, length - 1}) {
            for (int c = 1; c < 256; ++c) {
                if (c == '\t' || c == '\n' || c == '"' || c == '\\')
                    continue; // escaped inside the quotes: covered above
                // An all-'A' text with one byte replaced needs no escaping, so the expected quoted
                // form is just the text in quotes.
                std::string text(length, 'A');
                text[position] = static_cast<char>(c);
                const std::string quoted = "\"" + text + "\"";
                EXPECT_EQ(CommentedString(text).validString(), bare(static_cast<unsigned char>(c)) ? text : quoted)
                    << "byte " << c << " at " << position << " of " << length;
            }
        }
    }
    // Runs that force quotes, straddling the sixteen-byte groups.
    EXPECT_EQ(CommentedString("ABCDEFGHIJKLMNO//P").validString(), "\"ABCDEFGHIJKLMNO//P\"");
    // The underscores at indexes 14 to 16 straddle the first sixteen-byte group. Three of them
    // still force quotes.
    EXPECT_EQ(CommentedString("ABCDEFGHIJKLMN___PQ").validString(), "\"ABCDEFGHIJKLMN___PQ\"");
    // Single slashes and underscores separated by letters do not force quotes.
    EXPECT_EQ(CommentedString("ABCDEFGHIJKLMNO/P_Q/R").validString(), "ABCDEFGHIJKLMNO/P_Q/R");
}

// Equality compares comments, but hashing ignores them. So the three keys hash alike, yet the set
// still holds three because equality tells them apart.
TEST(CommentedString, EqualityComparesCommentsButHashingDoesNot) {
    const CommentedString plain("ID1");
    const CommentedString commented("ID1", "main.m");
    const CommentedString otherComment("ID1", "other.m");
    EXPECT_EQ(plain, CommentedString("ID1"));
    EXPECT_EQ(commented, CommentedString("ID1", std::string("main.m")));
    EXPECT_NE(plain, commented);
    EXPECT_NE(commented, otherComment);
    // An empty comment is not the same as no comment at all.
    EXPECT_NE(CommentedString("ID1", std::string()), plain) << "an empty comment is not an absent one";

    const std::hash<CommentedString> hash;
    EXPECT_EQ(hash(plain), hash(commented));
    EXPECT_EQ(hash(commented), hash(otherComment));

    const std::unordered_set<CommentedString> keys{plain, commented, otherComment};
    EXPECT_EQ(keys.size(), 3u);
}

TEST(PlistValue, DictionaryKeepsOneEntryPerKeyWithTheLastValue) {
    // A literal with a repeated key keeps one entry, holding the last value, "second".
    const PlistDictionary literal{{"key", "first"}, {"other", "x"}, {"key", "second"}};
    EXPECT_EQ(literal.size(), 2u);
    ASSERT_NE(literal.find("key"), nullptr);
    EXPECT_EQ(*literal.find("key"), PlistValue("second"));

    PlistDictionary built;
    // set overwrites an entry with the same text and comment. The commented "key" is a separate
    // entry, so "c" replaces "a" and "b" stays.
    built.set("key", "a");
    built.set(CommentedString("key", "commented"), "b");
    built.set("key", "c");
    EXPECT_EQ(built.size(), 2u) << "keys that differ only in comment are two keys";
    EXPECT_EQ(*built.find("key"), PlistValue("c"));
    EXPECT_EQ(*built.find(CommentedString("key", "commented")), PlistValue("b"));
    EXPECT_EQ(built.find(CommentedString("key", "other")), nullptr);
}

// Dictionaries compare without regard to order, arrays element by element in order, and key and
// value comments count.
TEST(PlistValue, EqualityFollowsKindAndPayload) {
    using Array = PlistValue::Array;
    const PlistValue dictionary = PlistDictionary{{"a", "1"}, {"b", Array{"x", "y"}}};
    const PlistValue reordered = PlistDictionary{{"b", Array{"x", "y"}}, {"a", "1"}};
    EXPECT_EQ(dictionary, reordered) << "dictionaries are unordered";
    EXPECT_NE(dictionary, PlistValue(PlistDictionary{{"a", "1"}, {"b", Array{"y", "x"}}}))
        << "arrays are ordered";
    EXPECT_NE(dictionary,
              PlistValue(PlistDictionary{{CommentedString("a", "c"), "1"}, {"b", Array{"x", "y"}}}))
        << "key comments count";
    EXPECT_NE(dictionary, PlistValue(PlistDictionary{{"a", "1"}}));
    EXPECT_NE(PlistValue(Array{"a"}), PlistValue(Array{"a", "a"}));
    EXPECT_NE(PlistValue(Array{}), PlistValue(PlistDictionary{})) << "empty array is not an empty dictionary";
    EXPECT_NE(PlistValue(""), PlistValue(Array{}));
    EXPECT_NE(PlistValue(CommentedString("ID", "x")), PlistValue("ID"));
    EXPECT_EQ(PlistValue(CommentedString("ID", "x")), PlistValue(CommentedString("ID", "x")));
}
