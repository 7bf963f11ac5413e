// Tests of build files: phase kinds, decoding, labels, the entry a phase gives them, and equality.
#include "project-file/objects/tests/builds_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::field;
using loomfile::testing::ObjectSet;
using loomfile::testing::text;

TEST(BuildPhaseKind, RawValuesRoundTripAndOthersGiveNone) {
    const std::pair<BuildPhase, std::string_view> cases[] = {
        {BuildPhase::sources, "Sources"},      {BuildPhase::frameworks, "Frameworks"},
        {BuildPhase::resources, "Resources"},  {BuildPhase::copyFiles, "CopyFiles"},
        {BuildPhase::runScript, "Run Script"}, {BuildPhase::headers, "Headers"},
        {BuildPhase::carbonResources, "Rez"},
    };
    for (const auto& [phase, raw] : cases) {
        EXPECT_EQ(rawValue(phase), raw);
        EXPECT_EQ(buildPhaseFromRawValue(raw), phase) << raw;
    }
    for (std::string_view other : {"ShellScript", "run script", "Run Script ", "", "sources"})
        EXPECT_EQ(buildPhaseFromRawValue(other), std::nullopt) << other;
}

namespace {
// Build files of every labelling case, each listed by the phase named in its identifier.
const char* const kLabelledFiles = R"({
    MAIN = {isa = PBXFileReference; name = main.m; path = Sources/main.m; sourceTree = "<group>"; };
    ICON = {isa = PBXFileReference; path = images/icon.png; sourceTree = "<group>"; };
    EMPTY = {isa = PBXFileReference; name = ""; path = ignored.txt; sourceTree = "<group>"; };
    BARE = {isa = PBXFileReference; sourceTree = "<group>"; };
    NET = {isa = XCSwiftPackageProductDependency; productName = Networking; };
    BF_MAIN = {isa = PBXBuildFile; fileRef = MAIN; settings = {COMPILER_FLAGS = "-w"; ATTRIBUTES = (Weak, Public); }; };
    BF_ICON = {isa = PBXBuildFile; fileRef = ICON; platformFilters = (); };
    BF_EMPTY = {isa = PBXBuildFile; fileRef = EMPTY; platformFilter = ios; };
    BF_BARE_NET = {isa = PBXBuildFile; fileRef = BARE; productRef = NET; };
    BF_NET = {isa = PBXBuildFile; productRef = NET; };
    BF_GONE = {isa = PBXBuildFile; fileRef = NOWHERE; productRef = NOWHERE2; };
    BF_NONE = {isa = PBXBuildFile; };
    SRC = {isa = PBXSourcesBuildPhase; files = (BF_MAIN, BF_EMPTY, BF_GONE); };
    RES = {isa = PBXResourcesBuildPhase; files = (BF_ICON); };
    FW = {isa = PBXFrameworksBuildPhase; files = (BF_NET, BF_BARE_NET, BF_NONE); };
})";
} // namespace

// Decoding BF_MAIN keeps `fileRef` as an unresolved reference to the identifier "MAIN", leaves
// `productReference` null because the key is absent, and holds `settings` as plist values, so the
// ATTRIBUTES list stays an array of strings.
TEST(PBXBuildFile, DecodesItsKeysAndKeepsSettingsAsRead) {
    ObjectSet set(kLabelledFiles);
    auto main = set.get<PBXBuildFile>("BF_MAIN");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->fileReference->value(), "MAIN");
    EXPECT_EQ(main->productReference, nullptr);
    ASSERT_TRUE(main->settings);
    const plist::Value* attributes = main->settings->find("ATTRIBUTES");
    ASSERT_TRUE(attributes && attributes->isArray());
    EXPECT_EQ(*attributes, plist::Value(plist::Array{"Weak", "Public"}));
    // An absent `platformFilters` key decodes to nullopt, not to an empty vector; BF_ICON below
    // shows the other case.
    EXPECT_EQ(main->platformFilters, std::nullopt);
    // Decoding never links a build file to its phase.
    EXPECT_TRUE(main->buildPhase.expired());

    // BF_ICON has `platformFilters = ()`, which decodes to a present empty vector, while its
    // missing `settings` stays nullopt, so absent and empty are kept apart.
    auto icon = set.get<PBXBuildFile>("BF_ICON");
    EXPECT_EQ(icon->settings, std::nullopt);
    EXPECT_EQ(icon->platformFilters, std::vector<std::string>{});
    // The singular `platformFilter` key decodes as a plain string, separate from the
    // `platformFilters` list.
    EXPECT_EQ(set.get<PBXBuildFile>("BF_EMPTY")->platformFilter, "ios");
}

