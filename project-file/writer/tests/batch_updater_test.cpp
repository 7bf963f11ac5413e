// Tests of batch file additions and of the document's write and batch entry points.
#include "platform/fs/path.h"
#include "project-file/core/errors.h"
#include "project-file/core/object_error.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/project.h"
#include "project-file/writer/batch_updater.h"
#include "project-file/writer/encoder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace loomfile {
namespace {

// Source root /src: the main group is /src, "Sources" is /src/Sources holding App.swift, and
// "Links" names the same folder again.
constexpr std::string_view kProject = R"PBX(// !$*UTF8*$!
{ archiveVersion = 1; classes = { }; objectVersion = 46; rootObject = P1;
objects = {
P1 = { isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = "Xcode 14.0"; mainGroup = G1; targets = ( ); };
L1 = { isa = XCConfigurationList; buildConfigurations = ( ); };
G1 = { isa = PBXGroup; children = ( G2, G3 ); sourceTree = "<group>"; };
G2 = { isa = PBXGroup; children = ( F1 ); path = Sources; sourceTree = "<group>"; };
G3 = { isa = PBXGroup; children = ( ); name = Links; path = Sources; sourceTree = "<group>"; };
F1 = { isa = PBXFileReference; lastKnownFileType = sourcecode.swift; path = App.swift; sourceTree = "<group>"; };
}; })PBX";

// Members are initialised in declaration order. The document is parsed first because the updater
// and project reference are taken from it. The updater works against the source root /src.
struct Fixture {
    std::unique_ptr<PBXProj> document =
        PBXProj::fromBytes(kProject, files::Path("/src/Demo.xcodeproj/project.pbxproj"));
    PBXBatchUpdater updater{document->objects(), files::Path("/src")};
    PBXProject& project = *document->rootObject();

    // Looks an identifier up in the store and resolves it as a group. The identifier must exist
    // and name a group.
    PBXGroup& group(std::string_view id) {
        return *document->objects()->get(id)->reference()->resolvedObject<PBXGroup>();
    }
    // Shows each child by name, else by path, else "?". This lets expectations compare plain
    // strings.
    std::vector<std::string> childNames(PBXGroup& g) {
        std::vector<std::string> out;
        for (PBXFileElement* child : g.children())
            out.push_back(child->name.value_or(child->path.value_or("?")));
        return out;
    }
    std::size_t count(ObjectKind kind) { return document->objects()->count(kind); }
};

// Adding the first file creates "Feature" under G2. The second file finds and reuses that group.
TEST(BatchUpdater, FilesOfOneNewFolderShareOneNewGroup) {
    Fixture f;
    auto one =
        f.updater.addFile(f.project, files::Path("/src/Sources/Feature/One.swift"), PBXSourceTree::group);
    auto two =
        f.updater.addFile(f.project, files::Path("/src/Sources/Feature/Two.swift"), PBXSourceTree::group);
    // The three parsed groups (G1, G2, G3) plus the new "Feature" group make 4.
    EXPECT_EQ(f.count(ObjectKind::PBXGroup), 4u);
    // The new folder group is appended after G2's existing child, not sorted in.
    EXPECT_EQ(f.childNames(f.group("G2")), (std::vector<std::string>{"App.swift", "Feature"}));
    auto* feature = f.group("G2").group("Feature");
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(f.childNames(*feature), (std::vector<std::string>{"One.swift", "Two.swift"}));
    EXPECT_EQ(one->name, "One.swift");
    EXPECT_EQ(one->path, "One.swift");
    EXPECT_EQ(one->explicitFileType, "sourcecode.swift");
    EXPECT_EQ(one->lastKnownFileType, "sourcecode.swift");
    // The new file reference still carries a temporary identifier.
    EXPECT_TRUE(one->reference()->temporary());
    EXPECT_EQ(one->parent.lock().get(), feature);
    // The full path joins the source root with each group's path: /src, then Sources, then
    // Feature, then Two.swift.
    EXPECT_EQ(two->fullPath(files::Path("/src")), files::Path("/src/Sources/Feature/Two.swift"));
}

