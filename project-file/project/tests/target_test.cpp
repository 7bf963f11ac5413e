// Targets: decoding, the shared entry of the three target classes, resolving views and queries.
#include "project-file/core/errors.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/build_rule.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/objects/shell_script_build_phase.h"
#include "project-file/project/native_target.h"
#include "project-file/project/project.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target_dependency.h"
#include "project-file/project/tests/project_test_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::Decoded;
using loomfile::testing::entryText;
using loomfile::testing::errorOf;
using loomfile::testing::quotedId;

namespace {

// Collects the uuid of each object a view returns, in order, so lists of resolved objects can be
// compared as lists of identifiers.
std::vector<std::string> uuids(const auto& objects) {
    std::vector<std::string> out;
    for (const auto* object : objects)
        out.push_back(object->uuid());
    return out;
}

} // namespace

TEST(PBXTarget, DecodesWithNameOnly) {
    Decoded d;
    // name is the only key a target must have.
    auto target = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App;}");
    EXPECT_EQ(target->name, "App");
    EXPECT_EQ(target->buildConfigurationListReference, nullptr);
    EXPECT_TRUE(target->buildPhaseReferences.empty());
    EXPECT_TRUE(target->buildRuleReferences.empty());
    EXPECT_TRUE(target->dependencyReferences.empty());
    EXPECT_TRUE(target->packageProductDependencyReferences.empty());
    EXPECT_EQ(target->productName, std::nullopt);
    EXPECT_EQ(target->productReference, nullptr);
    EXPECT_EQ(target->productType, std::nullopt);
    EXPECT_EQ(target->productInstallPath, std::nullopt);
    // A native target writes buildPhases, buildRules and dependencies as empty arrays even when
    // they are absent, while every other unset key is left out.
    EXPECT_EQ(entryText(*target), "T1 /* App */ = {isa = PBXNativeTarget; buildPhases = (); buildRules = (); "
                                  "dependencies = (); name = App; };");
}

TEST(PBXTarget, DecodingErrors) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"{isa = PBXNativeTarget;}", "keyNotFound at objects.T1: No value associated with key \"name\"."},
        {"{isa = PBXNativeTarget; name = (App);}",
         "typeMismatch at objects.T1.name: Expected to decode String but found an array instead."},
        {"{isa = PBXNativeTarget; name = App; buildPhases = P1;}",
         "typeMismatch at objects.T1.buildPhases: Expected to decode Array<String> but found a string "
         "instead."},
        {"{isa = PBXNativeTarget; name = App; productReference = (F1);}",
         "typeMismatch at objects.T1.productReference: Expected to decode String but found an array "
         "instead."},
    };
    // Traced: a missing name is reported at the object's path, a wrong type at the path of the
    // key. A reference list must be an array of strings, and a single reference must be a string.
    for (const auto& c : cases) {
        Decoded d;
        EXPECT_EQ(errorOf([&] { d.decode<PBXNativeTarget>("T1", c.text); }), c.message) << c.text;
    }
}

