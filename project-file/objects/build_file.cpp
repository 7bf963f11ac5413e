// Build files: decoding, resolving views, labels and the entry a phase gives them.
#include "project-file/objects/build_file.h"

#include "project-file/core/decoding.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/project/swift_package.h"

#include <array>
#include <utility>

namespace loomfile {

namespace {
constexpr std::array<std::string_view, 7> kBuildPhaseRawValues = {
    "Sources", "Frameworks", "Resources", "CopyFiles", "Run Script", "Headers", "Rez",
};
} // namespace

std::string_view rawValue(BuildPhase phase) {
    return kBuildPhaseRawValues[static_cast<std::size_t>(phase)];
}

std::optional<BuildPhase> buildPhaseFromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < kBuildPhaseRawValues.size(); ++i)
        if (kBuildPhaseRawValues[i] == raw)
            return static_cast<BuildPhase>(i);
    return std::nullopt;
}

// ---- PBXBuildFile ----

PBXBuildFile::PBXBuildFile(const PBXFileElement* file, const XCSwiftPackageProductDependency* product,
                           std::optional<plist::Dictionary> settingsValue, std::optional<std::string> filter,
                           std::optional<std::vector<std::string>> filters)
    : PBXObject(ObjectKind::PBXBuildFile), fileReference(file ? file->reference() : nullptr),
      productReference(product ? product->reference() : nullptr), settings(std::move(settingsValue)),
      platformFilter(std::move(filter)), platformFilters(std::move(filters)) {}

PBXBuildFile::PBXBuildFile(ObjectDecoder& decoder)
    : PBXObject(ObjectKind::PBXBuildFile, decoder),
      fileReference(decoder.decodeReferenceIfPresent("fileRef")),
      productReference(decoder.decodeReferenceIfPresent("productRef")),
      settings(decoder.decodeDictionaryIfPresent("settings")),
      platformFilter(decoder.decodeStringIfPresent("platformFilter")),
      platformFilters(decoder.decodeStringArrayIfPresent("platformFilters")) {}

PBXFileElement* PBXBuildFile::file() const {
    return fileReference ? fileReference->resolvedObject<PBXFileElement>() : nullptr;
}

void PBXBuildFile::setFile(const PBXFileElement* element) {
    fileReference = element ? element->reference() : nullptr;
}

XCSwiftPackageProductDependency* PBXBuildFile::product() const {
    return productReference ? productReference->resolvedObject<XCSwiftPackageProductDependency>() : nullptr;
}

void PBXBuildFile::setProduct(const XCSwiftPackageProductDependency* dependency) {
    productReference = dependency ? dependency->reference() : nullptr;
}

std::optional<std::string> PBXBuildFile::label() const {
    if (const PBXFileElement* element = file()) {
        if (const auto& text = element->nameOrPath())
            return text;
    }
    if (const XCSwiftPackageProductDependency* dependency = product())
        return dependency->productName;
    return std::nullopt;
}

bool fieldEqual(const std::weak_ptr<PBXBuildPhase>& a, const std::weak_ptr<PBXBuildPhase>& b) {
    auto left = a.lock();
    auto right = b.lock();
    if (!left || !right)
        return !left && !right;
    return left->isEqual(*right);
}

// ---- PBXBuildPhaseFile ----

PlistEntry PBXBuildPhaseFile::plistKeyAndValue(const std::string& reference) const {
    const PBXBuildFile& file = *buildFile;
    PlistDictionary dictionary;
    dictionary.reserve(6);
    dictionary.appendUnchecked("isa", PlistValue(PBXBuildFile::isa));
    if (file.fileReference) {
        std::optional<std::string> comment;
        if (const PBXFileElement* element = file.file())
            comment = element->nameOrPath();
        dictionary.appendUnchecked("fileRef",
                                   CommentedString(file.fileReference->value(), std::move(comment)));
    }
    // Unlike "fileRef", a product that does not resolve is not written at all.
    if (const XCSwiftPackageProductDependency* dependency = file.product())
        dictionary.appendUnchecked("productRef",
                                   CommentedString(file.productReference->value(), dependency->productName));
    if (file.settings)
        dictionary.appendUnchecked("settings", plistValue(*file.settings));
    if (file.platformFilter)
        dictionary.appendUnchecked("platformFilter", PlistValue(*file.platformFilter));
    if (file.platformFilters)
        dictionary.appendUnchecked("platformFilters", plistValue(*file.platformFilters));

    std::optional<std::string> comment;
    if (buildPhase) {
        if (auto phaseName = static_cast<const PBXBuildPhase&>(*buildPhase).name()) {
            std::string text = file.label().value_or("(null)");
            text += " in ";
            text += *phaseName;
            comment = std::move(text);
        }
    }
    return {CommentedString(reference, std::move(comment)), PlistValue(std::move(dictionary))};
}

bool operator==(const PBXBuildPhaseFile& a, const PBXBuildPhaseFile& b) {
    auto same = [](const auto& x, const auto& y) { return x && y ? x->isEqual(*y) : !x && !y; };
    return same(a.buildFile, b.buildFile) && same(a.buildPhase, b.buildPhase);
}

} // namespace loomfile