TEST(BatchUpdater, DeeperFoldersGetAGroupPerComponent) {
    Fixture f;
    auto file = f.updater.addFile(f.project, files::Path("/src/Sources/A/B/c.swift"), PBXSourceTree::group);
    // Three parsed groups plus one group for "A" and one for "B" make 5.
    EXPECT_EQ(f.count(ObjectKind::PBXGroup), 5u);
    ASSERT_NE(f.group("G2").group("A"), nullptr);
    ASSERT_NE(f.group("G2").group("A")->group("B"), nullptr);
    EXPECT_EQ(f.childNames(*f.group("G2").group("A")->group("B")), (std::vector<std::string>{"c.swift"}));
    // A relative folder no known group names goes below the main group.
    f.updater.addFile(f.project, files::Path("Rel/e.swift"), PBXSourceTree::group);
    EXPECT_NE(f.group("G1").group("Rel"), nullptr);
}

TEST(BatchUpdater, ExistingPathIsReusedAndListedOnce) {
    Fixture f;
    // The path resolves to the existing F1, so it is returned as is and G2 does not list it twice.
    auto existing = f.updater.addFile(f.project, files::Path("/src/Sources/App.swift"), PBXSourceTree::group);
    EXPECT_EQ(existing->uuid(), "F1");
    EXPECT_EQ(f.childNames(f.group("G2")), (std::vector<std::string>{"App.swift"}));
    // G3 points at the same folder as G2 (path Sources), so adding "App.swift" there finds F1
    // again. G3 lists it, and the store still holds a single file reference.
    auto again = f.updater.addFile(f.group("G3"), "App.swift", PBXSourceTree::group);
    EXPECT_EQ(again, existing);
    EXPECT_EQ(f.childNames(f.group("G3")), (std::vector<std::string>{"App.swift"}));
    EXPECT_EQ(f.count(ObjectKind::PBXFileReference), 1u);
}

