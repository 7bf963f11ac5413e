// The project document: one project file in memory, read from disk or made in code.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"
#include "project-file/core/object.h"
#include "project-file/core/objects.h"
#include "project-file/core/output_settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace loomfile {

using files::Path;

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
    /// Threads that parse and decode: 0 to choose by size (large files on all cores), 1 for the
    /// calling thread alone, N for at most N threads.
    std::size_t threads = 0;
};

class PBXProj : public Writable {
public:
    /// Reads a project file (text, XML or binary property list). Throws the read's errors:
    /// std::system_error for the file, plist::ParseError, coding::DecodingError, PBXObjectError.
    explicit PBXProj(const Path& path, ReadOptions options = {});
    /// Reads a project file from bytes already in memory; `path` names the file for the project's
    /// name (its folder) and may be empty.
    static std::unique_ptr<PBXProj> fromBytes(std::string_view bytes, const Path& path = Path(),
                                              ReadOptions options = {});
    /// A document made in memory; a root that does not resolve only leaves parents unset.
    PBXProj(const std::shared_ptr<PBXProject>& rootObject, std::uint64_t objectVersion,
            std::uint64_t archiveVersion, plist::Dictionary classes, const std::vector<ObjectPtr>& objects);

    PBXProj(const PBXProj&) = delete;
    PBXProj& operator=(const PBXProj&) = delete;

    const std::shared_ptr<PBXObjects>& objects() const { return objects_; }
    std::uint64_t archiveVersion = 1;
    std::uint64_t objectVersion = 0;
    plist::Dictionary classes;
    ReferencePtr rootObjectReference;

    /// The root project, or null when there is none or it does not resolve.
    PBXProject* rootObject() const;
    void setRootObject(const PBXProject* project);
    /// Null without a root reference; throws when the project does not resolve.
    PBXProject* rootProject() const;
    /// Null without a root reference; throws when the project or its main group does not resolve.
    PBXGroup* rootGroup() const;

    std::vector<std::shared_ptr<PBXProject>> projects() const;
    std::vector<std::shared_ptr<PBXReferenceProxy>> referenceProxies() const;
    std::vector<std::shared_ptr<PBXFileReference>> fileReferences() const;
    std::vector<std::shared_ptr<XCVersionGroup>> versionGroups() const;
    std::vector<std::shared_ptr<PBXVariantGroup>> variantGroups() const;
    std::vector<std::shared_ptr<PBXGroup>> groups() const;
    std::vector<std::shared_ptr<XCBuildConfiguration>> buildConfigurations() const;
    std::vector<std::shared_ptr<XCConfigurationList>> configurationLists() const;
    std::vector<std::shared_ptr<PBXLegacyTarget>> legacyTargets() const;
    std::vector<std::shared_ptr<PBXAggregateTarget>> aggregateTargets() const;
    std::vector<std::shared_ptr<PBXNativeTarget>> nativeTargets() const;
    std::vector<std::shared_ptr<PBXTargetDependency>> targetDependencies() const;
    std::vector<std::shared_ptr<PBXContainerItemProxy>> containerItemProxies() const;
    std::vector<std::shared_ptr<PBXBuildRule>> buildRules() const;
    std::vector<std::shared_ptr<PBXBuildFile>> buildFiles() const;
    std::vector<std::shared_ptr<PBXCopyFilesBuildPhase>> copyFilesBuildPhases() const;
    std::vector<std::shared_ptr<PBXShellScriptBuildPhase>> shellScriptBuildPhases() const;
    std::vector<std::shared_ptr<PBXResourcesBuildPhase>> resourcesBuildPhases() const;
    std::vector<std::shared_ptr<PBXFrameworksBuildPhase>> frameworksBuildPhases() const;
    std::vector<std::shared_ptr<PBXHeadersBuildPhase>> headersBuildPhases() const;
    std::vector<std::shared_ptr<PBXSourcesBuildPhase>> sourcesBuildPhases() const;
    std::vector<std::shared_ptr<PBXRezBuildPhase>> carbonResourcesBuildPhases() const;
    std::vector<std::shared_ptr<PBXBuildPhase>> buildPhases() const;

    void add(const ObjectPtr& object) { objects_->add(object); }
    /// Removes whatever the store holds under the object's reference.
    void remove(const PBXObject& object) { objects_->remove(*object.reference()); }
    std::vector<std::shared_ptr<PBXTarget>> targets(std::string_view name) const {
        return objects_->targets(name);
    }
    void invalidateUUIDs() { objects_->invalidateUUIDs(); }
    void forEach(const std::function<void(PBXObject&)>& body) const { objects_->forEach(body); }

    /// Equal classes, versions and stores; the root reference takes no part.
    friend bool operator==(const PBXProj& a, const PBXProj& b);

    /// Encodes the document and writes it to the path, replacing what is there only once the new
    /// file is complete. Throws the encoder's and the file system's errors.
    void write(const Path& path, bool override, const PBXOutputSettings& outputSettings);
    void write(const Path& path, bool override) override { write(path, override, PBXOutputSettings()); }
    using Writable::write;

    /// Hands a batch updater over this document's store to `closure`.
    void batchUpdate(const Path& sourceRoot, const std::function<void(PBXBatchUpdater&)>& closure);

private:
    PBXProj() = default;
    void read(std::string_view bytes, const Path& path, ReadOptions options);
    std::shared_ptr<PBXObjects> objects_;
};

} // namespace loomfile
