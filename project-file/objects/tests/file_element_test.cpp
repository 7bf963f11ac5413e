// Source trees, file element decoding and entries, parents, full paths and equality.
#include "file_element_fixture.h"

#include "project-file/core/errors.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/reference_proxy.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace loomfile;
using namespace loomfile::testing;

namespace {

// Runs body and returns the message of the first Error it throws, or "<no error>" when body
// returns normally. Exceptions of any other type propagate to the test.
template <class Error, class Body> std::string messageOf(Body body) {
    try {
        body();
    } catch (const Error& e) {
        return e.what();
    }
    return "<no error>";
}

// A file reference made in code with a group source tree and only a path set. It belongs to no
// store until one is made with it.
std::shared_ptr<PBXFileReference> fileWithPath(std::string path) {
    return std::make_shared<PBXFileReference>(PBXSourceTree::group, std::nullopt, std::nullopt, std::nullopt,
                                              std::nullopt, std::move(path));
}

} // namespace

// ---- Source trees ----

TEST(PBXSourceTree, ReadsWrittenFormsExactlyAndWritesThemBack) {
    struct Case {
        const char* text;
        PBXSourceTree::Case expected;
    };
    // Reading is exact and case-sensitive: "<Group>" and "sdkroot" become custom trees, and the
    // empty string is the none case. Every form, fixed or custom, writes back exactly as it was
    // read.
    const Case cases[] = {
        {"", PBXSourceTree::Case::none},
        {"<absolute>", PBXSourceTree::Case::absolute},
        {"<group>", PBXSourceTree::Case::group},
        {"SOURCE_ROOT", PBXSourceTree::Case::sourceRoot},
        {"BUILT_PRODUCTS_DIR", PBXSourceTree::Case::buildProductsDir},
        {"SDKROOT", PBXSourceTree::Case::sdkRoot},
        {"DEVELOPER_DIR", PBXSourceTree::Case::developerDir},
        {"<Group>", PBXSourceTree::Case::custom},
        {"sdkroot", PBXSourceTree::Case::custom},
        {"MY_ROOT", PBXSourceTree::Case::custom},
    };
    for (const Case& c : cases) {
        const PBXSourceTree tree(c.text);
        EXPECT_EQ(tree.kind(), c.expected) << c.text;
        EXPECT_EQ(tree.description(), c.text);
    }
    // A tree read from text equals the matching constant. Two custom trees are equal only when
    // their texts match.
    EXPECT_EQ(PBXSourceTree("<group>"), PBXSourceTree::group);
    EXPECT_EQ(PBXSourceTree("MY_ROOT"), PBXSourceTree::custom("MY_ROOT"));
    EXPECT_FALSE(PBXSourceTree::custom("MY_ROOT") == PBXSourceTree::custom("OTHER"));
}

// A custom tree spelled SDKROOT prints the same as sdkRoot but compares unequal. Equality
// therefore looks at the case as well as the written text.
TEST(PBXSourceTree, CustomSpellingAFixedAnchorIsNotThatAnchor) {
    const auto custom = PBXSourceTree::custom("SDKROOT");
    EXPECT_FALSE(custom == PBXSourceTree::sdkRoot);
    EXPECT_EQ(custom.description(), PBXSourceTree::sdkRoot.description());
}

// ---- Decoding and entries ----

