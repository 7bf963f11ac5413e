// Editing a project: target attributes and adding remote and local Swift packages to a target.
#include "project-file/core/errors.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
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
using loomfile::testing::quotedId;
using Requirement = XCRemoteSwiftPackageReference::VersionRequirement;

namespace {

// Adding a package whose URL matches an existing package is what lets the project find and reuse
// that package.
const std::string kURL = "https://github.com/Alamofire/Alamofire.git";

/// A project with a main group and four targets: App (frameworks phase with a file list), Bare (no
/// frameworks phase), NoList (a frameworks phase without a file list) and Broken (an unresolvable phase).
struct Project {
    // Owns the store where every decoded object is registered under its identifier; the project
    // and targets resolve their references through it.
    Decoded d;
    std::shared_ptr<PBXProject> project;
    std::shared_ptr<PBXNativeTarget> app, bare, noList, broken;
    std::shared_ptr<PBXGroup> mainGroup;
    // F1 is shared by App and Broken. F2 has no files key, so its fileReferences stays nullopt.
    std::shared_ptr<PBXFrameworksBuildPhase> frameworks, frameworksWithoutList;

    // Objects can be decoded in any order because references hold identifiers that are resolved
    // only when used. L1, G1's child X1 and Broken's phase Z9 are never decoded, so they stay
    // unresolvable.
    Project() {
        project = d.decode<PBXProject>(
            "P1", "{isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = x; "
                  "mainGroup = G1; targets = (T1, T2, T3, T4);}");
        mainGroup = d.decode<PBXGroup>("G1", "{isa = PBXGroup; children = (X1);}");
        app = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App; buildPhases = (S1, F1);}");
        bare = d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = Bare; buildPhases = (S1);}");
        noList =
            d.decode<PBXNativeTarget>("T3", "{isa = PBXNativeTarget; name = NoList; buildPhases = (F2);}");
        broken = d.decode<PBXNativeTarget>("T4",
                                           "{isa = PBXNativeTarget; name = Broken; buildPhases = (F1, Z9);}");
        d.decode<PBXSourcesBuildPhase>("S1", "{isa = PBXSourcesBuildPhase; files = ();}");
        frameworks = d.decode<PBXFrameworksBuildPhase>("F1", "{isa = PBXFrameworksBuildPhase; files = ();}");
        frameworksWithoutList = d.decode<PBXFrameworksBuildPhase>("F2", "{isa = PBXFrameworksBuildPhase;}");
    }
    // Counts store objects of one kind, so a test can check what an operation created or left
    // behind.
    std::size_t count(ObjectKind kind) const { return d.store->count(kind); }
};

} // namespace

// Setting attributes again for a target replaces its dictionary instead of adding an entry. App's
// A=1 becomes A=3, and two entries remain, one per target.
TEST(PBXProjectTargetAttributes, SetReadRemoveAndClear) {
    Project p;
    p.project->setTargetAttributes(plist::Dictionary{{"A", "1"}}, *p.app);
    p.project->setTargetAttributes(plist::Dictionary{{"B", "2"}}, *p.bare);
    p.project->setTargetAttributes(plist::Dictionary{{"A", "3"}}, *p.app);
    EXPECT_EQ(p.project->attributesFor(*p.app), (plist::Dictionary{{"A", "3"}}));
    EXPECT_EQ(p.project->targetAttributeReferences.size(), 2u);

    // Any object with the target's identifier reaches the same entry.
    PBXNativeTarget stranger("Other");
    // Entries are matched by identifier, not by object: a separate object fixed to T1 finds App's
    // attributes.
    stranger.reference()->fix("T1");
    EXPECT_EQ(p.project->attributesFor(stranger), (plist::Dictionary{{"A", "3"}}));

    p.project->removeTargetAttributes(*p.app);
    // Removing an entry that is already gone changes nothing and raises no error.
    p.project->removeTargetAttributes(*p.app);
    EXPECT_EQ(p.project->attributesFor(*p.app), std::nullopt);
    // Only T2's entry is written. TargetAttributes is still written inside attributes once the
    // list is emptied, as the check after the clear shows.
    EXPECT_NE(entryText(*p.project).find("attributes = {TargetAttributes = {T2 = {B = 2; }; }; };"),
              std::string::npos);
    p.project->clearAllTargetAttributes();
    EXPECT_EQ(p.project->attributesFor(*p.bare), std::nullopt);
    EXPECT_NE(entryText(*p.project).find("attributes = {TargetAttributes = {}; };"), std::string::npos);
}

