// Build phases: the common base, the five phases without fields of their own, and the pairing of
// build files with the phases that list them.
#pragma once

#include "project-file/core/fields.h"
#include "project-file/core/objects.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/container_item.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loomfile {

class PBXFileElement;

/// What every build phase has: its mask, its build files (by reference), its file lists and its
/// deployment flag. Only the seven concrete phase classes exist in a document.
class PBXBuildPhase : public PBXContainerItem, public std::enable_shared_from_this<PBXBuildPhase> {
public:
    static constexpr KindRange kKinds = kinds::buildPhases;
    static constexpr std::string_view isa = "PBXBuildPhase";
    /// The mask of a phase whose file gives none: the 31 low bits.
    static constexpr std::uint64_t defaultBuildActionMask = 2147483647;

    std::uint64_t buildActionMask = defaultBuildActionMask;
    /// The build files ("files"), in order. Absent and empty are different: an absent list is not
    /// written.
    std::optional<std::vector<ReferencePtr>> fileReferences;
    std::optional<std::vector<std::string>> inputFileListPaths;
    std::optional<std::vector<std::string>> outputFileListPaths;
    bool runOnlyForDeploymentPostprocessing = false;

    /// The build files that resolve (exactly PBXBuildFile), in order; absent when the phase has no
    /// file list. Never throws.
    std::optional<std::vector<PBXBuildFile*>> files() const;
    /// Points every given build file at this phase, then lists their references in order; no list
    /// makes `fileReferences` absent.
    void setFiles(const std::optional<std::vector<PBXBuildFile*>>& files);

    /// A link to this phase for a build file's `buildPhase`: an ordinary weak link once a shared_ptr
    /// owns the phase; while it is being constructed, one that empties when the phase is destroyed
    /// but does not keep it alive while locked.
    std::weak_ptr<PBXBuildPhase> link();

    /// The phase's kind; every concrete class answers it.
    virtual BuildPhase buildPhase() const;
    std::optional<BuildPhase> type() const { return buildPhase(); }
    /// "Sources", "Frameworks", "Resources", "Headers", "Rez"; a copy-files or shell-script phase's
    /// own name when present, else "CopyFiles" or "ShellScript". (Those two classes hide this
    /// function behind their `name` field; call it through PBXBuildPhase.)
    std::optional<std::string> name() const;

    /// The build file of this phase that builds `file`, made and added to the phase's store when
    /// there is none. A phase without a file list gets one holding the new build file. Throws
    /// PBXObjectError::orphaned when the phase belongs to no store.
    PBXBuildFile& add(const PBXFileElement& file);

    /// The comment of one of the phase's build files: its label (or "(null)") and " in " the
    /// phase's name.
    static std::optional<std::string> fileComment(const PBXObject& phase, const PBXObjectReference& file);

protected:
    PBXBuildPhase(ObjectKind kind, const std::vector<PBXBuildFile*>& files,
                  std::optional<std::vector<std::string>> inputFileListPaths,
                  std::optional<std::vector<std::string>> outputFileListPaths, std::uint64_t buildActionMask,
                  bool runOnlyForDeploymentPostprocessing);
    PBXBuildPhase(ObjectKind kind, ObjectDecoder& decoder) : PBXContainerItem(kind, decoder) {}

private:
    // Backs `link()` while no shared_ptr owns the phase yet (the build files given to a constructor).
    std::shared_ptr<void> lifeToken_;
};

template <>
inline constexpr auto fieldsOf<PBXBuildPhase> =
    fieldTable(fieldsOf<PBXContainerItem>,
               rule::defaulted("buildActionMask", &PBXBuildPhase::buildActionMask,
                               PBXBuildPhase::defaultBuildActionMask),
               rule::optional("files", &PBXBuildPhase::fileReferences, &PBXBuildPhase::fileComment),
               rule::optional("inputFileListPaths", &PBXBuildPhase::inputFileListPaths),
               rule::optional("outputFileListPaths", &PBXBuildPhase::outputFileListPaths),
               rule::defaulted("runOnlyForDeploymentPostprocessing",
                               &PBXBuildPhase::runOnlyForDeploymentPostprocessing, false));

/// The five phases that differ only in their kind: sources, frameworks, resources, headers, Rez.
template <ObjectKind Kind, BuildPhase Phase> class BuildPhaseOfKind : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(Kind);
    static constexpr std::string_view isa = loomfile::isaName(Kind);

    explicit BuildPhaseOfKind(const std::vector<PBXBuildFile*>& files = {},
                              std::optional<std::vector<std::string>> inputLists = std::nullopt,
                              std::optional<std::vector<std::string>> outputLists = std::nullopt,
                              std::uint64_t mask = defaultBuildActionMask, bool onlyForDeployment = false)
        : PBXBuildPhase(Kind, files, std::move(inputLists), std::move(outputLists), mask, onlyForDeployment) {}
    explicit BuildPhaseOfKind(ObjectDecoder& decoder) : PBXBuildPhase(Kind, decoder) {
        readFields(*this, decoder, fieldsOf<PBXBuildPhase>);
    }

    BuildPhase buildPhase() const override { return Phase; }
};

/// The phase that compiles the sources.
class PBXSourcesBuildPhase final
    : public BuildPhaseOfKind<ObjectKind::PBXSourcesBuildPhase, BuildPhase::sources> {
public:
    using BuildPhaseOfKind::BuildPhaseOfKind;
};
/// The phase that links frameworks and libraries.
class PBXFrameworksBuildPhase final
    : public BuildPhaseOfKind<ObjectKind::PBXFrameworksBuildPhase, BuildPhase::frameworks> {
public:
    using BuildPhaseOfKind::BuildPhaseOfKind;
};
/// The phase that copies the product's resources.
class PBXResourcesBuildPhase final
    : public BuildPhaseOfKind<ObjectKind::PBXResourcesBuildPhase, BuildPhase::resources> {
public:
    using BuildPhaseOfKind::BuildPhaseOfKind;
};
/// The phase that processes header files.
class PBXHeadersBuildPhase final
    : public BuildPhaseOfKind<ObjectKind::PBXHeadersBuildPhase, BuildPhase::headers> {
public:
    using BuildPhaseOfKind::BuildPhaseOfKind;
};
/// The phase that compiles Carbon resource files; its section is "PBXRezBuildPhase".
class PBXRezBuildPhase final
    : public BuildPhaseOfKind<ObjectKind::PBXRezBuildPhase, BuildPhase::carbonResources> {
public:
    using BuildPhaseOfKind::BuildPhaseOfKind;
};

template <> inline constexpr auto fieldsOf<PBXSourcesBuildPhase> = fieldsOf<PBXBuildPhase>;
template <> inline constexpr auto fieldsOf<PBXFrameworksBuildPhase> = fieldsOf<PBXBuildPhase>;
template <> inline constexpr auto fieldsOf<PBXResourcesBuildPhase> = fieldsOf<PBXBuildPhase>;
template <> inline constexpr auto fieldsOf<PBXHeadersBuildPhase> = fieldsOf<PBXBuildPhase>;
template <> inline constexpr auto fieldsOf<PBXRezBuildPhase> = fieldsOf<PBXBuildPhase>;

/// Each build file that some phase lists, with the phase that lists it, by the build file's
/// identifier. A build file listed by several phases takes the first in the sections' order
/// (phase class name, then phase identifier), so the result never depends on hash order. Build
/// files that do not resolve (exactly PBXBuildFile) are left out.
std::map<std::string, PBXBuildPhaseFile> buildPhaseFileByBuildFile(const PBXObjects& objects);

} // namespace loomfile
