// Reading a project file into a document, and the document's queries.
#include "project-file/core/pbxproj.h"

#include "platform/concurrency/thread_pool.h"
#include "platform/plist/reader.h"
#include "project-file/core/constants.h"
#include "project-file/core/decoding.h"
#include "project-file/core/object_class.h"

#include <algorithm>
#include <span>
#include <cstdio>
#include <cstdlib>

namespace loomfile {

namespace {

coding::CodingPath objectPath(std::string_view identifier) {
    // Built in place: a list initialiser would copy both keys, and this runs once per object.
    coding::CodingPath path;
    path.reserve(2);
    path.push_back(coding::CodingKey{"objects", std::nullopt});
    path.push_back(coding::CodingKey{std::string(identifier), std::nullopt});
    return path;
}

/// One step below an object's dictionary, kept on the stack while the object's values are checked:
/// the coding path of a value is only built when an error needs it.
struct PathStep {
    const PathStep* parent;
    std::string_view key; ///< empty data for an array element
    std::size_t index;
};

coding::CodingPath pathOf(std::string_view identifier, const PathStep* step) {
    coding::CodingPath path = objectPath(identifier);
    const std::size_t objectDepth = path.size();
    for (; step; step = step->parent) {
        path.insert(path.begin() + static_cast<std::ptrdiff_t>(objectDepth),
                    step->key.data() ? coding::CodingKey{std::string(step->key), std::nullopt}
                                     : coding::CodingKey::index(static_cast<int>(step->index)));
    }
    return path;
}

/// A project-file object holds texts, numbers, lists and dictionaries only; a date or data value
/// (possible in XML and binary lists) has no place in one.
void rejectDatesAndData(const plist::Node& value, std::string_view identifier, const PathStep* step) {
    switch (value.type()) {
    case plist::Value::Type::Date:
    case plist::Value::Type::Data:
        throw coding::DecodingError::dataCorrupted(pathOf(identifier, step),
                                                   std::string("A project-file object cannot hold a ") +
                                                       (value.type() == plist::Value::Type::Date ? "date" : "data") +
                                                       " value.");
    case plist::Value::Type::Array: {
        const auto elements = value.elements();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            if (elements[i].isString())
                continue;
            const PathStep child{step, {}, i};
            rejectDatesAndData(elements[i], identifier, &child);
        }
        break;
    }
    case plist::Value::Type::Dictionary:
        for (const plist::Node::Entry& entry : value.entries()) {
            if (entry.value.isString())
                continue;
            const PathStep childStep{step, entry.key.text(), 0};
            rejectDatesAndData(entry.value, identifier, &childStep);
        }
        break;
    default:
        break;
    }
}

/// Decodes one object dictionary: the class by its isa, then the class's own keys.
ObjectPtr parseObject(std::string_view identifier, const plist::Node& value, ProjectDecodingContext& context,
                      ReferencePtr ownReference, const std::shared_ptr<ObjectBlocks>& blocks) {
    rejectDatesAndData(value, identifier, nullptr);
    const plist::Node* isa = value.find("isa");
    if (!isa || !isa->isString())
        throw PBXObjectError::missingIsa();
    auto kind = objectKind(isa->text());
    if (!kind)
        throw PBXObjectError::unknownElement(std::string(isa->text()));
    if (!ownReference)
        ownReference = context.objectReferenceRepository().getOrCreate(identifier, context.objects());
    ObjectDecoder decoder(value, identifier, context, std::move(ownReference));
    decoder.cutObjectsFrom(blocks);
    return decodeObject(*kind, decoder);
}

/// The project's name from its bundle folder: the folder's name less the bundle extension.
std::optional<std::string> nameFromBundle(const Path& path) {
    if (path.string().empty())
        return std::nullopt;
    Path folder = path.parent();
    if (folder.extension() != "xcodeproj")
        return std::nullopt;
    return folder.lastComponentWithoutExtension();
}

RootProjectHook& rootProjectHook() {
    static RootProjectHook hook = nullptr;
    return hook;
}

DocumentWriter& documentWriter() {
    static DocumentWriter writer;
    return writer;
}

/// A broken program: the document asked for what only a layer it does not link gives.
[[noreturn]] void missingLayer(const char* what) {
    std::fprintf(stderr, "%s needs the project-file writer, which this program does not link\n", what);
    std::abort();
}

// ---- The steps of a read ----

/// The file parsed as a property list; its root must be a dictionary. A text list's "objects" is
/// split where Xcode begins an entry, a line of two tabs and a key.
plist::Document parseRoot(std::string_view bytes, std::size_t threads) {
    plist::Document document = plist::parseDocument(bytes, {threads, plist::SplitDictionary{"objects", "\t\t"}});
    if (!document.root().isDictionary())
        throw coding::DecodingError::typeMismatch({}, "Dictionary<String, Any>", document.root().type());
    return document;
}

/// The object dictionaries under "objects"; none at all when any value there is not a dictionary,
/// since one such value makes the whole set unusable. Throws a type mismatch for an "objects"
/// that is no dictionary.
std::span<const plist::Node::Entry> objectDictionaries(const plist::Node& root, const ObjectDecoder& document) {
    const plist::Node* value = root.find("objects");
    if (!value)
        return {};
    if (!value->isDictionary())
        document.throwTypeMismatch("objects", "Dictionary<String, Any>");
    for (const plist::Node::Entry& entry : value->entries())
        if (!entry.value.isDictionary())
            return {};
    return value->entries();
}

/// Fetches the repository's slots for the texts of an object dictionary that look like identifiers
/// (24 characters), at its top level and in its lists: in a large file those lookups would each
/// wait on memory.
void prefetchReferences(const plist::Node& object, const PBXObjectReferenceRepository& repository) {
    constexpr std::size_t kIdentifierLength = 24;
    for (const plist::Node::Entry& entry : object.entries()) {
        if (entry.value.isString()) {
            if (entry.value.size() == kIdentifierLength)
                repository.prefetch(entry.value.text());
        } else {
            for (const plist::Node& element : entry.value.elements())
                if (element.size() == kIdentifierLength && element.isString())
                    repository.prefetch(element.text());
        }
    }
}

/// Every object decoded through `context`, in chunks in dictionary order. The first failing
/// object in dictionary order fails the read, whatever the threads.
std::vector<std::vector<ObjectPtr>> decodeObjects(std::span<const plist::Node::Entry> rawObjects,
                                                  ProjectDecodingContext& context, std::size_t threads) {
    {
        std::vector<std::string_view> identifiers;
        identifiers.reserve(rawObjects.size());
        for (const plist::Node::Entry& entry : rawObjects)
            identifiers.push_back(entry.key.text());
        context.objectReferenceRepository().seed(identifiers, context.objects());
    }

    const std::size_t count = rawObjects.size();
    // Decoding is mostly allocation, and the allocator serialises threads that allocate and free
    // across each other's arenas: measured here, decoding the generated 100,000 objects on
    // several threads still lost to one. So the automatic choice decodes on this thread up to half
    // a million objects; an explicit thread count is always honoured.
    constexpr std::size_t kConcurrentDecodeMinimum = 500000;
    const std::size_t decodeThreads = threads == 0 && count < kConcurrentDecodeMinimum ? 1 : threads;
    constexpr std::size_t kChunk = 512;
    return concurrency::chunkResults<std::vector<ObjectPtr>>(
        count, kChunk,
        [&](std::size_t begin, std::size_t end, std::vector<ObjectPtr>& out) {
            out.reserve(end - begin);
            // A chunk's objects are cut from blocks of its own, so that threads never share them.
            const auto blocks = std::make_shared<ObjectBlocks>(end - begin);
            // The references of the objects a little ahead are fetched while this one decodes,
            // when the table is too large to stay in a cache.
            constexpr std::size_t kAhead = 4;
            constexpr std::size_t kCachedTable = 32768;
            const bool fetchAhead = count > kCachedTable;
            for (std::size_t i = begin; i < end; ++i) {
                if (fetchAhead && i + kAhead < count)
                    prefetchReferences(rawObjects[i + kAhead].value, context.objectReferenceRepository());
                out.push_back(parseObject(rawObjects[i].key.text(), rawObjects[i].value, context,
                                          context.objectReferenceRepository().seeded(i), blocks));
            }
        },
        decodeThreads);
}

/// Files the decoded objects in the store, room made for each class first.
void fileObjects(PBXObjects& store, const std::vector<std::vector<ObjectPtr>>& decoded) {
    std::array<std::size_t, kObjectKindCount> perKind{};
    for (const auto& chunk : decoded)
        for (const auto& object : chunk)
            ++perKind[static_cast<std::size_t>(object->kind())];
    store.reserve(perKind);
    for (const auto& chunk : decoded)
        store.addAll(chunk);
}

} // namespace