// One call creates a remote package reference, a product dependency on the named target and a
// build file in that target's frameworks phase, and returns the package.
TEST(PBXProjectSwiftPackages, AddsPackageDependencyAndBuildFile) {
    Project p;
    auto* package =
        p.project->addSwiftPackage(kURL, "Alamofire", Requirement::upToNextMajorVersion("5.0.0"), "App");
    ASSERT_NE(package, nullptr);
    EXPECT_EQ(package->repositoryURL, kURL);
    EXPECT_TRUE(*package->versionRequirement == Requirement::upToNextMajorVersion("5.0.0"));
    // New objects get temporary references until they are given a fixed identifier.
    EXPECT_TRUE(package->reference()->temporary());
    EXPECT_EQ(p.project->packages(), (std::vector<XCRemoteSwiftPackageReference*>{package}));
    EXPECT_EQ(p.count(ObjectKind::XCRemoteSwiftPackageReference), 1u);

    auto dependencies = p.app->packageProductDependencies();
    ASSERT_EQ(dependencies.size(), 1u);
    EXPECT_EQ(dependencies[0]->productName, "Alamofire");
    EXPECT_EQ(dependencies[0]->package(), package);

    auto files = p.frameworks->files();
    ASSERT_TRUE(files.has_value());
    ASSERT_EQ(files->size(), 1u);
    // The build file points at the product dependency, not at a file reference. Its buildPhase is
    // a weak back-pointer to the phase that holds it.
    EXPECT_EQ((*files)[0]->product(), dependencies[0]);
    EXPECT_EQ((*files)[0]->fileReference, nullptr);
    EXPECT_EQ((*files)[0]->buildPhase.lock().get(), p.frameworks.get());
    // The target's entry lists the dependency by its quoted identifier, followed by the product
    // name as a comment.
    EXPECT_NE(entryText(*p.app).find("packageProductDependencies = (" + quotedId(dependencies[0]->uuid()) +
                                     " /* Alamofire */, );"),
              std::string::npos);
}

// With the same URL and requirement, the package and the dependency are reused, so only one of
// each exists. Each call still appends a build file to the phase and a dependency reference to the
// target, so those counts reach 2 and both target entries resolve to the same object.
TEST(PBXProjectSwiftPackages, AddingTheSamePackageAgainReusesPackageAndDependency) {
    Project p;
    const auto requirement = Requirement::exact("5.4.0");
    auto* first = p.project->addSwiftPackage(kURL, "Alamofire", requirement, "App");
    auto* second = p.project->addSwiftPackage(kURL, "Alamofire", requirement, "App");
    EXPECT_EQ(first, second);
    EXPECT_EQ(p.count(ObjectKind::XCRemoteSwiftPackageReference), 1u);
    EXPECT_EQ(p.count(ObjectKind::XCSwiftPackageProductDependency), 1u);
    EXPECT_EQ(p.count(ObjectKind::PBXBuildFile), 2u);
    EXPECT_EQ(p.frameworks->fileReferences->size(), 2u);
    auto dependencies = p.app->packageProductDependencies();
    ASSERT_EQ(dependencies.size(), 2u);
    EXPECT_EQ(dependencies[0], dependencies[1]);

    // A second product of the package reuses the package's dependency, keeping its product name.
    p.project->addSwiftPackage(kURL, "AlamofireDynamic", requirement, "App");
    EXPECT_EQ(p.count(ObjectKind::XCSwiftPackageProductDependency), 1u);
    EXPECT_EQ(p.app->packageProductDependencies().back()->productName, "Alamofire");
}

