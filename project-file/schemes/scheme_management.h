// The per-user scheme list ("xcschememanagement.plist"): where each scheme stands in the IDE's
// list, whether it is shown, and which buildables get no scheme made for them.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"
#include "project-file/core/pbxproj.h"
#include "project-file/schemes/errors.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

struct XCSchemeManagement : Writable {
    /// The suffix of a shared scheme's key in the file.
    static constexpr std::string_view sharedSuffix = "_^#shared#^_";

    struct UserStateScheme {
        UserStateScheme(std::string name, bool shared, std::optional<std::int64_t> orderHint,
                        std::optional<bool> isShown);

        std::string name;
        bool shared = false;
        std::optional<std::int64_t> orderHint;
        std::optional<bool> isShown;

        friend bool operator==(const UserStateScheme&, const UserStateScheme&) = default;
    };

    struct AutocreationBuildable {
        bool primary = false;
        friend bool operator==(const AutocreationBuildable&, const AutocreationBuildable&) = default;
    };

    XCSchemeManagement(
        std::optional<std::vector<UserStateScheme>> schemeUserState = {},
        std::optional<std::map<std::string, AutocreationBuildable>> suppressBuildableAutocreation = {});
    /// Reads the file. Throws XCSchemeManagementError::notFound when nothing is there, the file
    /// system's error when it cannot be read, plist::ParseError for bytes that are not a property
    /// list, and coding::DecodingError for a list of another shape.
    explicit XCSchemeManagement(const files::Path& path);

    /// Decodes a read property list. Entries of "SchemeUserState" come sorted by their keys in the
    /// file; an entry whose value is not a dictionary is skipped.
    static XCSchemeManagement decode(const plist::Value& root);
    /// The property list `write` writes: a missing field writes no key, an empty one an empty dictionary.
    plist::Value encode() const;
    /// The XML property-list text `write` writes.
    std::string fileText() const;

    /// Writes the file through a temporary file beside it that is renamed into place, so the old
    /// file stays whole until the new one is complete; `override` changes nothing beyond that.
    void write(const files::Path& path, bool override) override;
    using Writable::write;

    std::optional<std::vector<UserStateScheme>> schemeUserState;
    std::optional<std::map<std::string, AutocreationBuildable>> suppressBuildableAutocreation;

    friend bool operator==(const XCSchemeManagement& a, const XCSchemeManagement& b) {
        return a.schemeUserState == b.schemeUserState &&
               a.suppressBuildableAutocreation == b.suppressBuildableAutocreation;
    }
};

} // namespace loomfile
