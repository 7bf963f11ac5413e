// Product types: the identifier table, file extensions and decoding of unknown identifiers.
#include "project-file/project/native_target.h"
#include "project-file/project/product_type.h"
#include "project-file/project/tests/project_test_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace loomfile;
using loomfile::testing::Decoded;
using loomfile::testing::errorOf;

// Each index from 0 up to kProductTypeCount is cast to PBXProductType, so this test relies on the
// enumerators being contiguous from zero. Collecting the identifiers in a set catches two cases
// that share one identifier, because a duplicate leaves the set with fewer entries than there are
// cases.
TEST(PBXProductType, EveryIdentifierMapsBackToItsCase) {
    std::set<std::string_view> identifiers;
    for (std::size_t i = 0; i < kProductTypeCount; ++i) {
        auto type = static_cast<PBXProductType>(i);
        identifiers.insert(rawValue(type));
        // Round trip: the identifier written for a case must decode back to that same case.
        EXPECT_EQ(productTypeFromRawValue(rawValue(type)), type) << rawValue(type);
    }
    EXPECT_EQ(identifiers.size(), kProductTypeCount);
}

TEST(PBXProductType, IdentifiersAndExtensions) {
    struct Case {
        PBXProductType type;
        std::string_view identifier;
        // nullopt means the type has no file extension, as for none and commandLineTool. Distinct
        // types may share an extension: framework and staticFramework both give "framework".
        std::optional<std::string_view> extension;
    } cases[] = {
        {PBXProductType::none, "", std::nullopt},
        {PBXProductType::application, "com.apple.product-type.application", "app"},
        {PBXProductType::framework, "com.apple.product-type.framework", "framework"},
        {PBXProductType::staticFramework, "com.apple.product-type.framework.static", "framework"},
        {PBXProductType::staticLibrary, "com.apple.product-type.library.static", "a"},
        {PBXProductType::unitTestBundle, "com.apple.product-type.bundle.unit-test", "xctest"},
        {PBXProductType::uiTestBundle, "com.apple.product-type.bundle.ui-testing", "xctest"},
        {PBXProductType::ocUnitTestBundle, "com.apple.product-type.bundle.ocunit-test", "octest"},
        {PBXProductType::commandLineTool, "com.apple.product-type.tool", std::nullopt},
        {PBXProductType::watch2App, "com.apple.product-type.application.watchapp2", "app"},
        {PBXProductType::watch2AppContainer, "com.apple.product-type.application.watchapp2-container", "app"},
        {PBXProductType::stickerPack, "com.apple.product-type.app-extension.messages-sticker-pack", "appex"},
        {PBXProductType::onDemandInstallCapableApplication,
         "com.apple.product-type.application.on-demand-install-capable", "app"},
        {PBXProductType::instrumentsPackage, "com.apple.product-type.instruments-package", "instrpkg"},
        {PBXProductType::driverExtension, "com.apple.product-type.driver-extension", "dext"},
        {PBXProductType::systemExtension, "com.apple.product-type.system-extension", "systemextension"},
    };
    // Each row pins all three mappings: case to identifier, identifier back to case, and case to
    // extension.
    for (const auto& c : cases) {
        EXPECT_EQ(rawValue(c.type), c.identifier);
        EXPECT_EQ(productTypeFromRawValue(c.identifier), c.type) << c.identifier;
        EXPECT_EQ(fileExtension(c.type), c.extension) << c.identifier;
    }
}

// Lookup is case-sensitive and needs the whole string. A changed capital, a trailing space, an
// unknown last component, a bare prefix, a lone space and a bare last component all give nullopt
// rather than a near match.
TEST(PBXProductType, OnlyWholeExactIdentifiersMatch) {
    for (std::string_view text :
         {"com.apple.product-type.Application", "com.apple.product-type.application ",
          "com.apple.product-type.application.watchapp3", "com.apple.product-type", " ", "application"})
        EXPECT_EQ(productTypeFromRawValue(text), std::nullopt) << text;
}

// Inside a target, a string that matches no case is a dataCorrupted error. Its message gives the
// coding path objects.<id>.productType and the offending text.
TEST(PBXProductType, UnknownIdentifierFailsTheTargetsDecoding) {
    Decoded d;
    EXPECT_EQ(
        errorOf([&] {
            d.decode<PBXNativeTarget>(
                "T1",
                "{isa = PBXNativeTarget; name = App; productType = \"com.apple.product-type.Application\";}");
        }),
        "dataCorrupted at objects.T1.productType: Cannot initialize PBXProductType from invalid String value "
        "com.apple.product-type.Application");
    // A non-string value, here an array, is a typeMismatch instead. rfind with position 0 returns
    // 0 only when the message starts with the prefix, so only the start of the message is pinned.
    EXPECT_EQ(errorOf([&] {
                  d.decode<PBXNativeTarget>("T2", "{isa = PBXNativeTarget; name = App; productType = (a);}");
              }).rfind("typeMismatch at objects.T2.productType: Expected to decode String", 0),
              0u);
}
