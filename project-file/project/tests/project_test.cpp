// The root project: decoding, target attributes, resolving views, the entry and equality.
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/native_target.h"
#include "project-file/project/project.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/tests/project_test_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::Decoded;
using loomfile::testing::entryText;
using loomfile::testing::errorOf;

namespace {

// The keys a project needs in order to decode; every other key is optional.
const std::string kRequired =
    "isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = \"Xcode 3.2\"; mainGroup = G1;";

std::shared_ptr<PBXProject> decodeProject(Decoded& d, const std::string& keys) {
    return d.decode<PBXProject>("P1", "{" + kRequired + " " + keys + "}");
}

/// The text of one key's entry ("key = value;") inside the project's entry, or "" when absent.
std::string keyText(const PBXProject& project, const std::string& key) {
    std::string entry = entryText(project);
    // The leading "; " and the trailing " = " make this match only a whole key. For example, ";
    // projectRoot = " never matches inside "projectRoots = ". The first key can match because it
    // always follows "isa = PBXProject".
    std::size_t start = entry.find("; " + key + " = ");
    if (start == std::string::npos)
        return "";
    // Skips the "; " so the result starts at the key name.
    start += 2;
    // Values nest brackets; the key's text ends at the ";" that closes it at depth zero.
    int depth = 0;
    bool quoted = false;
    for (std::size_t i = start; i < entry.size(); ++i) {
        char c = entry[i];
        // Quote toggling skips escaped quotes, so brackets and semicolons inside quoted text do
        // not change the depth. entry[i - 1] is always in range because start is at least 2.
        if (c == '"' && entry[i - 1] != '\\')
            quoted = !quoted;
        if (quoted)
            continue;
        if (c == '{' || c == '(')
            ++depth;
        if (c == '}' || c == ')')
            --depth;
        // For "attributes = {TargetAttributes = {}; };", the inner ";" is at depth 1, so only the
        // final ";" at depth 0 ends the text.
        if (c == ';' && depth == 0)
            return entry.substr(start, i - start + 1);
    }
    return "";
}

} // namespace

// With only the required keys, the name is empty, hasScannedForEncodings is 0 and
// packageReferences is present but empty. The written entry adds defaults the input lacked: an
// empty TargetAttributes, hasScannedForEncodings, projectDirPath, projectRoot and an empty targets
// list. L1's comment is built from the project's empty name even though L1 is not decoded.
TEST(PBXProject, DecodesWithRequiredKeysOnly) {
    Decoded d;
    auto project = decodeProject(d, "");
    EXPECT_EQ(project->name, "");
    EXPECT_EQ(project->compatibilityVersion, "Xcode 3.2");
    EXPECT_EQ(project->hasScannedForEncodings, 0);
    EXPECT_EQ(project->developmentRegion, std::nullopt);
    EXPECT_EQ(project->productsGroupReference, nullptr);
    EXPECT_TRUE(project->knownRegions.empty());
    EXPECT_TRUE(project->projectReferences.empty());
    EXPECT_TRUE(project->projectRoots.empty());
    EXPECT_TRUE(project->targetReferences.empty());
    EXPECT_TRUE(project->attributes.empty());
    EXPECT_TRUE(project->targetAttributeReferences.empty());
    ASSERT_TRUE(project->packageReferences.has_value());
    EXPECT_TRUE(project->packageReferences->empty());
    EXPECT_EQ(entryText(*project),
              "P1 /* Project object */ = {isa = PBXProject; attributes = {TargetAttributes = {}; }; "
              "buildConfigurationList = L1 /* Build configuration list for PBXProject \"\" */; "
              "compatibilityVersion = \"Xcode 3.2\"; hasScannedForEncodings = 0; mainGroup = G1; "
              "projectDirPath = \"\"; projectRoot = \"\"; targets = (); };");
}