// `file()` and `product()` look their reference up in the store and give nullptr for an identifier
// with no object, rather than failing.
TEST(PBXBuildFile, ResolvingViewsGiveNothingForUnknownIdentifiers) {
    ObjectSet set(kLabelledFiles);
    auto main = set.get<PBXBuildFile>("BF_MAIN");
    // Pointers are compared, so the resolved element must be the very object the store holds, not
    // a copy.
    EXPECT_EQ(main->file(), set.get<PBXFileElement>("MAIN").get());
    auto gone = set.get<PBXBuildFile>("BF_GONE");
    EXPECT_EQ(gone->file(), nullptr);
    EXPECT_EQ(gone->product(), nullptr);
    EXPECT_EQ(set.get<PBXBuildFile>("BF_NET")->product(),
              set.get<XCSwiftPackageProductDependency>("NET").get());

    // `setFile(nullptr)` clears the reference entirely; passing an element stores a reference to
    // that element's identifier.
    main->setFile(nullptr);
    EXPECT_EQ(main->fileReference, nullptr);
    main->setFile(set.get<PBXFileElement>("ICON").get());
    EXPECT_EQ(main->fileReference->value(), "ICON");
}

// The key comment is "<label> in <phase name>". The label is the file element's name when the name
// is present, even if empty; otherwise its path; otherwise the product's name; otherwise "(null)".
// The fileRef comment carries only the element's own label.
TEST(PBXBuildFile, EntryCommentsNameTheFileAndItsPhase) {
    ObjectSet set(kLabelledFiles);
    // The map is keyed by build-file identifier; each value pairs the build file with the phase
    // that lists it and writes the build file's entry.
    const auto pairs = buildPhaseFileByBuildFile(*set.store());
    struct Case {
        const char* buildFile;
        const char* keyComment;
        bool hasFileRef;
        // nullopt means the fileRef value is written with no comment, either because the file does
        // not resolve or because it has neither a name nor a path.
        std::optional<std::string> fileRefComment;
    };
    const Case cases[] = {
        {"BF_MAIN", "main.m in Sources", true, "main.m"},
        {"BF_ICON", "images/icon.png in Resources", true, "images/icon.png"},
        // An empty name is present: it is the label, and the path is not used.
        {"BF_EMPTY", " in Sources", true, ""},
        {"BF_GONE", "(null) in Sources", true, std::nullopt},
        {"BF_NET", "Networking in Frameworks", false, std::nullopt},
        // A file element with neither name nor path falls back to the product.
        {"BF_BARE_NET", "Networking in Frameworks", true, std::nullopt},
        {"BF_NONE", "(null) in Frameworks", false, std::nullopt},
    };
    // All seven build files are listed in some phase of kLabelledFiles, so each one has a pair.
    ASSERT_EQ(pairs.size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buildFile);
        // `at` throws on a missing identifier, so a build file left out of the pairing fails here,
        // not silently.
        PlistEntry entry = pairs.at(c.buildFile).plistEntry(c.buildFile);
        EXPECT_EQ(entry.key, CommentedString(c.buildFile, c.keyComment));
        EXPECT_EQ(text(field(entry, "isa")), "PBXBuildFile");
        // The keys are CommentedString values, so the loop compares only their string part to find
        // "fileRef" whatever its comment.
        const PlistValue* fileRef = nullptr;
        for (const auto& [key, value] : *entry.value.asDictionary())
            if (key.string == "fileRef")
                fileRef = &value;
        // The fileRef key is written whenever the build file has a reference, even one that does
        // not resolve (BF_GONE) or one whose element has no label (BF_BARE_NET).
        ASSERT_EQ(fileRef != nullptr, c.hasFileRef);
        if (fileRef) {
            EXPECT_EQ(fileRef->asString()->comment, c.fileRefComment);
        }
    }
}

