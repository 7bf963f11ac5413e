// The kinds of product a target builds, with the IDE's identifier and file extension of each.
#pragma once

#include "project-file/core/decoding.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace loomfile {

enum class PBXProductType : std::uint8_t {
    none,
    application,
    framework,
    staticFramework,
    xcFramework,
    dynamicLibrary,
    staticLibrary,
    bundle,
    unitTestBundle,
    uiTestBundle,
    appExtension,
    extensionKitExtension,
    commandLineTool,
    watchApp,
    watch2App,
    watch2AppContainer,
    watchExtension,
    watch2Extension,
    tvExtension,
    messagesApplication,
    messagesExtension,
    stickerPack,
    xpcService,
    ocUnitTestBundle,
    xcodeExtension,
    instrumentsPackage,
    intentsServiceExtension,
    onDemandInstallCapableApplication,
    metalLibrary,
    driverExtension,
    systemExtension,
};

inline constexpr std::size_t kProductTypeCount = 31;

/// The product type whose identifier is exactly `rawValue` (whole text, case counts); the empty
/// text is `none`; absent for any other text.
std::optional<PBXProductType> productTypeFromRawValue(std::string_view rawValue);

/// The IDE's identifier of the product type; the empty text for `none`. Refers to static storage.
std::string_view rawValue(PBXProductType type);

/// The file extension of the product, without its dot; absent for `none` and `commandLineTool`.
std::optional<std::string_view> fileExtension(PBXProductType type);

/// The product type under `key`: absent when the key is missing; a text naming no product type is
/// data corrupted, a value that is not a text a type mismatch.
std::optional<PBXProductType> decodeProductTypeIfPresent(const ObjectDecoder& decoder,
                                                         std::string_view key);

} // namespace loomfile