// A missing compatibilityVersion decodes as nullopt and is omitted on writing. When one is present
// it is written back quoted.
TEST(PBXProject, NewerFilesWithoutCompatibilityVersionReadAndWriteWithoutIt) {
    Decoded d;
    auto project =
        d.decode<PBXProject>("P1", "{isa = PBXProject; buildConfigurationList = L1; mainGroup = G1;}");
    EXPECT_EQ(project->compatibilityVersion, std::nullopt);
    EXPECT_EQ(keyText(*project, "compatibilityVersion"), "");
    EXPECT_EQ(keyText(*decodeProject(d, ""), "compatibilityVersion"),
              "compatibilityVersion = \"Xcode 3.2\";");
}

// Each message gives the error kind, then the coding path, with "Index n" for array positions,
// then the reason. Missing required keys are keyNotFound; values of the wrong shape are
// typeMismatch.
TEST(PBXProject, DecodingErrors) {
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"{isa = PBXProject; compatibilityVersion = x; mainGroup = G1;}",
         "keyNotFound at objects.P1: No value associated with key \"buildConfigurationList\"."},
        {"{isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = x;}",
         "keyNotFound at objects.P1: No value associated with key \"mainGroup\"."},
        {"{" + kRequired + " attributes = abc;}", "typeMismatch at objects.P1.attributes: Expected to decode "
                                                  "Dictionary<String, Any> but found a string instead."},
        {"{" + kRequired + " mainGroup = {a = b;};}",
         "typeMismatch at objects.P1.mainGroup: Expected to decode String but found a dictionary instead."},
        {"{" + kRequired + " projectReferences = (abc);}",
         "typeMismatch at objects.P1.projectReferences.Index 0: Expected to decode Dictionary<String, Any> "
         "but found "
         "a string instead."},
        {"{" + kRequired + " projectReferences = ({ProjectRef = (F1);});}",
         "typeMismatch at objects.P1.projectReferences.Index 0.ProjectRef: Expected to decode String but "
         "found an "
         "array instead."},
    };
    for (const auto& c : cases) {
        Decoded d;
        EXPECT_EQ(errorOf([&] { d.decode<PBXProject>("P1", c.text); }), c.message) << c.text;
    }
}

// The value is parsed as a signed decimal with an optional sign. Text that is not fully numeric,
// or is out of int64 range, becomes 0 rather than an error. For example, "1a" and "-" give 0, and
// 9223372036854775807 is kept while one more gives 0.
TEST(PBXProject, HasScannedForEncodingsIsASignedDecimalText) {
    struct Case {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"1", 1},
        {"0", 0},
        {"\"+4\"", 4},
        {"\"-3\"", -3},
        {"abc", 0},
        {"\"\"", 0},
        {"1a", 0},
        {"\"-\"", 0},
        {"99999999999999999999", 0},
        {"9223372036854775807", 9223372036854775807},
        {"\"-9223372036854775808\"", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", 0},
    };
    for (const auto& c : cases) {
        Decoded d;
        auto project = decodeProject(d, std::string("hasScannedForEncodings = ") + c.text + ";");
        EXPECT_EQ(project->hasScannedForEncodings, c.value) << c.text;
        // Written back, negatives are quoted and other values are bare, so "+4" comes back as 4.
        EXPECT_EQ(keyText(*project, "hasScannedForEncodings"),
                  "hasScannedForEncodings = " +
                      (c.value < 0 ? "\"" + std::to_string(c.value) + "\"" : std::to_string(c.value)) + ";");
    }
}

