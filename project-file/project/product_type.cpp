// The table of product types: identifiers, extensions and the lookup by identifier.
#include "project-file/project/product_type.h"

#include <array>
#include <string>

namespace loomfile {

namespace {

// One row per product type: its enumerator, the identifier written in the file, and the extension
// of the built product.
struct ProductTypeInfo {
    PBXProductType type;
    std::string_view identifier;
    std::string_view extension; // empty: none
};

using T = PBXProductType;

// Ordered as the enumeration, so that a type indexes its own row.
constexpr std::array<ProductTypeInfo, kProductTypeCount> kProductTypes = {{
    {T::none, "", ""},
    {T::application, "com.apple.product-type.application", "app"},
    {T::framework, "com.apple.product-type.framework", "framework"},
    {T::staticFramework, "com.apple.product-type.framework.static", "framework"},
    {T::xcFramework, "com.apple.product-type.xcframework", "xcframework"},
    {T::dynamicLibrary, "com.apple.product-type.library.dynamic", "dylib"},
    {T::staticLibrary, "com.apple.product-type.library.static", "a"},
    {T::bundle, "com.apple.product-type.bundle", "bundle"},
    {T::unitTestBundle, "com.apple.product-type.bundle.unit-test", "xctest"},
    {T::uiTestBundle, "com.apple.product-type.bundle.ui-testing", "xctest"},
    {T::appExtension, "com.apple.product-type.app-extension", "appex"},
    {T::extensionKitExtension, "com.apple.product-type.extensionkit-extension", "appex"},
    {T::commandLineTool, "com.apple.product-type.tool", ""},
    {T::watchApp, "com.apple.product-type.application.watchapp", "app"},
    {T::watch2App, "com.apple.product-type.application.watchapp2", "app"},
    {T::watch2AppContainer, "com.apple.product-type.application.watchapp2-container", "app"},
    {T::watchExtension, "com.apple.product-type.watchkit-extension", "appex"},
    {T::watch2Extension, "com.apple.product-type.watchkit2-extension", "appex"},
    {T::tvExtension, "com.apple.product-type.tv-app-extension", "appex"},
    {T::messagesApplication, "com.apple.product-type.application.messages", "app"},
    {T::messagesExtension, "com.apple.product-type.app-extension.messages", "appex"},
    {T::stickerPack, "com.apple.product-type.app-extension.messages-sticker-pack", "appex"},
    {T::xpcService, "com.apple.product-type.xpc-service", "xpc"},
    {T::ocUnitTestBundle, "com.apple.product-type.bundle.ocunit-test", "octest"},
    {T::xcodeExtension, "com.apple.product-type.xcode-extension", "appex"},
    {T::instrumentsPackage, "com.apple.product-type.instruments-package", "instrpkg"},
    {T::intentsServiceExtension, "com.apple.product-type.app-extension.intents-service", "appex"},
    {T::onDemandInstallCapableApplication, "com.apple.product-type.application.on-demand-install-capable",
     "app"},
    {T::metalLibrary, "com.apple.product-type.metal-library", "metallib"},
    {T::driverExtension, "com.apple.product-type.driver-extension", "dext"},
    {T::systemExtension, "com.apple.product-type.system-extension", "systemextension"},
}};

// Checked at compile time: row i must hold the enumerator whose value is i, and the last
// enumerator must close the count. A row left out would shift or value-initialize the rows after
// it to none, failing at that index.
constexpr bool tableFollowsEnumeration() {
    for (std::size_t i = 0; i < kProductTypes.size(); ++i)
        if (static_cast<std::size_t>(kProductTypes[i].type) != i)
            return false;
    return static_cast<std::size_t>(T::systemExtension) + 1 == kProductTypeCount;
}
static_assert(tableFollowsEnumeration(), "the product-type table must follow the enumeration");

// Direct indexing, valid because the static_assert ties each row to its enumerator's value;
// staticLibrary, value 6, reads row 6 and gets "a".
const ProductTypeInfo& info(PBXProductType type) {
    return kProductTypes[static_cast<std::size_t>(type)];
}

} // namespace

// Linear scan in table order. The identifiers are all distinct, so at most one row can match.
std::optional<PBXProductType> productTypeFromRawValue(std::string_view rawValue) {
    // 31 short comparisons; rarely called (once per target read), so no hash map is needed.
    for (const ProductTypeInfo& row : kProductTypes)
        if (row.identifier == rawValue)
            return row.type;
    return std::nullopt;
}

// The view points into the constant table, so it stays valid for the whole program.
std::string_view rawValue(PBXProductType type) {
    return info(type).identifier;
}

// Several types share an extension (both test bundles give xctest, many extensions give appex), so
// an extension cannot be mapped back to one type. commandLineTool's empty extension becomes absent
// rather than an empty view.
std::optional<std::string_view> fileExtension(PBXProductType type) {
    std::string_view extension = info(type).extension;
    if (extension.empty())
        return std::nullopt;
    return extension;
}

std::optional<PBXProductType> decodeProductTypeIfPresent(const ObjectDecoder& decoder,
                                                         std::string_view key) {
    // A missing key ends here as absent, with no lookup.
    std::optional<std::string> text = decoder.decodeStringIfPresent(key);
    if (!text)
        return std::nullopt;
    // A known identifier gives its type.
    if (auto type = productTypeFromRawValue(*text))
        return type;
    // A text matching no row is reported as data corrupted under this key, with the text quoted in
    // the message.
    decoder.throwDataCorrupted(key, "Cannot initialize PBXProductType from invalid String value " + *text);
}

} // namespace loomfile
