// Build configurations (named sets of build settings) and the conversion of settings into file values.
#pragma once

#include "platform/plist/value.h"
#include "project-file/core/fields.h"
#include "project-file/core/object.h"
#include "project-file/objects/file_element.h"

#include <string>
#include <tuple>
#include <vector>

namespace loomfile {

class PBXFileReference;

class XCBuildConfiguration final : public PBXObject {
public:
    LOOMFILE_KIND(XCBuildConfiguration);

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
};

// Any file element names the base configuration in a file, although `baseConfiguration` takes
// file references only.
template <>
inline constexpr auto fieldsOf<XCBuildConfiguration> =
    fieldTable(fieldsOf<PBXObject>,
               rule::optional("baseConfigurationReference", &XCBuildConfiguration::baseConfigurationReference,
                              &PBXFileElement::referenceComment),
               rule::required("buildSettings", &XCBuildConfiguration::buildSettings),
               rule::required("name", &XCBuildConfiguration::name));

} // namespace loomfile
