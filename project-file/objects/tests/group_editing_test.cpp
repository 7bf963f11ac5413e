// Adding groups, variant groups and files to a group.
#include "file_element_fixture.h"

#include "project-file/core/errors.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace loomfile;
using namespace loomfile::testing;

namespace {

// Runs body and returns the what() text of an Error it throws, or "<no error>" if body returns
// normally. Exceptions of any other type pass through uncaught.
template <class Error, class Body> std::string messageOf(Body body) {
    try {
        body();
    } catch (const Error& e) {
        return e.what();
    }
    // A sentinel instead of an empty string, so a test expecting a message fails with readable
    // output when nothing was thrown.
    return "<no error>";
}

/// A project whose folder (the source root) is a fresh temporary folder holding Sources/a.swift,
/// Sources/b.c, Sources/c.c and Sources/Makefile.
class GroupEditing : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix gives each run its own folder under the system temp directory.
        root_ = std::filesystem::temp_directory_path() /
                ("group-editing-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(root_ / "Sources");
        // Each file gets a one-character body so that it exists on disk; addFile's presence check
        // looks for real files, and Sources/d.c and Sources/missing.m are deliberately never
        // written.
        for (const char* name : {"a.swift", "b.c", "c.c", "Makefile"})
            std::ofstream(root_ / "Sources" / name) << "x";
        // The first text is the body of the MAIN group and the second holds the other objects.
        // EXISTB sits in OTHER but, being anchored at the source root, has the full path
        // root/Sources/b.c. NOPATH has no path, so its full path is that of DGROUP,
        // root/Sources/d.c. These two let the override tests find existing references from another
        // group.
        project_ = readProject(
            "children = (SRC, OTHER, DGROUP); sourceTree = \"<group>\";",
            "SRC = {isa = PBXGroup; children = (EXISTC, EMPTY); path = Sources; sourceTree = \"<group>\";};"
            "EXISTC = {isa = PBXFileReference; path = c.c; sourceTree = \"<group>\";};"
            "EMPTY = {isa = PBXFileReference; path = \"\"; sourceTree = \"<absolute>\";};"
            "OTHER = {isa = PBXGroup; children = (EXISTB); path = Other; sourceTree = \"<group>\";};"
            "EXISTB = {isa = PBXFileReference; path = Sources/b.c; sourceTree = SOURCE_ROOT;};"
            "DGROUP = {isa = PBXGroup; children = (NOPATH); path = Sources/d.c; sourceTree = \"<group>\";};"
            "NOPATH = {isa = PBXFileReference; name = d.c; sourceTree = \"<group>\";};");
    }
    // Removes the temporary folder and everything SetUp and the tests wrote into it.
    void TearDown() override { std::filesystem::remove_all(root_); }

    files::Path root() const { return files::Path(root_); }
    files::Path source(const char* name) const { return files::Path(root_ / "Sources" / name); }
    PBXGroup& group(const char* identifier) { return objectOf<PBXGroup>(*project_, identifier); }

    // Both the folder on disk and the source root passed to addFile and fullPath.
    std::filesystem::path root_;
    std::unique_ptr<PBXProj> project_;
};

} // namespace

// ---- Groups ----

TEST_F(GroupEditing, AddsAChainOfGroupsEachTheLastChildOfTheOneBefore) {
    auto& main = group("MAIN");
    const auto before = project_->objects()->size();
    // "A/B/C" is split on '/' into three pieces, and each piece becomes a group nested in the one
    // before. The groups are returned outermost first.
    const auto groups = main.addGroup("A/B/C");
    ASSERT_EQ(groups.size(), 3u);
    // Exactly three new objects, so each made group is registered in the project's store.
    EXPECT_EQ(project_->objects()->size(), before + 3);
    const PBXGroup* container = &main;
    for (std::size_t i = 0; i < 3; ++i) {
        // 'A' + i gives "A", "B" and "C" for i = 0, 1 and 2.
        const std::string expected(1, static_cast<char>('A' + i));
        EXPECT_EQ(groups[i]->name, expected);
        EXPECT_EQ(groups[i]->path, expected);
        EXPECT_EQ(groups[i]->sourceTree, PBXSourceTree::group);
        EXPECT_EQ(groups[i]->parent.lock().get(), container);
        EXPECT_EQ(container->childrenReferences.back(), groups[i]->reference());
        EXPECT_EQ(project_->objects()->get(*groups[i]->reference()), groups[i]);
        // Moves one level deeper so the next group is checked against the one just verified.
        container = groups[i].get();
    }
    // MAIN has no path, so the chain resolves to root/A/B/C.
    EXPECT_EQ(groups[2]->fullPath(root()), root() / "A/B/C");
}

