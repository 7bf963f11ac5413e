// Build configurations: decoding by their table and appending to settings.
#include "project-file/objects/build_configuration.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/file_reference.h"

#include <string_view>
#include <unordered_set>
#include <utility>

namespace loomfile {

// A null base file leaves the reference null; otherwise the configuration holds the file's
// reference, not the file itself.
XCBuildConfiguration::XCBuildConfiguration(std::string configurationName, const PBXFileReference* base,
                                           plist::Dictionary settings)
    : PBXObject(kKinds.first), baseConfigurationReference(base ? base->reference() : nullptr),
      buildSettings(std::move(settings)), name(std::move(configurationName)) {}

// The object's base fields are decoded first, then the table: the base reference is optional,
// while buildSettings and name are required.
XCBuildConfiguration::XCBuildConfiguration(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<XCBuildConfiguration>);
}

PBXFileReference* XCBuildConfiguration::baseConfiguration() const {
    // The reference is null when it resolves to some other kind of element.
    return baseConfigurationReference ? baseConfigurationReference->resolvedExactly<PBXFileReference>()
                                      : nullptr;
}

void XCBuildConfiguration::setBaseConfiguration(const PBXFileReference* file) {
    baseConfigurationReference = file ? file->reference() : nullptr;
}

void XCBuildConfiguration::append(const std::string& setting, const std::string& value) {
    if (value.empty())
        return;
    plist::Value* current = buildSettings.find(setting);
    // Example: appending "-lz" to an absent OTHER_LDFLAGS stores "$(inherited) -lz".
    if (!current) {
        // An absent setting stands for "$(inherited)".
        if (value == "$(inherited)")
            return;
        buildSettings.set(setting, plist::Value("$(inherited) " + value));
        return;
    }
    if (std::string* text = current->asString()) {
        // Only an exact match of the whole text stops the append: "-a -b" with "-a" becomes "-a -b
        // -a".
        if (*text == value)
            return;
        text->reserve(text->size() + 1 + value.size());
        *text += ' ';
        *text += value;
        return;
    }
    plist::Array* elements = current->asArray();
    if (!elements)
        return;
    // A single non-text element leaves the whole list unchanged.
    for (const plist::Value& element : *elements)
        if (!element.isString())
            return;
    // The value goes last, then every repeated text keeps only its first place.
    plist::Array appended;
    appended.reserve(elements->size() + 1);
    // The set holds views into the old elements and into value; the old array stays alive until
    // the move assignment below. Example: ["-a","-b","-a"] with "-c" becomes ["-a","-b","-c"], so
    // earlier duplicates are removed too.
    std::unordered_set<std::string_view> seen;
    seen.reserve(elements->size() + 1);
    for (const plist::Value& element : *elements)
        if (seen.insert(*element.asString()).second)
            appended.push_back(element);
    if (seen.insert(value).second)
        appended.emplace_back(value);
    *elements = std::move(appended);
}

namespace {
std::optional<std::string> keyComment(const XCBuildConfiguration& configuration) {
    return configuration.name;
}
// Registers the class together with its key comment, the configuration's name, during static
// initialization.
const bool registered = registerObjectClass<XCBuildConfiguration, &keyComment>();
} // namespace

} // namespace loomfile