TEST(PBXTarget, NativeEntryWritesEveryKeyWithItsComment) {
    Decoded d;
    auto target = d.decode<PBXNativeTarget>(
        "T1",
        "{isa = PBXNativeTarget; buildConfigurationList = L1; buildPhases = (S1, X9, C1, C2, R1); "
        "buildRules = (BR1); dependencies = (D1); name = App; productName = App; productReference = F1; "
        "productType = \"com.apple.product-type.application\"; packageProductDependencies = (PD1, PD9); "
        "productInstallPath = \"$(HOME)/Applications\"; comments = hello;}");
    // X9, BR1, D1 and PD9 are never decoded, so the entry below also shows how references that
    // don't resolve are written.
    d.decode<XCConfigurationList>("L1", "{isa = XCConfigurationList; buildConfigurations = ();}");
    d.decode<PBXSourcesBuildPhase>("S1", "{isa = PBXSourcesBuildPhase; files = ();}");
    d.decode<PBXCopyFilesBuildPhase>("C1", "{isa = PBXCopyFilesBuildPhase; name = \"Embed Frameworks\";}");
    d.decode<PBXCopyFilesBuildPhase>("C2", "{isa = PBXCopyFilesBuildPhase;}");
    d.decode<PBXResourcesBuildPhase>("R1", "{isa = PBXResourcesBuildPhase; files = ();}");
    d.decode<PBXFileReference>("F1",
                               "{isa = PBXFileReference; path = App.app; sourceTree = BUILT_PRODUCTS_DIR;}");
    d.decode<XCSwiftPackageProductDependency>("PD1",
                                              "{isa = XCSwiftPackageProductDependency; productName = Net;}");

    // In lists, resolved phases are commented by their name: C1 has its own, C2 without one gets
    // CopyFiles, and S1 and R1 get Sources and Resources. X9 is written bare, while BR1 and D1
    // still get their class names. PD9 is dropped from packageProductDependencies even though X9
    // stays in buildPhases. The configuration list comment is built from the target's class and
    // name, and the keys after isa are written in alphabetical order, comments among them.
    EXPECT_EQ(
        entryText(*target),
        "T1 /* App */ = {isa = PBXNativeTarget; "
        "buildConfigurationList = L1 /* Build configuration list for PBXNativeTarget \"App\" */; "
        "buildPhases = (S1 /* Sources */, X9, C1 /* Embed Frameworks */, C2 /* CopyFiles */, R1 /* Resources "
        "*/, ); "
        "buildRules = (BR1 /* PBXBuildRule */, ); comments = hello; "
        "dependencies = (D1 /* PBXTargetDependency */, ); name = App; "
        "packageProductDependencies = (PD1 /* Net */, ); productInstallPath = \"$(HOME)/Applications\"; "
        "productName = App; productReference = F1 /* App.app */; "
        "productType = \"com.apple.product-type.application\"; };");
    // The views return only resolved objects, so X9 and PD9 are missing from buildPhases() and
    // packageProductDependencies().
    EXPECT_EQ(uuids(target->buildPhases()), (std::vector<std::string>{"S1", "C1", "C2", "R1"}));
    EXPECT_EQ(uuids(target->packageProductDependencies()), (std::vector<std::string>{"PD1"}));
    ASSERT_NE(target->product(), nullptr);
    EXPECT_EQ(target->product()->uuid(), "F1");
    ASSERT_NE(target->buildConfigurationList(), nullptr);
    // BR1 and D1 are not in the store, so these views are empty even though their reference lists
    // are not.
    EXPECT_TRUE(target->buildRules().empty());
    EXPECT_TRUE(target->dependencies().empty());
}

TEST(PBXTarget, EmptyProductTypeIsNoneAndIsWrittenEmpty) {
    Decoded d;
    // An empty string decodes to PBXProductType::none rather than to an absent type, and it is
    // written back as an empty quoted string.
    auto target = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App; productType = \"\";}");
    EXPECT_EQ(target->productType, PBXProductType::none);
    EXPECT_NE(entryText(*target).find("productType = \"\";"), std::string::npos);
}

TEST(PBXTarget, BuildRulesAreWrittenByTheTargetsClass) {
    Decoded d;
    auto native = d.decode<PBXNativeTarget>("N1", "{isa = PBXNativeTarget; name = N;}");
    auto legacyWithout = d.decode<PBXLegacyTarget>("L1", "{isa = PBXLegacyTarget; name = L;}");
    auto legacyWith =
        d.decode<PBXLegacyTarget>("L2", "{isa = PBXLegacyTarget; name = L; buildRules = (BR1);}");
    auto aggregate =
        d.decode<PBXAggregateTarget>("A1", "{isa = PBXAggregateTarget; name = A; buildRules = (BR1);}");
    // Native targets always write buildRules, legacy targets write it only when rules are set, and
    // aggregate targets never write it, though they keep the reference that was read.
    EXPECT_NE(entryText(*native).find("buildRules = ();"), std::string::npos);
    EXPECT_EQ(entryText(*legacyWithout).find("buildRules"), std::string::npos);
    EXPECT_NE(entryText(*legacyWith).find("buildRules = (BR1 /* PBXBuildRule */, );"), std::string::npos);
    EXPECT_EQ(aggregate->buildRuleReferences.size(), 1u);
    EXPECT_EQ(entryText(*aggregate),
              "A1 /* A */ = {isa = PBXAggregateTarget; buildPhases = (); dependencies = (); name = A; };");
}

