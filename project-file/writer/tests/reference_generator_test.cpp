// Tests of final identifiers for objects made in memory.
#include "platform/fs/path.h"
#include "project-file/core/object_error.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/target.h"
#include "project-file/writer/reference_generator.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace loomfile {
namespace {

// Project "Demo": a main group without name or path holding the group "Sources" (path only), and
// the target "Demo". The group "G0" has an identifier that a new object's first candidate meets.
constexpr std::string_view kProject = R"PBX(// !$*UTF8*$!
{ archiveVersion = 1; classes = { }; objectVersion = 46; rootObject = P1;
objects = {
P1 = { isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = "Xcode 14.0"; mainGroup = G1; targets = ( T1 ); };
G1 = { isa = PBXGroup; children = ( G2 ); sourceTree = "<group>"; };
G2 = { isa = PBXGroup; children = ( ); path = Sources; sourceTree = "<group>"; };
T1 = { isa = PBXNativeTarget; buildConfigurationList = L2; buildPhases = ( ); buildRules = ( ); dependencies = ( ); name = Demo; };
L1 = { isa = XCConfigurationList; buildConfigurations = ( ); };
L2 = { isa = XCConfigurationList; buildConfigurations = ( ); };
}; })PBX";

// The identifiers below were computed with md5sum, e.g.
//   printf '%s' 'FR_PBXFileReference-Demo-Sources-main.swift_1' | md5sum
//   -> 9dd0759e2c936215b18ac03627a299d0
constexpr const char* kMainSwiftXcode = "9DD0759E2C936215B18AC036";       // counter 1
// The same input with the counter 2 in place of 1, hashed and cut the same way: the first 24 of
// the digest's 32 hex digits, in upper case.
constexpr const char* kMainSwiftXcodeSecond = "1D87A2CC2AE5981861B8CC20"; // counter 2
// The prefixed form is the acronym, an underscore and all 32 upper-case digits. For counter 1
// there is no counter suffix, so it is 35 characters long.
constexpr const char* kMainSwiftPrefixed =
    "FR_C5B29175A964DADE268E19D6A273A1C5"; // MD5 of PBXFileReference-Demo-Sources-main.swift

// Each test makes its own Fixture, so every test reads a fresh copy of kProject and shares nothing
// with the others. `sources` must be declared after `document`, because its initialiser looks up
// G2 in the document that has just been read.
struct Fixture {
    std::unique_ptr<PBXProj> document =
        PBXProj::fromBytes(kProject, files::Path("/projects/Demo.xcodeproj/project.pbxproj"));
    PBXGroup& sources = *document->objects()->get("G2")->reference()->resolvedObject<PBXGroup>();

    // The new file reference is added to the document before any run, so it starts with a
    // temporary identifier. Listing it in a group makes it reachable from the root object. Passing
    // nullptr leaves it unlisted, and the unreachable-object test relies on that.
    std::shared_ptr<PBXFileReference> addFile(std::string path, PBXGroup* group) {
        auto file = std::make_shared<PBXFileReference>(PBXSourceTree::group, std::nullopt, std::nullopt,
                                                       std::nullopt, std::nullopt, std::move(path));
        document->add(file);
        if (group)
            group->childrenReferences.push_back(file->reference());
        return file;
    }
    // A fresh generator is built for each call, so any state the generator keeps does not carry
    // from one run to the next. Only the identifier format varies.
    void run(PBXReferenceFormat format = PBXReferenceFormat::xcode) {
        PBXOutputSettings settings;
        settings.projReferenceFormat = format;
        ReferenceGenerator(settings).fixTemporaryReferences(*document);
    }
};

// The identifier comes from the acronym, the class, the project name, the path of the enclosing
// groups, the file's own path and a counter. A second Fixture is needed because the first one's
// file no longer has a temporary identifier.
TEST(ReferenceGenerator, IdentifierOfANewFileFollowsItsPlaceInTheProject) {
    Fixture xcode;
    auto file = xcode.addFile("main.swift", &xcode.sources);
    xcode.run();
    EXPECT_EQ(file->uuid(), kMainSwiftXcode);
    EXPECT_FALSE(file->reference()->temporary());
    // Refiled in the store and seen by the group that lists it.
    EXPECT_EQ(xcode.document->objects()->get(kMainSwiftXcode), file);
    // The group holds the same reference object as the file, so fixing it shows up in the group's
    // child list without any extra step.
    EXPECT_EQ(xcode.sources.childrenReferences.back()->value(), kMainSwiftXcode);

    Fixture prefixed;
    auto other = prefixed.addFile("main.swift", &prefixed.sources);
    prefixed.run(PBXReferenceFormat::withPrefixAndSuffix);
    EXPECT_EQ(other->uuid(), kMainSwiftPrefixed);
}

// Two equal files give the same first candidate. The second one, met later, moves on to counter 2.
// In the prefixed form, counter 2 shows as a "_2" suffix on the identifier.
TEST(ReferenceGenerator, CollisionsTakeTheNextCounter) {
    for (auto format : {PBXReferenceFormat::xcode, PBXReferenceFormat::withPrefixAndSuffix}) {
        Fixture f;
        auto first = f.addFile("main.swift", &f.sources);
        auto second = f.addFile("main.swift", &f.sources);
        f.run(format);
        if (format == PBXReferenceFormat::xcode) {
            EXPECT_EQ(first->uuid(), kMainSwiftXcode);
            EXPECT_EQ(second->uuid(), kMainSwiftXcodeSecond);
        } else {
            EXPECT_EQ(first->uuid(), kMainSwiftPrefixed);
            EXPECT_EQ(second->uuid(), std::string(kMainSwiftPrefixed) + "_2");
        }
    }
    // An identifier already in the file counts as taken.
    Fixture f;
    // G1 is given the first candidate in advance. The new file's counter-1 identifier is then
    // already taken, so it gets the counter-2 identifier instead.
    f.document->objects()->get("G1")->reference()->fix(kMainSwiftXcode);
    auto file = f.addFile("main.swift", &f.sources);
    f.run();
    EXPECT_EQ(file->uuid(), kMainSwiftXcodeSecond);
}

