// Build configurations: decoding, appending to settings, entry, and the file values of settings.
#include "project-file/objects/build_configuration.h"

#include "project-file/core/decoding.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/file_reference.h"

#include <charconv>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace loomfile {

namespace {

template <class Number> std::string decimal(Number number) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

/// The file value of one untyped value; none for values without a textual form.
std::optional<PlistValue> convert(const plist::Value& value) {
    switch (value.type()) {
    case plist::Value::Type::String:
        return PlistValue(*value.asString());
    case plist::Value::Type::Integer: {
        const plist::Integer& integer = *value.asInteger();
        return PlistValue(integer.isUnsigned ? decimal(integer.unsignedValue()) : decimal(integer.value));
    }
    case plist::Value::Type::Real:
        return PlistValue(decimal(*value.asReal()));
    case plist::Value::Type::Boolean:
        return PlistValue(*value.asBoolean() ? "true" : "false");
    case plist::Value::Type::Array: {
        const plist::Array& elements = *value.asArray();
        PlistValue::Array out;
        out.reserve(elements.size());
        for (const plist::Value& element : elements)
            if (auto converted = convert(element))
                out.push_back(std::move(*converted));
        return PlistValue(std::move(out));
    }
    case plist::Value::Type::Dictionary:
        return plistValue(*value.asDictionary());
    case plist::Value::Type::Date:
    case plist::Value::Type::Data:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

PlistValue plistValue(const plist::Dictionary& settings) {
    PlistDictionary out;
    out.reserve(settings.size());
    for (const auto& [key, value] : settings)
        if (auto converted = convert(value))
            out.appendUnchecked(CommentedString(key), std::move(*converted));
    return PlistValue(std::move(out));
}

PlistValue plistValue(const std::vector<std::string>& texts) {
    PlistValue::Array out;
    out.reserve(texts.size());
    for (const std::string& text : texts)
        out.emplace_back(text);
    return PlistValue(std::move(out));
}

XCBuildConfiguration::XCBuildConfiguration(std::string configurationName, const PBXFileReference* base,
                                           plist::Dictionary settings)
    : PBXObject(ObjectKind::XCBuildConfiguration),
      baseConfigurationReference(base ? base->reference() : nullptr), buildSettings(std::move(settings)),
      name(std::move(configurationName)) {}

XCBuildConfiguration::XCBuildConfiguration(ObjectDecoder& decoder)
    : PBXObject(ObjectKind::XCBuildConfiguration, decoder),
      baseConfigurationReference(decoder.decodeReferenceIfPresent("baseConfigurationReference")),
      buildSettings(decoder.decodeDictionary("buildSettings")), name(decoder.decodeString("name")) {}

PBXFileReference* XCBuildConfiguration::baseConfiguration() const {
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
    if (!current) {
        // An absent setting stands for "$(inherited)".
        if (value == "$(inherited)")
            return;
        buildSettings.set(setting, plist::Value("$(inherited) " + value));
        return;
    }
    if (std::string* text = current->asString()) {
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
    for (const plist::Value& element : *elements)
        if (!element.isString())
            return;
    // The value goes last, then every repeated text keeps only its first place.
    plist::Array appended;
    appended.reserve(elements->size() + 1);
    std::unordered_set<std::string_view> seen;
    seen.reserve(elements->size() + 1);
    for (const plist::Value& element : *elements)
        if (seen.insert(*element.asString()).second)
            appended.push_back(element);
    if (seen.insert(value).second)
        appended.emplace_back(value);
    *elements = std::move(appended);
}

PlistEntry XCBuildConfiguration::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary;
    dictionary.reserve(4);
    dictionary.appendUnchecked("isa", PlistValue(isa));
    dictionary.appendUnchecked("name", PlistValue(name));
    dictionary.appendUnchecked("buildSettings", plistValue(buildSettings));
    if (baseConfigurationReference) {
        // Any file element names the base here, although `baseConfiguration` takes file references only.
        std::optional<std::string> comment;
        if (const auto* element = baseConfigurationReference->resolvedObject<PBXFileElement>())
            comment = element->nameOrPath();
        dictionary.appendUnchecked("baseConfigurationReference",
                                   CommentedString(baseConfigurationReference->value(), std::move(comment)));
    }
    return {CommentedString(reference, name), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
