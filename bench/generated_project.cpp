// Generates a large project file section by section, identifiers ascending within each section.
#include "generated_project.h"

#include "platform/plist/reader.h"
#include "tests/regression/project_text.h"

#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

namespace bench {

namespace {

using regression::beginSection;
using regression::endSection;
using regression::id;

// Each kind of object gets its own tag, passed to id with a counter within that kind; the product
// reference uses kProduct rather than kFile, since kFile with counter 0 is already File0.swift.
enum Tag : unsigned {
    kBuildFile = 0x10,
    kFile = 0x20,
    kGroup = 0x30,
    kTarget = 0x40,
    kProject = 0x50,
    kSources = 0x60,
    kConfig = 0x70,
    kList = 0x80,
    kProduct = 0x21
};

} // namespace

std::string generatedProject(std::size_t objects) {
    // Source files and their build files take about half the budget each, plus one group per 50
    // files: for 100,000 objects, 99,990 × 50 / 101 = 49,500 files and 990 groups make 99,990
    // objects, and a dozen fixed objects follow; 20 objects or fewer give one file.
    const std::size_t files =
        objects > 20 ? (objects - 10) * 50 / 101 : 1; // files + build files + groups ≈ objects
    // Rounds up, so 51 files need two groups.
    const std::size_t groups = (files + 49) / 50;
    std::string out;
    // Reserves about 160 bytes per object so the string rarely reallocates while growing.
    out.reserve(objects * 160);
    out += "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 56;\n\tobjects = "
           "{\n";

    // Build file i points at file reference i, and the sources phase lists build files 0 to files
    // − 1 in the same order.
    beginSection(out, "PBXBuildFile");
    for (std::size_t i = 0; i < files; ++i) {
        std::string name = "File" + std::to_string(i) + ".swift";
        out += "\t\t" + id(kBuildFile, i) + " /* " + name +
               " in Sources */ = {isa = PBXBuildFile; fileRef = " + id(kFile, i) + " /* " + name +
               " */; };\n";
    }
    endSection(out, "PBXBuildFile");

    beginSection(out, "PBXFileReference");
    for (std::size_t i = 0; i < files; ++i) {
        std::string name = "File" + std::to_string(i) + ".swift";
        out += "\t\t" + id(kFile, i) + " /* " + name +
               " */ = {isa = PBXFileReference; lastKnownFileType = sourcecode.swift; path = " + name +
               "; sourceTree = \"<group>\"; };\n";
    }
    // The app product sits in the same section after the source files; the target's
    // productReference and the Products group both name it.
    out += "\t\t" + id(kProduct, 0) +
           " /* App.app */ = {isa = PBXFileReference; explicitFileType = wrapper.application; "
           "includeInIndex = 0; path = App.app; sourceTree = BUILT_PRODUCTS_DIR; };\n";
    endSection(out, "PBXFileReference");

    beginSection(out, "PBXGroup");
    // The main group (counter 0) holds the source groups and the products group (the last one).
    out += "\t\t" + id(kGroup, 0) + " = {\n\t\t\tisa = PBXGroup;\n\t\t\tchildren = (\n";
    // Source groups are numbered 1 to groups and the Products group takes groups + 1, the value
    // productRefGroup also uses.
    for (std::size_t g = 1; g <= groups; ++g)
        out += "\t\t\t\t" + id(kGroup, g) + " /* Group " + std::to_string(g) + " */,\n";
    out += "\t\t\t\t" + id(kGroup, groups + 1) +
           " /* Products */,\n\t\t\t);\n\t\t\tsourceTree = \"<group>\";\n\t\t};\n";
    for (std::size_t g = 1; g <= groups; ++g) {
        out += "\t\t" + id(kGroup, g) + " /* Group " + std::to_string(g) +
               " */ = {\n\t\t\tisa = PBXGroup;\n\t\t\tchildren = (\n";
        // Group g holds files (g − 1) × 50 to g × 50 − 1, stopping at the last file; with 49,500
        // files, group 990 holds 49,450 to 49,499.
        for (std::size_t i = (g - 1) * 50; i < files && i < g * 50; ++i)
            out += "\t\t\t\t" + id(kFile, i) + " /* File" + std::to_string(i) + ".swift */,\n";
        out += "\t\t\t);\n\t\t\tname = \"Group " + std::to_string(g) +
               "\";\n\t\t\tsourceTree = \"<group>\";\n\t\t};\n";
    }
    out += "\t\t" + id(kGroup, groups + 1) +
           " /* Products */ = {\n\t\t\tisa = PBXGroup;\n\t\t\tchildren = (\n\t\t\t\t" + id(kProduct, 0) +
           " /* App.app */,\n\t\t\t);\n\t\t\tname = Products;\n\t\t\tsourceTree = \"<group>\";\n\t\t};\n";
    endSection(out, "PBXGroup");

    beginSection(out, "PBXNativeTarget");
    // The one target uses configuration list 1 and the sources phase, and its product is the app
    // reference.
    out += "\t\t" + id(kTarget, 0) +
           " /* App */ = {\n\t\t\tisa = PBXNativeTarget;\n\t\t\tbuildConfigurationList = " + id(kList, 1) +
           " /* Build configuration list for PBXNativeTarget \"App\" */;\n\t\t\tbuildPhases = (\n\t\t\t\t" +
           id(kSources, 0) +
           " /* Sources */,\n\t\t\t);\n\t\t\tbuildRules = (\n\t\t\t);\n\t\t\tdependencies = (\n\t\t\t);\n"
           "\t\t\tname = App;\n\t\t\tproductName = App;\n\t\t\tproductReference = " +
           id(kProduct, 0) +
           " /* App.app */;\n\t\t\tproductType = \"com.apple.product-type.application\";\n\t\t};\n";
    endSection(out, "PBXNativeTarget");

    beginSection(out, "PBXProject");
    // The project uses configuration list 0, group 0 as its main group and groups + 1 as its
    // product group.
    out += "\t\t" + id(kProject, 0) +
           " /* Project object */ = {\n\t\t\tisa = PBXProject;\n\t\t\tattributes = {\n"
           "\t\t\t\tLastUpgradeCheck = 1500;\n\t\t\t};\n\t\t\tbuildConfigurationList = " +
           id(kList, 0) +
           " /* Build configuration list for PBXProject \"App\" */;\n\t\t\tcompatibilityVersion = \"Xcode "
           "14.0\";\n"
           "\t\t\tdevelopmentRegion = en;\n\t\t\thasScannedForEncodings = 0;\n\t\t\tknownRegions = "
           "(\n\t\t\t\ten,\n"
           "\t\t\t\tBase,\n\t\t\t);\n\t\t\tmainGroup = " +
           id(kGroup, 0) + ";\n\t\t\tproductRefGroup = " + id(kGroup, groups + 1) +
           " /* Products */;\n\t\t\tprojectDirPath = \"\";\n\t\t\tprojectRoot = \"\";\n"
           "\t\t\ttargets = (\n\t\t\t\t" +
           id(kTarget, 0) + " /* App */,\n\t\t\t);\n\t\t};\n";
    endSection(out, "PBXProject");

    beginSection(out, "PBXSourcesBuildPhase");
    out += "\t\t" + id(kSources, 0) +
           " /* Sources */ = {\n\t\t\tisa = PBXSourcesBuildPhase;\n\t\t\tbuildActionMask = "
           "2147483647;\n\t\t\tfiles = (\n";
    for (std::size_t i = 0; i < files; ++i)
        out += "\t\t\t\t" + id(kBuildFile, i) + " /* File" + std::to_string(i) + ".swift in Sources */,\n";
    out += "\t\t\t);\n\t\t\trunOnlyForDeploymentPostprocessing = 0;\n\t\t};\n";
    endSection(out, "PBXSourcesBuildPhase");

    beginSection(out, "XCBuildConfiguration");
    const char* names[] = {"Debug", "Release"};
    // Four configurations alternate Debug and Release by c % 2; 0 and 1 carry the project-level
    // settings, and 2 and 3 carry the target's bundle identifier and product name.
    for (std::size_t c = 0; c < 4; ++c) {
        out += "\t\t" + id(kConfig, c) + " /* " + names[c % 2] +
               " */ = {\n\t\t\tisa = XCBuildConfiguration;\n\t\t\tbuildSettings = {\n";
        out += c < 2 ? "\t\t\t\tALWAYS_SEARCH_USER_PATHS = NO;\n\t\t\t\tGCC_PREPROCESSOR_DEFINITIONS = "
                       "(\n\t\t\t\t\t\"DEBUG=1\",\n"
                       "\t\t\t\t\t\"$(inherited)\",\n\t\t\t\t);\n\t\t\t\tSDKROOT = iphoneos;\n"
                     : "\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.example.app;\n\t\t\t\tPRODUCT_NAME = "
                       "\"$(TARGET_NAME)\";\n";
        out += "\t\t\t};\n\t\t\tname = " + std::string(names[c % 2]) + ";\n\t\t};\n";
    }
    endSection(out, "XCBuildConfiguration");

    beginSection(out, "XCConfigurationList");
    const char* owners[] = {"PBXProject", "PBXNativeTarget"};
    for (std::size_t l = 0; l < 2; ++l) {
        // List l takes configurations 2l and 2l + 1, so the project's list 0 gets 0 and 1 and the
        // target's list 1 gets 2 and 3, matching the settings split above.
        out += "\t\t" + id(kList, l) + " /* Build configuration list for " + owners[l] +
               " \"App\" */ = {\n\t\t\tisa = XCConfigurationList;\n\t\t\tbuildConfigurations = (\n\t\t\t\t" +
               id(kConfig, 2 * l) + " /* Debug */,\n\t\t\t\t" + id(kConfig, 2 * l + 1) +
               " /* Release */,\n\t\t\t);\n\t\t\tdefaultConfigurationIsVisible = "
               "0;\n\t\t\tdefaultConfigurationName = Release;\n\t\t};\n";
    }
    endSection(out, "XCConfigurationList");

    // The root object is the project written in the PBXProject section.
    out += "\t};\n\trootObject = " + id(kProject, 0) + " /* Project object */;\n}\n";
    return out;
}

std::string corpusFile(const char* name) {
    const auto path = std::filesystem::path(ORVANTA_CORPUS_DIR) / "pbxproj" / name;
    // exists with an error code reports false instead of throwing when the path cannot be checked;
    // the write benchmarks skip on the empty result.
    std::error_code ec;
    return std::filesystem::exists(path, ec) ? plist::readFile(path) : std::string();
}

} // namespace bench
