// Tests of the OpenStep text reader: each syntax feature, and each error with its position.
#include "platform/plist/reader.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string>

namespace {

using plist::Array;
using plist::Data;
using plist::Dictionary;
using plist::Value;

// One input and the value it must give, with name labelling the case in failure traces.
struct FeatureCase {
    const char* name;
    std::string text;
    Value expected;
};

TEST(PlistTextReader, ReadsEachSyntaxFeature) {
    // Scalars stay strings, since the reader gives numbers and YES no other type. \U may have
    // fewer than four hex digits, so \U41 is A. \101 and \12 are octal for A and a line feed. A
    // leading byte-order mark is skipped.
    const FeatureCase cases[] = {
        {"header and dictionary", "// !$*UTF8*$!\n{\n\ta = b;\n}\n", Dictionary{{"a", "b"}}},
        {"comments between all tokens", "{ /* c */ a /* c */ = /* c */ b /* c */ ; // line\n } // end",
         Dictionary{{"a", "b"}}},
        {"unquoted characters", "{ path = ../Foo/Bar-1.2_x$y:z+w; }",
         Dictionary{{"path", "../Foo/Bar-1.2_x$y:z+w"}}},
        {"scalars are strings", "{ n = 42; f = 1.5; b = YES; }",
         Dictionary{{"n", "42"}, {"f", "1.5"}, {"b", "YES"}}},
        {"simple escapes", R"("a\nb\tc\r\\\"\a\b\f\v")", Value("a\nb\tc\r\\\"\a\b\f\v")},
        {"single quotes", R"({ a = 'say "hi"'; b = 'it\'s'; })",
         Dictionary{{"a", "say \"hi\""}, {"b", "it's"}}},
        {"unicode escape", R"("caf\U00e9 \U41")", Value("caf\xC3\xA9 A")},
        {"surrogate pair", R"("\Ud83d\Ude00")", Value("\xF0\x9F\x98\x80")},
        {"octal escapes", R"("\101\12\341")", Value("A\n\xC3\x86")},
        {"data with spaces", "< 0fA1 b2\n 00 >", Value(Data{0x0F, 0xA1, 0xB2, 0x00})},
        {"empty data", "<>", Value(Data{})},
        {"arrays with and without trailing comma", "( a, \"b\", (c), {d = e;}, () )",
         Array{"a", "b", Array{"c"}, Dictionary{{"d", "e"}}, Array{}}},
        {"array without trailing comma", "(a,b)", Array{"a", "b"}},
        {"later duplicate key wins", "{ a = 1; b = 2; a = 3; }", Dictionary{{"a", "3"}, {"b", "2"}}},
        {"UTF-8 in strings and comments",
         "{ name = \"Gr\xC3\xB6\xC3\x9F"
         "e\"; /* \xC3\xBC"
         "ber */ }",
         Dictionary{{"name", "Gr\xC3\xB6\xC3\x9F"
                             "e"}}},
        {"string root", "\"abc\"", Value("abc")},
        {"empty quoted string", "{ a = \"\"; }", Dictionary{{"a", ""}}},
        {"byte-order mark", "\xEF\xBB\xBF{}", Dictionary{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value v;
        // ASSERT stops at the first case that throws, and the trace names it.
        ASSERT_NO_THROW(v = plist::parseText(c.text));
        EXPECT_EQ(v, c.expected);
    }
}

TEST(PlistTextReader, DuplicateKeyKeepsFirstPlace) {
    // Dictionary equality ignores order, so the repeated key's place is checked here: "a" keeps
    // its first place and takes the last value.
    const Value v = plist::parseText("{ a = 1; b = 2; a = 3; }");
    const Dictionary& d = *v.asDictionary();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d.begin()->first, "a");
    EXPECT_EQ(*d.begin()->second.asString(), "3");
}

struct ErrorCase {
    std::string text;
    const char* message;
};

