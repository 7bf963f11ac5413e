// Groups, variant and version groups, and file references: decoding, lookups and entries.
#include "file_element_fixture.h"

#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"

#include <gtest/gtest.h>

using namespace loomfile;
using namespace loomfile::testing;

namespace {

/// The children of a group's entry as (identifier, comment) pairs.
std::vector<std::pair<std::string, std::optional<std::string>>> writtenChildren(const PlistEntry& entry) {
    // Returns an empty list when the entry has no children key or its value is not an array. Each
    // element is read as a string together with its comment.
    std::vector<std::pair<std::string, std::optional<std::string>>> out;
    const PlistValue* children = entryValue(entry, "children");
    if (!children || !children->asArray())
        return out;
    for (const PlistValue& child : *children->asArray())
        out.emplace_back(child.asString()->string, child.asString()->comment);
    return out;
}

using Children = std::vector<std::pair<std::string, std::optional<std::string>>>;

} // namespace

// With no children key, the group decodes to no children, but writing still emits an empty
// children list.
TEST(PBXGroup, WithoutChildrenDecodesEmptyAndWritesAnEmptyList) {
    ProjectDecodingContext context(PBXObjects::make());
    auto group = decodeObject<PBXGroup>(context, "G", "{isa = PBXGroup; sourceTree = \"<group>\";}");
    EXPECT_TRUE(group->childrenReferences.empty());
    const PlistEntry entry = group->plistEntry("G");
    ASSERT_NE(entryValue(entry, "children"), nullptr);
    EXPECT_EQ(*entryValue(entry, "children"), PlistValue(PlistValue::Array{}));
    EXPECT_EQ(entryText(entry, "isa"), "PBXGroup");
    // With neither a name nor a path, the key carries no comment.
    EXPECT_EQ(entry.key, CommentedString("G"));
}

TEST(PBXGroup, RejectsChildrenThatAreNotIdentifierTexts) {
    // One value that is not a list and two lists holding a non-text element; each must raise
    // DecodingError. Each case decodes with its own context.
    for (const char* children : {"children = X;", "children = (A, (B));", "children = ({a = b;});"}) {
        ProjectDecodingContext context(PBXObjects::make());
        EXPECT_THROW(decodeObject<PBXGroup>(context, "G", std::string("{isa = PBXGroup; ") + children + "}"),
                     coding::DecodingError)
            << children;
    }
}

TEST(PBXGroup, UnresolvableChildIsSkippedByLookupsButKeptInTheEntry) {
    auto project = readProject(
        "children = (NAMED, MISSING, PATHED, BARE); name = Root; path = root; sourceTree = \"<group>\";",
        "NAMED = {isa = PBXFileReference; name = Named; path = n.c; sourceTree = \"<group>\";};"
        "PATHED = {isa = PBXFileReference; path = p.c; sourceTree = \"<group>\";};"
        "BARE = {isa = PBXFileReference; sourceTree = \"<group>\";};");
    const auto& main = objectOf<PBXGroup>(*project, "MAIN");
    EXPECT_EQ(main.childrenReferences.size(), 4u);
    // MISSING names no object, so children() drops it and returns three elements, leaving PATHED
    // at index 1.
    const auto children = main.children();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1]->uuid(), "PATHED");
    const PlistEntry entry = main.plistEntry("MAIN");
    // The written entry keeps all four identifiers. Each comment is the child's name, else its
    // path; MISSING cannot be resolved and BARE has neither, so both are uncommented.
    EXPECT_EQ(
        writtenChildren(entry),
        (Children{{"NAMED", "Named"}, {"MISSING", std::nullopt}, {"PATHED", "p.c"}, {"BARE", std::nullopt}}));
    // The key comment is the group's name "Root", not its path "root".
    EXPECT_EQ(entry.key, CommentedString("MAIN", "Root"));
}

TEST(PBXGroup, KeyCommentIsNameElsePath) {
    // Built with only a path, the group's key comment falls back to that path.
    PBXGroup pathOnly({}, PBXSourceTree::group, std::nullopt, "Sources");
    EXPECT_EQ(pathOnly.plistEntry("G").key, CommentedString("G", "Sources"));
    PBXGroup neither;
    EXPECT_EQ(neither.plistEntry("G").key, CommentedString("G"));
}

