// The copy-files build phase: copies its build files into a destination folder or path.
#pragma once

#include "project-file/objects/build_phase.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loomfile {

class PBXCopyFilesBuildPhase final : public PBXBuildPhase {
public:
    LOOMFILE_KIND(PBXCopyFilesBuildPhase);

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

    // The destination is kept as its code; a number that is no code leaves it absent.
    static void readSubfolder(PBXCopyFilesBuildPhase& phase, const ObjectDecoder& decoder);
    static void writeSubfolder(const PBXCopyFilesBuildPhase& phase, PlistDictionary& dictionary);
};

template <>
inline constexpr auto fieldsOf<PBXCopyFilesBuildPhase> =
    fieldTable(fieldsOf<PBXBuildPhase>, rule::optional("dstPath", &PBXCopyFilesBuildPhase::dstPath),
               rule::optional("name", &PBXCopyFilesBuildPhase::name),
               rule::custom("dstSubfolderSpec", &PBXCopyFilesBuildPhase::dstSubfolderSpec,
                            &PBXCopyFilesBuildPhase::readSubfolder, &PBXCopyFilesBuildPhase::writeSubfolder));

} // namespace loomfile