TEST(PlistTextReader, RejectsBadInputWithPosition) {
    // Lines and columns count from 1. An unclosed container, string or comment is reported at its
    // opener, and a bad escape at its backslash. Columns count characters, not bytes: in "ä" x the
    // x is column 5, though it is the sixth byte.
    const ErrorCase cases[] = {
        {"", "The property list is empty at line 1, column 1"},
        {"  // only a comment\n", "The property list is empty at line 2, column 1"},
        {"{ a = b; ", "Dictionary is not closed at line 1, column 1"},
        {"{ a = ", "Dictionary is not closed at line 1, column 1"},
        {"{\n  a = \"abc", "Unterminated quoted string at line 2, column 7"},
        {"{ \xC3\xA4 = \"x", "Expected a string as dictionary key at line 1, column 3"},
        {"(\xC3\xA4)", "Unexpected character '\xC3\xA4' at line 1, column 2"},
        {"\"\xC3\xA4\" x", "Unexpected text after the root value at line 1, column 5"},
        {"{ a = \"\xC3\xA4\\", "Unterminated quoted string at line 1, column 7"},
        {"{ /* abc", "Unterminated comment at line 1, column 3"},
        {"{ a = \"x\\qy\"; }", "Invalid escape sequence at line 1, column 9"},
        {"\"\\U\"", "Invalid escape sequence at line 1, column 2"},
        {"\"\\777\"", "Invalid escape sequence at line 1, column 2"},
        {"\"\\Ud83d\"", "Unpaired UTF-16 surrogate in \\U escape at line 1, column 2"},
        {"\"\\Ude00\"", "Unpaired UTF-16 surrogate in \\U escape at line 1, column 2"},
        {"{ a = \"\xFF\"; }", "Invalid UTF-8 at line 1, column 8"},
        {"{ a = \"\xC3\"; }", "Invalid UTF-8 at line 1, column 8"},
        {"{ a = \"\xED\xA0\x80\"; }", "Invalid UTF-8 at line 1, column 8"},
        {"{ /* \xC0\xAF */ }", "Invalid UTF-8 at line 1, column 6"},
        {"// \xFE\n{}", "Invalid UTF-8 at line 1, column 4"},
        {"( a, b", "Array is not closed at line 1, column 1"},
        {"(\n(\n)", "Array is not closed at line 1, column 1"},
        {"{ a = b; } }", "Unexpected text after the root value at line 1, column 12"},
        {"{ a = b }", "Expected ';' after dictionary value at line 1, column 9"},
        {"{ a b; }", "Expected '=' after dictionary key at line 1, column 5"},
        {"( a b )", "Expected ',' or ')' in array at line 1, column 5"},
        {"( , )", "Unexpected character ',' at line 1, column 3"},
        {"{ = b; }", "Expected a string as dictionary key at line 1, column 3"},
        {")", "Unexpected character ')' at line 1, column 1"},
        {"{ a = \x01; }", "Unexpected character 0x01 at line 1, column 7"},
        {"< 0f1 >", "Data has an odd number of hex digits at line 1, column 7"},
        {"<0g>", "Invalid character in data at line 1, column 3"},
        {"(<00", "Data is not closed at line 1, column 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            plist::parseText(c.text);
            ADD_FAILURE() << "no error";
        } catch (const plist::ParseError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(PlistTextReader, ErrorCarriesLineColumnAndOffset) {
    try {
        // The ';' is at offset 15: two bytes for "{\n", eight for the first entry's line and five
        // for "\tc = ". The tab counts as one column, so the ';' is column 6.
        plist::parseText("{\n\ta = b;\n\tc = ;\n}");
        FAIL() << "no error";
    } catch (const plist::ParseError& e) {
        EXPECT_EQ(e.line(), 3u);
        EXPECT_EQ(e.column(), 6u);
        EXPECT_EQ(e.offset(), 15u);
        EXPECT_STREQ(e.what(), "Unexpected character ';' at line 3, column 6");
    }
}

TEST(PlistTextReader, BoundsNesting) {
    const std::size_t limit = plist::kMaxNestingDepth;
    // Exactly the limit of nested arrays, and of dictionaries built from the inside out, must
    // parse.
    EXPECT_NO_THROW(plist::parseText(std::string(limit, '(') + std::string(limit, ')')));
    std::string nested = "x";
    for (std::size_t i = 0; i < limit; ++i)
        nested = "{a=" + nested + ";}";
    EXPECT_NO_THROW(plist::parseText(nested));
    try {
        // One level more fails at the opener of level 513, which is column 513.
        plist::parseText(std::string(limit + 1, '(') + std::string(limit + 1, ')'));
        FAIL() << "no error";
    } catch (const plist::ParseError& e) {
        EXPECT_STREQ(e.what(), "Nesting is deeper than 512 levels at line 1, column 513");
    }
    // Far deeper input fails the same way instead of exhausting the stack.
    EXPECT_THROW(plist::parseText(std::string(1000000, '(')), plist::ParseError);
    EXPECT_THROW(plist::parseText(std::string(1000000, '{') + "a="), plist::ParseError);
}

// A project file large enough that its "objects" dictionary is parsed on several threads.
// `trap` puts a line break and what looks like an entry's start into every group's name.
std::string largeProject(std::size_t entries, bool trap = false) {
    // Even entries are one-line build files with a comment before '='. Odd entries are multi-line
    // groups whose name is a quoted string with escaped quotes; with trap, that string also holds
    // a line break followed by "\t\tK = {".
    std::string text = "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tobjects = {\n";
    for (std::size_t i = 0; i < entries; ++i) {
        const std::string id = "ID" + std::to_string(i);
        if (i % 2 == 0) {
            text += "\t\t" + id + " /* a.swift */ = {isa = PBXBuildFile; fileRef = R" + std::to_string(i) +
                    "; };\n";
        } else {
            text += "\t\t" + id +
                    " = {\n\t\t\tisa = PBXGroup;\n\t\t\tchildren = (\n\t\t\t\tA /* a */,\n\t\t\t);\n"
                    "\t\t\tname = \"G \\\"" +
                    std::to_string(i) + (trap ? "\n\t\tK = {" : "") + "\\\"\";\n\t\t};\n";
        }
    }
    // Closes "objects" and adds a key after it, so the root holds more than the split dictionary.
    return text + "\t};\n\trootObject = ID0;\n}\n";
}

std::string parseOutcome(const std::string& text, std::size_t threads, Value& value) {
    try {
        // The split names the dictionary "objects" and the prefix "\t\t". The outcome is "ok" or
        // the error message, so failures are compared as well as values.
        value = plist::parse(text, {threads, plist::SplitDictionary{"objects", "\t\t"}});
        return "ok";
    } catch (const plist::ParseError& e) {
        return e.what();
    }
}

// Splitting "objects" over threads must give the one-thread value and error, also where a guessed
// entry start lies inside a string or the input is broken in the middle of a run.
TEST(PlistTextReader, ParsesObjectsOnSeveralThreadsAsOnOne) {
    const std::string base = largeProject(20000);
    // ID10001 is an odd, multi-line entry about halfway through the 20000, so text inserted before
    // it falls mid-dictionary.
    const std::size_t middle = base.find("\t\tID10001 = {");
    ASSERT_NE(middle, std::string::npos);
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"well formed", base},
        {"duplicate identifiers across runs",
         base.substr(0, middle) + "\t\tID0 = {isa = X; };\n" + base.substr(middle)},
        {"entry-like lines inside strings", largeProject(20000, true)},
        {"missing semicolon", base.substr(0, middle) + "\t\tB = {isa = X; }\n" + base.substr(middle)},
        {"unterminated comment", base.substr(0, middle) + "/* open" + base.substr(middle)},
        {"trailing text after the root", base + "x"},
    };
    for (const Case& c : cases) {
        Value one, all;
        // Thread count 0 is compared with 1, both in outcome and in value. The value stays
        // default-constructed on both sides when parsing throws.
        EXPECT_EQ(parseOutcome(c.text, 0, all), parseOutcome(c.text, 1, one)) << c.name;
        EXPECT_EQ(all, one) << c.name;
    }
}

TEST(PlistTextReader, ContainersOfManySegmentsKeepTheirOrderAndRepeatedKeys) {
    // A container is moved off the parser's stack in segments of 32 MB as it grows: 2^21 nodes or
    // 2^20 entries. The list spans two segments and a rest, the dictionary one and a rest, and a key
    // of its first segment is repeated in its rest. Marked elements sit on each side of each seam.
    constexpr std::size_t kElements = (std::size_t(2) << 21) + 3;
    constexpr std::size_t kEntries = (std::size_t(1) << 20) + 3;
    // Index pairs straddle each seam: 2^21 - 1 and 2^21, and 2^22 - 1 and 2^22. The first and last
    // of the 2^22 + 3 elements are marked too.
    const std::size_t marked[] = {0, (1u << 21) - 1, 1u << 21, (1u << 22) - 1, 1u << 22, kElements - 1};
    std::string text = "{list = (";
    // Each element takes at least two bytes, and 16 per entry is a rough allowance for "kN=N;".
    text.reserve(2 * kElements + 16 * kEntries);
    for (std::size_t i = 0, next = 0; i < kElements; ++i) {
        // Because marked is sorted, one cursor meets each marked index in turn. Marked elements
        // are written as their index, all others as a.
        if (next < std::size(marked) && marked[next] == i) {
            text += std::to_string(i) + ",";
            ++next;
        } else {
            text += "a,";
        }
    }
    text += "); dictionary = {";
    for (std::size_t i = 0; i < kEntries; ++i) {
        const std::string number = std::to_string(i);
        text.append("k").append(number).append("=").append(number).append(";");
    }
    // Repeating k1 after the last entry must replace entry 1's value in place, leaving kEntries
    // entries.
    text += "k1 = last; }; }";

    const plist::Document document = plist::parseDocument(text);
    const plist::Node* list = document.root().find("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), kElements);
    for (std::size_t i : marked) {
        EXPECT_EQ(list->elements()[i].text(), std::to_string(i));
        // The element after a marked one must be "a" unless it is itself marked, as at each seam.
        if (i + 1 < kElements && i + 1 != (1u << 21) && i + 1 != (1u << 22)) {
            EXPECT_EQ(list->elements()[i + 1].text(), "a") << i;
        }
    }
    const plist::Node* dictionary = document.root().find("dictionary");
    ASSERT_NE(dictionary, nullptr);
    ASSERT_EQ(dictionary->size(), kEntries);
    // Entry 1 is skipped because its value was replaced. 2^20 - 1 and 2^20 sit on either side of
    // the dictionary's seam.
    for (std::size_t i :
         {std::size_t(0), std::size_t(2), (std::size_t(1) << 20) - 1, std::size_t(1) << 20, kEntries - 1}) {
        EXPECT_EQ(dictionary->entries()[i].key.text(), "k" + std::to_string(i));
        EXPECT_EQ(dictionary->entries()[i].value.text(), std::to_string(i));
    }
    EXPECT_EQ(dictionary->entries()[1].key.text(), "k1");
    EXPECT_EQ(dictionary->entries()[1].value.text(), "last");
}

TEST(PlistFormat, DetectsFormatByContent) {
    EXPECT_EQ(plist::detectFormat("bplist00rest"), plist::Format::Binary);
    // XML is recognised by a declaration, a DOCTYPE or a plist element, even after a byte-order
    // mark and whitespace. A leading '<' alone means text data.
    EXPECT_EQ(plist::detectFormat("<?xml version=\"1.0\"?><plist/>"), plist::Format::XML);
    EXPECT_EQ(plist::detectFormat("\xEF\xBB\xBF \n<!DOCTYPE plist PUBLIC>"), plist::Format::XML);
    EXPECT_EQ(plist::detectFormat("<plist version=\"1.0\">"), plist::Format::XML);
    EXPECT_EQ(plist::detectFormat("<0fa1>"), plist::Format::Text);
    EXPECT_EQ(plist::detectFormat("// !$*UTF8*$!\n{}"), plist::Format::Text);
    // parse reads each input in the format it detects.
    EXPECT_EQ(plist::parse("<0fa1>"), Value(Data{0x0F, 0xA1}));
    EXPECT_EQ(plist::parse("<plist><string>x</string></plist>"), Value("x"));
}

} // namespace