TEST(PBXGroup, LookupsByNameFollowTheirClassRules) {
    auto project = readProject(
        "children = (PATHONLY, VARIANT, VERSION, FIRST, SECOND, SUBCLASSFILE, G1, G2); sourceTree = "
        "\"<group>\";",
        "PATHONLY = {isa = PBXFileReference; path = Info.plist; sourceTree = \"<group>\";};"
        "VARIANT = {isa = PBXVariantGroup; children = (); name = Main.storyboard; sourceTree = \"<group>\";};"
        "VERSION = {isa = XCVersionGroup; children = (); name = Model; path = Model.xcdatamodeld; sourceTree "
        "= \"<group>\";};"
        "FIRST = {isa = PBXFileReference; name = dup.c; path = a/dup.c; sourceTree = \"<group>\";};"
        "SECOND = {isa = PBXFileReference; name = dup.c; path = b/dup.c; sourceTree = \"<group>\";};"
        "SUBCLASSFILE = {isa = PBXReferenceProxy; name = Lib.a; sourceTree = BUILT_PRODUCTS_DIR;};"
        "G1 = {isa = PBXGroup; children = (); name = Same; sourceTree = \"<group>\";};"
        "G2 = {isa = PBXGroup; children = (); name = Same; sourceTree = \"<group>\";};");
    const auto& main = objectOf<PBXGroup>(*project, "MAIN");
    // group() matches variant and version groups by name alone, and the version group's path
    // "Model.xcdatamodeld" is never tried.
    EXPECT_EQ(main.group("Main.storyboard"), &objectOf<PBXVariantGroup>(*project, "VARIANT"));
    EXPECT_EQ(main.group("Model"), &objectOf<XCVersionGroup>(*project, "VERSION"));
    EXPECT_EQ(main.group("Model.xcdatamodeld"), nullptr); // the path is not consulted
    // Of the two groups named "Same", the first listed child wins.
    EXPECT_EQ(main.group("Same"), &objectOf<PBXGroup>(*project, "G1"));
    // file() needs a name: PATHONLY has only a path, the variant group is not a file reference,
    // and the PBXReferenceProxy is not returned either.
    EXPECT_EQ(main.file("Info.plist"), nullptr);
    EXPECT_EQ(main.file("Main.storyboard"), nullptr);
    EXPECT_EQ(main.file("Lib.a"), nullptr);
    // Between the two references named dup.c, the first child is returned.
    EXPECT_EQ(main.file("dup.c"), &objectOf<PBXFileReference>(*project, "FIRST"));
}

TEST(PBXGroup, SettingChildrenReplacesReferencesButLeavesParents) {
    auto a = std::make_shared<PBXFileReference>();
    auto b = std::make_shared<PBXFileReference>();
    // Constructing the group with a makes the group a's parent.
    auto group = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{a.get()});
    // setChildren replaces the reference list but sets no parents, so b stays parentless while a
    // keeps the parent from construction.
    group->setChildren({b.get(), a.get()});
    ASSERT_EQ(group->childrenReferences.size(), 2u);
    EXPECT_EQ(group->childrenReferences[0], b->reference());
    EXPECT_TRUE(b->parent.expired());
    EXPECT_EQ(a->parent.lock(), group);
}

TEST(PBXGroup, EqualityComparesChildIdentifiersInOrder) {
    auto a = std::make_shared<PBXFileReference>();
    auto b = std::make_shared<PBXFileReference>();
    // ab and ba hold the same children in opposite order.
    PBXGroup ab({a.get(), b.get()}), ab2({a.get(), b.get()}), ba({b.get(), a.get()});
    EXPECT_TRUE(ab == ab2);
    EXPECT_FALSE(ab == ba);
}

TEST(PBXVariantGroup, IsWrittenAsAGroupUnderItsOwnClassName) {
    ProjectDecodingContext context(PBXObjects::make());
    auto variant = decodeObject<PBXVariantGroup>(
        context, "V",
        "{isa = PBXVariantGroup; children = (A, B); name = Main.storyboard; sourceTree = \"<group>\";}");
    const PlistEntry entry = variant->plistEntry("V");
    EXPECT_EQ(entryText(entry, "isa"), "PBXVariantGroup");
    // The keys are written in sorted order, and no path key appears because none was decoded.
    EXPECT_EQ(entryKeys(entry), (std::vector<std::string>{"children", "isa", "name", "sourceTree"}));
    EXPECT_EQ(entry.key, CommentedString("V", "Main.storyboard"));
}

