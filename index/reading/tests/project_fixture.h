// A small project file made for the reading tests: one group of files, a first target with its
// resources phase, a second target, two package references, and build settings given by the test.
#pragma once

#include <string>
#include <vector>

namespace orvanta::testing {

// Knobs for one project file that text() renders with fixed object IDs: groups G1 and G2, product
// reference P1, resources phase R1, targets T1 and T2, root project J1, packages K1 and K2,
// configurations C1 to C4 and configuration lists L1 to L3.
struct ProjectFixture {
    /// Lines "KEY = VALUE;" of the project's and the first target's default configuration.
    std::vector<std::string> projectSettings;
    // Each entry is copied as written, after four tabs, so it must carry its own ";".
    // projectSettings fill C1 in the project's list L1, and targetSettings fill C2 in T1's list
    // L2; both are named Release.
    std::vector<std::string> targetSettings;
    /// The default configuration's name in both lists ("" leaves the name out).
    std::string defaultConfigurationName = "Release";
    /// Paths of files in the group "App" (itself at "App" below the source root) that the resources
    /// phase lists, in order.
    std::vector<std::string> resources;
    /// The first target's class and product type ("" for none).
    std::string targetClass = "PBXNativeTarget";
    // Only T1 reads these two fields; T2 is always a native unit-test target. An empty productType
    // drops T1's productType attribute entirely.
    std::string productType = "com.apple.product-type.application";

    std::string text() const {
        // Renders the inside of a buildSettings dictionary, one indented line per entry; an empty
        // list gives an empty dictionary.
        const auto settings = [](const std::vector<std::string>& lines) {
            std::string text;
            for (const std::string& line : lines)
                text += "\t\t\t\t" + line + "\n";
            return text;
        };
        std::string files;
        std::string children;
        std::string buildFiles;
        std::string phaseFiles;
        // Resource i gets the IDs F(100+i) and B(100+i), so two resources give F100, F101, B100
        // and B101. These can never equal the fixed IDs, which are a letter and one digit.
        for (std::size_t i = 0; i < resources.size(); ++i) {
            const std::string n = std::to_string(100 + i);
            // The path is relative to its enclosing group, G2, which sits at "App". So
            // "Assets.xcassets" names App/Assets.xcassets below the source root.
            files += "\t\tF" + n + " = {isa = PBXFileReference; path = \"" + resources[i] +
                     "\"; sourceTree = \"<group>\"; };\n";
            buildFiles += "\t\tB" + n + " = {isa = PBXBuildFile; fileRef = F" + n + "; };\n";
            // Each entry is followed by ", ", in the same style as the fixed lists such as "(G2,
            // P1, )".
            children += "F" + n + ", ";
            phaseFiles += "B" + n + ", ";
        }
        // The default name is written into all three lists. Configurations C1, C2 and C4 stay
        // named Release and C3 stays Debug, so a name other than those two matches no
        // configuration.
        const std::string defaultName = defaultConfigurationName.empty()
                                            ? ""
                                            : "defaultConfigurationName = " + defaultConfigurationName + ";";
        // Only a native T1 gets R1 as a phase, build rules and productReference P1. Any other
        // class gets empty buildPhases and no product reference.
        const bool native = targetClass == "PBXNativeTarget";
        // C3 (Debug) is shared by L1 and L2 and sets a bundle identifier and icon name, so a
        // reader that takes non-default values shows up. T2's list L3 holds only C4. P1 carries
        // the language identifier that T1 reaches through productReference.
        return "// !$*UTF8*$!\n{\n\tarchiveVersion = 1;\n\tclasses = {\n\t};\n\tobjectVersion = 56;\n"
               "\tobjects = {\n" +
               files + buildFiles +
               "\t\tG1 = {isa = PBXGroup; children = (G2, P1, ); sourceTree = \"<group>\"; };\n"
               "\t\tG2 = {isa = PBXGroup; children = (" +
               children +
               "); path = App; sourceTree = \"<group>\"; };\n"
               "\t\tP1 = {isa = PBXFileReference; explicitFileType = wrapper.application; "
               "xcLanguageSpecificationIdentifier = xcode.lang.swift; path = App.app; "
               "sourceTree = BUILT_PRODUCTS_DIR; };\n"
               "\t\tR1 = {isa = PBXResourcesBuildPhase; buildActionMask = 2147483647; files = (" +
               phaseFiles +
               "); runOnlyForDeploymentPostprocessing = 0; };\n"
               "\t\tT1 = {isa = " +
               targetClass + "; buildConfigurationList = L2; buildPhases = (" + (native ? "R1, " : "") +
               "); " + (native ? "buildRules = ( ); productReference = P1; " : "") +
               "dependencies = ( ); name = App; productName = AppProduct; " +
               (productType.empty() ? "" : "productType = \"" + productType + "\"; ") +
               "};\n"
               "\t\tT2 = {isa = PBXNativeTarget; buildConfigurationList = L3; buildPhases = ( ); "
               "buildRules = ( ); dependencies = ( ); name = Tests; "
               "productType = \"com.apple.product-type.bundle.unit-test\"; };\n"
               "\t\tJ1 = {isa = PBXProject; attributes = { }; buildConfigurationList = L1; "
               "compatibilityVersion = \"Xcode 14.0\"; mainGroup = G1; projectDirPath = \"\"; "
               "projectRoot = \"\"; targets = (T1, T2, ); "
               "packageReferences = (K1, K2, ); };\n"
               "\t\tK1 = {isa = XCRemoteSwiftPackageReference; "
               "repositoryURL = \"https://github.com/apple/swift-collections.git\"; "
               "requirement = {kind = upToNextMajorVersion; minimumVersion = 1.0.0; }; };\n"
               "\t\tK2 = {isa = XCRemoteSwiftPackageReference; "
               "repositoryURL = \"git@example.com:team/tool.git\"; "
               "requirement = {kind = branch; branch = main; }; };\n"
               "\t\tC1 = {isa = XCBuildConfiguration; buildSettings = {\n" +
               settings(projectSettings) +
               "\t\t\t}; name = Release; };\n"
               "\t\tC2 = {isa = XCBuildConfiguration; buildSettings = {\n" +
               settings(targetSettings) +
               "\t\t\t}; name = Release; };\n"
               "\t\tC3 = {isa = XCBuildConfiguration; buildSettings = {\n"
               "\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.example.debug;\n"
               "\t\t\t\tASSETCATALOG_COMPILER_APPICON_NAME = DebugIcon;\n"
               "\t\t\t}; name = Debug; };\n"
               "\t\tC4 = {isa = XCBuildConfiguration; buildSettings = {\n"
               "\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.example.tests;\n"
               "\t\t\t}; name = Release; };\n"
               "\t\tL1 = {isa = XCConfigurationList; buildConfigurations = (C3, C1, ); " +
               defaultName +
               " };\n"
               "\t\tL2 = {isa = XCConfigurationList; buildConfigurations = (C3, C2, ); " +
               defaultName +
               " };\n"
               "\t\tL3 = {isa = XCConfigurationList; buildConfigurations = (C4, ); " +
               defaultName + " };\n\t};\n\trootObject = J1;\n}\n";
    }
};

} // namespace orvanta::testing
