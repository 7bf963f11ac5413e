// Build phases: the common base and the five phases without fields of their own.
#pragma once

#include "project-file/core/plist_entry.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/container_item.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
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

    /// The start of every phase's entry: "comments", "buildActionMask", "files" (each commented
    /// "<label> in <name>"), the file lists and "runOnlyForDeploymentPostprocessing".
    PlistDictionary plistDictionary() const;

    auto fields() const {
        return std::tie(buildActionMask, fileReferences, inputFileListPaths, outputFileListPaths,
                        runOnlyForDeploymentPostprocessing);
    }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXBuildPhase, PBXContainerItem>(*this, other);
    }

protected:
    PBXBuildPhase(ObjectKind kind, const std::vector<PBXBuildFile*>& files,
                  std::optional<std::vector<std::string>> inputFileListPaths,
                  std::optional<std::vector<std::string>> outputFileListPaths, std::uint64_t buildActionMask,
                  bool runOnlyForDeploymentPostprocessing);
    PBXBuildPhase(ObjectKind kind, ObjectDecoder& decoder);

    /// The entry of a concrete phase: the common dictionary plus "isa", keyed by the identifier
    /// commented with `name()`.
    PlistEntry entry(const std::string& reference, PlistDictionary dictionary) const;

private:
    // Backs `link()` while no shared_ptr owns the phase yet (the build files given to a constructor).
    std::shared_ptr<void> lifeToken_;
};

/// The phase that compiles the sources.
class PBXSourcesBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXSourcesBuildPhase);
    static constexpr std::string_view isa = "PBXSourcesBuildPhase";

    explicit PBXSourcesBuildPhase(const std::vector<PBXBuildFile*>& files = {},
                                  std::optional<std::vector<std::string>> inputFileListPaths = std::nullopt,
                                  std::optional<std::vector<std::string>> outputFileListPaths = std::nullopt,
                                  std::uint64_t buildActionMask = defaultBuildActionMask,
                                  bool runOnlyForDeploymentPostprocessing = false);
    explicit PBXSourcesBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::sources; }
    auto fields() const { return std::tie(); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXSourcesBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

/// The phase that links frameworks and libraries.
class PBXFrameworksBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXFrameworksBuildPhase);
    static constexpr std::string_view isa = "PBXFrameworksBuildPhase";

    explicit PBXFrameworksBuildPhase(
        const std::vector<PBXBuildFile*>& files = {},
        std::optional<std::vector<std::string>> inputFileListPaths = std::nullopt,
        std::optional<std::vector<std::string>> outputFileListPaths = std::nullopt,
        std::uint64_t buildActionMask = defaultBuildActionMask,
        bool runOnlyForDeploymentPostprocessing = false);
    explicit PBXFrameworksBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::frameworks; }
    auto fields() const { return std::tie(); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXFrameworksBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

/// The phase that copies the product's resources.
class PBXResourcesBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXResourcesBuildPhase);
    static constexpr std::string_view isa = "PBXResourcesBuildPhase";

    explicit PBXResourcesBuildPhase(
        const std::vector<PBXBuildFile*>& files = {},
        std::optional<std::vector<std::string>> inputFileListPaths = std::nullopt,
        std::optional<std::vector<std::string>> outputFileListPaths = std::nullopt,
        std::uint64_t buildActionMask = defaultBuildActionMask,
        bool runOnlyForDeploymentPostprocessing = false);
    explicit PBXResourcesBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::resources; }
    auto fields() const { return std::tie(); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXResourcesBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

/// The phase that processes header files.
class PBXHeadersBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXHeadersBuildPhase);
    static constexpr std::string_view isa = "PBXHeadersBuildPhase";

    explicit PBXHeadersBuildPhase(const std::vector<PBXBuildFile*>& files = {},
                                  std::optional<std::vector<std::string>> inputFileListPaths = std::nullopt,
                                  std::optional<std::vector<std::string>> outputFileListPaths = std::nullopt,
                                  std::uint64_t buildActionMask = defaultBuildActionMask,
                                  bool runOnlyForDeploymentPostprocessing = false);
    explicit PBXHeadersBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::headers; }
    auto fields() const { return std::tie(); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXHeadersBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

/// The phase that compiles Carbon resource files; its section is "PBXRezBuildPhase".
class PBXRezBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXRezBuildPhase);
    static constexpr std::string_view isa = "PBXRezBuildPhase";

    explicit PBXRezBuildPhase(const std::vector<PBXBuildFile*>& files = {},
                              std::optional<std::vector<std::string>> inputFileListPaths = std::nullopt,
                              std::optional<std::vector<std::string>> outputFileListPaths = std::nullopt,
                              std::uint64_t buildActionMask = defaultBuildActionMask,
                              bool runOnlyForDeploymentPostprocessing = false);
    explicit PBXRezBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::carbonResources; }
    auto fields() const { return std::tie(); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXRezBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
