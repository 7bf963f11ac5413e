// Golden-text tests of the project-file layout: header, sections, entries in both forms, key order.
#include "project-file/core/project_text.h"

#include <gtest/gtest.h>

using loomfile::CommentedString;
using loomfile::PlistDictionary;
using loomfile::PlistValue;
using Array = PlistValue::Array;

namespace {

// Appends a single object entry to an empty string, so each expectation holds just that entry.
std::string entry(const CommentedString& key, const PlistValue& value, bool multiline) {
    std::string out;
    loomfile::appendObjectEntry(out, key, value, multiline);
    return out;
}

} // namespace

// The PBXGroup fields are given with sourceTree first. The expected text still writes isa first
// and the rest in key order.
TEST(ProjectText, WritesAWholeDocumentInTheIDELayout) {
    std::string out;
    loomfile::appendHeader(out, 1, 46);
    loomfile::appendSectionBegin(out, "PBXBuildFile");
    loomfile::appendObjectEntry(
        out, CommentedString("ID1", "main.m in Sources"),
        PlistDictionary{{"fileRef", CommentedString("ID2", "main.m")}, {"isa", "PBXBuildFile"}},
        /*multiline=*/false);
    loomfile::appendSectionEnd(out, "PBXBuildFile");
    loomfile::appendSectionBegin(out, "PBXGroup");
    loomfile::appendObjectEntry(out, "ID3",
                                PlistDictionary{{"sourceTree", "<group>"},
                                                {"children", Array{CommentedString("ID2", "main.m")}},
                                                {"isa", "PBXGroup"}},
                                /*multiline=*/true);
    loomfile::appendSectionEnd(out, "PBXGroup");
    loomfile::appendFooter(out, "ID6");

    // Entries sit at two tabs and fields at three. Each section begins after a blank line, and the
    // footer adds the "Project object" comment to the root identifier.
    EXPECT_EQ(out, "// !$*UTF8*$!\n"
                   "{\n"
                   "\tarchiveVersion = 1;\n"
                   "\tclasses = {\n"
                   "\t};\n"
                   "\tobjectVersion = 46;\n"
                   "\tobjects = {\n"
                   "\n"
                   "/* Begin PBXBuildFile section */\n"
                   "\t\tID1 /* main.m in Sources */ = {isa = PBXBuildFile; fileRef = ID2 /* main.m */; };\n"
                   "/* End PBXBuildFile section */\n"
                   "\n"
                   "/* Begin PBXGroup section */\n"
                   "\t\tID3 = {\n"
                   "\t\t\tisa = PBXGroup;\n"
                   "\t\t\tchildren = (\n"
                   "\t\t\t\tID2 /* main.m */,\n"
                   "\t\t\t);\n"
                   "\t\t\tsourceTree = \"<group>\";\n"
                   "\t\t};\n"
                   "/* End PBXGroup section */\n"
                   "\t};\n"
                   "\trootObject = ID6 /* Project object */;\n"
                   "}\n");
}

// In multi-line form, an empty array or dictionary still opens on its field's line. It closes on
// the next line at the field's indentation.
TEST(ProjectText, MultiLineEmptyContainersCloseOnTheFieldsIndentation) {
    EXPECT_EQ(entry("P1",
                    PlistDictionary{
                        {"isa", "PBXSourcesBuildPhase"}, {"files", Array{}}, {"settings", PlistDictionary{}}},
                    true),
              "\t\tP1 = {\n"
              "\t\t\tisa = PBXSourcesBuildPhase;\n"
              "\t\t\tfiles = (\n"
              "\t\t\t);\n"
              "\t\t\tsettings = {\n"
              "\t\t\t};\n"
              "\t\t};\n");
    // An empty entry dictionary gives an opening line and a closing line at the entry's
    // indentation.
    EXPECT_EQ(entry("P1", PlistDictionary{}, true), "\t\tP1 = {\n\t\t};\n");
}

// In one-line form, every array element, including the last, is followed by ", ", and every
// dictionary field by "; ". "b c" and "-fno-objc-arc" are quoted because of the space and the
// hyphen.
TEST(ProjectText, OneLineContainersEndEveryElementWithCommaAndSpace) {
    EXPECT_EQ(entry(CommentedString("F1", "a.m"),
                    PlistDictionary{{"isa", "PBXBuildFile"},
                                    {"settings", PlistDictionary{{"ATTRIBUTES", Array{"Public"}},
                                                                 {"COMPILER_FLAGS", "-fno-objc-arc"}}},
                                    {"list", Array{"a", "b c"}},
                                    {"empty", Array{}},
                                    {"none", PlistDictionary{}}},
                    false),
              "\t\tF1 /* a.m */ = {isa = PBXBuildFile; empty = (); list = (a, \"b c\", ); none = {}; "
              "settings = {ATTRIBUTES = (Public, ); COMPILER_FLAGS = \"-fno-objc-arc\"; }; };\n");
}

