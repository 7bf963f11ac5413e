// The default build-setting tables, merged per platform, product, variant and language.
#include "project-file/writer/build_settings_provider.h"

#include <initializer_list>
#include <string_view>

namespace loomfile {

namespace {

using Variant = BuildSettingsProvider::Variant;
using Platform = BuildSettingsProvider::Platform;
using Product = BuildSettingsProvider::Product;

// A key and its text, as views into the string literals of the tables below; both are copied into
// std::string when merged.
struct Setting {
    std::string_view key;
    std::string_view value;
};

// Sets each key in table order. targetDefault runs its tables in a fixed order, so where two share
// a key, the later table's set call is the one made last. CODE_SIGN_IDENTITY for an iOS framework
// is one such key: "iPhone Developer" from the platform table, then the framework's value.
void merge(plist::Dictionary& into, std::initializer_list<Setting> settings) {
    for (const Setting& s : settings)
        into.set(std::string(s.key), plist::Value(std::string(s.value)));
}

// Stores the items as one array value under `key`, in the given order, rather than as one joined
// text. The array is reserved to the item count first.
void mergeList(plist::Dictionary& into, std::string_view key, std::initializer_list<std::string_view> items) {
    plist::Array list;
    list.reserve(items.size());
    for (std::string_view item : items)
        list.emplace_back(std::string(item));
    into.set(std::string(key), plist::Value(std::move(list)));
}

// Every runpath list in this file begins with "$(inherited)" and then adds framework folders
// relative to the executable or loader.
void runpaths(plist::Dictionary& into, std::initializer_list<std::string_view> items) {
    mergeList(into, "LD_RUNPATH_SEARCH_PATHS", items);
}

// Sets the SDK per platform. Device family is set for iOS ("1,2"), tvOS and watchOS but not macOS,
// and only iOS and macOS get a signing identity here. Each case returns, so at most one table is
// merged.
void mergePlatform(plist::Dictionary& s, Platform platform) {
    switch (platform) {
    case Platform::iOS:
        merge(s, {{"SDKROOT", "iphoneos"},
                  {"CODE_SIGN_IDENTITY", "iPhone Developer"},
                  {"TARGETED_DEVICE_FAMILY", "1,2"}});
        return;
    case Platform::macOS:
        merge(s, {{"SDKROOT", "macosx"}, {"CODE_SIGN_IDENTITY", "-"}});
        return;
    case Platform::tvOS:
        merge(s, {{"SDKROOT", "appletvos"}, {"TARGETED_DEVICE_FAMILY", "3"}});
        return;
    case Platform::watchOS:
        merge(s, {{"SDKROOT", "watchos"}, {"TARGETED_DEVICE_FAMILY", "4"}});
        return;
    }
}

// Settings that hold for a product on every platform. Six product kinds add nothing here and get
// only what the platform-and-product table gives them.
void mergeProduct(plist::Dictionary& s, Product product) {
    switch (product) {
    case Product::framework:
        merge(s, {{"CODE_SIGN_IDENTITY", ""},
                  {"CURRENT_PROJECT_VERSION", "1"},
                  {"DEFINES_MODULE", "YES"},
                  {"DYLIB_COMPATIBILITY_VERSION", "1"},
                  {"DYLIB_CURRENT_VERSION", "1"},
                  {"DYLIB_INSTALL_NAME_BASE", "@rpath"},
                  {"INSTALL_PATH", "$(LOCAL_LIBRARY_DIR)/Frameworks"},
                  {"PRODUCT_NAME", "$(TARGET_NAME:c99extidentifier)"},
                  {"SKIP_INSTALL", "YES"},
                  {"VERSION_INFO_PREFIX", ""},
                  {"VERSIONING_SYSTEM", "apple-generic"}});
        return;
    case Product::application:
        merge(s, {{"ASSETCATALOG_COMPILER_APPICON_NAME", "AppIcon"}, {"ENABLE_PREVIEWS", "YES"}});
        return;
    case Product::bundle:
        merge(s, {{"WRAPPER_EXTENSION", "bundle"}, {"SKIP_INSTALL", "YES"}});
        return;
    case Product::staticLibrary:
    case Product::dynamicLibrary:
    case Product::appExtension:
    case Product::watchExtension:
    case Product::unitTests:
    case Product::uiTests:
        return;
    }
}

// Settings that depend on both platform and product. The three flags group iOS with tvOS, since
// most entries treat those two alike, and macOS paths step up one folder with "../Frameworks".
void mergePlatformAndProduct(plist::Dictionary& s, Platform platform, Product product) {
    const bool iOSOrTV = platform == Platform::iOS || platform == Platform::tvOS;
    const bool macOS = platform == Platform::macOS;
    const bool watchOS = platform == Platform::watchOS;
    switch (product) {
    // watchOS frameworks share the iOS and tvOS runpaths but are also limited to the extension
    // API. macOS adds HiDPI image combining and a framework version.
    case Product::framework:
        if (iOSOrTV) {
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks", "@loader_path/Frameworks"});
        } else if (macOS) {
            merge(s, {{"COMBINE_HIDPI_IMAGES", "YES"}, {"FRAMEWORK_VERSION", "A"}});
            runpaths(s, {"$(inherited)", "@executable_path/../Frameworks", "@loader_path/../Frameworks"});
        } else if (watchOS) {
            merge(s, {{"APPLICATION_EXTENSION_API_ONLY", "YES"}});
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks", "@loader_path/Frameworks"});
        }
        return;
    // Every platform skips installing a static library. macOS adds the "lib" prefix, while the
    // others link with -ObjC instead.
    case Product::staticLibrary:
        if (macOS) {
            merge(s, {{"EXECUTABLE_PREFIX", "lib"}, {"SKIP_INSTALL", "YES"}});
        } else {
            merge(s, {{"OTHER_LDFLAGS", "-ObjC"}, {"SKIP_INSTALL", "YES"}});
        }
        return;
    // Only macOS gets dynamic-library settings. On other platforms this product adds nothing
    // beyond the platform table.
    case Product::dynamicLibrary:
        if (macOS) {
            merge(s, {{"DYLIB_COMPATIBILITY_VERSION", "1"},
                      {"DYLIB_CURRENT_VERSION", "1"},
                      {"EXECUTABLE_PREFIX", "lib"},
                      {"SKIP_INSTALL", "YES"}});
        }
        return;
    // Runs after mergeProduct, so on tvOS the app icon name "AppIcon" set there is followed by a
    // second set of the same key with the tvOS name.
    case Product::application:
        switch (platform) {
        case Platform::iOS:
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks"});
            return;
        case Platform::macOS:
            merge(s, {{"COMBINE_HIDPI_IMAGES", "YES"}});
            runpaths(s, {"$(inherited)", "@executable_path/../Frameworks"});
            return;
        case Platform::tvOS:
            merge(s, {{"ASSETCATALOG_COMPILER_APPICON_NAME", "App Icon & Top Shelf Image"},
                      {"ASSETCATALOG_COMPILER_LAUNCHIMAGE_NAME", "LaunchImage"}});
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks"});
            return;
        case Platform::watchOS:
            merge(s, {{"SKIP_INSTALL", "YES"}});
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks"});
            return;
        }
        return;
    // Bundles get settings here only on macOS. Other platforms keep just the product table's
    // wrapper extension and SKIP_INSTALL.
    case Product::bundle:
        if (macOS)
            merge(s, {{"COMBINE_HIDPI_IMAGES", "YES"}, {"INSTALL_PATH", "$(LOCAL_LIBRARY_DIR)/Bundles"}});
        return;
    // The final branch covers watchOS, which gets three framework folders: its own and ones two
    // and four levels up.
    case Product::appExtension:
        if (iOSOrTV) {
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks", "@executable_path/../../Frameworks"});
        } else if (macOS) {
            runpaths(s, {"$(inherited)", "@executable_path/../Frameworks",
                         "@executable_path/../../../../Frameworks"});
        } else {
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks", "@executable_path/../../Frameworks",
                         "@executable_path/../../../../Frameworks"});
        }
        return;
    // Watch extensions get runpaths only on watchOS and nothing elsewhere.
    case Product::watchExtension:
        if (watchOS)
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks", "@executable_path/../../Frameworks"});
        return;
    // Both test kinds share runpaths. watchOS matches neither branch and gets none.
    case Product::unitTests:
    case Product::uiTests:
        if (iOSOrTV) {
            runpaths(s, {"$(inherited)", "@executable_path/Frameworks", "@loader_path/Frameworks"});
        } else if (macOS) {
            runpaths(s, {"$(inherited)", "@executable_path/../Frameworks", "@loader_path/../Frameworks"});
        }
        return;
    }
}

