// Swift package references and product dependencies: requirements, names and their special keys.
#include "project-file/project/swift_package.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"

namespace loomfile {

using Requirement = XCRemoteSwiftPackageReference::VersionRequirement;

namespace {

// No "requirement" key gives no requirement; otherwise its "kind" chooses which keys are read. For
// example, {kind = versionRange; minimumVersion = 1.0.0; maximumVersion = 2.0.0} becomes
// range("1.0.0", "2.0.0").
std::optional<Requirement> decodeRequirement(const ObjectDecoder& d) {
    if (!d.contains("requirement"))
        return std::nullopt;
    const ObjectDecoder requirement = d.nestedDecoder("requirement");
    const std::string kind = requirement.decodeString("kind");
    if (kind == "revision")
        return Requirement::revision(requirement.decodeString("revision"));
    if (kind == "branch")
        return Requirement::branch(requirement.decodeString("branch"));
    if (kind == "exactVersion")
        return Requirement::exact(requirement.decodeString("version"));
    if (kind == "versionRange") {
        // The lower bound is decoded into a local first because C++ leaves the order of argument
        // evaluation open; so "minimumVersion" is always read, and reported when missing, before
        // "maximumVersion".
        std::string from = requirement.decodeString("minimumVersion");
        return Requirement::range(std::move(from), requirement.decodeString("maximumVersion"));
    }
    if (kind == "upToNextMinorVersion")
        return Requirement::upToNextMinorVersion(requirement.decodeString("minimumVersion"));
    if (kind == "upToNextMajorVersion")
        return Requirement::upToNextMajorVersion(requirement.decodeString("minimumVersion"));
    // Raises a DecodingError against "kind"; no kind outside the six above is accepted.
    requirement.throwDataCorrupted("kind", "XCRemoteSwiftPackageReference kind '" + kind + "' not supported");
}

} // namespace

// ---- VersionRequirement ----

std::string_view Requirement::kindText() const {
    // Two texts differ from the case names: a range is written "versionRange" and an exact version
    // "exactVersion".
    switch (kind_) {
    case Kind::upToNextMajorVersion:
        return "upToNextMajorVersion";
    case Kind::upToNextMinorVersion:
        return "upToNextMinorVersion";
    case Kind::range:
        return "versionRange";
    case Kind::exact:
        return "exactVersion";
    case Kind::branch:
        return "branch";
    case Kind::revision:
        return "revision";
    }
    // Reached only for a value outside the enumeration.
    return {};
}

// The counterpart of decodeRequirement: "kind" comes first, then exactly the keys that
// decodeRequirement reads for that kind, so a written requirement decodes to an equal one.
PlistValue Requirement::plistValue() const {
    PlistDictionary dictionary;
    dictionary.appendUnchecked("kind", PlistValue(kindText()));
    switch (kind_) {
    // Both up-to-next cases store only the minimum; their "kind" text alone tells them apart.
    case Kind::upToNextMajorVersion:
    case Kind::upToNextMinorVersion:
        dictionary.appendUnchecked("minimumVersion", PlistValue(value_));
        break;
    case Kind::range:
        dictionary.appendUnchecked("minimumVersion", PlistValue(value_));
        dictionary.appendUnchecked("maximumVersion", PlistValue(maximum_));
        break;
    case Kind::exact:
        dictionary.appendUnchecked("version", PlistValue(value_));
        break;
    case Kind::branch:
        dictionary.appendUnchecked("branch", PlistValue(value_));
        break;
    case Kind::revision:
        dictionary.appendUnchecked("revision", PlistValue(value_));
        break;
    }
    return PlistValue(std::move(dictionary));
}

// ---- XCRemoteSwiftPackageReference ----

XCRemoteSwiftPackageReference::XCRemoteSwiftPackageReference(std::string url,
                                                             std::optional<Requirement> requirement)
    : PBXContainerItem(kKinds.first), repositoryURL(std::move(url)),
      versionRequirement(std::move(requirement)) {}

XCRemoteSwiftPackageReference::XCRemoteSwiftPackageReference(ObjectDecoder& decoder)
    : PBXContainerItem(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<XCRemoteSwiftPackageReference>);
}