TEST(PBXTarget, UnresolvedPackageProductsAreNotWritten) {
    Decoded d;
    auto target = d.decode<PBXNativeTarget>(
        "T1", "{isa = PBXNativeTarget; name = App; packageProductDependencies = (PD9);}");
    // The reference is kept, but the entry drops the key because PD9 does not resolve, unlike an
    // unresolved build phase, which is written bare.
    EXPECT_EQ(target->packageProductDependencyReferences.size(), 1u);
    EXPECT_EQ(entryText(*target).find("packageProductDependencies"), std::string::npos);
}

TEST(PBXTarget, ViewsLeaveOutObjectsOfOtherClasses) {
    Decoded d;
    auto target = d.decode<PBXNativeTarget>(
        "T1", "{isa = PBXNativeTarget; name = App; buildConfigurationList = G1; productReference = G1; "
              "buildRules = (G1, BR1); dependencies = (G1);}");
    d.decode<PBXGroup>("G1", "{isa = PBXGroup; name = Products; children = ();}");
    d.decode<PBXBuildRule>("BR1", "{isa = PBXBuildRule; compilerSpec = x; fileType = y; isEditable = 1;}");
    // G1 is a group, so the configuration list, product and dependency views reject it by its
    // class, and buildRules() keeps only BR1.
    EXPECT_EQ(target->buildConfigurationList(), nullptr);
    EXPECT_EQ(target->product(), nullptr);
    EXPECT_EQ(uuids(target->buildRules()), (std::vector<std::string>{"BR1"}));
    EXPECT_TRUE(target->dependencies().empty());
    // A product that is a group still names the product in the entry: any file element gives the comment.
    EXPECT_NE(entryText(*target).find("productReference = G1 /* Products */;"), std::string::npos);
}

TEST(PBXTarget, PhaseQueriesResolveEveryPhaseFirst) {
    Decoded d;
    // broken lists X9, which has no object; twice lists two resources phases; none lists only a
    // group.
    auto broken =
        d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = A; buildPhases = (R1, X9, R2);}");
    auto twice =
        d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = B; buildPhases = (S1, R1, R2, F1);}");
    auto none = d.decode<PBXNativeTarget>("T3", "{isa = PBXNativeTarget; name = C; buildPhases = (G1);}");
    d.decode<PBXResourcesBuildPhase>("R1", "{isa = PBXResourcesBuildPhase;}");
    d.decode<PBXResourcesBuildPhase>("R2", "{isa = PBXResourcesBuildPhase;}");
    d.decode<PBXSourcesBuildPhase>("S1", "{isa = PBXSourcesBuildPhase;}");
    d.decode<PBXFrameworksBuildPhase>("F1", "{isa = PBXFrameworksBuildPhase;}");
    d.decode<PBXGroup>("G1", "{isa = PBXGroup;}");

    // The single-phase queries resolve every listed phase before choosing by class, so X9 makes
    // them fail. This happens even when a matching R1 comes first, and even for frameworks, where
    // nothing would match. buildPhases() instead skips X9 without an error.
    EXPECT_EQ(errorOf([&] { broken->resourcesBuildPhase(); }), "PBXObject with reference \"X9\" not found.");
    EXPECT_EQ(errorOf([&] { broken->frameworksBuildPhase(); }), "PBXObject with reference \"X9\" not found.");
    EXPECT_EQ(uuids(broken->buildPhases()), (std::vector<std::string>{"R1", "R2"}));

    // With two resources phases, the first one listed, R1, is returned.
    EXPECT_EQ(twice->resourcesBuildPhase()->uuid(), "R1");
    EXPECT_EQ(twice->sourcesBuildPhase()->uuid(), "S1");
    EXPECT_EQ(twice->frameworksBuildPhase()->uuid(), "F1");

    // A list that holds only an object of another class gives null and empty results rather than
    // an error.
    EXPECT_EQ(none->resourcesBuildPhase(), nullptr);
    EXPECT_EQ(none->sourcesBuildPhase(), nullptr);
    EXPECT_TRUE(none->sourceFiles().empty());
    EXPECT_TRUE(none->buildPhases().empty());
}