TEST(PBXFileElement, DecodesZeroOneFlagsAndRejectsOtherNumbers) {
    struct Case {
        const char* value;
        std::optional<bool> expected;
    };
    // "+1" still decodes as true but is written back as "1". The written form comes from the
    // decoded value, not from the original text.
    const Case cases[] = {{"1", true}, {"0", false}, {"+1", true}};
    for (const char* key : {"includeInIndex", "usesTabs", "wrapsLines"}) {
        for (const Case& c : cases) {
            ProjectDecodingContext context(PBXObjects::make());
            auto file = decodeObject<PBXFileReference>(
                context, "F", std::string("{isa = PBXFileReference; ") + key + " = " + c.value + ";}");
            // Picks the decoded field that matches the key under test, so one loop covers all
            // three flags.
            const auto& field = std::string(key) == "includeInIndex" ? file->includeInIndex
                                : std::string(key) == "usesTabs"     ? file->usesTabs
                                                                     : file->wrapsLines;
            EXPECT_EQ(field, c.expected) << key << " = " << c.value;
            EXPECT_EQ(entryText(file->plistEntry("F"), key), *c.expected ? "1" : "0");
        }
        // Any number other than 0 or 1 throws a dataCorrupted error for each of the three flag
        // keys, with the same description.
        for (const char* bad : {"2", "7"}) {
            ProjectDecodingContext context(PBXObjects::make());
            try {
                decodeObject<PBXFileReference>(
                    context, "F", std::string("{isa = PBXFileReference; ") + key + " = " + bad + ";}");
                ADD_FAILURE() << key << " = " << bad;
            } catch (const coding::DecodingError& e) {
                EXPECT_EQ(e.kind(), coding::DecodingError::Kind::dataCorrupted);
                EXPECT_EQ(e.debugDescription(),
                          "Expected to decode Bool but found a number that is not 0 or 1");
            }
        }
    }
}

TEST(PBXFileElement, AbsentKeysStayAbsentAndAreNotWritten) {
    ProjectDecodingContext context(PBXObjects::make());
    // indentWidth = wide is not a decimal number, so it decodes as absent, like the keys that are
    // missing. The entry then holds only isa.
    auto file = decodeObject<PBXFileReference>(context, "F", "{isa = PBXFileReference; indentWidth = wide;}");
    EXPECT_FALSE(file->sourceTree);
    EXPECT_FALSE(file->includeInIndex);
    EXPECT_FALSE(file->indentWidth); // not a decimal number
    EXPECT_EQ(entryKeys(file->plistEntry("F")), std::vector<std::string>{"isa"});
}

TEST(PBXFileElement, EntryWritesElementKeysButNeverComments) {
    ProjectDecodingContext context(PBXObjects::make());
    auto file =
        decodeObject<PBXFileReference>(context, "F",
                                       "{isa = PBXFileReference; comments = note; name = N; path = P/q.c; "
                                       "sourceTree = \"<Group>\"; includeInIndex = 0;"
                                       " usesTabs = 1; indentWidth = 4; tabWidth = 8; wrapsLines = 0;}");
    // comments decodes into its field, yet it never appears among the entry's keys below.
    ASSERT_EQ(file->comments, "note");
    // "<Group>" with a capital G stays a custom tree and is written back unchanged.
    EXPECT_EQ(file->sourceTree, PBXSourceTree::custom("<Group>"));
    const PlistEntry entry = file->plistEntry("F");
    EXPECT_EQ(entryKeys(entry),
              (std::vector<std::string>{"includeInIndex", "indentWidth", "isa", "name", "path", "sourceTree",
                                        "tabWidth", "usesTabs", "wrapsLines"}));
    EXPECT_EQ(entryText(entry, "sourceTree"), "<Group>");
    EXPECT_EQ(entryText(entry, "indentWidth"), "4");
    EXPECT_EQ(entryText(entry, "tabWidth"), "8");
    EXPECT_EQ(entryText(entry, "includeInIndex"), "0");
    EXPECT_EQ(entryText(entry, "usesTabs"), "1");
}

// ---- Parents ----

