// The project document: one project file in memory, read from disk or made in code.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"
#include "project-file/core/object.h"
#include "project-file/core/object_error.h"
#include "project-file/core/objects.h"
#include "project-file/core/output_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

using files::Path;

// The classes of the typed queries below; the layers above the core define them (see PBXProj).
class PBXProject;
class PBXGroup;
class PBXBatchUpdater;
class PBXReferenceProxy;
class PBXFileReference;
class XCVersionGroup;
class PBXVariantGroup;
class XCBuildConfiguration;
class XCConfigurationList;
class PBXLegacyTarget;
class PBXAggregateTarget;
class PBXNativeTarget;
class PBXTargetDependency;
class PBXContainerItemProxy;
class PBXBuildRule;
class PBXBuildFile;
class PBXCopyFilesBuildPhase;
class PBXShellScriptBuildPhase;
class PBXResourcesBuildPhase;
class PBXFrameworksBuildPhase;
class PBXHeadersBuildPhase;
class PBXSourcesBuildPhase;
class PBXRezBuildPhase;
class PBXBuildPhase;
class PBXTarget;
class PBXProj;

/// What the project layer does with a document's root project: once a read has filed every object,
/// and when a document is made in memory. It resolves the main group (throwing as a read must),
/// gives every element below it its parent, and, given a name, names the project.
using RootProjectHook = void (*)(PBXObject& project, const std::optional<std::string>& name);
/// Registered by the root project's class.
void registerRootProjectHook(RootProjectHook hook);

/// The writer's part of a document: the text of a project file for the document (changing its
/// temporary identifiers and orders as the settings ask), and a batch of file additions.
struct DocumentWriter {
    std::string (*encode)(PBXProj& document, const PBXOutputSettings& settings) = nullptr;
    void (*batchUpdate)(const std::shared_ptr<PBXObjects>& objects, const Path& sourceRoot,
                        const std::function<void(PBXBatchUpdater&)>& closure) = nullptr;
};
/// Registered by the writer, which completes the document's write entry.
void registerDocumentWriter(const DocumentWriter& writer);

/// Documents that write themselves.
class Writable {
public:
    virtual ~Writable() = default;
    virtual void write(const Path& path, bool override) = 0;
    /// Makes a path from the text and writes there.
    void write(std::string_view pathString, bool override) { write(Path(std::string(pathString)), override); }
};

/// Options of one read.
struct ReadOptions {
    /// Threads that parse and decode: 0 to choose by size (files of 64 MB or half a million
    /// objects on all cores, smaller ones on the calling thread, which is faster for them), 1 for
    /// the calling thread alone, N for at most N threads.
    std::size_t threads = 0;
};

/// One project file in memory: its versions, its "classes", the store of its objects and the
/// reference of its root project. Reading decodes every object through the classes registered
/// with the core; writing goes through the registered writer.
class PBXProj : public Writable {
public:
    /// Reads a project file (text, XML or binary property list). Throws the read's errors:
    /// std::system_error for the file, plist::ParseError, coding::DecodingError, PBXObjectError.
    explicit PBXProj(const Path& path, ReadOptions options = {});
    /// Reads a project file from bytes already in memory; `path` names the file for the project's
    /// name (its folder) and may be empty.
    static std::unique_ptr<PBXProj> fromBytes(std::string_view bytes, const Path& path = Path(),
                                              ReadOptions options = {});
    /// A document made in memory; a root that does not resolve only leaves parents unset. The root
    /// is the project (or null).
    PBXProj(const ObjectPtr& rootObject, std::uint64_t objectVersion, std::uint64_t archiveVersion,
            plist::Dictionary classes, const std::vector<ObjectPtr>& objects);

    PBXProj(const PBXProj&) = delete;
    PBXProj& operator=(const PBXProj&) = delete;

    const std::shared_ptr<PBXObjects>& objects() const { return objects_; }
    std::uint64_t archiveVersion = 1;
    std::uint64_t objectVersion = 0;
    plist::Dictionary classes;
    ReferencePtr rootObjectReference;

    // The root and the typed lists are templates over classes that the layers above the core
    // define, so that the core compiles without them: a caller that names the result's class has
    // its definition, and the template argument is never given.

