// Container item proxies: typed views of portal and remote object, and their special keys.
#include "project-file/objects/container_item_proxy.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/file_reference.h"

#include <utility>

namespace loomfile {

namespace {
// Two nulls count as the same, one null never matches an object, and two objects are compared with
// isEqual rather than by address.
bool sameObject(const PBXObject* a, const PBXObject* b) {
    return a && b ? a->isEqual(*b) : !a && !b;
}

/// The reference a portal is stored as; an unknown object is refused.
ReferencePtr portalReference(const PBXContainerItemProxy::ContainerPortal& portal) {
    using Case = PBXContainerItemProxy::ContainerPortal::Case;
    // An unknown-object portal has no stored form, so it is refused. Its class name goes into the
    // error, or an empty text when the portal did not resolve.
    if (portal.kind() == Case::unknownObject)
        throw PBXObjectError::unknownElement(portal.object() ? std::string(portal.object()->isaName())
                                                             : std::string());
    // The project and file-reference cases are built from a reference to an object, so their
    // object is never null here.
    return portal.object()->reference();
}

// Maps the typed view to what the field keeps: an object becomes a reference to it, a text
// identifier stays a text, and absent stays absent.
std::optional<PBXContainerItemProxy::RemoteGlobalIDReference>
storedForm(const std::optional<PBXContainerItemProxy::RemoteGlobalID>& remote) {
    using Stored = PBXContainerItemProxy::RemoteGlobalIDReference;
    if (!remote)
        return std::nullopt;
    if (const PBXObject* object = remote->asObject())
        return Stored::reference(object->reference());
    return Stored::string(*remote->asString());
}
} // namespace

// ---- Nested types ----

std::optional<PBXContainerItemProxy::ProxyType>
PBXContainerItemProxy::proxyTypeFromRawValue(std::uint64_t raw) {
    // Only the three defined kinds convert. For example 0 or 4 gives none, and the cast is reached
    // only for 1, 2 or 3.
    if (raw >= 1 && raw <= 3)
        return static_cast<ProxyType>(raw);
    return std::nullopt;
}

PBXContainerItemProxy::ContainerPortal
PBXContainerItemProxy::ContainerPortal::fileReference(PBXFileReference& file) {
    return ContainerPortal(Case::fileReference, &file);
}

PBXContainerItemProxy::ContainerPortal
PBXContainerItemProxy::ContainerPortal::unknownObject(PBXObject* object) {
    return ContainerPortal(Case::unknownObject, object);
}

PBXFileReference* PBXContainerItemProxy::ContainerPortal::asFileReference() const {
    // Yields null for the project and unknown-object cases, so callers can test the case through
    // the pointer.
    return case_ == Case::fileReference ? static_cast<PBXFileReference*>(object_) : nullptr;
}

bool operator==(const PBXContainerItemProxy::ContainerPortal& a,
                const PBXContainerItemProxy::ContainerPortal& b) {
    // Portals match only when both the case and the object match by sameObject; a project and a
    // file reference never match.
    return a.case_ == b.case_ && sameObject(a.object_, b.object_);
}

PBXObject* PBXContainerItemProxy::RemoteGlobalID::asObject() const {
    // Yields null when the view holds a text identifier.
    const auto* object = std::get_if<PBXObject*>(&value_);
    return object ? *object : nullptr;
}

bool operator==(const PBXContainerItemProxy::RemoteGlobalID& a,
                const PBXContainerItemProxy::RemoteGlobalID& b) {
    // A text and an object never match, even when the text is that object's identifier.
    if (a.value_.index() != b.value_.index())
        return false;
    // Both sides hold the same alternative after the index check, so b's text exists here.
    if (const std::string* text = a.asString())
        return *text == *b.asString();
    return sameObject(a.asObject(), b.asObject());
}

PBXContainerItemProxy::RemoteGlobalIDReference
PBXContainerItemProxy::RemoteGlobalIDReference::reference(ReferencePtr reference) {
    return RemoteGlobalIDReference(std::move(reference));
}

PBXContainerItemProxy::RemoteGlobalIDReference
PBXContainerItemProxy::RemoteGlobalIDReference::string(std::string identifier) {
    return RemoteGlobalIDReference(std::move(identifier));
}

const std::string& PBXContainerItemProxy::RemoteGlobalIDReference::identifier() const {
    // The reference form yields the identifier the reference carries, whether it resolves or not.
    if (const ReferencePtr* stored = asReference())
        return (*stored)->value();
    return *asString();
}

bool operator==(const PBXContainerItemProxy::RemoteGlobalIDReference& a,
                const PBXContainerItemProxy::RemoteGlobalIDReference& b) {
    // Two references match by identifier, not by pointer. A reference and a text with the same
    // identifier still differ because their alternatives differ.
    return a.value_.index() == b.value_.index() && a.identifier() == b.identifier();
}

// ---- PBXContainerItemProxy ----

PBXContainerItemProxy::PBXContainerItemProxy(const ContainerPortal& portal,
                                             const std::optional<RemoteGlobalID>& remote,
                                             std::optional<ProxyType> type, std::optional<std::string> info)
    : PBXObject(kKinds.first), containerPortalReference(portalReference(portal)), proxyType(type),
      remoteGlobalIDReference(storedForm(remote)), remoteInfo(std::move(info)) {}

// After the base has decoded, the table reads each key in turn, including proxyType and
// remoteGlobalIDString through the custom readers below.
PBXContainerItemProxy::PBXContainerItemProxy(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXContainerItemProxy>);
}

