// Tests of build rules: decoding defaults, the 0/1 flags, entry and equality.
#include "project-file/objects/tests/builds_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::decodeOne;
using loomfile::testing::errorOf;

// Decodes a dictionary holding only fileType. The expectations show which keys fall back to a
// plain value: compilerSpec becomes empty, isEditable becomes false and outputFiles becomes an
// empty array. runOncePerArchitecture and inputFiles stay absent as optionals.
TEST(PBXBuildRule, MissingKeysTakeTheirDefaultsAndTheEntryWritesTheRequiredOnes) {
    auto rule = decodeOne<PBXBuildRule>("{fileType = pattern.proxy; }");
    EXPECT_EQ(rule->compilerSpec, "");
    EXPECT_EQ(rule->fileType, "pattern.proxy");
    EXPECT_FALSE(rule->isEditable);
    EXPECT_TRUE(rule->outputFiles.empty());
    EXPECT_EQ(rule->runOncePerArchitecture, std::nullopt);
    EXPECT_EQ(rule->inputFiles, std::nullopt);

    // The entry always writes isa, compilerSpec, fileType, isEditable and outputFiles, even when
    // they hold their fallback values. The absent optionals get no key at all, so the expected
    // dictionary has exactly five keys.
    PlistEntry entry = rule->plistEntry("ID");
    EXPECT_EQ(entry.key, CommentedString("ID", "PBXBuildRule"));
    EXPECT_EQ(*entry.value.asDictionary(),
              (PlistDictionary{{"isa", PlistValue("PBXBuildRule")},
                               {"compilerSpec", PlistValue("")},
                               {"fileType", PlistValue("pattern.proxy")},
                               {"isEditable", PlistValue("0")},
                               {"outputFiles", PlistValue(PlistValue::Array{})}}));
}

// One dictionary sets every key, so the comparison below checks each field's round trip. This
// includes the Bool flags, which are written back as the strings "1" and "0", and the script text
// with its escaped quotes and newline.
TEST(PBXBuildRule, EveryFieldDecodesAndIsWrittenBack) {
    auto rule = decodeOne<PBXBuildRule>(R"({
        compilerSpec = com.apple.compilers.proxy.script; filePatterns = "*.gen"; fileType = pattern.proxy;
        isEditable = 1; name = "Generate"; outputFiles = ("$(DERIVED_FILE_DIR)/$(INPUT_FILE_BASE).swift");
        inputFiles = (tool); outputFilesCompilerFlags = ("-w"); script = "gen \"$INPUT_FILE_PATH\"\n";
        runOncePerArchitecture = 0;
    })");
    EXPECT_TRUE(rule->isEditable);
    // A present runOncePerArchitecture of 0 decodes to false, not to an absent value, and the
    // entry writes it back as "0".
    EXPECT_EQ(rule->runOncePerArchitecture, false);

    PlistEntry entry = rule->plistEntry("ID");
    EXPECT_EQ(entry.key, CommentedString("ID", "PBXBuildRule")) << "the name never comments the key";
    const PlistDictionary expected{
        {"isa", PlistValue("PBXBuildRule")},
        {"compilerSpec", PlistValue("com.apple.compilers.proxy.script")},
        {"filePatterns", PlistValue("*.gen")},
        {"fileType", PlistValue("pattern.proxy")},
        {"isEditable", PlistValue("1")},
        {"name", PlistValue("Generate")},
        {"outputFiles",
         PlistValue(PlistValue::Array{PlistValue("$(DERIVED_FILE_DIR)/$(INPUT_FILE_BASE).swift")})},
        {"inputFiles", PlistValue(PlistValue::Array{PlistValue("tool")})},
        {"outputFilesCompilerFlags", PlistValue(PlistValue::Array{PlistValue("-w")})},
        {"script", PlistValue("gen \"$INPUT_FILE_PATH\"\n")},
        {"runOncePerArchitecture", PlistValue("0")},
    };
    EXPECT_EQ(*entry.value.asDictionary(), expected);
}

// The error text carries the coding path: the identifier "ID" joined to the failing key, then the
// reason.
TEST(PBXBuildRule, FlagsOtherThanZeroOrOneAndMistypedKeysFail) {
    EXPECT_EQ(
        errorOf([] { decodeOne<PBXBuildRule>("{isEditable = 2;}"); }),
        "dataCorrupted at ID.isEditable: Expected to decode Bool but found a number that is not 0 or 1");
    EXPECT_EQ(errorOf([] { decodeOne<PBXBuildRule>("{runOncePerArchitecture = 3;}"); }),
              "dataCorrupted at ID.runOncePerArchitecture: Expected to decode Bool but found a number that "
              "is not 0 or 1");
    // A flag that is no decimal number counts as missing.
    EXPECT_FALSE(decodeOne<PBXBuildRule>("{isEditable = true;}")->isEditable);
    EXPECT_EQ(decodeOne<PBXBuildRule>("{runOncePerArchitecture = x;}")->runOncePerArchitecture, std::nullopt);
    // Each dictionary gives a key a value of the wrong shape: an array for a string, a string for
    // an array, a dictionary for an array, and an array for a flag. Unlike a non-numeric flag
    // string, these throw a DecodingError instead of reading as absent.
    for (const char* dictionary :
         {"{compilerSpec = (a);}", "{outputFiles = a;}", "{inputFiles = {a = b;};}", "{isEditable = (1);}"})
        EXPECT_THROW(decodeOne<PBXBuildRule>(dictionary), coding::DecodingError) << dictionary;
}

// a and b are separate objects built from the same arguments, so a == b holding shows that
// equality looks at field values only.
TEST(PBXBuildRule, EqualityComparesFieldsNotIdentifiers) {
    PBXBuildRule a("spec", "type", false, std::nullopt, std::string("n"));
    PBXBuildRule b("spec", "type", false, std::nullopt, std::string("n"));
    // c differs from a only by passing false as its tenth argument where a leaves that field
    // absent, which is what the failing comparison below detects.
    PBXBuildRule c("spec", "type", false, std::nullopt, std::string("n"), {}, std::nullopt, std::nullopt,
                   std::nullopt, false);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c) << "absent and false differ";
}