// `all` adds nothing. Debug turns optimisation off and compiles file by file with the DEBUG
// condition, while release optimises and compiles the whole module.
void mergeSwift(plist::Dictionary& s, Variant variant) {
    switch (variant) {
    case Variant::all:
        return;
    case Variant::debug:
        merge(s, {{"SWIFT_OPTIMIZATION_LEVEL", "-Onone"},
                  {"SWIFT_ACTIVE_COMPILATION_CONDITIONS", "DEBUG"},
                  {"SWIFT_COMPILATION_MODE", "singlefile"}});
        return;
    case Variant::release:
        merge(s, {{"SWIFT_OPTIMIZATION_LEVEL", "-Owholemodule"}, {"SWIFT_COMPILATION_MODE", "wholemodule"}});
        return;
    }
}

} // namespace

// Each absent argument skips its tables; the combined table needs both platform and product, and
// an absent `swift` counts as false. For release, macOS, application and Swift, the result holds
// SDKROOT macosx, CODE_SIGN_IDENTITY "-", AppIcon, ENABLE_PREVIEWS, COMBINE_HIDPI_IMAGES, two
// runpaths and the two release Swift settings.
plist::Dictionary BuildSettingsProvider::targetDefault(std::optional<Variant> variant,
                                                       std::optional<Platform> platform,
                                                       std::optional<Product> product,
                                                       std::optional<bool> swift) {
    plist::Dictionary settings;
    if (platform)
        mergePlatform(settings, *platform);
    if (product)
        mergeProduct(settings, *product);
    if (platform && product)
        mergePlatformAndProduct(settings, *platform, *product);
    const bool usesSwift = swift.value_or(false);
    if (variant && usesSwift)
        mergeSwift(settings, *variant);
    // Comparing an optional with an enumerator is false when the optional is empty. So this entry
    // needs a watchOS platform and an application product both given, besides Swift.
    if (usesSwift && platform == Platform::watchOS && product == Product::application) {
        merge(settings, {{"ALWAYS_EMBED_SWIFT_STANDARD_LIBRARIES", "YES"}});
    }
    return settings;
}

