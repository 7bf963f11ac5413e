// Tests of the XML reader: every element kind, and errors with their line.
#include "platform/plist/reader.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using plist::Array;
using plist::Data;
using plist::Dictionary;
using plist::Value;

// Parses one document that holds every element kind and a repeated key "s", then compares it with
// a dictionary built by hand. The whitespace-only string keeps its two spaces, the CDATA section
// joins the text around it, and the base64 split over two tab-indented lines still gives four
// bytes.
TEST(PlistXMLReader, ReadsEveryElementKind) {
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
	<key>s</key>
	<string>a &amp; b</string>
	<key>ws</key>
	<string>  </string>
	<key>cdata</key>
	<string>x<![CDATA[<y>]]>z</string>
	<key>i</key>
	<integer>-42</integer>
	<key>big</key>
	<integer>18446744073709551615</integer>
	<key>r</key>
	<real>1.5</real>
	<key>t</key>
	<true/>
	<key>f</key>
	<false/>
	<key>d</key>
	<date>2001-01-02T00:00:01Z</date>
	<key>epoch</key>
	<date>1970-01-01T00:00:00Z</date>
	<key>data</key>
	<data>
	AAEC
	/w==
	</data>
	<key>a</key>
	<array>
		<string>x</string>
		<integer>1</integer>
	</array>
	<key>empty</key>
	<dict/>
	<key>s</key>
	<string>later</string>
</dict>
</plist>
)";
    const Value v = plist::parseXML(xml);
    // Dates are seconds from 2001-01-01T00:00:00Z: one day and one second later is 86401, and the
    // 1970 epoch is -978307200. Integer{-1, true} is the bit pattern of -1 flagged unsigned, which
    // the text gives as 18446744073709551615.
    const Dictionary expected{
        {"s", "later"},
        {"ws", "  "},
        {"cdata", "x<y>z"},
        {"i", std::int64_t{-42}},
        {"big", plist::Integer{-1, true}},
        {"r", 1.5},
        {"t", true},
        {"f", false},
        {"d", plist::Date{86401}},
        {"epoch", plist::Date{-978307200}},
        {"data", Data{0x00, 0x01, 0x02, 0xFF}},
        {"a", Array{"x", 1}},
        {"empty", Dictionary{}},
    };
    EXPECT_EQ(v, Value(expected));
    // The repeated key "s" took the later value "later" but stays at the first position.
    EXPECT_EQ(v.asDictionary()->begin()->first, "s"); // the duplicate kept its first place
    EXPECT_EQ(v.asDictionary()->find("big")->asInteger()->unsignedValue(), 18446744073709551615u);
    // The format-detecting parse must reach the same value as parseXML.
    EXPECT_EQ(plist::parse(xml), v);
}

// Columns are 1-based. An element error points at the first letter of its name: "<integer>" after
// "<plist>" is column 9, and the second "<true/>" is column 16. A UTF-8 error points at the bad
// byte itself. A character reference to a surrogate is reported at its <string> element instead.
TEST(PlistXMLReader, RejectsBadInputWithLine) {
    // The two integer cases are one below the smallest int64 and one above the largest uint64.
    // Both lie just outside what a signed or unsigned integer can hold.
    const std::pair<std::string, const char*> cases[] = {
        {"<plist>\n<dict>\n<key>a</key>\n<string>x</dict>\n</plist>",
         "Malformed XML Start-end tags mismatch at line 4, column 12"},
        {"<plist>\n<dict>\n\t<key>a</key>\n</dict></plist>",
         "Missing value for key \"a\" at line 3, column 3"},
        {"<plist>\n<dict><string>a</string></dict></plist>",
         "Expected <key> in dictionary at line 2, column 8"},
        {"<plist>\n  <foo/></plist>", "Unknown element <foo> at line 2, column 4"},
        {"<plist><integer>12x</integer></plist>", "Invalid integer \"12x\" at line 1, column 9"},
        {"<plist><integer>-9223372036854775809</integer></plist>",
         "Invalid integer \"-9223372036854775809\" at line 1, column 9"},
        {"<plist><integer>18446744073709551616</integer></plist>",
         "Invalid integer \"18446744073709551616\" at line 1, column 9"},
        {"<plist><real>abc</real></plist>", "Invalid real number \"abc\" at line 1, column 9"},
        {"<plist><date>2001-01-01</date></plist>", "Invalid date \"2001-01-01\" at line 1, column 9"},
        {"<plist><data>A$</data></plist>", "Invalid base64 data at line 1, column 9"},
        {"<plist></plist>", "The plist element must hold exactly one value at line 1, column 2"},
        {"<plist><true/><true/></plist>",
         "The plist element must hold exactly one value at line 1, column 16"},
        {"<plist><string>a<b/></string></plist>",
         "Unexpected content in element <string> at line 1, column 18"},
        // Text that is no UTF-8, wherever it stands, as the text format refuses it.
        {"<plist><string>a\xFF</string></plist>", "Invalid UTF-8 at line 1, column 17"},
        {"<plist><dict><key>\xED\xA0\x80</key><true/></dict></plist>", "Invalid UTF-8 at line 1, column 19"},
        {"<plist>\n<!-- \xC3 -->\n<true/></plist>", "Invalid UTF-8 at line 2, column 6"},
        {"<plist><string>&#xD800;</string></plist>", "Invalid UTF-8 at line 1, column 9"},
    };
    // A throw of any other exception type escapes the try and fails the test. No throw at all is
    // reported as "no error".
    for (const auto& [xml, message] : cases) {
        SCOPED_TRACE(xml);
        try {
            plist::parseXML(xml);
            ADD_FAILURE() << "no error";
        } catch (const plist::ParseError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

// UTF-8 input, including a four-byte sequence, comes back byte for byte.
TEST(PlistXMLReader, ReadsUTF8AndConvertedEncodings) {
    EXPECT_EQ(plist::parseXML("<plist><string>caf\xC3\xA9 \xF0\x9F\x93\x81</string></plist>"),
              plist::Value("caf\xC3\xA9 \xF0\x9F\x93\x81"));
    // UTF-16 with its byte-order mark arrives as UTF-8.
    std::string utf16 = "\xFF\xFE";
    // Each byte becomes one 16-bit little-endian unit by adding a zero byte after it. The unit
    // 0x00E9 must come out as the two UTF-8 bytes "\xC3\xA9".
    for (char c : std::string("<plist><string>caf\xE9</string></plist>")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    EXPECT_EQ(plist::parseXML(utf16), plist::Value("caf\xC3\xA9"));
}

// nested(n) puts n empty arrays inside one another within <plist>.
TEST(PlistXMLReader, BoundsNesting) {
    auto nested = [](std::size_t depth) {
        std::string s = "<plist>";
        for (std::size_t i = 0; i < depth; ++i)
            s += "<array>";
        for (std::size_t i = 0; i < depth; ++i)
            s += "</array>";
        return s + "</plist>";
    };
    // A depth of exactly kMaxNestingDepth is accepted, and one level more throws.
    EXPECT_NO_THROW(plist::parseXML(nested(plist::kMaxNestingDepth)));
    EXPECT_THROW(plist::parseXML(nested(plist::kMaxNestingDepth + 1)), plist::ParseError);
    // A far deeper input also has to end in ParseError.
    EXPECT_THROW(plist::parseXML(nested(200000)), plist::ParseError);
}

} // namespace