void registerRootProjectHook(RootProjectHook hook) {
    rootProjectHook() = hook;
}

void registerDocumentWriter(const DocumentWriter& writer) {
    documentWriter() = writer;
}

PBXProj::PBXProj(const Path& path, ReadOptions options) {
    const plist::FileBytes bytes = plist::readFileBytes(path.string(), ReadLimit::pbxproj);
    read(bytes.view(), path, options);
}

std::unique_ptr<PBXProj> PBXProj::fromBytes(std::string_view bytes, const Path& path, ReadOptions options) {
    std::unique_ptr<PBXProj> document(new PBXProj());
    document->read(bytes, path, options);
    return document;
}

void PBXProj::read(std::string_view bytes, const Path& path, ReadOptions options) {
    // Parsing on several threads leaves the nodes in other cores' caches, and decoding them here
    // then waits on memory: measured on this package's largest inputs (up to the generated 21 MB
    // file), the split parse never beat one thread, even with cores to spare. So the automatic
    // choice parses on this thread below 64 MB; an explicit thread count is always honoured.
    constexpr std::size_t kConcurrentParseMinimum = std::size_t(64) << 20;
    const std::size_t parseThreads = options.threads == 0 && bytes.size() < kConcurrentParseMinimum ? 1 : options.threads;
    const plist::Document parsed = parseRoot(bytes, parseThreads);
    const plist::Node& rootDictionary = parsed.root();

    // The document's own keys, through a context that can hand out the raw top-level values.
    auto store = PBXObjects::make();
    ProjectDecodingContext documentContext(
        store, [&rootDictionary](std::string_view key) { return rootDictionary.find(key); });
    ObjectDecoder document(rootDictionary, coding::CodingPath(), documentContext);
    ReferencePtr rootReference = document.referenceFor(document.decodeString("rootObject"));
    objectVersion = document.decodeIntIfPresent("objectVersion").value_or(0);
    archiveVersion = document.decodeIntIfPresent("archiveVersion").value_or(1);
    classes = document.contains("classes") ? document.decodeDictionary("classes") : plist::Dictionary();

    // Objects decode through a context of their own; references to identifiers that no entry
    // carries keep pointing at its store, which lives until the read is over: during the read they
    // are not found, afterwards their store is gone.
    const std::span<const plist::Node::Entry> rawObjects = objectDictionaries(rootDictionary, document);
    ProjectDecodingContext objectContext(PBXObjects::make());
    fileObjects(*store, decodeObjects(rawObjects, objectContext, options.threads));
    objects_ = store;

    // The root must resolve; the project's class then checks its main group, gives elements their
    // parents and takes the bundle's name. The document's root reference is then the one every
    // other object's pointer to the project shares.
    PBXObject& project = rootReference->requireObject(kinds::only(ObjectKind::PBXProject));
    if (RootProjectHook hook = rootProjectHook())
        hook(project, nameFromBundle(path));
    rootObjectReference = project.reference();
}

