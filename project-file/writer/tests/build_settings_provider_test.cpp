// Tests of the default build-setting tables.
#include "project-file/writer/build_settings_provider.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loomfile {
namespace {

using P = BuildSettingsProvider;

// Returns a string value, or "<absent>" when the key is missing or not a string. An empty string
// value stays distinct from a missing key.
std::string text(const plist::Dictionary& settings, std::string_view key) {
    const plist::Value* value = settings.find(key);
    return value && value->isString() ? *value->asString() : std::string("<absent>");
}

// Returns an empty list when the key is missing or not an array. Each item is read as a string.
std::vector<std::string> list(const plist::Dictionary& settings, std::string_view key) {
    std::vector<std::string> out;
    if (const plist::Value* value = settings.find(key); value && value->isArray())
        for (const plist::Value& item : *value->asArray())
            out.push_back(*item.asString());
    return out;
}

TEST(BuildSettingsProvider, TargetDefaultWithoutArgumentsIsEmpty) {
    // With no variant, platform, product or language, there are no defaults at all.
    EXPECT_TRUE(P::targetDefault(std::nullopt, std::nullopt, std::nullopt, std::nullopt).empty());
}

TEST(BuildSettingsProvider, IOSFrameworkTakesProductValuesOverPlatformValues) {
    auto s = P::targetDefault(std::nullopt, P::Platform::iOS, P::Product::framework, std::nullopt);
    EXPECT_EQ(text(s, "CODE_SIGN_IDENTITY"), "");
    EXPECT_EQ(text(s, "SDKROOT"), "iphoneos");
    EXPECT_EQ(text(s, "TARGETED_DEVICE_FAMILY"), "1,2");
    EXPECT_EQ(text(s, "VERSIONING_SYSTEM"), "apple-generic");
    EXPECT_EQ(
        list(s, "LD_RUNPATH_SEARCH_PATHS"),
        (std::vector<std::string>{"$(inherited)", "@executable_path/Frameworks", "@loader_path/Frameworks"}));
    // The total size is pinned, so any key added to or lost from the iOS or framework tables fails
    // here.
    EXPECT_EQ(s.size(), 3u + 11u - 1u + 1u);
}

TEST(BuildSettingsProvider, MacOSApplication) {
    // A macOS application in debug, with Swift explicitly off.
    auto s = P::targetDefault(P::Variant::debug, P::Platform::macOS, P::Product::application, false);
    EXPECT_EQ(text(s, "CODE_SIGN_IDENTITY"), "-");
    EXPECT_EQ(text(s, "COMBINE_HIDPI_IMAGES"), "YES");
    EXPECT_EQ(text(s, "ASSETCATALOG_COMPILER_APPICON_NAME"), "AppIcon");
    EXPECT_EQ(list(s, "LD_RUNPATH_SEARCH_PATHS"),
              (std::vector<std::string>{"$(inherited)", "@executable_path/../Frameworks"}));
    // Without Swift the variant adds nothing.
    EXPECT_EQ(text(s, "SWIFT_OPTIMIZATION_LEVEL"), "<absent>");
}

// Each row is a watchOS application. The optimisation level appears only when Swift is on and the
// variant is debug or release. Embedding the Swift libraries follows Swift alone, whatever the
// variant. SKIP_INSTALL is YES in every row.
TEST(BuildSettingsProvider, SwiftSettingsFollowVariantAndLanguage) {
    struct Case {
        std::optional<P::Variant> variant;
        std::optional<bool> swift;
        const char* optimization;
        const char* embed; // ALWAYS_EMBED_SWIFT_STANDARD_LIBRARIES of a watchOS application
    };
    const Case cases[] = {
        {P::Variant::debug, true, "-Onone", "YES"},
        {P::Variant::release, true, "-Owholemodule", "YES"},
        {P::Variant::all, true, "<absent>", "YES"},
        {P::Variant::release, false, "<absent>", "<absent>"},
        {P::Variant::release, std::nullopt, "<absent>", "<absent>"},
        {std::nullopt, true, "<absent>", "YES"},
    };
    for (const Case& c : cases) {
        auto s = P::targetDefault(c.variant, P::Platform::watchOS, P::Product::application, c.swift);
        EXPECT_EQ(text(s, "SWIFT_OPTIMIZATION_LEVEL"), c.optimization);
        EXPECT_EQ(text(s, "ALWAYS_EMBED_SWIFT_STANDARD_LIBRARIES"), c.embed);
        EXPECT_EQ(text(s, "SKIP_INSTALL"), "YES");
    }
    // For an iOS application, the debug Swift keys appear but the embedding key does not.
    auto debug = P::targetDefault(P::Variant::debug, P::Platform::iOS, P::Product::application, true);
    EXPECT_EQ(text(debug, "SWIFT_ACTIVE_COMPILATION_CONDITIONS"), "DEBUG");
    EXPECT_EQ(text(debug, "SWIFT_COMPILATION_MODE"), "singlefile");
    EXPECT_EQ(text(debug, "ALWAYS_EMBED_SWIFT_STANDARD_LIBRARIES"), "<absent>");
}

// One row per platform and product pair. Each row checks the run-path list (empty when the key is
// absent) and one further key with its value.
TEST(BuildSettingsProvider, PlatformAndProductCombinations) {
    struct Case {
        P::Platform platform;
        P::Product product;
        std::vector<std::string> runpaths;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {P::Platform::tvOS,
         P::Product::application,
         {"$(inherited)", "@executable_path/Frameworks"},
         "ASSETCATALOG_COMPILER_APPICON_NAME",
         "App Icon & Top Shelf Image"},
        {P::Platform::watchOS,
         P::Product::framework,
         {"$(inherited)", "@executable_path/Frameworks", "@loader_path/Frameworks"},
         "APPLICATION_EXTENSION_API_ONLY",
         "YES"},
        {P::Platform::macOS,
         P::Product::framework,
         {"$(inherited)", "@executable_path/../Frameworks", "@loader_path/../Frameworks"},
         "FRAMEWORK_VERSION",
         "A"},
        {P::Platform::iOS, P::Product::staticLibrary, {}, "OTHER_LDFLAGS", "-ObjC"},
        {P::Platform::macOS, P::Product::staticLibrary, {}, "EXECUTABLE_PREFIX", "lib"},
        {P::Platform::macOS, P::Product::dynamicLibrary, {}, "DYLIB_CURRENT_VERSION", "1"},
        {P::Platform::iOS, P::Product::dynamicLibrary, {}, "EXECUTABLE_PREFIX", "<absent>"},
        {P::Platform::macOS, P::Product::bundle, {}, "INSTALL_PATH", "$(LOCAL_LIBRARY_DIR)/Bundles"},
        {P::Platform::iOS, P::Product::bundle, {}, "WRAPPER_EXTENSION", "bundle"},
        {P::Platform::macOS,
         P::Product::appExtension,
         {"$(inherited)", "@executable_path/../Frameworks", "@executable_path/../../../../Frameworks"},
         "SDKROOT",
         "macosx"},
        {P::Platform::watchOS,
         P::Product::appExtension,
         {"$(inherited)", "@executable_path/Frameworks", "@executable_path/../../Frameworks",
          "@executable_path/../../../../Frameworks"},
         "SDKROOT",
         "watchos"},
        {P::Platform::watchOS,
         P::Product::watchExtension,
         {"$(inherited)", "@executable_path/Frameworks", "@executable_path/../../Frameworks"},
         "SDKROOT",
         "watchos"},
        {P::Platform::iOS, P::Product::watchExtension, {}, "SDKROOT", "iphoneos"},
        {P::Platform::tvOS,
         P::Product::uiTests,
         {"$(inherited)", "@executable_path/Frameworks", "@loader_path/Frameworks"},
         "TARGETED_DEVICE_FAMILY",
         "3"},
        {P::Platform::watchOS, P::Product::unitTests, {}, "TARGETED_DEVICE_FAMILY", "4"},
    };
    for (const Case& c : cases) {
        // Several rows share a platform or product, so failures are labelled with the key and
        // value being checked.
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        auto s = P::targetDefault(std::nullopt, c.platform, c.product, std::nullopt);
        EXPECT_EQ(list(s, "LD_RUNPATH_SEARCH_PATHS"), c.runpaths);
        EXPECT_EQ(text(s, c.key), c.value);
    }
}

// Without a platform, only the product's table and the Swift keys of the variant remain. The whole
// dictionary is compared, so no other key may appear.
TEST(BuildSettingsProvider, ProductWithoutPlatformGetsOnlyProductTable) {
    auto s = P::targetDefault(P::Variant::debug, std::nullopt, P::Product::bundle, true);
    EXPECT_EQ(s, (plist::Dictionary{{"WRAPPER_EXTENSION", "bundle"},
                                    {"SKIP_INSTALL", "YES"},
                                    {"SWIFT_OPTIMIZATION_LEVEL", "-Onone"},
                                    {"SWIFT_ACTIVE_COMPILATION_CONDITIONS", "DEBUG"},
                                    {"SWIFT_COMPILATION_MODE", "singlefile"}}));
}

// Each variant yields its own table of fixed size. The debug and release tables do not include the
// keys of the "all" table.
TEST(BuildSettingsProvider, ProjectDefaultsAreOneTableEach) {
    auto all = P::projectDefault(P::Variant::all);
    EXPECT_EQ(all.size(), 43u);
    EXPECT_EQ(text(all, "CLANG_WARN__DUPLICATE_METHOD_MATCH"), "YES");
    EXPECT_EQ(text(all, "PRODUCT_NAME"), "$(TARGET_NAME)");
    EXPECT_EQ(text(all, "CLANG_CXX_LANGUAGE_STANDARD"), "gnu++14");

    auto debug = P::projectDefault(P::Variant::debug);
    EXPECT_EQ(debug.size(), 7u);
    EXPECT_EQ(list(debug, "GCC_PREPROCESSOR_DEFINITIONS"),
              (std::vector<std::string>{"DEBUG=1", "$(inherited)"}));
    // A key from the "all" table is absent in debug, which shows the tables are not merged.
    EXPECT_EQ(text(debug, "ALWAYS_SEARCH_USER_PATHS"), "<absent>");

    EXPECT_EQ(P::projectDefault(P::Variant::release),
              (plist::Dictionary{{"DEBUG_INFORMATION_FORMAT", "dwarf-with-dsym"},
                                 {"ENABLE_NS_ASSERTIONS", "NO"},
                                 {"MTL_ENABLE_DEBUG_INFO", "NO"},
                                 {"VALIDATE_PRODUCT", "YES"}}));
}

} // namespace
} // namespace loomfile