void PBXContainerItemProxy::readProxyType(PBXContainerItemProxy& proxy, const ObjectDecoder& decoder) {
    // Any number outside 1 to 3 leaves the kind absent. An absent key leaves the kind unset.
    if (auto raw = decoder.decodeIntIfPresent("proxyType"))
        proxy.proxyType = proxyTypeFromRawValue(*raw);
}

void PBXContainerItemProxy::writeProxyType(const PBXContainerItemProxy& proxy, PlistDictionary& dictionary) {
    // Written as decimal text, so nativeTarget becomes "1"; an absent kind writes no key.
    if (proxy.proxyType)
        dictionary.appendUnchecked("proxyType",
                                   PlistValue(std::to_string(static_cast<std::uint64_t>(*proxy.proxyType))));
}

void PBXContainerItemProxy::readRemote(PBXContainerItemProxy& proxy, const ObjectDecoder& decoder) {
    // Only the reference form is ever read, so the text form appears only through
    // setRemoteGlobalID.
    if (auto remote = decoder.decodeReferenceIfPresent("remoteGlobalIDString"))
        proxy.remoteGlobalIDReference = RemoteGlobalIDReference::reference(std::move(remote));
}

void PBXContainerItemProxy::writeRemote(const PBXContainerItemProxy& proxy, PlistDictionary& dictionary) {
    // Both forms write the bare identifier.
    if (proxy.remoteGlobalIDReference)
        dictionary.appendUnchecked("remoteGlobalIDString",
                                   PlistValue(proxy.remoteGlobalIDReference->identifier()));
}

std::optional<std::string> PBXContainerItemProxy::portalComment(const PBXObject&,
                                                                const PBXObjectReference& portal) {
    // Falls back to "Project object" for an unresolved portal, a project, another class, or a file
    // reference without a name.
    const auto* file = portal.resolvedExactly<PBXFileReference>();
    return file && file->name ? *file->name : std::string("Project object");
}

PBXContainerItemProxy::ContainerPortal PBXContainerItemProxy::containerPortal() const {
    // The project is recognised by kind and the file reference only by exact class. Anything else,
    // including a portal that does not resolve (null), becomes an unknown object.
    PBXObject* portal = containerPortalReference->resolvedObject<PBXObject>();
    if (portal && portal->kind() == ObjectKind::PBXProject)
        return ContainerPortal(ContainerPortal::Case::project, portal);
    if (portal && isExactly<PBXFileReference>(*portal))
        return ContainerPortal::fileReference(static_cast<PBXFileReference&>(*portal));
    return ContainerPortal::unknownObject(portal);
}

void PBXContainerItemProxy::setContainerPortal(const ContainerPortal& portal) {
    // portalReference throws before the assignment, so a refused portal leaves the old reference
    // in place.
    containerPortalReference = portalReference(portal);
}

std::optional<PBXContainerItemProxy::RemoteGlobalID> PBXContainerItemProxy::remoteGlobalID() const {
    if (!remoteGlobalIDReference)
        return std::nullopt;
    if (const ReferencePtr* stored = remoteGlobalIDReference->asReference()) {
        // A stored reference that does not resolve in this store is reported as its identifier
        // text instead.
        if (PBXObject* object = (*stored)->resolvedObject<PBXObject>())
            return RemoteGlobalID::object(*object);
        return RemoteGlobalID::string((*stored)->value());
    }
    // A text set directly is returned as a text.
    return RemoteGlobalID::string(*remoteGlobalIDReference->asString());
}

void PBXContainerItemProxy::setRemoteGlobalID(const std::optional<RemoteGlobalID>& remote) {
    remoteGlobalIDReference = storedForm(remote);
}

namespace {
// Every proxy's key is commented with the class name alone.
std::optional<std::string> keyComment(const PBXContainerItemProxy&) {
    return std::string(PBXContainerItemProxy::isa);
}
// Registration runs during static initialisation. The flag only forces that call.
const bool registered = registerObjectClass<PBXContainerItemProxy, &keyComment>();
} // namespace

} // namespace loomfile
