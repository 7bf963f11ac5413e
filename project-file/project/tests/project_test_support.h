// Shared helpers of the project tests: decoding objects from text into one store, rendering entries.
#pragma once

#include "platform/plist/reader.h"
#include "project-file/core/decoding.h"
#include "project-file/core/objects.h"
#include "project-file/core/plist_entry.h"
#include "project-file/core/project_text.h"
#include "project-file/core/tests/test_support.h"

#include <memory>
#include <string>
#include <string_view>

namespace loomfile::testing {

/// The dictionary written as a text property list.
inline plist::Dictionary dictionaryOf(std::string_view text) {
    plist::Value value = plist::parseText(text);
    return std::move(*value.asDictionary());
}

/// One store and one decoding context, as a read of one project file has them.
struct Decoded {
    std::shared_ptr<PBXObjects> store = PBXObjects::make();
    ProjectDecodingContext context{store};

    /// Decodes the object dictionary written as `text` under `identifier` and adds it to the store.
    template <class T> std::shared_ptr<T> decode(std::string_view identifier, std::string_view text) {
        plist::Dictionary dictionary = dictionaryOf(text);
        auto reference = context.objectReferenceRepository().getOrCreate(identifier, store);
        coding::CodingPath path{coding::CodingKey{"objects", std::nullopt},
                                coding::CodingKey{std::string(identifier), std::nullopt}};
        ObjectDecoder decoder(dictionary, path, context, reference);
        auto object = std::make_shared<T>(decoder);
        store->add(object);
        return object;
    }
};

/// The object's entry for its own identifier, laid out on one line as a project file would
/// ("ID /* comment */ = {isa = ...; key = value; };"), without indentation or line feed.
inline std::string entryText(const PBXObject& object) {
    PlistEntry entry = object.plistEntry(object.uuid());
    std::string out;
    appendObjectEntry(out, entry.key, entry.value, false);
    while (!out.empty() && (out.front() == '\t'))
        out.erase(out.begin());
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

/// A temporary identifier as a project file spells it: quoted, since it holds "-".
inline std::string quotedId(const std::string& identifier) {
    return "\"" + identifier + "\"";
}

} // namespace loomfile::testing
