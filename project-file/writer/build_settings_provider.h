// The default build settings of targets and projects by platform, product, variant and language.
#pragma once

#include "platform/plist/value.h"

#include <optional>

namespace loomfile {

/// Default build-setting tables. Values are texts, except "LD_RUNPATH_SEARCH_PATHS" and
/// "GCC_PREPROCESSOR_DEFINITIONS", which are lists of texts. Every call builds a new dictionary.
class BuildSettingsProvider {
public:
    enum class Variant { all, debug, release };
    enum class Platform { iOS, macOS, tvOS, watchOS };
    enum class Product {
        framework,
        staticLibrary,
        dynamicLibrary,
        application,
        bundle,
        appExtension,
        watchExtension,
        unitTests,
        uiTests
    };

    /// Merges, later tables winning: platform, product, platform-and-product, the Swift table of
    /// the variant (only when `swift` is true) and the watchOS Swift application extra. An absent
    /// argument skips every table that needs it.
    static plist::Dictionary targetDefault(std::optional<Variant> variant, std::optional<Platform> platform,
                                           std::optional<Product> product, std::optional<bool> swift);

    /// The project-level table of exactly that variant; `debug` and `release` do not include `all`.
    static plist::Dictionary projectDefault(Variant variant);
};

} // namespace loomfile
