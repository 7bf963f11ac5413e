// The decoding context of a project-file read and the decoder every object class reads its keys with.
#pragma once

#include "platform/coding/decoder.h"
#include "platform/plist/value.h"
#include "project-file/core/object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

/// What every object decoder needs beyond the values: the repository that gives one reference per
/// identifier, the store new references point at, and (while a document is read) the raw top-level values.
class ProjectDecodingContext {
public:
    using ValueReader = std::function<const plist::Value*(std::string_view key)>;

    ProjectDecodingContext(std::shared_ptr<PBXObjects> objects, ValueReader pbxProjValueReader = {});

    PBXObjectReferenceRepository& objectReferenceRepository() { return repository_; }
    const std::shared_ptr<PBXObjects>& objects() const { return objects_; }
    const ValueReader& pbxProjValueReader() const { return reader_; }

private:
    PBXObjectReferenceRepository repository_;
    std::shared_ptr<PBXObjects> objects_;
    ValueReader reader_;
};

/// An untyped dictionary as the package keeps it: a nested dictionary stays a dictionary; in a
/// dictionary a number that is a whole number becomes an integer, other numbers reals; in an array
/// every number becomes a real; texts and booleans stay as they are. Date and data values fail
/// with a DecodingError (a project-file object cannot carry them).
plist::Dictionary untypedDictionary(const plist::Dictionary& dictionary, const coding::CodingPath& path);
plist::Array untypedArray(const plist::Array& array, const coding::CodingPath& path);

/// Reads the keys of one object dictionary (or of the document). The dictionary and the context
/// must outlive the decoder.
class ObjectDecoder : public coding::KeyedDecoder {
public:
    /// `ownReference` is the object's identity (null for the document itself).
    ObjectDecoder(const plist::Dictionary& dictionary, coding::CodingPath path,
                  ProjectDecodingContext& context, ReferencePtr ownReference = nullptr);

    ProjectDecodingContext& context() const { return *context_; }
    const ReferencePtr& ownReference() const { return ownReference_; }

    /// The reference of an identifier, from the context's repository.
    ReferencePtr referenceFor(std::string_view identifier) const;
    /// A required identifier text under `key`, as a reference.
    ReferencePtr decodeReference(std::string_view key) const;
    /// An optional identifier text under `key`; null when the key is missing.
    ReferencePtr decodeReferenceIfPresent(std::string_view key) const;
    std::vector<ReferencePtr> decodeReferences(std::string_view key) const;
    std::optional<std::vector<ReferencePtr>> decodeReferencesIfPresent(std::string_view key) const;

    /// An unsigned integer written as decimal text (optionally "+"), a boolean (1 or 0) or a number;
    /// absent when missing or when the text is not an unsigned decimal number. Throws only when the
    /// value is none of these.
    std::optional<std::uint64_t> decodeIntIfPresent(std::string_view key) const;
    /// A 0/1 flag read by decodeIntIfPresent; any other number is data corrupted:
    /// "Expected to decode Bool but found a number that is not 0 or 1".
    std::optional<bool> decodeFlagIfPresent(std::string_view key) const;

    /// The untyped dictionary under `key` (the raw top-level value when the context has a value reader).
    plist::Dictionary decodeDictionary(std::string_view key) const;
    std::optional<plist::Dictionary> decodeDictionaryIfPresent(std::string_view key) const;

private:
    ProjectDecodingContext* context_;
    ReferencePtr ownReference_;
};

} // namespace loomfile