// isa comes first, then byte order, so '9' (57) < 'A' (65) < 'Z' (90) < '_' (95) < 'a' (97).
// "isaac" sorts as an ordinary key and is not taken for isa.
TEST(ProjectText, IsaSortsFirstAndOtherKeysInCodePointOrder) {
    PlistDictionary value;
    for (const char* key : {"zeta", "_under", "Alpha", "isa", "alpha", "Zulu", "9lives", "isaac"})
        value.set(key, "v");
    EXPECT_EQ(entry("K", value, false), "\t\tK = {isa = v; 9lives = v; Alpha = v; Zulu = v; _under = v; "
                                        "alpha = v; isaac = v; zeta = v; };\n");
}

// Two keys with the text "k" but different comments both appear, here "first" before "second".
TEST(ProjectText, KeysWithEqualTextAreAllWritten) {
    PlistDictionary value;
    value.set(CommentedString("k", "first"), "1");
    value.set(CommentedString("k", "second"), "2");
    EXPECT_EQ(entry("K", value, false), "\t\tK = {k /* first */ = 1; k /* second */ = 2; };\n");
}

TEST(ProjectText, ScalarsUseValidStringAndCommentsStayUnescaped) {
    EXPECT_EQ(entry(CommentedString("ID-1", "a \"b\" */"),
                    PlistDictionary{{"isa", "XCBuildConfiguration"},
                                    {"buildSettings", PlistDictionary{{"ENABLE_TESTABILITY", "true"},
                                                                      {"OTHER", "false"},
                                                                      {"PRODUCT_NAME", "$(TARGET_NAME)"},
                                                                      {"SCRIPT", "echo \"hi\"\n"}}},
                                    {"name", "Debug"}},
                    true),
              "\t\t\"ID-1\" /* a \"b\" */ */ = {\n"
              "\t\t\tisa = XCBuildConfiguration;\n"
              "\t\t\tbuildSettings = {\n"
              "\t\t\t\tENABLE_TESTABILITY = YES;\n"
              "\t\t\t\tOTHER = NO;\n"
              "\t\t\t\tPRODUCT_NAME = \"$(TARGET_NAME)\";\n"
              "\t\t\t\tSCRIPT = \"echo \\\"hi\\\"\\n\";\n"
              "\t\t\t};\n"
              "\t\t\tname = Debug;\n"
              "\t\t};\n");
}

// Multi-line nesting puts each nested container on its own lines one tab deeper, closing with "},"
// or "),". One-line nesting keeps everything inline. In both forms, nested keys are sorted, so
// ProductGroup comes before ProjectRef.
TEST(ProjectText, DictionariesAndArraysNestInsideArraysInBothForms) {
    const PlistValue references = Array{
        PlistDictionary{{"ProjectRef", CommentedString("R1", "Other.xcodeproj")},
                        {"ProductGroup", CommentedString("G1", "Products")}},
        Array{"x"},
    };
    EXPECT_EQ(entry("P", PlistDictionary{{"isa", "PBXProject"}, {"projectReferences", references}}, true),
              "\t\tP = {\n"
              "\t\t\tisa = PBXProject;\n"
              "\t\t\tprojectReferences = (\n"
              "\t\t\t\t{\n"
              "\t\t\t\t\tProductGroup = G1 /* Products */;\n"
              "\t\t\t\t\tProjectRef = R1 /* Other.xcodeproj */;\n"
              "\t\t\t\t},\n"
              "\t\t\t\t(\n"
              "\t\t\t\t\tx,\n"
              "\t\t\t\t),\n"
              "\t\t\t);\n"
              "\t\t};\n");
    EXPECT_EQ(entry("P", PlistDictionary{{"isa", "PBXFileReference"}, {"refs", references}}, false),
              "\t\tP = {isa = PBXFileReference; refs = ({ProductGroup = G1 /* Products */; "
              "ProjectRef = R1 /* Other.xcodeproj */; }, (x, ), ); };\n");
}

// A hundred keys are inserted in descending order, with isa last, and must come out ascending with
// isa first. Zero-padding makes text order match numeric order.
TEST(ProjectText, LargeDictionariesSortLikeSmallOnes) {
    PlistDictionary settings;
    std::string expected = "\t\tS = {isa = XCBuildConfiguration; ";
    for (int i = 99; i >= 0; --i)
        settings.set("KEY_" + std::string(i < 10 ? "0" : "") + std::to_string(i), "v");
    for (int i = 0; i < 100; ++i)
        expected += "KEY_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + " = v; ";
    settings.set("isa", "XCBuildConfiguration");
    expected += "};\n";
    EXPECT_EQ(entry("S", settings, false), expected);
}

// Section names are written as given. The root identifier "TEMP_1-2" is quoted because of its
// hyphen.
TEST(ProjectText, SectionsAndFooterQuoteIdentifiersThatNeedIt) {
    std::string out;
    loomfile::appendSectionBegin(out, "XCVersionGroup");
    loomfile::appendSectionEnd(out, "XCVersionGroup");
    loomfile::appendFooter(out, "TEMP_1-2");
    EXPECT_EQ(out, "\n/* Begin XCVersionGroup section */\n/* End XCVersionGroup section */\n"
                   "\t};\n\trootObject = \"TEMP_1-2\" /* Project object */;\n}\n");
}