TEST(PBXFileElement, ReadingAssignsParentsToReachableElements) {
    // Reading walks the children from MAIN. GHOST names no object and does not stop the read. LONE
    // is stored but no group lists it, so it gets no parent.
    auto project = readProject(
        "children = (SRC, GHOST); sourceTree = \"<group>\";",
        "SRC = {isa = PBXGroup; children = (A, VG); path = Sources; sourceTree = \"<group>\";};"
        "A = {isa = PBXFileReference; path = A.swift; sourceTree = \"<group>\";};"
        "VG = {isa = PBXVariantGroup; children = (V); name = Main.storyboard; sourceTree = \"<group>\";};"
        "V = {isa = PBXFileReference; name = Base; path = Base.lproj/Main.storyboard; sourceTree = "
        "\"<group>\";};"
        "LONE = {isa = PBXFileReference; path = lone.txt; sourceTree = \"<group>\";};");
    const auto& main = objectOf<PBXGroup>(*project, "MAIN");
    // MAIN is where the walk starts, so nothing becomes its parent.
    EXPECT_TRUE(main.parent.expired());
    EXPECT_EQ(objectOf<PBXGroup>(*project, "SRC").parent.lock().get(), &main);
    EXPECT_EQ(objectOf<PBXFileReference>(*project, "A").parent.lock().get(),
              &objectOf<PBXGroup>(*project, "SRC"));
    EXPECT_EQ(objectOf<PBXFileReference>(*project, "V").parent.lock().get(),
              &objectOf<PBXVariantGroup>(*project, "VG"));
    EXPECT_TRUE(objectOf<PBXFileReference>(*project, "LONE").parent.expired());
}

TEST(PBXFileElement, NewGroupParentsItsChildrenUntilItIsGone) {
    auto file = fileWithPath("a.c");
    {
        // Constructing a group from raw element pointers sets each child's parent link right away,
        // before the group is in any store.
        auto group = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{file.get()});
        EXPECT_EQ(file->parent.lock().get(), group.get());
        // Once owned by a shared_ptr, links are ordinary weak links.
        auto other = fileWithPath("b.c");
        // other is listed only by reference, and that reference needs a store to resolve. So the
        // group, other and file are put into one store before assignParentToChildren resolves the
        // references and links other.
        group->childrenReferences.push_back(other->reference());
        PBXObjects::make({group, other})->add(file);
        group->assignParentToChildren();
        EXPECT_EQ(other->parent.lock(), group);
    }
    // The group was destroyed at the end of the inner block, so file's weak parent link has
    // expired.
    EXPECT_TRUE(file->parent.expired());
}

TEST(PBXFileElement, ChildrenInACycleGetParentsOnceAndTheWalkEnds) {
    // MAIN -> P -> Q -> P: Q's child P is met again and keeps MAIN as its parent.
    auto project = readProject("children = (P); sourceTree = \"<group>\";",
                               "P = {isa = PBXGroup; children = (Q); path = p; sourceTree = \"<group>\";};"
                               "Q = {isa = PBXGroup; children = (P, S); path = q; sourceTree = \"<group>\";};"
                               "S = {isa = PBXGroup; children = (S); path = s; sourceTree = \"<group>\";};");
    auto& main = objectOf<PBXGroup>(*project, "MAIN");
    auto& p = objectOf<PBXGroup>(*project, "P");
    auto& q = objectOf<PBXGroup>(*project, "Q");
    auto& s = objectOf<PBXGroup>(*project, "S");
    EXPECT_EQ(p.parent.lock().get(), &main);
    EXPECT_EQ(q.parent.lock().get(), &p);
    // S lists itself. When the walk meets S again it leaves S's parent as Q.
    EXPECT_EQ(s.parent.lock().get(), &q); // not its own parent
    // A full path joins the paths of the parents above the element: /root, then p, then q.
    EXPECT_EQ(q.fullPath("/root"), "/root/p/q");
    EXPECT_EQ(s.fullPath("/root"), "/root/p/q/s");

    // A walk started at Q makes Q the parent of P: now the parent links loop.
    q.assignParentToChildren();
    EXPECT_EQ(p.parent.lock().get(), &q);
    // With P and Q now each other's parent, the climb revisits an element and throws. The message
    // names the first element met twice: "p" when starting at P, and "q" when starting at S (S, Q,
    // P, Q).
    EXPECT_EQ(messageOf<PBXProjError>([&] { p.fullPath("/root"); }),
              "Cannot calculate full path for file element \"p\" in source root: \"/root\"");
    EXPECT_EQ(messageOf<PBXProjError>([&] { s.fullPath("/root"); }),
              "Cannot calculate full path for file element \"q\" in source root: \"/root\"");
}

