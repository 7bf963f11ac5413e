// The decoding context of a project-file read and the decoder every object class reads its keys with.
#pragma once

#include "platform/coding/decoder.h"
#include "platform/plist/node.h"
#include "platform/plist/value.h"
#include "project-file/core/object.h"
#include "project-file/core/object_blocks.h"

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
    using ValueReader = std::function<const plist::Node*(std::string_view key)>;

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
/// The same from the nodes of a parsed document.
plist::Dictionary untypedDictionary(const plist::Node& dictionary, const coding::CodingPath& path);
plist::Array untypedArray(const plist::Node& array, const coding::CodingPath& path);

/// Reads the keys of one object dictionary (or of the document), straight from the parsed nodes.
/// The dictionary and the context must outlive the decoder. Its coding path is made only for an
/// error: the object's is "objects" and its identifier.
class ObjectDecoder {
public:
    /// Decodes the object under `identifier` of "objects"; `ownReference` is its identity.
    ObjectDecoder(const plist::Node& dictionary, std::string_view identifier, ProjectDecodingContext& context,
                  ReferencePtr ownReference);
    /// Decodes a dictionary at `path` (the document's own keys: an empty path).
    ObjectDecoder(const plist::Node& dictionary, coding::CodingPath path, ProjectDecodingContext& context,
                  ReferencePtr ownReference = nullptr);
    /// Decodes a dictionary of values (made in memory) at `path`.
    ObjectDecoder(const plist::Dictionary& dictionary, coding::CodingPath path, ProjectDecodingContext& context,
                  ReferencePtr ownReference = nullptr);

    ProjectDecodingContext& context() const { return *context_; }
    /// Has the objects this decoder makes cut from `blocks` (which must outlive the decoder) rather
    /// than allocated one by one.
    void cutObjectsFrom(const std::shared_ptr<ObjectBlocks>& blocks) { blocks_ = &blocks; }
    /// A new object of class T decoded by this decoder.
    template <class T> std::shared_ptr<T> makeObject() {
        if (blocks_)
            return std::allocate_shared<T>(BlockAllocator<T>(*blocks_), *this);
        return std::make_shared<T>(*this);
    }
    const ReferencePtr& ownReference() const { return ownReference_; }
    const plist::Node& node() const { return *dictionary_; }
    coding::CodingPath codingPath() const;

    bool contains(std::string_view key) const { return dictionary_->find(key) != nullptr; }
    /// The raw value; throws keyNotFound.
    const plist::Node& value(std::string_view key) const;
    const plist::Node* valueIfPresent(std::string_view key) const { return dictionary_->find(key); }

    std::string decodeString(std::string_view key) const;
    std::optional<std::string> decodeStringIfPresent(std::string_view key) const;
    std::vector<std::string> decodeStringArray(std::string_view key) const;
    std::optional<std::vector<std::string>> decodeStringArrayIfPresent(std::string_view key) const;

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

    /// A decoder of the dictionary under `key`; throws keyNotFound or typeMismatch.
    ObjectDecoder nestedDecoder(std::string_view key) const;
    /// The number of elements of the array under `key`; throws keyNotFound or typeMismatch.
    std::size_t arrayCount(std::string_view key) const;
    /// A decoder of the dictionary at `index` of the array under `key`; throws typeMismatch when
    /// the element is no dictionary.
    ObjectDecoder elementDecoder(std::string_view key, std::size_t index) const;

    /// The coding path of a key below this dictionary.
    coding::CodingPath pathFor(std::string_view key) const;
    [[noreturn]] void throwKeyNotFound(std::string_view key) const;
    [[noreturn]] void throwTypeMismatch(std::string_view key, std::string_view expected) const;
    [[noreturn]] void throwDataCorrupted(std::string_view key, std::string debugDescription) const;

private:
    const plist::Node* dictionary_;
    ProjectDecodingContext* context_;
    ReferencePtr ownReference_;
    std::string_view identifier_; ///< the object's identifier, when decoding one of "objects"
    coding::CodingPath prefix_;   ///< the path otherwise
    std::shared_ptr<plist::Document> owned_; ///< nodes made for a dictionary of values
    const std::shared_ptr<ObjectBlocks>* blocks_ = nullptr;
};

} // namespace loomfile
