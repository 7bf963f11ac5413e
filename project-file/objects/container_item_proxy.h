// Container item proxies: an object of this or another project file, named through its container.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/core/object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace loomfile {

class PBXProject;
class PBXFileReference;

class PBXContainerItemProxy final : public PBXObject {
public:
    LOOMFILE_KIND(PBXContainerItemProxy);

    /// What the proxy stands for.
    enum class ProxyType : std::uint64_t { nativeTarget = 1, reference = 2, other = 3 };
    /// The kind of a raw value; none for anything but 1, 2 and 3.
    static std::optional<ProxyType> proxyTypeFromRawValue(std::uint64_t raw);

    /// The typed view of the portal: this file's project, another project's file reference, or
    /// any other object (null when the portal does not resolve). Views objects it does not own.
    /// (The project's class lies above this folder, hence the templates; their argument is never
    /// given.)
    class ContainerPortal {
    public:
        enum class Case { project, fileReference, unknownObject };
        template <class Project = PBXProject>
        static ContainerPortal project(std::type_identity_t<Project>& project) {
            return ContainerPortal(Case::project, &project);
        }
        static ContainerPortal fileReference(PBXFileReference& file);
        static ContainerPortal unknownObject(PBXObject* object);

        Case kind() const { return case_; }
        template <class Project = PBXProject> Project* asProject() const {
            return case_ == Case::project ? static_cast<Project*>(object_) : nullptr;
        }
        PBXFileReference* asFileReference() const;
        /// The object whatever the case; null only for an unknown object that did not resolve.
        PBXObject* object() const { return object_; }

        /// Same case and objects equal by isEqual (two unknown objects without object are equal).
        friend bool operator==(const ContainerPortal& a, const ContainerPortal& b);

    private:
        friend class PBXContainerItemProxy;
        ContainerPortal(Case c, PBXObject* object) : case_(c), object_(object) {}
        Case case_;
        PBXObject* object_;
    };

    /// The typed view of the remote object: an object of this store, or the identifier of one
    /// that is not here. Views objects it does not own.
    class RemoteGlobalID {
    public:
        static RemoteGlobalID object(PBXObject& object) { return RemoteGlobalID(&object); }
        static RemoteGlobalID string(std::string identifier) { return RemoteGlobalID(std::move(identifier)); }

        PBXObject* asObject() const;
        const std::string* asString() const { return std::get_if<std::string>(&value_); }

        /// Both texts and equal, or both objects equal by isEqual.
        friend bool operator==(const RemoteGlobalID& a, const RemoteGlobalID& b);

    private:
        explicit RemoteGlobalID(PBXObject* object) : value_(object) {}
        explicit RemoteGlobalID(std::string identifier) : value_(std::move(identifier)) {}
        std::variant<PBXObject*, std::string> value_;
    };

    /// The stored form of the remote object: a reference, or a text (never read from a file).
    class RemoteGlobalIDReference {
    public:
        static RemoteGlobalIDReference reference(ReferencePtr reference);
        static RemoteGlobalIDReference string(std::string identifier);

        const ReferencePtr* asReference() const { return std::get_if<ReferencePtr>(&value_); }
        const std::string* asString() const { return std::get_if<std::string>(&value_); }
        /// The identifier, whichever the form.
        const std::string& identifier() const;

        /// Both texts and equal, or both references with the same identifier.
        friend bool operator==(const RemoteGlobalIDReference& a, const RemoteGlobalIDReference& b);

    private:
        explicit RemoteGlobalIDReference(std::variant<ReferencePtr, std::string> value)
            : value_(std::move(value)) {}
        std::variant<ReferencePtr, std::string> value_;
    };

    /// The container of the remote object ("containerPortal"); never null.
    ReferencePtr containerPortalReference;
    std::optional<ProxyType> proxyType;
    std::optional<RemoteGlobalIDReference> remoteGlobalIDReference;
    std::optional<std::string> remoteInfo;

    /// Throws PBXObjectError::unknownElement (with the object's class name, or "" without one)
    /// for an `unknownObject` portal; nothing is made then.
    explicit PBXContainerItemProxy(const ContainerPortal& containerPortal,
                                   const std::optional<RemoteGlobalID>& remoteGlobalID = std::nullopt,
                                   std::optional<ProxyType> proxyType = std::nullopt,
                                   std::optional<std::string> remoteInfo = std::nullopt);
    explicit PBXContainerItemProxy(ObjectDecoder& decoder);

    /// The portal, resolved (any class); never throws.
    ContainerPortal containerPortal() const;
    /// Refuses an `unknownObject` portal with PBXObjectError::unknownElement, keeping the field.
    void setContainerPortal(const ContainerPortal& portal);
    /// The remote object when it resolves, else its identifier; none when absent. Never throws.
    std::optional<RemoteGlobalID> remoteGlobalID() const;
    void setRemoteGlobalID(const std::optional<RemoteGlobalID>& remoteGlobalID);

    /// The portal's comment: the file reference's name, else "Project object".
    static std::optional<std::string> portalComment(const PBXObject& proxy, const PBXObjectReference& portal);
    // A kind that is no number, or no known number, leaves the kind absent without failing.
    static void readProxyType(PBXContainerItemProxy& proxy, const ObjectDecoder& decoder);
    static void writeProxyType(const PBXContainerItemProxy& proxy, PlistDictionary& dictionary);
    // The remote object is read as a reference but may be set as a bare identifier; either is
    // written as its identifier, without comment.
    static void readRemote(PBXContainerItemProxy& proxy, const ObjectDecoder& decoder);
    static void writeRemote(const PBXContainerItemProxy& proxy, PlistDictionary& dictionary);
};

template <>
inline constexpr auto fieldsOf<PBXContainerItemProxy> =
    fieldTable(fieldsOf<PBXObject>,
               rule::required("containerPortal", &PBXContainerItemProxy::containerPortalReference,
                              &PBXContainerItemProxy::portalComment),
               rule::custom("proxyType", &PBXContainerItemProxy::proxyType,
                            &PBXContainerItemProxy::readProxyType, &PBXContainerItemProxy::writeProxyType),
               rule::custom("remoteGlobalIDString", &PBXContainerItemProxy::remoteGlobalIDReference,
                            &PBXContainerItemProxy::readRemote, &PBXContainerItemProxy::writeRemote),
               rule::optional("remoteInfo", &PBXContainerItemProxy::remoteInfo));

} // namespace loomfile