// ---- Full paths ----

TEST(PBXFileElement, FullPathFollowsEachSourceTree) {
    // Each source tree anchors the path differently. Only group, absolute and SOURCE_ROOT trees
    // resolve against "/root" here. SDK, developer, products, empty, custom and missing trees all
    // give nullopt.
    auto project = readProject(
        "children = (SRC, ABS, ABSNOPATH, ROOTED, ROOTEDNOPATH, SDK, DEV, PROD, NONE, CUSTOM, NOTREE); "
        "sourceTree = \"<group>\";",
        "SRC = {isa = PBXGroup; children = (A, SUB, BARE, ELSEWHERE); path = Sources; sourceTree = "
        "\"<group>\";};"
        "A = {isa = PBXFileReference; path = A.swift; sourceTree = \"<group>\";};"
        "SUB = {isa = PBXGroup; children = (B); path = Deep/er; sourceTree = \"<group>\";};"
        "B = {isa = PBXFileReference; path = B.swift; sourceTree = \"<group>\";};"
        "BARE = {isa = PBXGroup; children = (C); name = Bare; sourceTree = \"<group>\";};"
        "C = {isa = PBXFileReference; path = C.swift; sourceTree = \"<group>\";};"
        "ELSEWHERE = {isa = PBXFileReference; path = /elsewhere/z.c; sourceTree = \"<group>\";};"
        "ABS = {isa = PBXFileReference; path = /abs/x.h; sourceTree = \"<absolute>\";};"
        "ABSNOPATH = {isa = PBXFileReference; name = x; sourceTree = \"<absolute>\";};"
        "ROOTED = {isa = PBXFileReference; path = Res/r.png; sourceTree = SOURCE_ROOT;};"
        "ROOTEDNOPATH = {isa = PBXFileReference; name = r; sourceTree = SOURCE_ROOT;};"
        "SDK = {isa = PBXFileReference; path = System/UIKit.framework; sourceTree = SDKROOT;};"
        "DEV = {isa = PBXFileReference; path = Tools/t; sourceTree = DEVELOPER_DIR;};"
        "PROD = {isa = PBXFileReference; path = App.app; sourceTree = BUILT_PRODUCTS_DIR;};"
        "NONE = {isa = PBXFileReference; path = n; sourceTree = \"\";};"
        "CUSTOM = {isa = PBXFileReference; path = c; sourceTree = MY_ROOT;};"
        "NOTREE = {isa = PBXFileReference; path = t;};");
    struct Case {
        const char* identifier;
        std::optional<std::string> expected;
    };
    // BARE has no path and adds nothing, giving /root/Sources for C. ELSEWHERE is group-relative,
    // but its absolute path is kept as it is. ROOTED is anchored at the source root, not at its
    // group. The absolute and SOURCE_ROOT elements without a path give nullopt.
    const Case cases[] = {
        {"MAIN", "/root"},
        {"SRC", "/root/Sources"},
        {"A", "/root/Sources/A.swift"},
        {"B", "/root/Sources/Deep/er/B.swift"},
        {"BARE", "/root/Sources"},
        {"C", "/root/Sources/C.swift"},
        {"ELSEWHERE", "/elsewhere/z.c"},
        {"ABS", "/abs/x.h"},
        {"ABSNOPATH", std::nullopt},
        {"ROOTED", "/root/Res/r.png"},
        {"ROOTEDNOPATH", std::nullopt},
        {"SDK", std::nullopt},
        {"DEV", std::nullopt},
        {"PROD", std::nullopt},
        {"NONE", std::nullopt},
        {"CUSTOM", std::nullopt},
        {"NOTREE", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto& element = *dynCast<PBXFileElement>(project->objects()->get(c.identifier));
        EXPECT_EQ(element.fullPath("/root"), c.expected) << c.identifier;
        // The overload taking files::Path must give the same answer as the string overload in
        // every case.
        EXPECT_EQ(element.fullPath(files::Path("/root")),
                  c.expected ? std::optional<files::Path>(*c.expected) : std::nullopt)
            << c.identifier;
    }
}

// Every parent link is cleared first. Full paths still resolve because the group holding an
// element is found through the store, and MAIN's own path "App" is included in the result.
TEST(PBXFileElement, FullPathFindsGroupsThroughTheStoreWithoutParents) {
    auto project =
        readProject("children = (SRC); path = App; sourceTree = \"<group>\";",
                    "SRC = {isa = PBXGroup; children = (A); path = Sources; sourceTree = \"<group>\";};"
                    "A = {isa = PBXFileReference; path = A.swift; sourceTree = \"<group>\";};");
    project->forEach([](PBXObject& object) {
        if (auto* element = dynCast<PBXFileElement>(&object))
            element->parent.reset();
    });
    EXPECT_EQ(objectOf<PBXGroup>(*project, "MAIN").fullPath("/root"), "/root/App");
    EXPECT_EQ(objectOf<PBXFileReference>(*project, "A").fullPath("/root"), "/root/App/Sources/A.swift");
}

// CUST has a custom tree and so no full path of its own. Its group-relative child E then falls
// back to the source root, giving /root/e.txt.
TEST(PBXFileElement, ParentWithoutFullPathFallsBackToSourceRootOnlyThroughParent) {
    auto project = readProject("children = (CUST); sourceTree = \"<group>\";",
                               "CUST = {isa = PBXGroup; children = (E); path = x; sourceTree = MY_ROOT;};"
                               "E = {isa = PBXFileReference; path = e.txt; sourceTree = \"<group>\";};");
    auto& e = objectOf<PBXFileReference>(*project, "E");
    EXPECT_EQ(e.fullPath("/root"), "/root/e.txt");
    e.parent.reset();
    // Without the parent link the same element gives nullopt: the fallback to the source root
    // happens only when going through the parent link.
    EXPECT_EQ(e.fullPath("/root"), std::nullopt);
}

TEST(PBXFileElement, VariantGroupTakesThePathOfItsBaseChild) {
    auto project = readProject(
        "children = (RES); sourceTree = \"<group>\";",
        "RES = {isa = PBXGroup; children = (VG, NOBASE, BROKEN); path = Resources; sourceTree = "
        "\"<group>\";};"
        "VG = {isa = PBXVariantGroup; children = (DE, BASE); name = Main.storyboard; path = ignored; "
        "sourceTree = \"<group>\";};"
        "DE = {isa = PBXFileReference; name = de; path = de.lproj/Main.strings; sourceTree = \"<group>\";};"
        "BASE = {isa = PBXFileReference; name = Base; path = Base.lproj/Main.storyboard; sourceTree = "
        "\"<group>\";};"
        "NOBASE = {isa = PBXVariantGroup; children = (DE); name = Other; path = other; sourceTree = "
        "\"<group>\";};"
        "BROKEN = {isa = PBXVariantGroup; children = (BASE, MISSING); name = Broken; sourceTree = "
        "\"<group>\";};");
    // A variant group takes its Base child's path, placed under the variant's parent, and its own
    // path "ignored" plays no part.
    EXPECT_EQ(objectOf<PBXVariantGroup>(*project, "VG").fullPath("/root"),
              "/root/Resources/Base.lproj/Main.storyboard");
    // Without a Base child, NOBASE resolves to its parent's path, and its own path "other" is not
    // used either.
    EXPECT_EQ(objectOf<PBXVariantGroup>(*project, "NOBASE").fullPath("/root"), "/root/Resources");
    // After a read, a child that names no object points at the reader's own store, which is gone.
    EXPECT_EQ(
        messageOf<PBXObjectError>([&] { objectOf<PBXVariantGroup>(*project, "BROKEN").fullPath("/root"); }),
        "The PBXObjects instance has been released before saving.");

    // Made in code, inside a store that lives on.
    auto folder = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::sourceRoot,
                                             std::nullopt, "Res");
    auto variant =
        std::make_shared<PBXVariantGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group, "V");
    auto store = PBXObjects::make({folder, variant});
    variant->childrenReferences.push_back(std::make_shared<PBXObjectReference>("MISSING", store));
    variant->parent = folder->link();
    EXPECT_EQ(messageOf<PBXObjectError>([&] { variant->fullPath("/root"); }),
              "PBXObject with reference \"MISSING\" not found.");
}