TEST_F(GroupEditing, WithoutFolderGroupsHaveNoPath) {
    // withoutFolder leaves each group's path unset. The groups are then only named containers, and
    // B resolves to MAIN's folder, which is the root.
    const auto groups = group("MAIN").addGroup("A/B", GroupAddingOptions::withoutFolder);
    ASSERT_EQ(groups.size(), 2u);
    for (const auto& made : groups)
        EXPECT_FALSE(made->path);
    EXPECT_EQ(groups[1]->name, "B");
    EXPECT_EQ(groups[1]->fullPath(root()), root());
}

TEST_F(GroupEditing, EmptyPiecesMakeGroupsWithEmptyNamesAndExistingGroupsAreNotReused) {
    auto& main = group("MAIN");
    // "Sources//x" splits into "Sources", "" and "x". The empty middle piece still yields a group
    // whose name and path are both empty.
    const auto groups = main.addGroup("Sources//x");
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1]->name, "");
    EXPECT_EQ(groups[1]->path, "");
    // A new "Sources" group is made even though SRC has that path. MAIN's children grow from three
    // to four because only the outermost new group is attached to MAIN.
    EXPECT_NE(groups[0].get(), &group("SRC"));
    EXPECT_EQ(main.childrenReferences.size(), 4u);
}

TEST_F(GroupEditing, AddsVariantGroupsWithoutPaths) {
    auto& main = group("MAIN");
    const auto one = main.addVariantGroup("Main.storyboard");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]->name, "Main.storyboard");
    EXPECT_EQ(one[0]->sourceTree, PBXSourceTree::group);
    EXPECT_FALSE(one[0]->path);
    EXPECT_EQ(one[0]->parent.lock().get(), &main);
    EXPECT_EQ(main.childrenReferences.back(), one[0]->reference());
    EXPECT_EQ(project_->objects()->get(*one[0]->reference()), one[0]);

    // Like addGroup, a slash nests the second variant group inside the first.
    const auto two = main.addVariantGroup("X/Y");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1]->parent.lock(), two[0]);
    EXPECT_EQ(two[0]->childrenReferences.back(), two[1]->reference());
}

TEST_F(GroupEditing, GroupInNoStoreIsOrphanedForEveryAddition) {
    // Made outside any project, the group has an identifier but no object store, and every
    // addition depends on a store.
    auto lone = std::make_shared<PBXGroup>();
    const std::string expected = "Trying to use object PBXGroup with reference '" + lone->uuid() +
                                 "' before being added to any project";
    // All three additions fail with the same PBXObjectError message, which names the group's class
    // and identifier.
    EXPECT_EQ(messageOf<PBXObjectError>([&] { lone->addGroup("A"); }), expected);
    EXPECT_EQ(messageOf<PBXObjectError>([&] { lone->addVariantGroup("A"); }), expected);
    EXPECT_EQ(
        messageOf<PBXObjectError>([&] { lone->addFile(source("a.swift"), PBXSourceTree::group, root()); }),
        expected);
    // Each failure happens before a child reference is appended.
    EXPECT_TRUE(lone->childrenReferences.empty());
}

// ---- Files ----

TEST_F(GroupEditing, NewFileGetsNameTypesAndAPathRelativeToTheGroup) {
    auto& sources = group("SRC");
    // The fourth argument turns off reuse of an existing reference for the same file; the override
    // tests below omit it to get reuse.
    auto file = sources.addFile(source("a.swift"), PBXSourceTree::group, root(), false);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "a.swift");
    EXPECT_EQ(file->path, "a.swift");
    // Both type fields come from the .swift extension.
    EXPECT_EQ(file->explicitFileType, "sourcecode.swift");
    EXPECT_EQ(file->lastKnownFileType, "sourcecode.swift");
    EXPECT_EQ(file->sourceTree, PBXSourceTree::group);
    EXPECT_EQ(file->parent.lock().get(), &sources);
    EXPECT_EQ(sources.childrenReferences.back(), file->reference());
    EXPECT_EQ(project_->objects()->get(*file->reference()), file);
    EXPECT_EQ(file->fullPath(root()), source("a.swift"));

    // Makefile has no extension, so neither type field is set.
    auto makefile = sources.addFile(source("Makefile"), PBXSourceTree::group, root(), false);
    EXPECT_FALSE(makefile->explicitFileType);
    EXPECT_FALSE(makefile->lastKnownFileType);
}

