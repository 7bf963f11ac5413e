// Decoding and encoding the per-user scheme list, with the shared suffix carried by the keys.
#include "project-file/schemes/scheme_management.h"

#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "platform/plist/writer.h"
#include "project-file/core/constants.h"
#include "project-file/core/decoding.h"

#include <algorithm>

namespace loomfile {

namespace {

// The two top-level keys of the property list; decode looks them up and encode writes them under
// the same names, so a file that decodes re-encodes with its section keys unchanged.
constexpr std::string_view kSchemeUserState = "SchemeUserState";
constexpr std::string_view kSuppressBuildableAutocreation = "SuppressBuildableAutocreation";

// Removes every occurrence of the suffix; true when there was one.
bool removeSharedSuffix(std::string& key) {
    bool found = false;
    // Each search restarts at the position just erased, because erase shifts the rest of the key
    // left: for "App_^#shared#^_" the suffix is found at 3, twelve characters go, and the next
    // search from 3 in "App" finds nothing, giving "App" and true.
    for (std::size_t at = key.find(XCSchemeManagement::sharedSuffix); at != std::string::npos;
         at = key.find(XCSchemeManagement::sharedSuffix, at)) {
        key.erase(at, XCSchemeManagement::sharedSuffix.size());
        found = true;
    }
    return found;
}

// Builds one scheme from an entry that decode has already given a "name" and, for a suffixed key,
// a "shared" of true; "name" is decoded as required, "orderHint" and "isShown" stay empty when
// absent, and a missing "shared" reads as false.
XCSchemeManagement::UserStateScheme decodeEntry(const plist::Dictionary& entry, coding::CodingPath path) {
    const coding::KeyedDecoder decoder(entry, std::move(path));
    const std::optional<std::int64_t> orderHint = decoder.decodeInt64IfPresent("orderHint");
    const std::optional<bool> isShown = decoder.decodeBoolIfPresent("isShown");
    const bool shared = decoder.decodeBoolIfPresent("shared").value_or(false);
    return {decoder.decodeString("name"), shared, orderHint, isShown};
}

} // namespace

XCSchemeManagement::UserStateScheme::UserStateScheme(std::string schemeName, bool isShared,
                                                     std::optional<std::int64_t> hint,
                                                     std::optional<bool> shown)
    : name(std::move(schemeName)), shared(isShared), orderHint(hint), isShown(shown) {}

// Empty optionals are what encode treats as absent, writing no key for them.
XCSchemeManagement::XCSchemeManagement(std::optional<std::vector<UserStateScheme>> states,
                                       std::optional<std::map<std::string, AutocreationBuildable>> buildables)
    : schemeUserState(std::move(states)), suppressBuildableAutocreation(std::move(buildables)) {}

// Existence is checked first so a missing file reports notFound rather than a read failure; the
// decoded document then replaces the default-built members in one assignment.
XCSchemeManagement::XCSchemeManagement(const files::Path& path) {
    if (!path.exists())
        throw XCSchemeManagementError::notFound(path);
    *this = decode(plist::parse(path.read(ReadLimit::schemeManagement)));
}

XCSchemeManagement XCSchemeManagement::decode(const plist::Value& root) {
    const plist::Dictionary* dictionary = root.asDictionary();
    if (!dictionary)
        throw coding::DecodingError::typeMismatch({}, "Dictionary<String, Any>", root);
    const coding::KeyedDecoder container(*dictionary);
    XCSchemeManagement document;

    // A section is decoded only when its key is present, so an absent key leaves the field empty
    // while a present but empty one gives an empty map or vector, and encode keeps that
    // difference.
    if (container.contains(kSuppressBuildableAutocreation)) {
        const coding::KeyedDecoder buildables = container.nestedContainer(kSuppressBuildableAutocreation);
        std::map<std::string, AutocreationBuildable> decoded;
        // "primary" is read with decodeBool, not an IfPresent form, so unlike the scheme fields it
        // has no fallback when absent.
        for (const auto& [identifier, value] : buildables.dictionary())
            decoded[identifier] =
                AutocreationBuildable{buildables.nestedContainer(identifier).decodeBool("primary")};
        document.suppressBuildableAutocreation = std::move(decoded);
    }

    if (container.contains(kSchemeUserState)) {
        const coding::KeyedDecoder states = container.nestedContainer(kSchemeUserState);
        const plist::Dictionary untyped = untypedDictionary(states.dictionary(), states.codingPath());
        // In the order of the keys as they stand in the file, suffix included (UTF-8 byte order is
        // code-point order).
        std::vector<const plist::Dictionary::Entry*> entries;
        for (const plist::Dictionary::Entry& entry : untyped)
            entries.push_back(&entry);
        std::sort(entries.begin(), entries.end(),
                  [](const auto* a, const auto* b) { return a->first < b->first; });
        std::vector<UserStateScheme> decoded;
        for (const plist::Dictionary::Entry* entry : entries) {
            // Entries whose value is not a dictionary are dropped without an error, so the vector
            // can hold fewer schemes than the section has keys.
            const plist::Dictionary* value = entry->second.asDictionary();
            if (!value)
                continue;
            // The copy leaves the read list as it was; the "name" set from the key replaces any
            // "name" inside the entry, while an unsuffixed key keeps whatever "shared" the entry
            // itself carries.
            plist::Dictionary copy = *value;
            std::string name = entry->first;
            if (removeSharedSuffix(name))
                copy.set("shared", plist::Value(true));
            copy.set("name", plist::Value(name));
            // The path is built from the key as it stood, suffix included, not from the stripped
            // name.
            decoded.push_back(decodeEntry(copy, states.pathFor(entry->first)));
        }
        document.schemeUserState = std::move(decoded);
    }
    return document;
}

plist::Value XCSchemeManagement::encode() const {
    plist::Dictionary root;
    if (suppressBuildableAutocreation) {
        plist::Dictionary buildables;
        for (const auto& [identifier, buildable] : *suppressBuildableAutocreation)
            buildables.set(identifier,
                           plist::Value(plist::Dictionary{{"primary", plist::Value(buildable.primary)}}));
        root.set(std::string(kSuppressBuildableAutocreation), plist::Value(std::move(buildables)));
    }
    if (schemeUserState) {
        plist::Dictionary states;
        // Sharing goes into the key, not the entry: a shared "App" is stored under
        // "App_^#shared#^_", so it and an unshared "App" keep separate keys and decoding restores
        // both flags; a scheme with neither orderHint nor isShown gets an empty dictionary.
        for (const UserStateScheme& state : *schemeUserState) {
            plist::Dictionary entry;
            if (state.orderHint)
                entry.set("orderHint", plist::Value(*state.orderHint));
            if (state.isShown)
                entry.set("isShown", plist::Value(*state.isShown));
            // A later entry with the same key replaces an earlier one.
            states.set(state.shared ? state.name + std::string(sharedSuffix) : state.name,
                       plist::Value(std::move(entry)));
        }
        root.set(std::string(kSchemeUserState), plist::Value(std::move(states)));
    }
    return plist::Value(std::move(root));
}

std::string XCSchemeManagement::fileText() const {
    return plist::writeXML(encode());
}

// fileText is built before the path is written to, so an encoding that throws leaves the file
// untouched.
void XCSchemeManagement::write(const files::Path& path, bool /*override*/) {
    path.write(fileText(), /*atomic=*/true);
}

} // namespace loomfile