TEST(PBXFileElement, FullPathErrorsForElementsNoGroupHolds) {
    auto project = readProject("children = (); sourceTree = \"<group>\";",
                               "LONE = {isa = PBXFileReference; path = lone.txt; sourceTree = \"<group>\";};"
                               "NAMELESS = {isa = PBXFileReference; sourceTree = \"<group>\";};");
    // LONE and NAMELESS are stored, but no group lists them, so the climb finds no holder and
    // throws. The message names the element by its path, or gives an empty name when it has
    // neither path nor name.
    EXPECT_EQ(
        messageOf<PBXProjError>([&] { objectOf<PBXFileReference>(*project, "LONE").fullPath("/root"); }),
        "Cannot calculate full path for file element \"lone.txt\" in source root: \"/root\"");
    EXPECT_EQ(
        messageOf<PBXProjError>([&] { objectOf<PBXFileReference>(*project, "NAMELESS").fullPath("/root"); }),
        "Cannot calculate full path for file element \"\" in source root: \"/root\"");

    // An element used before being added to any store throws, naming its isa and uuid. Releasing
    // the store it was added to gives the very same error, because the element does not keep the
    // store alive.
    auto orphan = fileWithPath("o.c");
    EXPECT_EQ(messageOf<PBXObjectError>([&] { orphan->fullPath("/root"); }),
              "Trying to use object PBXFileReference with reference '" + orphan->uuid() +
                  "' before being added to any project");
    auto store = PBXObjects::make({orphan});
    store.reset(); // the store is released; the element lives on
    EXPECT_EQ(messageOf<PBXObjectError>([&] { orphan->fullPath("/root"); }),
              "Trying to use object PBXFileReference with reference '" + orphan->uuid() +
                  "' before being added to any project");
}

