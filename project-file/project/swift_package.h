// Remote Swift package references with their version requirements, and package product dependencies.
#pragma once

#include "project-file/core/plist_entry.h"
#include "project-file/objects/container_item.h"

#include <optional>
#include <string>
#include <string_view>

namespace loomfile {

/// A Swift package fetched from a source repository.
class XCRemoteSwiftPackageReference : public PBXContainerItem {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::XCRemoteSwiftPackageReference);
    static constexpr std::string_view isa = "XCRemoteSwiftPackageReference";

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

    auto fields() const { return std::tie(repositoryURL, versionRequirement); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<XCRemoteSwiftPackageReference, PBXContainerItem>(*this, other);
    }

    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

/// One product of a Swift package that a target uses.
class XCSwiftPackageProductDependency : public PBXContainerItem {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::XCSwiftPackageProductDependency);
    static constexpr std::string_view isa = "XCSwiftPackageProductDependency";

    std::string productName;
    ReferencePtr packageReference;

    /// A new dependency with a temporary identifier in no store; a local package's product has no package.
    explicit XCSwiftPackageProductDependency(std::string productName,
                                             const XCRemoteSwiftPackageReference* package = nullptr);
    explicit XCSwiftPackageProductDependency(ObjectDecoder& decoder);

    /// The package, of that class or a subclass; null when unset or unresolvable. Never throws.
    XCRemoteSwiftPackageReference* package() const;
    void setPackage(const XCRemoteSwiftPackageReference* package);

    auto fields() const { return std::tie(productName, packageReference); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<XCSwiftPackageProductDependency, PBXContainerItem>(*this, other);
    }

    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
