// Build files (one file or package product in one build phase) and the kinds of build phase.
#pragma once

#include "platform/plist/value.h"
#include "project-file/core/fields.h"
#include "project-file/core/object.h"
#include "project-file/objects/file_element.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    LOOMFILE_KIND(PBXBuildFile);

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
    /// `product` is a package product (XCSwiftPackageProductDependency, whose class lies above this
    /// folder).
    explicit PBXBuildFile(const PBXFileElement* file = nullptr, const PBXObject* product = nullptr,
                          std::optional<plist::Dictionary> settings = std::nullopt,
                          std::optional<std::string> platformFilter = std::nullopt,
                          std::optional<std::vector<std::string>> platformFilters = std::nullopt);
    explicit PBXBuildFile(ObjectDecoder& decoder);

    /// The file element (any subclass) behind `fileReference`, or null.
    PBXFileElement* file() const;
    void setFile(const PBXFileElement* file);
    /// The package product behind `productReference`, or null. (A template because the class lies
    /// above this folder; its argument is never given.)
    template <class Product = XCSwiftPackageProductDependency> Product* product() const {
        return productReference ? productReference->template resolvedObject<Product>() : nullptr;
    }
    /// `product` is a package product, or null.
    void setProduct(const PBXObject* product) { productReference = product ? product->reference() : nullptr; }
    /// The product's name where it is named: the package product's "productName" when
    /// `productReference` resolves to one, else none.
    static std::optional<std::string> productComment(const PBXObject& owner,
                                                     const PBXObjectReference& reference);

    /// The text that names this build file in comments: the file element's name, else its path,
    /// else the package product's name; none when nothing resolves or gives a text.
    std::optional<std::string> label() const;
};

// An absent settings map compares as an empty one; platformFilters takes no part in equality. A
// product that does not resolve is not written at all (unlike "fileRef").
template <>
inline constexpr auto fieldsOf<PBXBuildFile> =
    fieldTable(fieldsOf<PBXObject>,
               rule::optional("fileRef", &PBXBuildFile::fileReference, &PBXFileElement::referenceComment),
               rule::optional("productRef", &PBXBuildFile::productReference, &PBXBuildFile::productComment)
                   .written(Write::whenResolved),
               rule::optional("settings", &PBXBuildFile::settings).comparing(Compare::absentAsEmpty),
               rule::optional("platformFilter", &PBXBuildFile::platformFilter),
               rule::optional("platformFilters", &PBXBuildFile::platformFilters).comparing(Compare::no),
               rule::compared(&PBXBuildFile::buildPhase));

/// A build file together with the phase that lists it; the writer asks it for the build file's
/// entry, whose key names the file and the phase ("<label> in <phase name>").
struct PBXBuildPhaseFile {
    std::shared_ptr<PBXBuildFile> buildFile;
    std::shared_ptr<PBXBuildPhase> buildPhase;
    PlistEntry plistEntry(const std::string& reference) const;
    /// Appends the text of that entry on one line, straight from the build file's fields.
    void writeEntry(std::string& out, const std::string& reference) const;
    friend bool operator==(const PBXBuildPhaseFile& a, const PBXBuildPhaseFile& b);

private:
    /// The key's comment when the phase has a name: "<label> in <phase name>".
    std::optional<std::string> keyComment() const;
};

} // namespace loomfile