TEST(PBXFileElement, FullPathOfGroupsListingEachOtherFailsInsteadOfLooping) {
    auto project = readProject("children = (); sourceTree = \"<group>\";",
                               "X = {isa = PBXGroup; children = (Y); path = x; sourceTree = \"<group>\";};"
                               "Y = {isa = PBXGroup; children = (Z, X); path = y; sourceTree = \"<group>\";};"
                               "Z = {isa = PBXFileReference; path = z; sourceTree = \"<group>\";};");
    // X and Y list each other and no group is above them, so the climb loops until an element
    // repeats. From X the error names "x"; from Z (Z, Y, X, Y) it names "y".
    EXPECT_EQ(messageOf<PBXProjError>([&] { objectOf<PBXGroup>(*project, "X").fullPath("/root"); }),
              "Cannot calculate full path for file element \"x\" in source root: \"/root\"");
    EXPECT_EQ(messageOf<PBXProjError>([&] { objectOf<PBXFileReference>(*project, "Z").fullPath("/root"); }),
              "Cannot calculate full path for file element \"y\" in source root: \"/root\"");
}

TEST(PBXFileElement, LongParentChainsClimbWithoutRecursion) {
    // Deep enough to overflow a recursive climb's stack frames if there were one per level.
    constexpr int kDepth = 20000;
    std::string objects;
    std::string expected = "/root";
    // Group Gi lists only Gi+1 and the last lists none, making a chain 20000 deep. Each level has
    // path d, so the expected path gains one "/d" per group.
    for (int i = 0; i < kDepth; ++i) {
        const std::string child =
            i + 1 < kDepth ? "children = (G" + std::to_string(i + 1) + ");" : "children = ();";
        objects += "G" + std::to_string(i) + " = {isa = PBXGroup; " + child +
                   " path = d; sourceTree = \"<group>\";};";
        expected += "/d";
    }
    auto project = readProject("children = (G0); sourceTree = \"<group>\";", objects);
    // The deepest group's full path must climb through all 20000 parents.
    EXPECT_EQ(objectOf<PBXGroup>(*project, "G" + std::to_string(kDepth - 1)).fullPath("/root"), expected);
}