TEST(PBXProjectSwiftPackages, ConflictingRequirementsChangeNothing) {
    Project p;
    p.project->addSwiftPackage(kURL, "Alamofire", Requirement::branch("main"), "App");
    // R2 is decoded without a version requirement and attached to the project by hand. Adding
    // "other" with an exact requirement then meets an existing package whose requirement differs.
    p.d.decode<XCRemoteSwiftPackageReference>(
        "R2", "{isa = XCRemoteSwiftPackageReference; repositoryURL = other;}");
    p.project->packageReferences->push_back(p.d.store->get("R2")->reference());
    // These snapshots are taken before the failing calls, to show that a conflict is detected
    // before anything is created and leaves the store and both reference lists unchanged.
    const std::size_t size = p.d.store->size();
    const auto packages = p.project->packageReferences;
    const auto dependencies = p.app->packageProductDependencyReferences;

    EXPECT_EQ(
        errorOf([&] { p.project->addSwiftPackage(kURL, "Alamofire", Requirement::branch("dev"), "App"); }),
        "Can not resolve dependency Alamofire - conflicting version requirements");
    EXPECT_EQ(
        errorOf([&] { p.project->addSwiftPackage("other", "Other", Requirement::exact("1.0.0"), "App"); }),
        "Can not resolve dependency Other - conflicting version requirements");
    EXPECT_EQ(p.d.store->size(), size);
    EXPECT_TRUE(fieldEqual(*p.project->packageReferences, *packages));
    EXPECT_TRUE(fieldEqual(p.app->packageProductDependencyReferences, dependencies));
}

// Target names must match exactly, so "app" does not find App. Neither add operation creates any
// object when the target is unknown.
TEST(PBXProjectSwiftPackages, UnknownTargetCreatesNothing) {
    Project p;
    const std::size_t size = p.d.store->size();
    EXPECT_EQ(
        errorOf([&] { p.project->addSwiftPackage(kURL, "Alamofire", Requirement::exact("1.0.0"), "app"); }),
        "Could not find target with app");
    EXPECT_EQ(errorOf([&] { p.project->addLocalSwiftPackage(files::Path("Kit"), "Kit", "Nope", true); }),
              "Could not find target with Nope");
    EXPECT_EQ(p.d.store->size(), size);
    EXPECT_TRUE(p.project->packages().empty());
}

// Unlike a conflict, a missing frameworks phase is reported only after the package, the dependency
// and the build file exist. Those objects stay in the store, one of each.
TEST(PBXProjectSwiftPackages, MissingFrameworksPhaseKeepsWhatWasMade) {
    Project p;
    EXPECT_EQ(
        errorOf([&] { p.project->addSwiftPackage(kURL, "Alamofire", Requirement::exact("1.0.0"), "Bare"); }),
        "Could not find frameworks build phase for target Bare");
    EXPECT_EQ(p.project->packages().size(), 1u);
    EXPECT_EQ(p.count(ObjectKind::XCRemoteSwiftPackageReference), 1u);
    EXPECT_EQ(p.bare->packageProductDependencies().size(), 1u);
    EXPECT_EQ(p.count(ObjectKind::PBXBuildFile), 1u);

    // Resolving Broken's phases fails on the unknown Z9. F1, although listed first, gets no build
    // file from this failed call.
    EXPECT_EQ(errorOf([&] {
                  p.project->addSwiftPackage(kURL, "Alamofire", Requirement::exact("1.0.0"), "Broken");
              }),
              "PBXObject with reference \"Z9\" not found.");
    EXPECT_EQ(p.frameworks->fileReferences->size(), 0u);
}

// When the frameworks phase has no file list, the build file is still created and no error is
// raised. The phase's fileReferences stays nullopt instead of becoming a one-element list.
TEST(PBXProjectSwiftPackages, FrameworksPhaseWithoutFileListIsLeftAlone) {
    Project p;
    p.project->addSwiftPackage(kURL, "Alamofire", Requirement::exact("1.0.0"), "NoList");
    EXPECT_EQ(p.frameworksWithoutList->fileReferences, std::nullopt);
    EXPECT_EQ(p.count(ObjectKind::PBXBuildFile), 1u);
}

// Objects constructed directly rather than decoded into a store belong to no project. Both add
// operations fail with a message that names the project's own uuid.
TEST(PBXProjectSwiftPackages, ProjectOutsideAStoreIsOrphaned) {
    XCConfigurationList list;
    PBXGroup group;
    PBXProject project("Demo", list, "Xcode 14.0", group);
    const std::string message = "Trying to use object PBXProject with reference '" + project.uuid() +
                                "' before being added to any project";
    EXPECT_EQ(errorOf([&] { project.addSwiftPackage(kURL, "A", Requirement::exact("1.0.0"), "App"); }),
              message);
    EXPECT_EQ(errorOf([&] { project.addLocalSwiftPackage(files::Path("Kit"), "Kit", "App", false); }),
              message);
}

// An absolute path is rejected before anything is created, so the store size is unchanged.
TEST(PBXProjectLocalPackages, AbsolutePathIsRefused) {
    Project p;
    const std::size_t size = p.d.store->size();
    EXPECT_EQ(errorOf([&] { p.project->addLocalSwiftPackage(files::Path("/abs/Kit"), "Kit", "App", true); }),
              "Path must be relative, but path /abs/Kit is absolute");
    EXPECT_EQ(p.d.store->size(), size);
}