TEST(XCVersionGroup, EntryCommentsNameTheBundleAndTheCurrentVersion) {
    auto project = readProject(
        "children = (VG, NOPATH, DANGLING); sourceTree = \"<group>\";",
        "VG = {isa = XCVersionGroup; children = (M1, M2); currentVersion = M2; path = "
        "Data/Model.xcdatamodeld;"
        " sourceTree = \"<group>\"; versionGroupType = wrapper.xcdatamodel;};"
        "M1 = {isa = PBXFileReference; path = Model.xcdatamodel; sourceTree = \"<group>\";};"
        "M2 = {isa = PBXFileReference; name = \"Model 2.xcdatamodel\"; path = m2; sourceTree = \"<group>\";};"
        "NOPATH = {isa = XCVersionGroup; children = (); name = Named; currentVersion = M1; sourceTree = "
        "\"<group>\";};"
        "DANGLING = {isa = XCVersionGroup; children = (); currentVersion = GONE; path = \"/\"; sourceTree = "
        "\"<group>\";};");
    // VG's currentVersion M2 is resolved through the project store.
    const auto& vg = objectOf<XCVersionGroup>(*project, "VG");
    EXPECT_EQ(vg.currentVersion(), &objectOf<PBXFileReference>(*project, "M2"));
    PlistEntry entry = vg.plistEntry("VG");
    // The key comment is the last component of the path "Data/Model.xcdatamodeld".
    EXPECT_EQ(entry.key, CommentedString("VG", "Model.xcdatamodeld"));
    EXPECT_EQ(entryText(entry, "isa"), "XCVersionGroup");
    EXPECT_EQ(entryText(entry, "versionGroupType"), "wrapper.xcdatamodel");
    ASSERT_NE(entryValue(entry, "currentVersion"), nullptr);
    // The currentVersion value is M2's identifier, commented with M2's name; for M1 the comment is
    // its path.
    EXPECT_EQ(*entryValue(entry, "currentVersion")->asString(), CommentedString("M2", "Model 2.xcdatamodel"));
    EXPECT_EQ(writtenChildren(entry), (Children{{"M1", "Model.xcdatamodel"}, {"M2", "Model 2.xcdatamodel"}}));

    entry = objectOf<XCVersionGroup>(*project, "NOPATH").plistEntry("NOPATH");
    // NOPATH has a name but no path, and its key still gets no comment, unlike a plain group,
    // which falls back from name to path.
    EXPECT_EQ(entry.key, CommentedString("NOPATH"));
    EXPECT_EQ(*entryValue(entry, "currentVersion")->asString(), CommentedString("M1", "Model.xcdatamodel"));
    // versionGroupType is omitted when unset.
    EXPECT_EQ(entryValue(entry, "versionGroupType"), nullptr);

    const auto& dangling = objectOf<XCVersionGroup>(*project, "DANGLING");
    // GONE names no object, so currentVersion() is null, and GONE is written without a comment.
    EXPECT_EQ(dangling.currentVersion(), nullptr);
    entry = dangling.plistEntry("DANGLING");
    EXPECT_EQ(entry.key, CommentedString("DANGLING"));
    EXPECT_EQ(*entryValue(entry, "currentVersion")->asString(), CommentedString("GONE"));
}

TEST(XCVersionGroup, CurrentVersionMustBeAFileReferenceExactly) {
    auto project = readProject(
        "children = (VG, OTHER); sourceTree = \"<group>\";",
        "VG = {isa = XCVersionGroup; children = (); currentVersion = OTHER; sourceTree = \"<group>\";};"
        "OTHER = {isa = PBXGroup; children = (); sourceTree = \"<group>\";};");
    auto& vg = objectOf<XCVersionGroup>(*project, "VG");
    // OTHER exists, but it is a PBXGroup, and currentVersion() resolves only to a
    // PBXFileReference.
    EXPECT_EQ(vg.currentVersion(), nullptr);
    auto model = std::make_shared<PBXFileReference>();
    vg.setCurrentVersion(model.get());
    // setCurrentVersion stores the file's reference, and passing nullptr clears it.
    EXPECT_EQ(vg.currentVersionReference, model->reference());
    vg.setCurrentVersion(nullptr);
    EXPECT_EQ(vg.currentVersionReference, nullptr);
}

TEST(XCVersionGroup, EqualityAddsCurrentVersionAndType) {
    auto model = std::make_shared<PBXFileReference>();
    XCVersionGroup a(model.get(), "M.xcdatamodeld", std::nullopt, PBXSourceTree::group,
                     "wrapper.xcdatamodel");
    XCVersionGroup b(model.get(), "M.xcdatamodeld", std::nullopt, PBXSourceTree::group,
                     "wrapper.xcdatamodel");
    EXPECT_TRUE(a == b);
    // Clearing only versionGroupType breaks equality, so the type takes part in the comparison.
    b.versionGroupType.reset();
    EXPECT_FALSE(a == b);
    PBXGroup plain({}, PBXSourceTree::group, std::nullopt, "M.xcdatamodeld");
    // The result depends on the left operand. As PBXGroup, plain compares only group fields and
    // accepts a; as XCVersionGroup, a also compares fields plain lacks, so the reverse is false.
    EXPECT_TRUE(plain == a); // the group's comparison accepts a subclass
    EXPECT_FALSE(a == plain);
}