TEST_F(GroupEditing, NewFilePathDependsOnTheSourceTree) {
    const files::Path file = source("a.swift");
    struct Case {
        PBXSourceTree tree;
        std::optional<std::string> expected;
    };
    // For this file, absolute, SDK and developer-dir anchors keep the full path. The group anchor
    // is relative to SRC's folder root/Sources, giving "a.swift". The source-root anchor is
    // relative to root, giving "Sources/a.swift". The other anchors get no path.
    const Case cases[] = {
        {PBXSourceTree::absolute, file.string()},
        {PBXSourceTree::sdkRoot, file.string()},
        {PBXSourceTree::developerDir, file.string()},
        {PBXSourceTree::group, "a.swift"},
        {PBXSourceTree::sourceRoot, "Sources/a.swift"},
        {PBXSourceTree::buildProductsDir, std::nullopt},
        {PBXSourceTree::none, std::nullopt},
        {PBXSourceTree::custom("MY_ROOT"), std::nullopt},
    };
    for (const Case& c : cases) {
        // Reuse is off, so every iteration appends yet another reference to SRC rather than
        // finding the one made before.
        auto made = group("SRC").addFile(file, c.tree, root(), false);
        // The streamed description names the failing anchor in the test output.
        EXPECT_EQ(made->path, c.expected) << c.tree.description();
        EXPECT_EQ(made->sourceTree, c.tree);
        // The name is the last path component whatever the anchor.
        EXPECT_EQ(made->name, "a.swift");
    }
    // A relative path for an SDK file is kept exactly as given.
    auto sdk = group("SRC").addFile("System/Library/Frameworks/UIKit.framework", PBXSourceTree::sdkRoot,
                                    root(), false, false);
    // The fifth argument false skips the presence check, since this relative path is not on disk.
    EXPECT_EQ(sdk->path, "System/Library/Frameworks/UIKit.framework");
    EXPECT_EQ(sdk->name, "UIKit.framework");
}

TEST_F(GroupEditing, OverrideReusesTheProjectsReferenceForTheSameFile) {
    auto& sources = group("SRC");
    // EXISTB is anchored at the source root with path Sources/b.c, so its full path equals
    // source("b.c") and it is found even though it lives in OTHER.
    auto& existing = objectOf<PBXFileReference>(*project_, "EXISTB");
    const auto count = project_->objects()->size();
    auto file = sources.addFile(source("b.c"), PBXSourceTree::group, root());
    EXPECT_EQ(file.get(), &existing);
    // The path is rewritten relative to SRC as "b.c", while the anchor stays sourceRoot and the
    // parent stays OTHER.
    EXPECT_EQ(existing.path, "b.c");
    EXPECT_EQ(existing.sourceTree, PBXSourceTree::sourceRoot);
    EXPECT_EQ(existing.parent.lock().get(), &group("OTHER"));
    EXPECT_EQ(sources.childrenReferences.back(), existing.reference());
    // The reference is now listed by both SRC and OTHER, and no object is created.
    EXPECT_EQ(group("OTHER").childrenReferences.back(), existing.reference());
    EXPECT_EQ(project_->objects()->size(), count);
}

TEST_F(GroupEditing, OverrideReturnsAReferenceTheGroupListsUnchanged) {
    auto& sources = group("SRC");
    const auto children = sources.childrenReferences.size();
    auto file = sources.addFile(source("c.c"), PBXSourceTree::group, root());
    EXPECT_EQ(file.get(), &objectOf<PBXFileReference>(*project_, "EXISTC"));
    EXPECT_EQ(file->path, "c.c");
    // EXISTC is already a child of SRC, so it is not appended a second time.
    EXPECT_EQ(sources.childrenReferences.size(), children);
}

TEST_F(GroupEditing, OverrideMatchesAReferenceWithoutPathByItsFullPath) {
    // NOPATH has no path of its own and is matched through DGROUP's path. The presence check is
    // off because d.c was never written.
    auto file =
        group("SRC").addFile(files::Path(root() / "Sources/d.c"), PBXSourceTree::group, root(), true, false);
    EXPECT_EQ(file.get(), &objectOf<PBXFileReference>(*project_, "NOPATH"));
    // Reuse writes a path relative to SRC into the matched reference.
    EXPECT_EQ(file->path, "d.c");
}

TEST_F(GroupEditing, WithoutOverrideASecondReferenceIsMade) {
    auto file = group("SRC").addFile(source("c.c"), PBXSourceTree::group, root(), false);
    EXPECT_NE(file.get(), &objectOf<PBXFileReference>(*project_, "EXISTC"));
    EXPECT_EQ(file->path, "c.c");
    // Five references: EXISTC, EMPTY, EXISTB, NOPATH and the new one.
    EXPECT_EQ(project_->fileReferences().size(), 5u);
}

TEST_F(GroupEditing, MissingFileFailsOnlyWhenPresenceIsValidated) {
    auto& sources = group("SRC");
    const auto children = sources.childrenReferences.size();
    const auto count = project_->objects()->size();
    const files::Path missing = source("missing.m");
    // With presence validated by default, the error is raised before anything changes, so SRC's
    // children and the object count stay as they were.
    EXPECT_EQ(
        messageOf<LoomfileEditingError>([&] { sources.addFile(missing, PBXSourceTree::group, root()); }),
        "The file at path " + missing.string() + " doesn't exist");
    EXPECT_EQ(sources.childrenReferences.size(), children);
    EXPECT_EQ(project_->objects()->size(), count);

    // With validation off, the same missing file is added, and its type still comes from the .m
    // extension.
    auto file = sources.addFile(missing, PBXSourceTree::group, root(), true, false);
    EXPECT_EQ(file->path, "missing.m");
    EXPECT_EQ(file->lastKnownFileType, "sourcecode.c.objc");
}
