// Reading and writing workspace settings through the property-list layer.
#include "project-file/bundle/workspace_settings.h"

#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"
#include "project-file/bundle/errors.h"
#include "project-file/core/constants.h"

namespace loomfile {

namespace {

// Key spellings are matched exactly and case-sensitively, and both decode and encode use them, so
// renaming one changes how a file is read and how it is written.
constexpr std::string_view kBuildSystemType = "BuildSystemType";
constexpr std::string_view kDerivedDataLocationStyle = "DerivedDataLocationStyle";
constexpr std::string_view kDerivedDataCustomLocation = "DerivedDataCustomLocation";
constexpr std::string_view kAutoCreateSchemes = "IDEWorkspaceSharedSettings_AutocreateContextsIfNeeded";

} // namespace

// Gives the exact text stored in the file for each case; the FromRawValue lookups below compare
// against these same strings, so a changed spelling changes both reading and writing.
std::string_view rawValue(WorkspaceSettings::BuildSystem buildSystem) {
    switch (buildSystem) {
    case WorkspaceSettings::BuildSystem::original:
        return "Original";
    case WorkspaceSettings::BuildSystem::newSystem:
        return "new";
    }
    return {};
}

std::string_view rawValue(WorkspaceSettings::DerivedDataLocationStyle style) {
    switch (style) {
    case WorkspaceSettings::DerivedDataLocationStyle::defaultStyle:
        return "Default";
    case WorkspaceSettings::DerivedDataLocationStyle::absolutePath:
        return "AbsolutePath";
    case WorkspaceSettings::DerivedDataLocationStyle::workspaceRelativePath:
        return "WorkspaceRelativePath";
    }
    return {};
}

// Tries each case in turn and returns the first whose raw value equals the text, so "New" or
// "original" give nullopt rather than a case.
std::optional<WorkspaceSettings::BuildSystem> buildSystemFromRawValue(std::string_view text) {
    for (auto candidate :
         {WorkspaceSettings::BuildSystem::original, WorkspaceSettings::BuildSystem::newSystem}) {
        if (rawValue(candidate) == text)
            return candidate;
    }
    return std::nullopt;
}

std::optional<WorkspaceSettings::DerivedDataLocationStyle>
derivedDataLocationStyleFromRawValue(std::string_view text) {
    using Style = WorkspaceSettings::DerivedDataLocationStyle;
    for (auto candidate : {Style::defaultStyle, Style::absolutePath, Style::workspaceRelativePath}) {
        if (rawValue(candidate) == text)
            return candidate;
    }
    return std::nullopt;
}

WorkspaceSettings::WorkspaceSettings(BuildSystem buildSystem_,
                                     std::optional<DerivedDataLocationStyle> derivedDataLocationStyle_,
                                     std::optional<std::string> derivedDataCustomLocation_,
                                     std::optional<bool> autoCreateSchemes_)
    : buildSystem(buildSystem_), derivedDataLocationStyle(derivedDataLocationStyle_),
      derivedDataCustomLocation(std::move(derivedDataCustomLocation_)),
      autoCreateSchemes(autoCreateSchemes_) {}

// Existence is checked first so that a missing file reports WorkspaceSettingsError instead of a
// read failure; the read is capped at ReadLimit::workspaceSettings.
WorkspaceSettings WorkspaceSettings::at(const Path& path) {
    if (!path.exists())
        throw WorkspaceSettingsError::notFound(path);
    return decode(plist::parse(path.read(ReadLimit::workspaceSettings)));
}

WorkspaceSettings WorkspaceSettings::decode(const plist::Value& value) {
    // A top level such as an array or a string fails here with a type mismatch at the root coding
    // path, before any key is looked at.
    const plist::Dictionary* dictionary = value.asDictionary();
    if (!dictionary)
        throw coding::DecodingError::typeMismatch({}, "Dictionary", value);
    const coding::KeyedDecoder container(*dictionary);
    const std::optional<std::string> buildSystemText = container.decodeStringIfPresent(kBuildSystemType);
    const std::optional<std::string> styleText = container.decodeStringIfPresent(kDerivedDataLocationStyle);
    // Only the exact text "Original" selects the original build system: "new", "New" or no key all
    // give newSystem. A missing style is searched as text that no raw value equals, so it falls to
    // defaultStyle, as an unknown style does. Therefore a decoded style is never empty.
    return WorkspaceSettings(buildSystemText && *buildSystemText == rawValue(BuildSystem::original)
                                 ? BuildSystem::original
                                 : BuildSystem::newSystem,
                             derivedDataLocationStyleFromRawValue(styleText.value_or(""))
                                 .value_or(DerivedDataLocationStyle::defaultStyle),
                             container.decodeStringIfPresent(kDerivedDataCustomLocation),
                             container.decodeBoolIfPresent(kAutoCreateSchemes));
}

// Leaving the key out for newSystem is enough, because decode turns a missing key into newSystem.
// A settings value with no style writes no style key and reads back with defaultStyle.
plist::Dictionary WorkspaceSettings::encode() const {
    plist::Dictionary out;
    if (buildSystem == BuildSystem::original)
        out.set(std::string(kBuildSystemType), rawValue(buildSystem));
    if (derivedDataLocationStyle)
        out.set(std::string(kDerivedDataLocationStyle), rawValue(*derivedDataLocationStyle));
    if (derivedDataCustomLocation)
        out.set(std::string(kDerivedDataCustomLocation), *derivedDataCustomLocation);
    if (autoCreateSchemes)
        out.set(std::string(kAutoCreateSchemes), *autoCreateSchemes);
    return out;
}

// The `override` flag is not consulted, so an existing file at the path is replaced in either
// case.
void WorkspaceSettings::write(const Path& path, bool /*override*/) {
    // Encoded before the disk is touched, and replaced only once the new file is complete.
    path.write(plist::writeXML(encode()), /*atomic=*/true);
}

} // namespace loomfile