TEST(PBXBuildFile, EntryWritesProductsOnlyWhenTheyResolveAndKeepsTheOtherKeys) {
    ObjectSet set(kLabelledFiles);
    const auto pairs = buildPhaseFileByBuildFile(*set.store());

    // BF_GONE's fileRef is written as the bare identifier "NOWHERE". Its productRef does not
    // resolve, so that key is dropped altogether.
    PlistEntry gone = pairs.at("BF_GONE").plistEntry("BF_GONE");
    EXPECT_EQ(*field(gone, "fileRef"), PlistValue("NOWHERE"));
    for (const auto& [key, value] : *gone.value.asDictionary())
        EXPECT_NE(key.string, "productRef");

    PlistEntry net = pairs.at("BF_NET").plistEntry("BF_NET");
    // A resolved product is written with the product name as the comment on its identifier.
    EXPECT_EQ(*net.value.asDictionary()->find(CommentedString("productRef")),
              PlistValue(CommentedString("NET", "Networking")));

    PlistEntry main = pairs.at("BF_MAIN").plistEntry("BF_MAIN");
    // Settings are written back as plist values: the string value stays a string, and the
    // attribute list becomes an array of strings in the order it was read.
    const PlistValue expectedSettings(PlistDictionary{
        {"COMPILER_FLAGS", PlistValue("-w")},
        {"ATTRIBUTES", PlistValue(PlistValue::Array{PlistValue("Weak"), PlistValue("Public")})},
    });
    EXPECT_EQ(*field(main, "settings"), expectedSettings);

    PlistEntry icon = pairs.at("BF_ICON").plistEntry("BF_ICON");
    // The empty `platformFilters` list is written as an empty array, while the absent settings are
    // not written at all.
    EXPECT_EQ(*field(icon, "platformFilters"), PlistValue(PlistValue::Array{}));
    EXPECT_EQ(field(icon, "settings"), nullptr);
    // The identifier passed to `plistEntry` only names the key; "X" still yields BF_EMPTY's
    // fields.
    EXPECT_EQ(*field(pairs.at("BF_EMPTY").plistEntry("X"), "platformFilter"), PlistValue("ios"));
}

// For the phase part of the comment, a named copy-files phase uses its name and an unnamed one
// uses "CopyFiles". An unnamed shell-script phase uses "ShellScript", while an empty name is used
// as it stands, leaving "Lib.framework in ".
TEST(PBXBuildFile, CommentsOfNamedAndUnnamedCopyFilesAndShellScriptPhases) {
    ObjectSet set(R"({
        F = {isa = PBXFileReference; name = Lib.framework; sourceTree = "<group>"; };
        B1 = {isa = PBXBuildFile; fileRef = F; };
        B2 = {isa = PBXBuildFile; fileRef = F; };
        B3 = {isa = PBXBuildFile; fileRef = F; };
        B4 = {isa = PBXBuildFile; fileRef = F; };
        C1 = {isa = PBXCopyFilesBuildPhase; name = "Embed Frameworks"; files = (B1); };
        C2 = {isa = PBXCopyFilesBuildPhase; files = (B2); };
        S1 = {isa = PBXShellScriptBuildPhase; files = (B3); };
        S2 = {isa = PBXShellScriptBuildPhase; name = ""; files = (B4); };
    })");
    const auto pairs = buildPhaseFileByBuildFile(*set.store());
    EXPECT_EQ(pairs.at("B1").plistEntry("B1").key.comment, "Lib.framework in Embed Frameworks");
    EXPECT_EQ(pairs.at("B2").plistEntry("B2").key.comment, "Lib.framework in CopyFiles");
    EXPECT_EQ(pairs.at("B3").plistEntry("B3").key.comment, "Lib.framework in ShellScript");
    EXPECT_EQ(pairs.at("B4").plistEntry("B4").key.comment, "Lib.framework in ");
}

