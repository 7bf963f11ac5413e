// Build files (one file or package product in one build phase) and the kinds of build phase.
#pragma once

#include "platform/plist/value.h"
#include "project-file/core/object.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace loomfile {

class PBXBuildPhase;
class PBXFileElement;
class XCSwiftPackageProductDependency;

/// The kinds of build phase. A run-script phase is of kind "Run Script" while its name is
/// "ShellScript"; the two texts are not interchangeable.
enum class BuildPhase { sources, frameworks, resources, copyFiles, runScript, headers, carbonResources };

/// "Sources", "Frameworks", "Resources", "CopyFiles", "Run Script", "Headers" or "Rez".
std::string_view rawValue(BuildPhase phase);
/// The kind whose raw value is exactly `raw` (case counts); none for any other text.
std::optional<BuildPhase> buildPhaseFromRawValue(std::string_view raw);

/// A build file's link to its phase compares equal when both are empty, or both are set and the
/// phases are equal.
bool fieldEqual(const std::weak_ptr<PBXBuildPhase>& a, const std::weak_ptr<PBXBuildPhase>& b);

/// The entry of one file element or Swift package product in one build phase.
class PBXBuildFile : public PBXObject, public std::enable_shared_from_this<PBXBuildFile> {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXBuildFile);
    static constexpr std::string_view isa = "PBXBuildFile";

    /// The file element that is built ("fileRef"); may be null.
    ReferencePtr fileReference;
    /// The Swift package product that is built ("productRef"); may be null.
    ReferencePtr productReference;
    std::optional<plist::Dictionary> settings;
    std::optional<std::string> platformFilter;
    std::optional<std::vector<std::string>> platformFilters;
    /// The phase that lists this build file; set only when a phase is given the file (its
    /// constructor, `setFiles`, `add`), never by decoding.
    std::weak_ptr<PBXBuildPhase> buildPhase;

    /// A new build file with a temporary identifier; null arguments leave the references absent.
    explicit PBXBuildFile(const PBXFileElement* file = nullptr,
                          const XCSwiftPackageProductDependency* product = nullptr,
                          std::optional<plist::Dictionary> settings = std::nullopt,
                          std::optional<std::string> platformFilter = std::nullopt,
                          std::optional<std::vector<std::string>> platformFilters = std::nullopt);
    explicit PBXBuildFile(ObjectDecoder& decoder);

    /// The file element (any subclass) behind `fileReference`, or null.
    PBXFileElement* file() const;
    void setFile(const PBXFileElement* file);
    /// The package product behind `productReference`, or null.
    XCSwiftPackageProductDependency* product() const;
    void setProduct(const XCSwiftPackageProductDependency* product);

    /// The text that names this build file in comments: the file element's name, else its path,
    /// else the package product's name; none when nothing resolves or gives a text.
    std::optional<std::string> label() const;

    // An absent settings map compares as an empty one; platformFilters takes no part.
    auto fields() const {
        static const plist::Dictionary noSettings;
        return std::tuple<const ReferencePtr&, const ReferencePtr&, const plist::Dictionary&,
                          const std::optional<std::string>&, const std::weak_ptr<PBXBuildPhase>&>(
            fileReference, productReference, settings ? *settings : noSettings, platformFilter, buildPhase);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXBuildFile, PBXObject>(*this, other);
    }
};

} // namespace loomfile