TEST(PBXTarget, PhaseQueriesFailOnceTheStoreIsGone) {
    std::shared_ptr<PBXNativeTarget> target;
    {
        Decoded d;
        // d is destroyed at the end of the block, while target is kept alive outside it.
        target = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = A; buildPhases = (R1);}");
        d.decode<PBXResourcesBuildPhase>("R1", "{isa = PBXResourcesBuildPhase;}");
    }
    // The expected message shows target does not keep the store alive. The single-phase query
    // fails once the store is gone, whereas buildPhases() gives an empty list.
    EXPECT_EQ(errorOf([&] { target->resourcesBuildPhase(); }),
              "The PBXObjects instance has been released before saving.");
    EXPECT_TRUE(target->buildPhases().empty());
}

TEST(PBXTarget, SourceFilesAreTheFileElementsOfTheSourcesPhase) {
    Decoded d;
    auto target = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = A; buildPhases = (S1);}");
    // S1 lists three build files and the file reference F2 directly.
    d.decode<PBXSourcesBuildPhase>("S1", "{isa = PBXSourcesBuildPhase; files = (B1, B2, B3, F2);}");
    d.decode<PBXBuildFile>("B1", "{isa = PBXBuildFile; fileRef = F1;}");
    d.decode<PBXBuildFile>("B2", "{isa = PBXBuildFile; productRef = PD1;}");
    d.decode<PBXBuildFile>("B3", "{isa = PBXBuildFile; fileRef = V1;}");
    d.decode<PBXFileReference>("F1", "{isa = PBXFileReference; path = main.m;}");
    d.decode<PBXFileReference>("F2", "{isa = PBXFileReference; path = other.m;}");
    d.decode<PBXVariantGroup>("V1", "{isa = PBXVariantGroup; name = Main.storyboard;}");
    // F2 is listed directly (not through a build file) and is skipped; B2 builds a package product.
    EXPECT_EQ(uuids(target->sourceFiles()), (std::vector<std::string>{"F1", "V1"}));

    // B9 in S2's files has no object, and sourceFiles fails on it rather than skipping it, unlike
    // buildPhases().
    auto missing = d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = B; buildPhases = (S2);}");
    d.decode<PBXSourcesBuildPhase>("S2", "{isa = PBXSourcesBuildPhase; files = (B1, B9);}");
    EXPECT_EQ(errorOf([&] { missing->sourceFiles(); }), "PBXObject with reference \"B9\" not found.");

    auto withoutList =
        d.decode<PBXNativeTarget>("T3", "{isa = PBXNativeTarget; name = C; buildPhases = (S3);}");
    d.decode<PBXSourcesBuildPhase>("S3", "{isa = PBXSourcesBuildPhase;}");
    // A sources phase without a files key gives an empty result rather than an error.
    EXPECT_TRUE(withoutList->sourceFiles().empty());
}

TEST(PBXTarget, EmbedFrameworksAndRunScriptPhases) {
    Decoded d;
    auto target = d.decode<PBXNativeTarget>(
        "T1", "{isa = PBXNativeTarget; name = A; buildPhases = (C1, C2, C3, X9, SH1, S1, C4, SH2);}");
    d.decode<PBXCopyFilesBuildPhase>("C1", "{isa = PBXCopyFilesBuildPhase; dstSubfolderSpec = 10;}");
    d.decode<PBXCopyFilesBuildPhase>("C2", "{isa = PBXCopyFilesBuildPhase; dstSubfolderSpec = 7;}");
    d.decode<PBXCopyFilesBuildPhase>("C3", "{isa = PBXCopyFilesBuildPhase;}");
    d.decode<PBXCopyFilesBuildPhase>("C4",
                                     "{isa = PBXCopyFilesBuildPhase; dstSubfolderSpec = 10; name = Embed;}");
    d.decode<PBXShellScriptBuildPhase>("SH1", "{isa = PBXShellScriptBuildPhase; shellScript = x;}");
    d.decode<PBXShellScriptBuildPhase>("SH2", "{isa = PBXShellScriptBuildPhase; shellScript = y;}");
    d.decode<PBXSourcesBuildPhase>("S1", "{isa = PBXSourcesBuildPhase;}");
    // C1 and C4 have dstSubfolderSpec 10 and are picked, whatever their names. C2 with 7 and C3
    // without the key are not, and X9, which does not resolve, is passed over without an error.
    EXPECT_EQ(uuids(target->embedFrameworksBuildPhases()), (std::vector<std::string>{"C1", "C4"}));
    // The run-script phases are the shell-script phases in list order, whatever else lies between
    // them.
    EXPECT_EQ(uuids(target->runScriptBuildPhases()), (std::vector<std::string>{"SH1", "SH2"}));
}

