// Workspace settings ("WorkspaceSettings.xcsettings"): build system, derived data location, scheme creation.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"
#include "project-file/core/pbxproj.h"

#include <optional>
#include <string>
#include <string_view>

namespace loomfile {

/// The workspace-wide choices the IDE keeps in a shared data folder. Keys other than the four
/// below are ignored on reading and not written.
class WorkspaceSettings : public Writable {
public:
    /// "Original" and "new"; `newSystem` stands for the raw value "new".
    enum class BuildSystem { original, newSystem };
    /// "Default", "AbsolutePath", "WorkspaceRelativePath"; `defaultStyle` stands for "Default".
    enum class DerivedDataLocationStyle { defaultStyle, absolutePath, workspaceRelativePath };

    BuildSystem buildSystem = BuildSystem::newSystem;
    std::optional<DerivedDataLocationStyle> derivedDataLocationStyle;
    std::optional<std::string> derivedDataCustomLocation;
    std::optional<bool> autoCreateSchemes;

    WorkspaceSettings(BuildSystem buildSystem,
                      std::optional<DerivedDataLocationStyle> derivedDataLocationStyle,
                      std::optional<std::string> derivedDataCustomLocation,
                      std::optional<bool> autoCreateSchemes);

    /// Reads the settings file (any property-list format). Throws WorkspaceSettingsError when nothing
    /// is there, std::system_error when it cannot be read, plist::ParseError when it is no property
    /// list, coding::DecodingError when the top level is no dictionary or a key has the wrong type.
    static WorkspaceSettings at(const Path& path);

    /// Decodes from a property-list value: a build system other than exactly "Original" is the new
    /// one, an unknown or absent style is the default style.
    static WorkspaceSettings decode(const plist::Value& value);
    /// The property list the settings write: only the keys that have a value ("BuildSystemType"
    /// only for the original build system).
    plist::Dictionary encode() const;

    /// Writes an XML property list through a temporary file beside the target; a folder standing at
    /// the path makes the write fail and stays. Throws std::system_error.
    void write(const Path& path, bool override) override;
    using Writable::write;

    friend bool operator==(const WorkspaceSettings& a, const WorkspaceSettings& b) {
        return a.buildSystem == b.buildSystem && a.autoCreateSchemes == b.autoCreateSchemes &&
               a.derivedDataLocationStyle == b.derivedDataLocationStyle &&
               a.derivedDataCustomLocation == b.derivedDataCustomLocation;
    }
};

std::string_view rawValue(WorkspaceSettings::BuildSystem buildSystem);
std::string_view rawValue(WorkspaceSettings::DerivedDataLocationStyle style);
/// The case of an exact, case-sensitive raw value, or nothing.
std::optional<WorkspaceSettings::BuildSystem> buildSystemFromRawValue(std::string_view text);
std::optional<WorkspaceSettings::DerivedDataLocationStyle>
derivedDataLocationStyleFromRawValue(std::string_view text);

} // namespace loomfile
