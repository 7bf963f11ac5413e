// Small project files and object decoders shared by the file element, group and proxy tests.
#pragma once

#include "platform/plist/reader.h"
#include "project-file/core/decoding.h"
#include "project-file/core/objects.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/plist_entry.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <string_view>

namespace loomfile::testing {

/// A project file whose main group MAIN has `mainGroupBody` (its keys besides "isa") and whose
/// further objects are `objects` (entries of the "objects" dictionary).
inline std::unique_ptr<PBXProj> readProject(std::string_view mainGroupBody, std::string_view objects) {
    std::string text =
        "// !$*UTF8*$!\n{\n archiveVersion = 1;\n classes = {\n };\n objectVersion = 46;\n objects = {\n"
        "  PROJ = {isa = PBXProject; buildConfigurationList = LIST; compatibilityVersion = \"Xcode 3.2\";"
        " mainGroup = MAIN; targets = (); };\n"
        "  LIST = {isa = XCConfigurationList; buildConfigurations = (); };\n"
        "  MAIN = {isa = PBXGroup; ";
    text += mainGroupBody;
    text += " };\n";
    text += objects;
    text += "\n };\n rootObject = PROJ;\n}\n";
    return PBXProj::fromBytes(text);
}

/// The object of class T stored under `identifier`; fails the test when there is none.
template <class T> T& objectOf(const PBXProj& project, std::string_view identifier) {
    auto object = dynCast<T>(project.objects()->get(identifier));
    if (!object)
        throw std::runtime_error("no " + std::string(T::isa) + " under " + std::string(identifier));
    return *object;
}

/// Decodes one object dictionary, written as a text property list, under `identifier`.
template <class T>
std::shared_ptr<T> decodeObject(ProjectDecodingContext& context, std::string_view identifier,
                                std::string_view text) {
    const plist::Value value = plist::parseText(text);
    auto reference = context.objectReferenceRepository().getOrCreate(identifier, context.objects());
    ObjectDecoder decoder(*value.asDictionary(), {}, context, reference);
    return std::make_shared<T>(decoder);
}

/// The value under a key of an entry's dictionary (key without comment), or null.
inline const PlistValue* entryValue(const PlistEntry& entry, std::string_view key) {
    const auto* dictionary = entry.value.asDictionary();
    return dictionary ? dictionary->find(CommentedString(key)) : nullptr;
}

/// The text of a string value under a key, or "<absent>".
inline std::string entryText(const PlistEntry& entry, std::string_view key) {
    const PlistValue* value = entryValue(entry, key);
    if (!value)
        return "<absent>";
    return value->asString() ? value->asString()->string : "<not a string>";
}

/// The keys of an entry's dictionary, sorted.
inline std::vector<std::string> entryKeys(const PlistEntry& entry) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : *entry.value.asDictionary())
        keys.push_back(key.string);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace loomfile::testing