TEST(PBXTarget, ProductNameWithExtension) {
    struct Case {
        std::optional<std::string> productName;
        std::optional<PBXProductType> type;
        std::optional<std::string> expected;
    } cases[] = {
        {"App", PBXProductType::application, "App.app"},
        {"Lib", PBXProductType::staticLibrary, "Lib.a"},
        {"Tests", PBXProductType::unitTestBundle, "Tests.xctest"},
        {"tool", PBXProductType::commandLineTool, std::nullopt},
        {"none", PBXProductType::none, std::nullopt},
        {std::nullopt, PBXProductType::application, std::nullopt},
        {"App", std::nullopt, std::nullopt},
    };
    // Traced: App with application gives App.app, a static library gives .a, and a unit test
    // bundle gives .xctest. A command-line tool and none give no name at all rather than the bare
    // name, as does a missing productName or productType.
    for (const auto& c : cases) {
        PBXNativeTarget target("T", nullptr, {}, {}, {}, std::nullopt, c.productName, nullptr, c.type);
        // value_or only labels the failure message when there is no productName.
        EXPECT_EQ(target.productNameWithExtension(), c.expected) << c.productName.value_or("-");
    }
}

TEST(PBXTarget, Equality) {
    Decoded d;
    auto a = d.decode<PBXNativeTarget>("A", "{isa = PBXNativeTarget; name = App; productInstallPath = x;}");
    auto b = d.decode<PBXNativeTarget>("B", "{isa = PBXNativeTarget; name = App; productInstallPath = x;}");
    auto c = d.decode<PBXNativeTarget>("C", "{isa = PBXNativeTarget; name = App; productInstallPath = y;}");
    auto e = d.decode<PBXNativeTarget>(
        "E", "{isa = PBXNativeTarget; name = App; productInstallPath = x; comments = z;}");
    auto f = d.decode<PBXNativeTarget>("F", "{isa = PBXNativeTarget; name = App; productInstallPath = x; "
                                            "buildPhases = (P2, P1);}");
    auto g = d.decode<PBXNativeTarget>("G", "{isa = PBXNativeTarget; name = App; productInstallPath = x; "
                                            "buildPhases = (P1, P2);}");
    auto aggregate = d.decode<PBXAggregateTarget>("H", "{isa = PBXAggregateTarget; name = App;}");
    auto aggregate2 = d.decode<PBXAggregateTarget>("I", "{isa = PBXAggregateTarget; name = App;}");
    // a and b were decoded under different identifiers and compare equal, so identifiers are not
    // compared, while productInstallPath (c) and comments (e) are.
    EXPECT_TRUE(*a == *b);
    EXPECT_FALSE(*a == *c);
    EXPECT_FALSE(*a == *e);
    // F and G list the same phases in opposite order and compare unequal, so list order counts; P1
    // and P2 need not exist for this.
    EXPECT_FALSE(*f == *g);
    EXPECT_TRUE(*aggregate == *aggregate2);
    // Targets of different classes with the same name compare unequal in both directions.
    EXPECT_FALSE(*aggregate == *a);
    EXPECT_FALSE(*a == *aggregate);
}