    /// The root project, or null when there is none or it does not resolve. Never throws.
    template <class Project = PBXProject> Project* rootObject() const {
        return rootObjectReference ? rootObjectReference->resolvedObject<Project>() : nullptr;
    }
    void setRootObject(const PBXObject* project) {
        rootObjectReference = project ? project->reference() : nullptr;
    }
    /// Null without a root reference; otherwise the project, throwing
    /// PBXObjectError::objectNotFound or ::objectsReleased when it does not resolve (unlike
    /// `rootObject`, which answers null).
    template <class Project = PBXProject> Project* rootProject() const {
        return rootObjectReference ? &rootObjectReference->requireObject<Project>() : nullptr;
    }
    /// Null without a root reference; otherwise the project's main group, throwing as
    /// `rootProject` when the project or its main group does not resolve.
    template <class Project = PBXProject, class Group = PBXGroup> Group* rootGroup() const {
        Project* project = rootProject<Project>();
        if (!project)
            return nullptr;
        if (!project->mainGroupReference)
            throw PBXObjectError::objectNotFound("");
        return &project->mainGroupReference->template requireObject<Group>();
    }

#define LOOMFILE_TYPED_LIST(method, Class)                                                                   \
    template <class T = Class> std::vector<std::shared_ptr<T>> method() const {                              \
        return objects_->method<T>();                                                                        \
    }
    LOOMFILE_TYPED_LIST(projects, PBXProject)
    LOOMFILE_TYPED_LIST(referenceProxies, PBXReferenceProxy)
    LOOMFILE_TYPED_LIST(fileReferences, PBXFileReference)
    LOOMFILE_TYPED_LIST(versionGroups, XCVersionGroup)
    LOOMFILE_TYPED_LIST(variantGroups, PBXVariantGroup)
    LOOMFILE_TYPED_LIST(groups, PBXGroup)
    LOOMFILE_TYPED_LIST(buildConfigurations, XCBuildConfiguration)
    LOOMFILE_TYPED_LIST(configurationLists, XCConfigurationList)
    LOOMFILE_TYPED_LIST(legacyTargets, PBXLegacyTarget)
    LOOMFILE_TYPED_LIST(aggregateTargets, PBXAggregateTarget)
    LOOMFILE_TYPED_LIST(nativeTargets, PBXNativeTarget)
    LOOMFILE_TYPED_LIST(targetDependencies, PBXTargetDependency)
    LOOMFILE_TYPED_LIST(containerItemProxies, PBXContainerItemProxy)
    LOOMFILE_TYPED_LIST(buildRules, PBXBuildRule)
    LOOMFILE_TYPED_LIST(buildFiles, PBXBuildFile)
    LOOMFILE_TYPED_LIST(copyFilesBuildPhases, PBXCopyFilesBuildPhase)
    LOOMFILE_TYPED_LIST(shellScriptBuildPhases, PBXShellScriptBuildPhase)
    LOOMFILE_TYPED_LIST(resourcesBuildPhases, PBXResourcesBuildPhase)
    LOOMFILE_TYPED_LIST(frameworksBuildPhases, PBXFrameworksBuildPhase)
    LOOMFILE_TYPED_LIST(headersBuildPhases, PBXHeadersBuildPhase)
    LOOMFILE_TYPED_LIST(sourcesBuildPhases, PBXSourcesBuildPhase)
    LOOMFILE_TYPED_LIST(carbonResourcesBuildPhases, PBXRezBuildPhase)
#undef LOOMFILE_TYPED_LIST
    template <class Phase = PBXBuildPhase> std::vector<std::shared_ptr<Phase>> buildPhases() const {
        return objects_->buildPhases<Phase>();
    }

    void add(const ObjectPtr& object) {
        objects_->add(object);
    }
    /// Removes whatever the store holds under the object's reference.
    void remove(const PBXObject& object) {
        objects_->remove(*object.reference());
    }
    template <class Target = PBXTarget>
    std::vector<std::shared_ptr<Target>> targets(std::string_view name) const {
        return objects_->targets<Target>(name);
    }
    void invalidateUUIDs() {
        objects_->invalidateUUIDs();
    }
    void forEach(const std::function<void(PBXObject&)>& body) const {
        objects_->forEach(body);
    }

    /// Equal classes, versions and stores; the root reference takes no part.
    friend bool operator==(const PBXProj& a, const PBXProj& b);

    /// Encodes the document and writes it to the path. The text goes to a temporary file beside
    /// the target that is renamed over it once complete, so a file at the path is replaced whether
    /// or not `override` is set, and a failed encoding or write leaves it untouched (`override`
    /// asks to delete the old file first, which the rename makes needless). Throws the encoder's
    /// errors (PBXProjEncoderError::emptyProjectReference without a root) and the file system's.
    void write(const Path& path, bool override, const PBXOutputSettings& outputSettings);
    void write(const Path& path, bool override) override {
        write(path, override, PBXOutputSettings());
    }
    using Writable::write;

    /// Hands a batch updater over this document's store to `closure`; throws what it throws.
    void batchUpdate(const Path& sourceRoot, const std::function<void(PBXBatchUpdater&)>& closure);

private:
    PBXProj() = default;
    void read(std::string_view bytes, const Path& path, ReadOptions options);
    std::shared_ptr<PBXObjects> objects_;
};

} // namespace loomfile
