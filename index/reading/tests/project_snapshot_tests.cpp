// What the index reads of a project file: title, default-configuration settings, targets, packages.
#include "index/reading/project_snapshot.h"
#include "index/reading/tests/project_fixture.h"
#include "platform/fs/testing/folder_fixture.h"
#include "project-file/core/pbxproj.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using files::Path;
using testing::ProjectFixture;

// Each test writes its project into a folder under root_ and reads it back.
class ProjectSnapshotTest : public files::testing::FolderFixture {
protected:
    // Writes the fixture to <bundleName>/project.pbxproj, parses it and takes its snapshot.
    // EXPECT_TRUE is used because ASSERT cannot be used in a function that returns a value. A
    // missing snapshot fails the test but returns an empty one, so later checks report instead of
    // crashing.
    ProjectSnapshot read(const ProjectFixture& fixture, const std::string& bundleName = "App.xcodeproj") {
        const Path bundle = root_ / bundleName;
        bundle.mkpath();
        (bundle / "project.pbxproj").write(fixture.text());
        const loomfile::PBXProj pbxproj(bundle / "project.pbxproj");
        std::optional<ProjectSnapshot> project = snapshot(pbxproj, bundle);
        EXPECT_TRUE(project.has_value());
        return project.value_or(ProjectSnapshot());
    }
};

TEST_F(ProjectSnapshotTest, TheDefaultConfigurationsSettingsAreTakenAsWritten) {
    ProjectFixture fixture;
    // Each value tests one way of writing: plain, quoted (read back without quotes), a
    // parenthesised list (read as no value) and lowercase "yes" (kept as written).
    fixture.projectSettings = {"IPHONEOS_DEPLOYMENT_TARGET = 15.0;", "MACOSX_DEPLOYMENT_TARGET = \"$(X)\";",
                               "TVOS_DEPLOYMENT_TARGET = (16.0, 17.0);", "WATCHOS_DEPLOYMENT_TARGET = 9.0;",
                               "SUPPORTS_MACCATALYST = yes;"};
    fixture.targetSettings = {"PRODUCT_BUNDLE_IDENTIFIER = com.example.app;", "SUPPORTS_MACCATALYST = YES;"};
    // The bundle name has an inner dot, so only the last extension is dropped: "My.App.xcodeproj"
    // gives "My.App".
    const ProjectSnapshot project = read(fixture, "My.App.xcodeproj");
    EXPECT_EQ(project.title, "My.App") << "the reader names the project after its bundle, less the extension";
    ASSERT_TRUE(project.configuration.has_value());
    EXPECT_EQ(project.configuration->iOSDeployment, "15.0");
    EXPECT_EQ(project.configuration->macOSDeployment, "$(X)");
    EXPECT_EQ(project.configuration->tvOSDeployment, std::nullopt) << "a list is no value";
    EXPECT_EQ(project.configuration->watchOSDeployment, "9.0");
    EXPECT_EQ(project.configuration->bundleIdentifier, std::nullopt) << "only Debug sets one";
    EXPECT_EQ(project.configuration->supportsCatalyst, "yes");

    ASSERT_EQ(project.targets.size(), 2u);
    const TargetSnapshot& app = project.targets[0];
    EXPECT_EQ(app.uuid, "T1");
    EXPECT_EQ(app.name, "App");
    EXPECT_EQ(app.productName, "AppProduct");
    EXPECT_EQ(app.language, "xcode.lang.swift");
    EXPECT_EQ(app.productType, "com.apple.product-type.application");
    EXPECT_EQ(app.productTypeExtension, "app");
    ASSERT_TRUE(app.configuration.has_value());
    EXPECT_EQ(app.configuration->bundleIdentifier, "com.example.app");
    EXPECT_EQ(app.configuration->supportsCatalyst, "YES");
    // T2 has no productName and no productReference. Its extension is still found, from the
    // unit-test product type alone.
    const TargetSnapshot& tests = project.targets[1];
    EXPECT_EQ(tests.uuid, "T2");
    EXPECT_EQ(tests.productName, std::nullopt);
    EXPECT_EQ(tests.language, std::nullopt) << "no product reference";
    EXPECT_EQ(tests.productTypeExtension, "xctest");
    EXPECT_EQ(tests.configuration->bundleIdentifier, "com.example.tests");

    // Packages come in J1's order, K1 then K2. Each name is the last path component without
    // ".git", for an https URL and for a "git@" location alike.
    ASSERT_EQ(project.packages.size(), 2u);
    EXPECT_EQ(project.packages[0].uuid, "K1");
    EXPECT_EQ(project.packages[0].repositoryURL, "https://github.com/apple/swift-collections.git");
    EXPECT_EQ(project.packages[0].name, "swift-collections");
    EXPECT_EQ(project.packages[1].name, "tool");
}

// With no default name in any list, no configuration is chosen for the project or T1. The
// aggregate T1 has no phases and no product type.
TEST_F(ProjectSnapshotTest, NoDefaultConfigurationGivesNoSettingsAndAnAggregateTargetNoType) {
    ProjectFixture fixture;
    fixture.defaultConfigurationName = "";
    fixture.targetClass = "PBXAggregateTarget";
    fixture.productType = "";
    const ProjectSnapshot project = read(fixture);
    EXPECT_EQ(project.configuration, std::nullopt);
    ASSERT_EQ(project.targets.size(), 2u);
    EXPECT_EQ(project.targets[0].configuration, std::nullopt);
    EXPECT_EQ(project.targets[0].productType, std::nullopt);
    EXPECT_EQ(project.targets[0].productTypeExtension, std::nullopt);
}

// The PBXProj here is built in memory with a null root object, and snapshot must return none
// rather than fail.
TEST_F(ProjectSnapshotTest, AFileWithoutARootProjectGivesNone) {
    // A file that reads always has one; a document made in memory may not.
    const loomfile::PBXProj pbxproj(nullptr, 56, 1, {}, {});
    EXPECT_EQ(snapshot(pbxproj, root_ / "App.xcodeproj"), std::nullopt);
}

} // namespace
} // namespace orvanta
