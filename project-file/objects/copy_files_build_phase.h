// The copy-files build phase: copies its build files into a destination folder or path.
#pragma once

#include "project-file/objects/build_phase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace loomfile {

class PBXCopyFilesBuildPhase final : public PBXBuildPhase {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXCopyFilesBuildPhase);
    static constexpr std::string_view isa = "PBXCopyFilesBuildPhase";

    /// The destination folder, stored in the file as its code in decimal.
    enum class SubFolder : std::uint64_t {
        absolutePath = 0,
        productsDirectory = 16,
        wrapper = 1,
        executables = 6,
        resources = 7,
        javaResources = 15,
        frameworks = 10,
        sharedFrameworks = 11,
        sharedSupport = 12,
        plugins = 13,
        other = 14,
    };
    /// The destination of a code; none for 2 to 5, 8, 9 and everything above 16.
    static std::optional<SubFolder> subFolderFromRawValue(std::uint64_t raw);
    static std::uint64_t rawValue(SubFolder folder) { return static_cast<std::uint64_t>(folder); }

    /// The path inside the destination, or the path itself for `absolutePath`.
    std::optional<std::string> dstPath;
    std::optional<SubFolder> dstSubfolderSpec;
    /// The phase's own name; `PBXBuildPhase::name()` falls back to "CopyFiles" without it.
    std::optional<std::string> name;

    explicit PBXCopyFilesBuildPhase(std::optional<std::string> dstPath = std::nullopt,
                                    std::optional<SubFolder> dstSubfolderSpec = std::nullopt,
                                    std::optional<std::string> name = std::nullopt,
                                    std::uint64_t buildActionMask = defaultBuildActionMask,
                                    const std::vector<PBXBuildFile*>& files = {},
                                    bool runOnlyForDeploymentPostprocessing = false);
    explicit PBXCopyFilesBuildPhase(ObjectDecoder& decoder);

    BuildPhase buildPhase() const override { return BuildPhase::copyFiles; }
    auto fields() const { return std::tie(dstPath, dstSubfolderSpec, name); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<PBXCopyFilesBuildPhase, PBXBuildPhase>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