// Builds one variant's table on its own. A debug or release table does not include the entries of
// `all`.
plist::Dictionary BuildSettingsProvider::projectDefault(Variant variant) {
    plist::Dictionary settings;
    switch (variant) {
    case Variant::all:
        merge(settings, {{"ALWAYS_SEARCH_USER_PATHS", "NO"},
                         {"CLANG_ANALYZER_LOCALIZABILITY_NONLOCALIZED", "YES"},
                         {"CLANG_ANALYZER_NONNULL", "YES"},
                         {"CLANG_ANALYZER_NUMBER_OBJECT_CONVERSION", "YES_AGGRESSIVE"},
                         {"CLANG_CXX_LANGUAGE_STANDARD", "gnu++14"},
                         {"CLANG_CXX_LIBRARY", "libc++"},
                         {"CLANG_ENABLE_MODULES", "YES"},
                         {"CLANG_ENABLE_OBJC_ARC", "YES"},
                         {"CLANG_ENABLE_OBJC_WEAK", "YES"},
                         {"CLANG_WARN__DUPLICATE_METHOD_MATCH", "YES"},
                         {"CLANG_WARN_BLOCK_CAPTURE_AUTORELEASING", "YES"},
                         {"CLANG_WARN_BOOL_CONVERSION", "YES"},
                         {"CLANG_WARN_COMMA", "YES"},
                         {"CLANG_WARN_CONSTANT_CONVERSION", "YES"},
                         {"CLANG_WARN_DEPRECATED_OBJC_IMPLEMENTATIONS", "YES"},
                         {"CLANG_WARN_DIRECT_OBJC_ISA_USAGE", "YES_ERROR"},
                         {"CLANG_WARN_DOCUMENTATION_COMMENTS", "YES"},
                         {"CLANG_WARN_EMPTY_BODY", "YES"},
                         {"CLANG_WARN_ENUM_CONVERSION", "YES"},
                         {"CLANG_WARN_INFINITE_RECURSION", "YES"},
                         {"CLANG_WARN_INT_CONVERSION", "YES"},
                         {"CLANG_WARN_NON_LITERAL_NULL_CONVERSION", "YES"},
                         {"CLANG_WARN_OBJC_IMPLICIT_RETAIN_SELF", "YES"},
                         {"CLANG_WARN_OBJC_LITERAL_CONVERSION", "YES"},
                         {"CLANG_WARN_OBJC_ROOT_CLASS", "YES_ERROR"},
                         {"CLANG_WARN_QUOTED_INCLUDE_IN_FRAMEWORK_HEADER", "YES"},
                         {"CLANG_WARN_RANGE_LOOP_ANALYSIS", "YES"},
                         {"CLANG_WARN_STRICT_PROTOTYPES", "YES"},
                         {"CLANG_WARN_SUSPICIOUS_MOVE", "YES"},
                         {"CLANG_WARN_UNGUARDED_AVAILABILITY", "YES_AGGRESSIVE"},
                         {"CLANG_WARN_UNREACHABLE_CODE", "YES"},
                         {"COPY_PHASE_STRIP", "NO"},
                         {"DEAD_CODE_STRIPPING", "YES"},
                         {"ENABLE_STRICT_OBJC_MSGSEND", "YES"},
                         {"GCC_C_LANGUAGE_STANDARD", "gnu11"},
                         {"GCC_NO_COMMON_BLOCKS", "YES"},
                         {"GCC_WARN_64_TO_32_BIT_CONVERSION", "YES"},
                         {"GCC_WARN_ABOUT_RETURN_TYPE", "YES_ERROR"},
                         {"GCC_WARN_UNDECLARED_SELECTOR", "YES"},
                         {"GCC_WARN_UNINITIALIZED_AUTOS", "YES_AGGRESSIVE"},
                         {"GCC_WARN_UNUSED_FUNCTION", "YES"},
                         {"GCC_WARN_UNUSED_VARIABLE", "YES"},
                         {"PRODUCT_NAME", "$(TARGET_NAME)"}});
        break;
    case Variant::debug:
        merge(settings, {{"DEBUG_INFORMATION_FORMAT", "dwarf"},
                         {"ENABLE_TESTABILITY", "YES"},
                         {"GCC_DYNAMIC_NO_PIC", "NO"},
                         {"GCC_OPTIMIZATION_LEVEL", "0"}});
        // The definitions are an array value with DEBUG=1 ahead of "$(inherited)". Only the debug
        // table sets this key; release sets none.
        mergeList(settings, "GCC_PREPROCESSOR_DEFINITIONS", {"DEBUG=1", "$(inherited)"});
        merge(settings, {{"MTL_ENABLE_DEBUG_INFO", "YES"}, {"ONLY_ACTIVE_ARCH", "YES"}});
        break;
    case Variant::release:
        merge(settings, {{"DEBUG_INFORMATION_FORMAT", "dwarf-with-dsym"},
                         {"ENABLE_NS_ASSERTIONS", "NO"},
                         {"MTL_ENABLE_DEBUG_INFO", "NO"},
                         {"VALIDATE_PRODUCT", "YES"}});
        break;
    }
    return settings;
}

} // namespace loomfile