// One root is written as projectRoot and several as projectRoots. projectRoots wins when both keys
// are present, and an empty list writes projectRoot = "".
TEST(PBXProject, ProjectRootsAreWrittenAsOneRootOrAList) {
    struct Case {
        std::string keys;
        std::vector<std::string> roots;
        std::string rootKey, rootText;
    } cases[] = {
        {"projectRoots = (a);", {"a"}, "projectRoot", "projectRoot = a;"},
        {"projectRoot = b;", {"b"}, "projectRoot", "projectRoot = b;"},
        {"projectRoots = (a, b);", {"a", "b"}, "projectRoots", "projectRoots = (a, b, );"},
        {"projectRoots = (a, b); projectRoot = c;", {"a", "b"}, "projectRoots", "projectRoots = (a, b, );"},
        {"projectRoots = ();", {}, "projectRoot", "projectRoot = \"\";"},
    };
    for (const auto& c : cases) {
        Decoded d;
        auto project = decodeProject(d, c.keys);
        EXPECT_EQ(project->projectRoots, c.roots) << c.keys;
        EXPECT_EQ(keyText(*project, c.rootKey), c.rootText) << c.keys;
        // Only one of the two root keys ever appears in the written entry.
        EXPECT_EQ(keyText(*project, c.rootKey == "projectRoot" ? "projectRoots" : "projectRoot"), "")
            << c.keys;
    }
}

// TargetAttributes is split out of attributes into one entry per key, including T9, which is
// neither a listed target nor decoded. The resolved view drops T9, but writing merges both entries
// back inside attributes.
TEST(PBXProject, TargetAttributesAreSplitOutByTarget) {
    Decoded d;
    auto project = decodeProject(
        d, "targets = (T1); attributes = {LastUpgradeCheck = 1240; "
           "TargetAttributes = {T1 = {CreatedOnToolsVersion = 12.4;}; T9 = {DevelopmentTeam = ABC;};};};");
    auto target = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App;}");
    EXPECT_EQ(project->attributes, (plist::Dictionary{{"LastUpgradeCheck", "1240"}}));
    ASSERT_EQ(project->targetAttributeReferences.size(), 2u);
    EXPECT_EQ(project->attributesFor(*target), (plist::Dictionary{{"CreatedOnToolsVersion", "12.4"}}));
    auto resolved = project->targetAttributes();
    ASSERT_EQ(resolved.size(), 1u);
    EXPECT_EQ(resolved[0].first, target.get());
    EXPECT_EQ(
        keyText(*project, "attributes"),
        "attributes = {LastUpgradeCheck = 1240; TargetAttributes = {T1 = {CreatedOnToolsVersion = 12.4; }; "
        "T9 = {DevelopmentTeam = ABC; }; }; };");
}

// When TargetAttributes is not a dictionary of dictionaries, it stays among the attributes and no
// per-target entries are made. The written TargetAttributes comes from the empty per-target list,
// not from the kept value.
TEST(PBXProject, MalformedTargetAttributesStayAmongTheAttributes) {
    for (std::string value : {"abc", "{T1 = abc;}", "(a)"}) {
        Decoded d;
        auto project = decodeProject(d, "attributes = {TargetAttributes = " + value + ";};");
        EXPECT_TRUE(project->targetAttributeReferences.empty()) << value;
        EXPECT_TRUE(project->attributes.contains("TargetAttributes")) << value;
        EXPECT_EQ(keyText(*project, "attributes"), "attributes = {TargetAttributes = {}; };") << value;
    }
}