// Context is the only thing that separates the two files. It joins the input with a "-" before the
// counter, so neither file collides with the other.
TEST(ReferenceGenerator, ContextSeparatesOtherwiseEqualObjects) {
    Fixture f;
    auto plain = f.addFile("main.swift", &f.sources);
    auto withContext = f.addFile("main.swift", &f.sources);
    withContext->context = "x";
    f.run();
    EXPECT_EQ(plain->uuid(), kMainSwiftXcode);
    // MD5 of FR_PBXFileReference-Demo-Sources-main.swift-x_1: c6423198693dce73629ec7f7e1600de7
    EXPECT_EQ(withContext->uuid(), "C6423198693DCE73629EC7F7");
}

// Both phases hang from target Demo of project Demo. The named phase is labelled by its name. The
// unnamed one is labelled by its kind, "CopyFiles". Listing them in T1's phases makes them
// reachable, so they get final identifiers.
TEST(ReferenceGenerator, PhaseLabelIsItsNameOrItsKind) {
    Fixture f;
    auto named = std::make_shared<PBXCopyFilesBuildPhase>(std::nullopt, std::nullopt, std::string("Embed"));
    auto unnamed = std::make_shared<PBXCopyFilesBuildPhase>();
    f.document->add(named);
    f.document->add(unnamed);
    auto& target = *f.document->objects()->get("T1")->reference()->resolvedObject<PBXTarget>();
    target.buildPhaseReferences = {named->reference(), unnamed->reference()};
    f.run();
    // MD5 of CFBP_PBXCopyFilesBuildPhase-Demo-Demo-Embed_1 and ...-Demo-Demo-CopyFiles_1.
    EXPECT_EQ(named->uuid(), "9EC72494E2A9A133FAD24BC8");
    EXPECT_EQ(unnamed->uuid(), "AD607D9180463CE6C05BC39E");
}

// Only objects reached from the root are renamed. The loose file keeps its temporary identifier,
// and G2 keeps its final one. Running again finds nothing temporary that it can reach, so every
// identifier stays as it was.
TEST(ReferenceGenerator, UnreachableObjectsAndFinalIdentifiersStay) {
    Fixture f;
    auto reached = f.addFile("main.swift", &f.sources);
    auto unreachable = f.addFile("loose.swift", nullptr);
    const std::string loose = unreachable->uuid();
    f.run();
    EXPECT_EQ(unreachable->uuid(), loose);
    EXPECT_TRUE(unreachable->reference()->temporary());
    EXPECT_EQ(f.document->objects()->get("G2")->uuid(), "G2");
    // A second run changes nothing.
    f.run();
    EXPECT_EQ(reached->uuid(), kMainSwiftXcode);
    EXPECT_EQ(unreachable->uuid(), loose);
}

// The root reference is swapped for one that names no object. The run must throw before it renames
// anything, so the listed file keeps its temporary identifier.
TEST(ReferenceGenerator, UnresolvableRootFailsBeforeAnyChange) {
    Fixture f;
    auto file = f.addFile("main.swift", &f.sources);
    const std::string before = file->uuid();
    f.document->rootObjectReference = std::make_shared<PBXObjectReference>("MISSING", f.document->objects());
    try {
        f.run();
        FAIL() << "expected PBXObjectError";
    } catch (const PBXObjectError& error) {
        EXPECT_STREQ(error.what(), "PBXObject with reference \"MISSING\" not found.");
    }
    EXPECT_EQ(file->uuid(), before);
}

// Each case pairs a class with the capitals of its name after the PBX or XC prefix.
TEST(ReferenceGenerator, IdentifierForms) {
    struct Case {
        std::string_view type;
        std::string_view acronym;
    };
    const Case cases[] = {{"PBXProject", "P"},
                          {"PBXFileReference", "FR"},
                          {"XCVersionGroup", "VG"},
                          {"PBXRezBuildPhase", "RBP"},
                          {"XCRemoteSwiftPackageReference", "RSPR"},
                          {"XCSwiftPackageProductDependency", "SPPD"},
                          {"PBXContainerItemProxy", "CIP"},
                          {"XCBuildConfiguration", "BC"}};
    for (const Case& c : cases)
        EXPECT_EQ(ReferenceGenerator::acronym(c.type), c.acronym) << c.type;

    const std::string xcode =
        ReferenceGenerator::makeIdentifier("BF", "PBXBuildFile", {"Demo"}, 7, PBXReferenceFormat::xcode);
    // The xcode form has 24 characters, all upper-case hex digits. The prefixed form has 35: "BF_"
    // and then 32 digits.
    EXPECT_EQ(xcode.size(), 24u);
    EXPECT_EQ(xcode.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    const std::string prefixed = ReferenceGenerator::makeIdentifier("BF", "PBXBuildFile", {"Demo"}, 1,
                                                                    PBXReferenceFormat::withPrefixAndSuffix);
    EXPECT_EQ(prefixed.size(), 35u);
    EXPECT_EQ(prefixed.rfind("BF_", 0), 0u);
}

} // namespace
} // namespace loomfile
