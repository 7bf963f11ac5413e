// Decoding small object dictionaries, written in the project-file text format, for the build-object tests.
#pragma once

#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "project-file/core/decoding.h"
#include "project-file/core/object_class.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"
#include "project-file/core/tests/test_support.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/build_rule.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/objects/shell_script_build_phase.h"
#include "project-file/project/native_target.h"
#include "project-file/project/project.h"
#include "project-file/project/reference_proxy.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target_dependency.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace loomfile::testing {

/// A store decoded from the text of an "objects" dictionary, e.g. `{ F1 = {isa = PBXFileReference; ...}; }`,
/// with one shared reference per identifier as a project-file read gives.
class ObjectSet {
public:
    explicit ObjectSet(std::string_view objectsText)
        : root_(plist::parseText(objectsText)),
          context_(std::make_unique<ProjectDecodingContext>(PBXObjects::make())) {
        const plist::Dictionary& objects = *root_.asDictionary();
        for (const auto& [identifier, value] : objects) {
            const plist::Dictionary& dictionary = *value.asDictionary();
            ObjectDecoder decoder(
                dictionary, {coding::CodingKey{identifier, std::nullopt}}, *context_,
                context_->objectReferenceRepository().getOrCreate(identifier, context_->objects()));
            context_->objects()->add(decodeObject(*objectKind(*dictionary.find("isa")->asString()), decoder));
        }
    }

    const std::shared_ptr<PBXObjects>& store() const { return context_->objects(); }
    template <class T> std::shared_ptr<T> get(std::string_view identifier) const {
        return dynCast<T>(store()->get(identifier));
    }
    /// The entry of the object under that identifier.
    PlistEntry entry(std::string_view identifier) const {
        return store()->get(identifier)->plistEntry(std::string(identifier));
    }

private:
    plist::Value root_;
    std::unique_ptr<ProjectDecodingContext> context_;
};

/// Decodes one object dictionary as class T under the identifier "ID" in a store of its own.
/// Throws what decoding throws.
template <class T> std::shared_ptr<T> decodeOne(std::string_view dictionaryText) {
    plist::Value value = plist::parseText(dictionaryText);
    ProjectDecodingContext context(PBXObjects::make());
    ObjectDecoder decoder(*value.asDictionary(), {coding::CodingKey{"ID", std::nullopt}}, context,
                          context.objectReferenceRepository().getOrCreate("ID", context.objects()));
    return std::make_shared<T>(decoder);
}

/// The text of a string value, or "<not a string>".
inline std::string text(const PlistValue* value) {
    const CommentedString* string = value ? value->asString() : nullptr;
    return string ? string->string : "<not a string>";
}

/// The value of an entry's dictionary under a key without comment; null when absent.
inline const PlistValue* field(const PlistEntry& entry, std::string_view key) {
    return entry.value.asDictionary()->find(CommentedString(std::string(key)));
}

} // namespace loomfile::testing