// ---- Equality ----

TEST(PBXFileElement, EqualityComparesFieldsAndTheParentLink) {
    auto a = fileWithPath("a.c");
    auto b = fileWithPath("a.c");
    // Two files made separately get different uuids yet compare equal, so the uuid is not part of
    // equality.
    EXPECT_NE(a->uuid(), b->uuid());
    EXPECT_TRUE(*a == *b);
    b->name = "a";
    EXPECT_FALSE(*a == *b);
    b->name.reset();

    auto groupA = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group, "G");
    auto groupB = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group, "G");
    // A parent link on only one side makes the files unequal in both directions. Parents are then
    // compared by their own fields, so renaming groupB breaks equality.
    a->parent = groupA->link();
    EXPECT_FALSE(*a == *b);
    EXPECT_FALSE(*b == *a);
    b->parent = groupB->link();
    EXPECT_TRUE(*a == *b);
    groupB->name = "H";
    EXPECT_FALSE(*a == *b);

    // Parent links that loop compare without end only in a naive comparison.
    groupB->name = "G";
    groupA->parent = a->link();
    groupB->parent = b->link();
    // a and groupA now point at each other, yet the comparison ends and reports equal.
    EXPECT_TRUE(*a == *b);
}

TEST(PBXFileElement, GroupAcceptsVariantGroupButNotTheOtherWayRound) {
    auto group = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group, "L");
    auto variant =
        std::make_shared<PBXVariantGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group, "L");
    // Equality is one-sided across group kinds. A PBXGroup accepts a PBXVariantGroup with the same
    // fields, but the variant group rejects the plain group. A reference proxy is never equal to a
    // group.
    EXPECT_TRUE(*group == *variant);
    EXPECT_FALSE(*variant == *group);
    auto proxy =
        std::make_shared<PBXReferenceProxy>(std::nullopt, std::nullopt, "L", nullptr, PBXSourceTree::group);
    EXPECT_FALSE(*group == *proxy);
}

// ---- Real projects ----

TEST(PBXFileElement, CorpusElementsWithParentsAllHaveComputableFullPaths) {
    // Reads each project file in the corpus folder. The test is skipped when the folder is
    // missing, and any file the reader rejects is skipped too.
    const std::filesystem::path folder = std::filesystem::path(ORVANTA_CORPUS_DIR) / "pbxproj";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "corpus not found at " << folder;
    std::size_t computed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::unique_ptr<PBXProj> project;
        try {
            project = std::make_unique<PBXProj>(files::Path(entry.path()));
        } catch (const std::exception&) {
            continue; // classes or product types the package does not know
        }
        // Every element that reading gave a parent must yield a full path, or nullopt, without
        // throwing.
        project->forEach([&](PBXObject& object) {
            auto* element = dynCast<PBXFileElement>(&object);
            if (!element || element->parent.expired())
                return;
            EXPECT_NO_THROW(element->fullPath("/root")) << entry.path().filename() << " " << element->uuid();
            ++computed;
        });
    }
    // At least 1001 elements must have been checked, so a corpus whose files are mostly skipped
    // still fails.
    EXPECT_GT(computed, 1000u);
}
