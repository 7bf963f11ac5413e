// Remote Swift package references with their version requirements, and package product dependencies.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/objects/container_item.h"

#include <optional>
#include <string>
#include <string_view>

namespace loomfile {

/// A Swift package fetched from a source repository.
class XCRemoteSwiftPackageReference : public PBXContainerItem {
public:
    LOOMFILE_KIND(XCRemoteSwiftPackageReference);

    /// Which versions of a package may be used. Every case carries text; a range carries two.
    class VersionRequirement {
    public:
        enum class Kind { upToNextMajorVersion, upToNextMinorVersion, range, exact, branch, revision };

        static VersionRequirement upToNextMajorVersion(std::string minimumVersion) {
            return {Kind::upToNextMajorVersion, std::move(minimumVersion), {}};
        }
        static VersionRequirement upToNextMinorVersion(std::string minimumVersion) {
            return {Kind::upToNextMinorVersion, std::move(minimumVersion), {}};
        }
        static VersionRequirement range(std::string from, std::string to) {
            return {Kind::range, std::move(from), std::move(to)};
        }
        static VersionRequirement exact(std::string version) { return {Kind::exact, std::move(version), {}}; }
        static VersionRequirement branch(std::string branchName) {
            return {Kind::branch, std::move(branchName), {}};
        }
        static VersionRequirement revision(std::string identifier) {
            return {Kind::revision, std::move(identifier), {}};
        }

        Kind kind() const { return kind_; }
        /// The case's text: the minimum version, the lower bound of a range, the version, the branch
        /// or the revision.
        const std::string& value() const { return value_; }
        /// The upper bound of a range; empty for the other cases.
        const std::string& maximumVersion() const { return maximum_; }
        /// The "kind" text of the project file ("versionRange" for a range).
        std::string_view kindText() const;
        /// The requirement's dictionary as a project file holds it.
        PlistValue plistValue() const;

        /// The same case with equal texts (both bounds for a range).
        friend bool operator==(const VersionRequirement&, const VersionRequirement&) = default;

    private:
        VersionRequirement(Kind kind, std::string value, std::string maximum)
            : kind_(kind), value_(std::move(value)), maximum_(std::move(maximum)) {}
        Kind kind_;
        std::string value_;
        std::string maximum_;
    };

    std::optional<std::string> repositoryURL;
    std::optional<VersionRequirement> versionRequirement;

    /// A new package reference with a temporary identifier in no store.
    explicit XCRemoteSwiftPackageReference(
        std::string repositoryURL, std::optional<VersionRequirement> versionRequirement = std::nullopt);
    /// Throws DecodingError for a "requirement" that is not a dictionary, lacks a key of its kind,
    /// or names an unknown kind.
    explicit XCRemoteSwiftPackageReference(ObjectDecoder& decoder);

    /// The last non-empty "/"-separated piece of the URL less a trailing ".git"; absent without URL
    /// or when the URL has no such piece.
    std::optional<std::string> name() const;

    /// The comment under which a package is named: `XCRemoteSwiftPackageReference "name"`, with
    /// empty quotes when it has no name.
    std::string comment() const;
    /// That comment for an identifier, when it resolves to a package.
    static std::optional<std::string> referenceComment(const PBXObject& owner,
                                                       const PBXObjectReference& package);
    // The requirement is a dictionary whose "kind" says which other keys it holds.
    static void readRequirement(XCRemoteSwiftPackageReference& package, const ObjectDecoder& decoder);
    static void writeRequirement(const XCRemoteSwiftPackageReference& package, PlistDictionary& dictionary);
};

template <>
inline constexpr auto fieldsOf<XCRemoteSwiftPackageReference> =
    fieldTable(fieldsOf<PBXContainerItem>,
               rule::optional("repositoryURL", &XCRemoteSwiftPackageReference::repositoryURL),
               rule::custom("requirement", &XCRemoteSwiftPackageReference::versionRequirement,
                            &XCRemoteSwiftPackageReference::readRequirement,
                            &XCRemoteSwiftPackageReference::writeRequirement));

/// One product of a Swift package that a target uses.
class XCSwiftPackageProductDependency : public PBXContainerItem {
public:
    LOOMFILE_KIND(XCSwiftPackageProductDependency);

    std::string productName;
    ReferencePtr packageReference;

    /// A new dependency with a temporary identifier in no store; a local package's product has no package.
    explicit XCSwiftPackageProductDependency(std::string productName,
                                             const XCRemoteSwiftPackageReference* package = nullptr);
    explicit XCSwiftPackageProductDependency(ObjectDecoder& decoder);

    /// The package, of that class or a subclass; null when unset or unresolvable. Never throws.
    XCRemoteSwiftPackageReference* package() const;
    void setPackage(const XCRemoteSwiftPackageReference* package);
};

// A package that does not resolve is not written.
template <>
inline constexpr auto fieldsOf<XCSwiftPackageProductDependency> = fieldTable(
    fieldsOf<PBXContainerItem>, rule::required("productName", &XCSwiftPackageProductDependency::productName),
    rule::optional("package", &XCSwiftPackageProductDependency::packageReference,
                   &XCRemoteSwiftPackageReference::referenceComment)
        .written(Write::whenResolved));

} // namespace loomfile