// One table row per source tree. With group, the path is relative to the new X group. With
// sourceRoot, it is relative to /src. With absolute, it is the whole path. With sdkRoot, no path
// is set. The type comes from the extension, and a file without one gets none.
TEST(BatchUpdater, PathAndTypesFollowSourceTreeAndExtension) {
    struct Case {
        const char* file;
        PBXSourceTree tree;
        std::optional<std::string> path;
        std::optional<std::string> type;
    };
    const Case cases[] = {
        {"/src/Sources/X/d.swift", PBXSourceTree::group, "d.swift", "sourcecode.swift"},
        {"/src/Sources/X/d.swift", PBXSourceTree::sourceRoot, "Sources/X/d.swift", "sourcecode.swift"},
        {"/src/Sources/X/d.swift", PBXSourceTree::absolute, "/src/Sources/X/d.swift", "sourcecode.swift"},
        {"/src/Sources/X/d.swift", PBXSourceTree::sdkRoot, std::nullopt, "sourcecode.swift"},
        {"/src/Sources/X/Makefile", PBXSourceTree::group, "Makefile", std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh fixture per row keeps groups and files added by earlier rows out of each case.
        Fixture f;
        auto file = f.updater.addFile(f.project, files::Path(c.file), c.tree);
        EXPECT_EQ(file->path, c.path) << c.file << " " << c.tree.description();
        EXPECT_EQ(file->explicitFileType, c.type);
        EXPECT_EQ(file->sourceTree, c.tree);
    }
}

TEST(BatchUpdater, ErrorsOfFullPathsPassAndCreateNothing) {
    Fixture f;
    // A group that no group lists and that is not the main group has no full path.
    auto orphan = std::make_shared<PBXGroup>(std::vector<PBXFileElement*>{}, PBXSourceTree::group,
                                             std::nullopt, std::string("Orphan"));
    f.document->add(orphan);
    try {
        f.updater.addFile(*orphan, "x.swift", PBXSourceTree::group);
        FAIL() << "expected PBXProjError";
    } catch (const PBXProjError& error) {
        EXPECT_STREQ(error.what(),
                     "Cannot calculate full path for file element \"Orphan\" in source root: \"/src\"");
    }
    // The failed addition created no file reference, so only F1 remains.
    EXPECT_EQ(f.count(ObjectKind::PBXFileReference), 1u);
    // The same error stops the group cache from being built.
    EXPECT_THROW(f.updater.addFile(f.project, files::Path("/src/Sources/y.swift"), PBXSourceTree::group),
                 PBXProjError);
    EXPECT_EQ(f.count(ObjectKind::PBXFileReference), 1u);
}

// /elsewhere lies outside the source root /src, so it cannot be made relative to it.
TEST(BatchUpdater, AbsoluteFolderOutsideTheProjectIsRefused) {
    // Taken as it stands, the folder's first component "/" would become a group named "/".
    Fixture f;
    try {
        f.updater.addFile(f.project, files::Path("/elsewhere/x.swift"), PBXSourceTree::group);
        FAIL() << "expected PBXProjError";
    } catch (const PBXProjError& error) {
        EXPECT_STREQ(error.what(), "Path must be relative, but path /elsewhere/x.swift is absolute");
    }
    // The refused addition left the three parsed groups and F1 as they were.
    EXPECT_EQ(f.count(ObjectKind::PBXGroup), 3u);
    EXPECT_EQ(f.count(ObjectKind::PBXFileReference), 1u);
}

// Files added inside the closure land in the document. An error thrown by the closure reaches
// batchUpdate's caller.
TEST(ProjectDocument, BatchUpdateHandsAnUpdaterToTheClosureAndPassesItsErrors) {
    Fixture f;
    std::shared_ptr<PBXFileReference> added;
    f.document->batchUpdate(files::Path("/src"), [&](PBXBatchUpdater& updater) {
        added = updater.addFile(*f.document->rootObject(), files::Path("/src/Sources/New.swift"),
                                PBXSourceTree::group);
    });
    ASSERT_TRUE(added);
    EXPECT_EQ(f.childNames(f.group("G2")), (std::vector<std::string>{"App.swift", "New.swift"}));
    EXPECT_THROW(f.document->batchUpdate(files::Path("/src"),
                                         [](PBXBatchUpdater&) { throw PBXProjError::targetNotFound("T"); }),
                 PBXProjError);
}

class WriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own directory, named after the run's random seed and the test name,
        // so separate tests and runs do not share files. It is cleared before use and removed
        // afterwards.
        dir_ = std::filesystem::temp_directory_path() /
               ("loomfile-write-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Counts the directory's entries. Any count above one means a file other than project.pbxproj
    // was left behind.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_), {}));
    }
    std::filesystem::path dir_;
};

TEST_F(WriteTest, WritesTheEncodedTextReplacingAnExistingFile) {
    Fixture f;
    const files::Path path((dir_ / "project.pbxproj").string());
    path.write(std::string_view("old"));
    PBXOutputSettings settings;
    // The expected text comes from a separate encoder with default settings, so write must produce
    // exactly what encodeProject returns.
    const std::string expected =
        PBXProjEncoder(settings, std::make_unique<ReferenceGenerator>(settings)).encodeProject(*f.document);
    // With override false and with override true, the old "old" content is replaced by the encoded
    // text.
    for (bool override : {false, true}) {
        f.document->write(path, override);
        EXPECT_EQ(path.read(), expected);
        EXPECT_EQ(entries(), 1u) << "no temporary file stays behind";
    }
}

TEST_F(WriteTest, FailedEncodingLeavesTheFileUntouched) {
    const files::Path path((dir_ / "project.pbxproj").string());
    path.write(std::string_view("old"));
    // A document without a root object makes encoding throw. The test then checks that the file
    // keeps "old" and no second entry appears.
    PBXProj document(nullptr, 46, 1, {}, {});
    EXPECT_THROW(document.write(path, true), PBXProjEncoderError);
    EXPECT_EQ(path.read(), "old");
    EXPECT_EQ(entries(), 1u);
}

} // namespace
} // namespace loomfile