TEST(PBXLegacyTarget, PassBuildSettingsInEnvironmentIsAFlag) {
    struct Case {
        const char* value; // null: key missing
        bool expected;
        const char* written;
    } cases[] = {{"1", true, "1"}, {"0", false, "0"}, {nullptr, false, "0"}, {"abc", false, "0"}};
    for (const auto& c : cases) {
        Decoded d;
        std::string text = "{isa = PBXLegacyTarget; name = L;";
        if (c.value)
            text += std::string(" passBuildSettingsInEnvironment = ") + c.value + ";";
        auto target = d.decode<PBXLegacyTarget>("T1", text + "}");
        EXPECT_EQ(target->passBuildSettingsInEnvironment, c.expected) << text;
        EXPECT_NE(entryText(*target).find(std::string("passBuildSettingsInEnvironment = ") + c.written + ";"),
                  std::string::npos);
    }
    // Numbers other than 0 and 1 fail decoding rather than being read as true.
    for (const char* value : {"2", "3"}) {
        Decoded d;
        EXPECT_EQ(
            errorOf([&] {
                d.decode<PBXLegacyTarget>(
                    "T1", std::string("{isa = PBXLegacyTarget; name = L; passBuildSettingsInEnvironment = ") +
                              value + ";}");
            }),
            "dataCorrupted at objects.T1.passBuildSettingsInEnvironment: Expected to decode Bool but found a "
            "number that is not 0 or 1");
    }
}

TEST(PBXLegacyTarget, EntryWritesItsToolKeysWhenSet) {
    Decoded d;
    auto full = d.decode<PBXLegacyTarget>(
        "T1",
        "{isa = PBXLegacyTarget; name = Make; buildToolPath = /usr/bin/make; "
        "buildArgumentsString = \"$(ACTION)\"; buildWorkingDirectory = src; buildConfigurationList = L1;}");
    // A legacy target always writes passBuildSettingsInEnvironment and the empty buildPhases and
    // dependencies, but no buildRules; the tool keys appear only when they are set.
    EXPECT_EQ(
        entryText(*full),
        "T1 /* Make */ = {isa = PBXLegacyTarget; buildArgumentsString = \"$(ACTION)\"; "
        "buildConfigurationList = L1 /* Build configuration list for PBXLegacyTarget \"Make\" */; "
        "buildPhases = (); buildToolPath = /usr/bin/make; buildWorkingDirectory = src; dependencies = (); "
        "name = Make; passBuildSettingsInEnvironment = 0; };");
    // A target made from a name alone writes the same defaults under its temporary identifier,
    // which is written quoted.
    PBXLegacyTarget made("Make");
    EXPECT_EQ(entryText(made),
              quotedId(made.uuid()) +
                  " /* Make */ = {isa = PBXLegacyTarget; buildPhases = (); dependencies = (); "
                  "name = Make; passBuildSettingsInEnvironment = 0; };");
}

TEST(PBXNativeTarget, NewTargetHasNoPackageProducts) {
    PBXNativeTarget target("App", nullptr, {}, {}, {}, std::nullopt, "App", nullptr,
                           PBXProductType::application);
    EXPECT_TRUE(target.packageProductDependencyReferences.empty());
    // rfind from position 0 only checks that the identifier starts with TEMP_.
    EXPECT_EQ(target.uuid().rfind("TEMP_", 0), 0u);
    // The empty packageProductDependencies list is left out, while buildPhases, buildRules and
    // dependencies are written as empty arrays.
    EXPECT_EQ(entryText(target),
              quotedId(target.uuid()) +
                  " /* App */ = {isa = PBXNativeTarget; buildPhases = (); buildRules = (); "
                  "dependencies = (); name = App; productName = App; "
                  "productType = \"com.apple.product-type.application\"; };");
}

TEST(PBXNativeTarget, AddDependencyNeedsTheTargetsStore) {
    PBXNativeTarget dependent("App");
    PBXNativeTarget target("Lib");
    // Neither target is in a store, so addDependency throws, naming the target being added by its
    // class and temporary identifier.
    EXPECT_EQ(errorOf([&] { dependent.addDependency(target); }),
              "Trying to use object PBXNativeTarget with reference '" + target.uuid() +
                  "' before being added to any project");
}