// ---- File references ----

TEST(PBXFileReference, KeyCommentIsNameElsePath) {
    ProjectDecodingContext context(PBXObjects::make());
    auto pathOnly =
        decodeObject<PBXFileReference>(context, "P", "{isa = PBXFileReference; path = Sources/a.m;}");
    auto both = decodeObject<PBXFileReference>(context, "B",
                                               "{isa = PBXFileReference; name = a.m; path = Sources/a.m;}");
    auto neither = decodeObject<PBXFileReference>(context, "N", "{isa = PBXFileReference;}");
    // A reference with only a path uses that path as its key comment; with both, the name wins.
    EXPECT_EQ(pathOnly->plistEntry("P").key, CommentedString("P", "Sources/a.m"));
    EXPECT_EQ(both->plistEntry("B").key, CommentedString("B", "a.m"));
    EXPECT_EQ(neither->plistEntry("N").key, CommentedString("N"));
    // Only isa is written here, because no other field was decoded.
    EXPECT_EQ(entryKeys(neither->plistEntry("N")), std::vector<std::string>{"isa"});
}

TEST(PBXFileReference, ReadsAndWritesItsOwnKeys) {
    ProjectDecodingContext context(PBXObjects::make());
    auto file =
        decodeObject<PBXFileReference>(context, "F",
                                       "{isa = PBXFileReference; fileEncoding = 4; explicitFileType = "
                                       "sourcecode.swift; lastKnownFileType = text;"
                                       " lineEnding = 0; languageSpecificationIdentifier = xcode.lang.swift;"
                                       " xcLanguageSpecificationIdentifier = xcode.lang.objc; "
                                       "plistStructureDefinitionIdentifier = com.apple.info;"
                                       " path = a.swift; sourceTree = \"<group>\";}");
    // Both numbers decode as unsigned values.
    EXPECT_EQ(file->fileEncoding, 4u);
    EXPECT_EQ(file->lineEnding, 0u);
    const PlistEntry entry = file->plistEntry("F");
    EXPECT_EQ(entryText(entry, "isa"), "PBXFileReference");
    EXPECT_EQ(entryText(entry, "fileEncoding"), "4");
    EXPECT_EQ(entryText(entry, "lineEnding"), "0");
    EXPECT_EQ(entryText(entry, "explicitFileType"), "sourcecode.swift");
    EXPECT_EQ(entryText(entry, "lastKnownFileType"), "text");
    EXPECT_EQ(entryText(entry, "languageSpecificationIdentifier"), "xcode.lang.swift");
    EXPECT_EQ(entryText(entry, "xcLanguageSpecificationIdentifier"), "xcode.lang.objc");
    EXPECT_EQ(entryText(entry, "plistStructureDefinitionIdentifier"), "com.apple.info");
    // Ten keys: isa plus the nine decoded fields.
    EXPECT_EQ(entryKeys(entry).size(), 10u);
}

TEST(PBXFileReference, NonDecimalNumbersReadAsAbsentAndVanishOnWriting) {
    ProjectDecodingContext context(PBXObjects::make());
    auto file = decodeObject<PBXFileReference>(
        context, "F", "{isa = PBXFileReference; fileEncoding = utf8; lineEnding = \"-1\";}");
    EXPECT_FALSE(file->fileEncoding);
    EXPECT_FALSE(file->lineEnding);
    // Unset numeric fields are not written, so only isa remains.
    EXPECT_EQ(entryKeys(file->plistEntry("F")), std::vector<std::string>{"isa"});
}

TEST(PBXFileReference, EqualityComparesOwnFieldsThenElementFields) {
    PBXFileReference a(PBXSourceTree::group, "a.c", 4u);
    PBXFileReference b(PBXSourceTree::group, "a.c", 4u);
    EXPECT_TRUE(a == b);
    b.fileEncoding = 10u;
    EXPECT_FALSE(a == b);
    b.fileEncoding = 4u;
    // The anchor differs in kind even though it has the same spelling.
    b.sourceTree = PBXSourceTree::custom("<group>");
    EXPECT_FALSE(a == b); // a custom anchor spelled "<group>" is not the group anchor
}