PBXProj::PBXProj(const ObjectPtr& rootObject, std::uint64_t objectVersion_, std::uint64_t archiveVersion_,
                 plist::Dictionary classes_, const std::vector<ObjectPtr>& objects)
    : archiveVersion(archiveVersion_), objectVersion(objectVersion_), classes(std::move(classes_)),
      objects_(PBXObjects::make(objects)) {
    if (!rootObject)
        return;
    rootObjectReference = rootObject->reference();
    try {
        PBXObject& project = rootObjectReference->requireObject(kinds::only(ObjectKind::PBXProject));
        if (RootProjectHook hook = rootProjectHook())
            hook(project, std::nullopt);
    } catch (const PBXObjectError&) {
        // A document is made all the same; parents stay unset.
    }
}

bool operator==(const PBXProj& a, const PBXProj& b) {
    return a.classes == b.classes && a.archiveVersion == b.archiveVersion &&
           a.objectVersion == b.objectVersion && *a.objects_ == *b.objects_;
}

void PBXProj::write(const files::Path& path, bool /*override*/, const PBXOutputSettings& outputSettings) {
    const DocumentWriter& writer = documentWriter();
    if (!writer.encode)
        missingLayer("Writing a project file");
    const std::string text = writer.encode(*this, outputSettings);
    // The new text goes to a temporary file beside the old one and is renamed into place, so an
    // existing file is never removed before its replacement is complete; whether or not
    // `override` is set, the file at the path ends up replaced.
    path.write(text, /*atomic=*/true);
}

void PBXProj::batchUpdate(const files::Path& sourceRoot,
                          const std::function<void(PBXBatchUpdater&)>& closure) {
    const DocumentWriter& writer = documentWriter();
    if (!writer.batchUpdate)
        missingLayer("A batch update");
    writer.batchUpdate(objects_, sourceRoot, closure);
}

} // namespace loomfile