// Reference comments come from the resolved objects: a group's path or name, a file's path, a
// target's name, and a package's repository name. The unresolvable target T9 is written without a
// comment, and the unresolvable package R9 is left out.
TEST(PBXProject, EntryCommentsComeFromResolvedObjects) {
    Decoded d;
    auto project = decodeProject(
        d,
        "name = Demo; productRefGroup = G2; developmentRegion = en; knownRegions = (en, Base, \"zh-Hans\"); "
        "targets = (T1, T9); packageReferences = (R1, R9); projectDirPath = sub; "
        "projectReferences = ({ProductGroup = G2; ProjectRef = F1;}, {ProductGroup = G2;});");
    d.decode<PBXGroup>("G1", "{isa = PBXGroup; path = Sources; children = ();}");
    d.decode<PBXGroup>("G2", "{isa = PBXGroup; name = Products; children = ();}");
    d.decode<PBXFileReference>("F1", "{isa = PBXFileReference; path = Other.xcodeproj;}");
    d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App;}");
    d.decode<XCRemoteSwiftPackageReference>("R1", "{isa = XCRemoteSwiftPackageReference; "
                                                  "repositoryURL = \"https://github.com/o/Kit.git\";}");
    EXPECT_EQ(entryText(*project),
              "P1 /* Project object */ = {isa = PBXProject; attributes = {TargetAttributes = {}; }; "
              "buildConfigurationList = L1 /* Build configuration list for PBXProject \"Demo\" */; "
              "compatibilityVersion = \"Xcode 3.2\"; developmentRegion = en; hasScannedForEncodings = 0; "
              "knownRegions = (en, Base, \"zh-Hans\", ); mainGroup = G1 /* Sources */; "
              "packageReferences = (R1 /* XCRemoteSwiftPackageReference \"Kit\" */, ); productRefGroup = G2 "
              "/* Products */; "
              "projectDirPath = sub; projectReferences = ({ProductGroup = G2 /* Products */; "
              "ProjectRef = F1 /* Other.xcodeproj */; }, ); projectRoot = \"\"; "
              "targets = (T1 /* App */, T9, ); };");
    // The targets and packages views skip references that do not resolve.
    EXPECT_EQ(project->targets().size(), 1u);
    EXPECT_EQ(project->packages().size(), 1u);
    EXPECT_EQ(project->mainGroup()->uuid(), "G1");
    EXPECT_EQ(project->productsGroup()->uuid(), "G2");
}

// A project reference dictionary is kept whole when decoded, unknown key included. It is written
// only when it has both ProductGroup and ProjectRef, so here the written list is empty.
TEST(PBXProject, ProjectReferencesWithoutBothKeysAreNotWritten) {
    Decoded d;
    auto project = decodeProject(d, "projectReferences = ({ProductGroup = G2; Other = X;});");
    ASSERT_EQ(project->projectReferences.size(), 1u);
    EXPECT_EQ(project->projectReferences[0].size(), 2u);
    EXPECT_EQ(keyText(*project, "projectReferences"), "projectReferences = ();");
}

// Unlike the targets and packages views, projects() throws when a value does not resolve instead
// of skipping it. Once F1 exists, each key maps to its resolved object.
TEST(PBXProject, ProjectsViewFailsOnAnUnresolvableValue) {
    Decoded d;
    auto project = decodeProject(d, "projectReferences = ({ProductGroup = G2; ProjectRef = F1;});");
    auto group = d.decode<PBXGroup>("G2", "{isa = PBXGroup; children = ();}");
    EXPECT_EQ(errorOf([&] { project->projects(); }), "PBXObject with reference \"F1\" not found.");
    auto file = d.decode<PBXFileReference>("F1", "{isa = PBXFileReference; path = Other.xcodeproj;}");
    auto projects = project->projects();
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].at("ProductGroup"), group.get());
    EXPECT_EQ(projects[0].at("ProjectRef"), file.get());
}

TEST(PBXProject, SettersChangeTheEntry) {
    Decoded d;
    auto project = decodeProject(d, "productRefGroup = G2; packageReferences = (R1); targets = (T1); "
                                    "attributes = {TargetAttributes = {T1 = {A = 1;}; T9 = {B = 2;};};};");
    d.decode<XCRemoteSwiftPackageReference>("R1",
                                            "{isa = XCRemoteSwiftPackageReference; repositoryURL = x;}");
    auto target = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App;}");
    auto other = d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = Other;}");

    // A null products group removes productRefGroup from the entry. An empty package list omits
    // packageReferences from the entry, yet the optional stays engaged.
    project->setProductsGroup(nullptr);
    project->setPackages({});
    EXPECT_EQ(keyText(*project, "productRefGroup"), "");
    EXPECT_EQ(keyText(*project, "packageReferences"), "");
    ASSERT_TRUE(project->packageReferences.has_value());

    // setTargetAttributes replaces the whole per-target list, so T1 and T9 are gone and only T2 is
    // written.
    project->setTargetAttributes({{other.get(), plist::Dictionary{{"C", "3"}}}});
    EXPECT_EQ(keyText(*project, "attributes"), "attributes = {TargetAttributes = {T2 = {C = 3; }; }; };");
    EXPECT_EQ(project->attributesFor(*target), std::nullopt);

    // Targets are written in the order given.
    project->setTargets({other.get(), target.get()});
    EXPECT_EQ(keyText(*project, "targets"), "targets = (T2 /* Other */, T1 /* App */, );");
}