TEST(PBXNativeTarget, AddDependencyWithoutProjectChangesNothing) {
    Decoded d;
    auto app = d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App; dependencies = (D9);}");
    auto lib = d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = Lib;}");
    // Both targets are in a store that holds no PBXProject; addDependency returns null, and
    // neither the dependency list nor the store grows.
    EXPECT_EQ(app->addDependency(*lib), nullptr);
    EXPECT_EQ(app->dependencyReferences.size(), 1u);
    EXPECT_EQ(d.store->size(), 2u);
}

TEST(PBXNativeTarget, AddDependencyMakesProxyAndDependencyInTheTargetsStore) {
    Decoded d;
    auto project = d.decode<PBXProject>(
        "P1", "{isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = x; mainGroup = G1;}");
    auto app =
        d.decode<PBXNativeTarget>("T1", "{isa = PBXNativeTarget; name = App; dependencies = (D9, D1);}");
    auto lib = d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = Lib;}");
    auto tool = d.decode<PBXAggregateTarget>("T3", "{isa = PBXAggregateTarget; name = All;}");
    d.decode<PBXTargetDependency>("D1", "{isa = PBXTargetDependency; target = T2;}");

    // addDependency adds a new proxy and a new dependency to the store: the counts go from no
    // proxy and one dependency to one and two.
    auto dependency = app->addDependency(*lib);
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(d.store->count(ObjectKind::PBXContainerItemProxy), 1u);
    EXPECT_EQ(d.store->count(ObjectKind::PBXTargetDependency), 2u);
    // The unresolvable D9 is dropped when the list is rebuilt.
    EXPECT_EQ(uuids(app->dependencies()), (std::vector<std::string>{"D1", dependency->uuid()}));
    EXPECT_EQ(app->dependencyReferences.size(), 2u);
    // The new dependency is named after lib and refers to it directly. It has no product reference
    // and no platform filters.
    EXPECT_EQ(dependency->name, "Lib");
    EXPECT_EQ(dependency->target(), lib.get());
    EXPECT_EQ(dependency->productReference, nullptr);
    EXPECT_EQ(dependency->platformFilters, std::nullopt);
    const PBXContainerItemProxy* proxy = dependency->targetProxy();
    ASSERT_NE(proxy, nullptr);
    // The proxy's container portal is the project P1 and its remote global ID is lib itself, with
    // lib's name as remoteInfo.
    EXPECT_EQ(proxy->remoteInfo, "Lib");
    EXPECT_EQ(proxy->proxyType, PBXContainerItemProxy::ProxyType::nativeTarget);
    EXPECT_EQ(proxy->containerPortal().asProject(), project.get());
    ASSERT_TRUE(proxy->remoteGlobalID().has_value());
    EXPECT_EQ(proxy->remoteGlobalID()->asObject(), lib.get());

    // An aggregate target takes a dependency the same way; its list was empty, so the new
    // dependency is its only entry.
    auto aggregateDependency = tool->addDependency(*app);
    ASSERT_NE(aggregateDependency, nullptr);
    EXPECT_EQ(uuids(tool->dependencies()), (std::vector<std::string>{aggregateDependency->uuid()}));
    EXPECT_EQ(aggregateDependency->name, "App");
}

TEST(PBXObjectsTargets, FindsTargetsByExactNameNativeFirst) {
    Decoded d;
    d.decode<PBXAggregateTarget>("A1", "{isa = PBXAggregateTarget; name = App;}");
    d.decode<PBXLegacyTarget>("L1", "{isa = PBXLegacyTarget; name = App;}");
    d.decode<PBXNativeTarget>("N1", "{isa = PBXNativeTarget; name = App;}");
    d.decode<PBXNativeTarget>("N2", "{isa = PBXNativeTarget; name = app;}");
    std::vector<std::string> found;
    for (const auto& target : d.store->targets("App"))
        found.push_back(target->uuid());
    // Names match exactly and with case, so "app" finds only N2. Results come native first, then
    // legacy, then aggregate, even though they were decoded in the opposite order.
    EXPECT_EQ(found, (std::vector<std::string>{"N1", "L1", "A1"}));
    EXPECT_TRUE(d.store->targets("Nothing").empty());
    EXPECT_EQ(d.store->targets("app").size(), 1u);
}