// A local package creates a product dependency with no package reference, a build file in the
// frameworks phase and a folder file reference in the main group, and returns the dependency.
TEST(PBXProjectLocalPackages, AddsDependencyBuildFileAndFolderReference) {
    Project p;
    auto* dependency = p.project->addLocalSwiftPackage(files::Path("Packages/Kit"), "Kit", "App", true);
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(dependency->productName, "Kit");
    EXPECT_EQ(dependency->packageReference, nullptr);
    EXPECT_EQ(p.app->packageProductDependencies(),
              (std::vector<XCSwiftPackageProductDependency*>{dependency}));
    ASSERT_EQ(p.frameworks->fileReferences->size(), 1u);
    EXPECT_EQ((*p.frameworks->files())[0]->product(), dependency);

    // The folder reference is appended to the main group; its unresolvable child X1 is dropped.
    auto children = p.mainGroup->children();
    ASSERT_EQ(children.size(), 1u);
    ASSERT_TRUE(isExactly<PBXFileReference>(*children[0]));
    const auto& folder = static_cast<const PBXFileReference&>(*children[0]);
    // The folder reference takes its name from the product name and its path as given, with a
    // group-relative source tree.
    EXPECT_EQ(entryText(folder), quotedId(folder.uuid()) +
                                     " /* Kit */ = {isa = PBXFileReference; lastKnownFileType = folder; "
                                     "name = Kit; path = Packages/Kit; sourceTree = \"<group>\"; };");
    // The reference list itself holds one entry, so X1's reference was removed, not just skipped
    // when resolving.
    EXPECT_EQ(p.mainGroup->childrenReferences.size(), 1u);
}

TEST(PBXProjectLocalPackages, SecondAdditionNeedsTheSameFolder) {
    {
        Project p;
        // Repeating the call with the same path returns the same dependency. It still appends a
        // second folder reference to the main group and a second dependency reference to the
        // target.
        auto* first = p.project->addLocalSwiftPackage(files::Path("Packages/Kit"), "Kit", "App", true);
        auto* second = p.project->addLocalSwiftPackage(files::Path("Packages/Kit"), "Kit", "App", true);
        EXPECT_EQ(first, second);
        EXPECT_EQ(p.count(ObjectKind::XCSwiftPackageProductDependency), 1u);
        EXPECT_EQ(p.count(ObjectKind::PBXFileReference), 2u);
        EXPECT_EQ(p.mainGroup->childrenReferences.size(), 2u);
        EXPECT_EQ(p.app->packageProductDependencyReferences.size(), 2u);
    }
    {
        Project p;
        // Only the last argument differs between these two calls, and the second call still fails.
        // That argument is part of what must match for a repeated addition.
        p.project->addLocalSwiftPackage(files::Path("Packages/Kit"), "Kit", "App", false);
        EXPECT_EQ(errorOf([&] {
                      p.project->addLocalSwiftPackage(files::Path("Packages/Kit"), "Kit", "App", true);
                  }),
                  "Found multiple top-level packages named Kit");
    }
    {
        Project p;
        p.project->addLocalSwiftPackage(files::Path("Packages/Kit"), "Kit", "App", true);
        const std::size_t size = p.d.store->size();
        // The same name at another folder gives the same error, raised before anything is created.
        EXPECT_EQ(
            errorOf([&] { p.project->addLocalSwiftPackage(files::Path("Other/Kit"), "Kit", "App", true); }),
            "Found multiple top-level packages named Kit");
        EXPECT_EQ(p.d.store->size(), size);
    }
}

// As with remote packages, the dependency and the build file stay after the error. No folder
// reference is made, so that step comes after the frameworks phase is found.
TEST(PBXProjectLocalPackages, MissingFrameworksPhase) {
    Project p;
    EXPECT_EQ(errorOf([&] { p.project->addLocalSwiftPackage(files::Path("Kit"), "Kit", "Bare", true); }),
              "Could not find frameworks build phase for target Bare");
    EXPECT_EQ(p.bare->packageProductDependencies().size(), 1u);
    EXPECT_EQ(p.count(ObjectKind::PBXBuildFile), 1u);
    EXPECT_EQ(p.count(ObjectKind::PBXFileReference), 0u);
}