// A constructed project gets a TEMP_ identifier and stores each object it is given as a reference
// to that object's uuid. A literal TargetAttributes value is kept in attributes, apart from the
// per-target list.
TEST(PBXProject, NewProjectKeepsTheObjectsReferences) {
    XCConfigurationList list;
    PBXGroup mainGroup;
    PBXGroup products({}, std::nullopt, std::string("Products"));
    PBXNativeTarget target("App");
    XCRemoteSwiftPackageReference package("https://github.com/o/Kit.git");
    PBXFileReference other(std::nullopt, std::string("Other.xcodeproj"));
    PBXProject project("Demo", list, "Xcode 14.0", mainGroup, std::string("en"), 1, {"en"}, &products, "",
                       {{{"ProductGroup", &products}, {"ProjectRef", &other}}}, {""}, {&target}, {&package},
                       plist::Dictionary{{"TargetAttributes", "kept"}},
                       {{&target, plist::Dictionary{{"A", "1"}}}});
    EXPECT_EQ(project.uuid().rfind("TEMP_", 0), 0u);
    EXPECT_EQ(project.buildConfigurationListReference->value(), list.uuid());
    EXPECT_EQ(project.mainGroupReference->value(), mainGroup.uuid());
    EXPECT_EQ(project.productsGroupReference->value(), products.uuid());
    ASSERT_EQ(project.projectReferences.size(), 1u);
    EXPECT_EQ(project.projectReferences[0].at("ProjectRef")->value(), other.uuid());
    ASSERT_EQ(project.targetReferences.size(), 1u);
    EXPECT_EQ(project.targetReferences[0]->value(), target.uuid());
    ASSERT_EQ(project.packageReferences->size(), 1u);
    EXPECT_EQ(project.attributes, (plist::Dictionary{{"TargetAttributes", "kept"}}));
    EXPECT_EQ(project.attributesFor(target), (plist::Dictionary{{"A", "1"}}));
}

// Projects with different identifiers but equal contents compare equal.
TEST(PBXProject, Equality) {
    const std::string keys = "targets = (T1, T2); attributes = {X = 1; TargetAttributes = {T1 = {A = 1;}; "
                             "T2 = {B = 2;};};};";
    Decoded d;
    auto a = d.decode<PBXProject>("A", "{" + kRequired + " " + keys + "}");
    auto b = d.decode<PBXProject>("B", "{" + kRequired + " " + keys + "}");
    EXPECT_TRUE(*a == *b);

    // Per-target attributes compare by target, whatever their order.
    std::reverse(b->targetAttributeReferences.begin(), b->targetAttributeReferences.end());
    EXPECT_TRUE(*a == *b);
    // Changing one value inside a per-target entry is enough to make the projects unequal.
    b->targetAttributeReferences[0].second.set("B", "3");
    EXPECT_FALSE(*a == *b);

    // Target order matters: the same targets in another order are unequal.
    auto c = d.decode<PBXProject>("C", "{" + kRequired + " targets = (T2, T1);}");
    auto e = d.decode<PBXProject>("E", "{" + kRequired + " targets = (T1, T2);}");
    EXPECT_FALSE(*c == *e);
    // Project references compare by the identifier they hold: F1 against F2 differs, while F1
    // against F1 is equal.
    auto f = d.decode<PBXProject>("F", "{" + kRequired + " projectReferences = ({ProjectRef = F1;});}");
    auto g = d.decode<PBXProject>("G", "{" + kRequired + " projectReferences = ({ProjectRef = F2;});}");
    auto h = d.decode<PBXProject>("H", "{" + kRequired + " projectReferences = ({ProjectRef = F1;});}");
    EXPECT_FALSE(*f == *g);
    EXPECT_TRUE(*f == *h);
}