// An absent key leaves the package without a requirement; a malformed one throws from
// decodeRequirement.
void XCRemoteSwiftPackageReference::readRequirement(XCRemoteSwiftPackageReference& package,
                                                    const ObjectDecoder& decoder) {
    package.versionRequirement = decodeRequirement(decoder);
}

void XCRemoteSwiftPackageReference::writeRequirement(const XCRemoteSwiftPackageReference& package,
                                                     PlistDictionary& dictionary) {
    // Without a requirement the key is left out, so a package read without one is written back
    // without one.
    if (package.versionRequirement)
        dictionary.appendUnchecked("requirement", package.versionRequirement->plistValue());
}

// For the URL "host/org/Foo.git/", the comment is XCRemoteSwiftPackageReference "Foo"; without a
// name the quotes stay empty.
std::string XCRemoteSwiftPackageReference::comment() const {
    std::string text = "XCRemoteSwiftPackageReference \"";
    if (auto packageName = name())
        text.append(*packageName);
    text.push_back('"');
    return text;
}

std::optional<std::string>
XCRemoteSwiftPackageReference::referenceComment(const PBXObject&, const PBXObjectReference& reference) {
    // An identifier that does not resolve to a package gets no comment.
    const auto* package = reference.resolvedObject<XCRemoteSwiftPackageReference>();
    return package ? std::optional<std::string>(package->comment()) : std::nullopt;
}

std::optional<std::string> XCRemoteSwiftPackageReference::name() const {
    if (!repositoryURL)
        return std::nullopt;
    std::string_view url = *repositoryURL;
    // The last piece between slashes that is not empty.
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    if (url.empty())
        return std::nullopt;
    // With no slash, find_last_of gives npos and npos + 1 wraps to 0, so the whole URL is the
    // piece: "Foo" names "Foo". "host/org/Foo.git/" loses its trailing slash and yields "Foo.git".
    std::string_view piece = url.substr(url.find_last_of('/') + 1);
    // Only a trailing ".git" names the repository format; dots elsewhere belong to the name.
    constexpr std::string_view suffix = ".git";
    // "Foo.gitx" stays whole and "my.lib.git" becomes "my.lib". A piece that is only ".git" gives
    // an empty name, not an absent one.
    if (piece.size() >= suffix.size() && piece.substr(piece.size() - suffix.size()) == suffix)
        piece.remove_suffix(suffix.size());
    return std::string(piece);
}

// ---- XCSwiftPackageProductDependency ----

XCSwiftPackageProductDependency::XCSwiftPackageProductDependency(std::string product,
                                                                 const XCRemoteSwiftPackageReference* package)
    : PBXContainerItem(kKinds.first), productName(std::move(product)),
      packageReference(detail::referenceOf(package)) {}

XCSwiftPackageProductDependency::XCSwiftPackageProductDependency(ObjectDecoder& decoder)
    : PBXContainerItem(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<XCSwiftPackageProductDependency>);
}

// An unset reference, or one that does not resolve to a package, gives null instead of throwing;
// local package products are built with no package.
XCRemoteSwiftPackageReference* XCSwiftPackageProductDependency::package() const {
    return packageReference ? packageReference->resolvedObject<XCRemoteSwiftPackageReference>() : nullptr;
}

void XCSwiftPackageProductDependency::setPackage(const XCRemoteSwiftPackageReference* package) {
    packageReference = detail::referenceOf(package);
}

// ---- Registration ----

namespace {
// The object's own entry carries the same comment as the identifiers that point at it.
std::optional<std::string> packageComment(const XCRemoteSwiftPackageReference& package) {
    return package.comment();
}
// A product dependency's entry is commented with its product name.
std::optional<std::string> productComment(const XCSwiftPackageProductDependency& product) {
    return product.productName;
}
// Because && short-circuits, the product dependency class is registered only when the package
// class registration returned true.
const bool registered = registerObjectClass<XCRemoteSwiftPackageReference, &packageComment>() &&
                        registerObjectClass<XCSwiftPackageProductDependency, &productComment>();
} // namespace

} // namespace loomfile
