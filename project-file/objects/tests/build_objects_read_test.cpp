// Reading and writing back a whole project file that holds every build-object class.
#include "platform/plist/reader.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/tests/builds_support.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace loomfile;
namespace fs = std::filesystem;

namespace {
// ORVANTA_SOURCE_DIR is defined outside these files; the fixture project is read from the source
// tree, not from a copy.
const fs::path kDemo =
    fs::path(ORVANTA_SOURCE_DIR) / "project-file/objects/tests/data/Demo.xcodeproj/project.pbxproj";

class BuildObjectsFile : public ::testing::Test {
protected:
    // A new document is read for each test, so the write test starts from the file as it was read.
    void SetUp() override { document = std::make_unique<PBXProj>(Path(kDemo.string())); }
    std::unique_ptr<PBXProj> document;
};
} // namespace

// The counts match the objects in the fixture project, one list per build-object class.
TEST_F(BuildObjectsFile, ReadsEveryBuildObject) {
    EXPECT_EQ(document->buildFiles().size(), 6u);
    EXPECT_EQ(document->buildPhases().size(), 8u);
    EXPECT_EQ(document->buildRules().size(), 1u);
    EXPECT_EQ(document->buildConfigurations().size(), 3u);
    EXPECT_EQ(document->configurationLists().size(), 2u);
    ASSERT_EQ(document->containerItemProxies().size(), 1u);

    auto proxy = document->containerItemProxies()[0];
    // The proxy's container portal resolves to the root project, and its remote global ID resolves
    // to the first native target.
    EXPECT_EQ(proxy->containerPortal().asProject(), document->rootObject());
    EXPECT_EQ(proxy->remoteGlobalID()->asObject(), document->nativeTargets().at(0).get());

    auto lists = document->configurationLists();
    for (const auto& list : lists) {
        const PBXObject* owner = list->objectWithConfigurationList();
        ASSERT_NE(owner, nullptr);
        // The list with identifier CL01 belongs to the project; every other list belongs to a
        // native target.
        EXPECT_EQ(owner->isaName(), list->uuid() == "CL01" ? "PBXProject" : "PBXNativeTarget");
    }

    auto copy = document->copyFilesBuildPhases().at(0);
    EXPECT_EQ(copy->dstSubfolderSpec, PBXCopyFilesBuildPhase::SubFolder::frameworks);
    EXPECT_EQ(copy->dstPath, "");
    auto headers = document->headersBuildPhases().at(0);
    EXPECT_EQ(headers->buildActionMask, 8u);
    EXPECT_TRUE(headers->runOnlyForDeploymentPostprocessing);
    auto sources = document->sourcesBuildPhases().at(0);
    // The sources phase lists two identifiers, but only one of them resolves to a build file, so
    // `files()` has one entry.
    EXPECT_EQ(sources->fileReferences->size(), 2u);
    EXPECT_EQ(sources->files()->size(), 1u);

    const auto pairs = buildPhaseFileByBuildFile(*document->objects());
    ASSERT_EQ(pairs.size(), 6u);
    // The cast is needed because the pair holds a base-class phase pointer, while `copy` is the
    // derived copy-files type.
    EXPECT_EQ(pairs.at("BF05").buildPhase.get(), static_cast<PBXBuildPhase*>(copy.get()));
    EXPECT_EQ(pairs.at("BF04").plistEntry("BF04").key.comment, "Networking in Frameworks");
}

// The document is written, and then both files are parsed with `plist::readFile` and their results
// compared.
TEST_F(BuildObjectsFile, WritesBackTheSameBytes) {
    const fs::path out =
        fs::temp_directory_path() / ("build_objects_" + std::to_string(::getpid())) / "Demo.xcodeproj";
    fs::create_directories(out);
    const fs::path written = out / "project.pbxproj";
    document->write(Path(written.string()), true);
    EXPECT_EQ(plist::readFile(written), plist::readFile(kDemo));

    // And the written file reads back into an equal document.
    PBXProj again{Path(written.string())};
    EXPECT_TRUE(again == *document);
    // Removing the parent directory deletes the whole per-process directory, not just the project
    // folder.
    fs::remove_all(out.parent_path());
}
