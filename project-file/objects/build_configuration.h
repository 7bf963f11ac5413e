// Build configurations (named sets of build settings) and the conversion of settings into file values.
#pragma once

#include "platform/plist/value.h"
#include "project-file/core/object.h"
#include "project-file/core/plist_entry.h"

#include <string>
#include <tuple>
#include <vector>

namespace loomfile {

class PBXFileReference;

/// The file value of untyped settings: texts stay texts, booleans become "true" / "false",
/// numbers their decimal text, arrays and dictionaries convert element by element. Values with no
/// textual form (dates, data) are left out, as is the key or element that held them.
PlistValue plistValue(const plist::Dictionary& settings);
/// The file value of a list of texts: the same texts, in order, without comments.
PlistValue plistValue(const std::vector<std::string>& texts);

class XCBuildConfiguration final : public PBXObject {
public:
    static constexpr KindRange kKinds = kinds::only(ObjectKind::XCBuildConfiguration);
    static constexpr std::string_view isa = "XCBuildConfiguration";

    /// The ".xcconfig" file the settings are based on; may be null.
    ReferencePtr baseConfigurationReference;
    plist::Dictionary buildSettings;
    std::string name;

    explicit XCBuildConfiguration(std::string name, const PBXFileReference* baseConfiguration = nullptr,
                                  plist::Dictionary buildSettings = {});
    explicit XCBuildConfiguration(ObjectDecoder& decoder);

    /// The base configuration when it resolves exactly to a file reference, else null.
    PBXFileReference* baseConfiguration() const;
    void setBaseConfiguration(const PBXFileReference* file);

    /// Adds `value` to a setting: an absent setting becomes "$(inherited) <value>", a text gets
    /// " <value>" appended unless it equals `value`, a list of texts gets `value` once. An empty
    /// value, or a setting of any other kind, changes nothing.
    void append(const std::string& setting, const std::string& value);

    auto fields() const { return std::tie(baseConfigurationReference, buildSettings, name); }
    bool isEqual(const PBXObject& other) const override {
        return equalAs<XCBuildConfiguration, PBXObject>(*this, other);
    }
    PlistEntry plistKeyAndValue(const std::string& reference) const override;
};

} // namespace loomfile