// Equality ignores the object identifier and the `platformFilters` list. It treats absent settings
// as an empty dictionary and compares setting values with their types, so "1" and 1 differ. The
// singular platform filter does count, as does the file, and an object of another class never
// matches.
TEST(PBXBuildFile, EqualityIgnoresIdentifiersAndPlatformFiltersAndTakesAbsentSettingsAsEmpty) {
    auto file = std::make_shared<PBXFileReference>();
    PBXBuildFile plain(file.get());
    // The fourth argument is the singular filter, which `platform` shows is compared. The fifth is
    // the list, which `filtered` shows is ignored.
    PBXBuildFile emptySettings(file.get(), nullptr, plist::Dictionary{});
    PBXBuildFile filtered(file.get(), nullptr, std::nullopt, std::nullopt, std::vector<std::string>{"ios"});
    PBXBuildFile withSettings(file.get(), nullptr, plist::Dictionary{{"A", "1"}});
    PBXBuildFile numberSettings(file.get(), nullptr, plist::Dictionary{{"A", 1}});
    PBXBuildFile platform(file.get(), nullptr, std::nullopt, std::string("ios"));
    PBXBuildFile other;

    // Each object gets its own identifier, yet the two still compare equal.
    EXPECT_NE(plain.uuid(), emptySettings.uuid());
    EXPECT_TRUE(plain == emptySettings);
    // Both directions are checked, so the rule that absent settings equal empty ones must hold on
    // either side.
    EXPECT_TRUE(emptySettings == plain);
    EXPECT_TRUE(plain == filtered);
    EXPECT_FALSE(plain == withSettings);
    EXPECT_FALSE(withSettings == numberSettings);
    EXPECT_FALSE(plain == platform);
    EXPECT_FALSE(plain == other);
    // `*file` is a PBXFileReference, so this compares across classes.
    EXPECT_FALSE(plain == *file);
}

// The linked phases are compared by the identifiers they list, not by object identity.
TEST(PBXBuildFile, EqualityComparesTheLinkedPhases) {
    PBXBuildFile a, b;
    EXPECT_TRUE(a == b);
    // Constructing the phase with `&a` links `a` back to it, so `a` now has a live link while `b`
    // has none.
    auto phaseA = std::make_shared<PBXSourcesBuildPhase>(std::vector<PBXBuildFile*>{&a});
    EXPECT_FALSE(a == b); // one link set, one empty
    auto phaseB = std::make_shared<PBXSourcesBuildPhase>(std::vector<PBXBuildFile*>{&b});
    EXPECT_FALSE(a == b); // the phases list different identifiers
    // Once phaseB lists the same references as phaseA, the two distinct phases count as equal, and
    // so do `a` and `b`.
    phaseB->fileReferences = phaseA->fileReferences;
    EXPECT_TRUE(a == b);
    // A link made while its phase was being constructed still empties when the phase goes.
    phaseA.reset();
    EXPECT_TRUE(a.buildPhase.expired());
    EXPECT_FALSE(a == b);
    // A link made once a shared_ptr owns the phase is an ordinary weak link.
    phaseB->setFiles(std::vector<PBXBuildFile*>{&a});
    EXPECT_EQ(a.buildPhase.lock(), phaseB);
}

// A pair compares its build file and phase by value, not by pointer: two fresh build files and two
// fresh sources phases match, but phases of different classes do not.
TEST(PBXBuildPhaseFile, EqualWhenBuildFilesAndPhasesAreEqual) {
    auto file = std::make_shared<PBXBuildFile>();
    auto twin = std::make_shared<PBXBuildFile>();
    auto sources = std::make_shared<PBXSourcesBuildPhase>();
    auto resources = std::make_shared<PBXResourcesBuildPhase>();
    EXPECT_TRUE((PBXBuildPhaseFile{file, sources} ==
                 PBXBuildPhaseFile{twin, std::make_shared<PBXSourcesBuildPhase>()}));
    EXPECT_FALSE((PBXBuildPhaseFile{file, sources} == PBXBuildPhaseFile{file, resources}));
}
