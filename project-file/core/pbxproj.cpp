// Reading a project file into a document, and the document's queries.
#include "project-file/core/pbxproj.h"

#include "platform/concurrency/thread_pool.h"
#include "platform/plist/reader.h"
#include "project-file/core/decoding.h"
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

#include <algorithm>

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
    const std::string* key; ///< null for an array element
    std::size_t index;
};

coding::CodingPath pathOf(std::string_view identifier, const PathStep* step) {
    coding::CodingPath path = objectPath(identifier);
    const std::size_t objectDepth = path.size();
    for (; step; step = step->parent) {
        path.insert(path.begin() + static_cast<std::ptrdiff_t>(objectDepth),
                    step->key ? coding::CodingKey{*step->key, std::nullopt}
                              : coding::CodingKey::index(static_cast<int>(step->index)));
    }
    return path;
}

/// A project-file object holds texts, numbers, lists and dictionaries only; a date or data value
/// (possible in XML and binary lists) has no place in one.
void rejectDatesAndData(const plist::Value& value, std::string_view identifier, const PathStep* step) {
    switch (value.type()) {
    case plist::Value::Type::Date:
    case plist::Value::Type::Data:
        throw coding::DecodingError::dataCorrupted(pathOf(identifier, step),
                                                   std::string("A project-file object cannot hold a ") +
                                                       (value.isDate() ? "date" : "data") + " value.");
    case plist::Value::Type::Array: {
        const auto& array = *value.asArray();
        for (std::size_t i = 0; i < array.size(); ++i) {
            if (array[i].isString())
                continue;
            const PathStep child{step, nullptr, i};
            rejectDatesAndData(array[i], identifier, &child);
        }
        break;
    }
    case plist::Value::Type::Dictionary:
        for (const auto& [key, child] : *value.asDictionary()) {
            if (child.isString())
                continue;
            const PathStep childStep{step, &key, 0};
            rejectDatesAndData(child, identifier, &childStep);
        }
        break;
    default:
        break;
    }
}

ObjectPtr makeObject(ObjectKind kind, ObjectDecoder& decoder) {
    switch (kind) {
#define LOOMFILE_MAKE(name)                                                                                  \
    case ObjectKind::name:                                                                                   \
        return std::make_shared<name>(decoder);
        LOOMFILE_OBJECT_CLASSES(LOOMFILE_MAKE)
#undef LOOMFILE_MAKE
    }
    return nullptr;
}

/// Decodes one object dictionary: the class by its isa, then the class's own keys.
ObjectPtr parseObject(std::string_view identifier, const plist::Value& value,
                      ProjectDecodingContext& context) {
    const plist::Dictionary& dictionary = *value.asDictionary();
    rejectDatesAndData(value, identifier, nullptr);
    const plist::Value* isa = dictionary.find("isa");
    if (!isa || !isa->isString())
        throw PBXObjectError::missingIsa();
    auto kind = objectKind(*isa->asString());
    if (!kind)
        throw PBXObjectError::unknownElement(*isa->asString());
    ObjectDecoder decoder(dictionary, objectPath(identifier), context,
                          context.objectReferenceRepository().getOrCreate(identifier, context.objects()));
    return makeObject(*kind, decoder);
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

} // namespace

PBXProj::PBXProj(const Path& path, ReadOptions options) {
    std::string bytes = plist::readFile(path.string());
    read(bytes, path, options);
}

std::unique_ptr<PBXProj> PBXProj::fromBytes(std::string_view bytes, const Path& path, ReadOptions options) {
    std::unique_ptr<PBXProj> document(new PBXProj());
    document->read(bytes, path, options);
    return document;
}

void PBXProj::read(std::string_view bytes, const Path& path, ReadOptions options) {
    plist::Value root = plist::parse(bytes, {options.threads, plist::SplitDictionary{"objects", "\t\t"}});
    plist::Dictionary* rootDictionary = root.asDictionary();
    if (!rootDictionary)
        throw coding::DecodingError::typeMismatch({}, "Dictionary<String, Any>", root);

    // The document's own keys, through a context that can hand out the raw top-level values.
    auto store = PBXObjects::make();
    ProjectDecodingContext documentContext(
        store, [rootDictionary](std::string_view key) { return rootDictionary->find(key); });
    ObjectDecoder document(*rootDictionary, {}, documentContext);
    std::string rootIdentifier = document.decodeString("rootObject");
    ReferencePtr rootReference = document.referenceFor(rootIdentifier);
    objectVersion = document.decodeIntIfPresent("objectVersion").value_or(0);
    archiveVersion = document.decodeIntIfPresent("archiveVersion").value_or(1);
    classes = document.contains("classes") ? document.decodeDictionary("classes") : plist::Dictionary();

    plist::Dictionary noObjects;
    plist::Dictionary* rawObjects = &noObjects;
    if (plist::Value* value = rootDictionary->find("objects")) {
        if (!value->isDictionary())
            document.throwTypeMismatch("objects", "Dictionary<String, Any>");
        rawObjects = value->asDictionary();
        // One value that is not an object dictionary makes the whole set unusable.
        for (const auto& [identifier, object] : *rawObjects) {
            if (!object.isDictionary()) {
                rawObjects = &noObjects;
                break;
            }
        }
    }

    // Objects decode through a context of their own; references to identifiers that no entry
    // carries keep pointing at its store, which is gone once the read is over.
    ProjectDecodingContext parserContext(PBXObjects::make());
    {
        std::vector<std::string_view> identifiers;
        identifiers.reserve(rawObjects->size());
        for (const auto& [identifier, object] : *rawObjects)
            identifiers.push_back(identifier);
        parserContext.objectReferenceRepository().seed(identifiers, parserContext.objects());
    }

    const std::size_t count = rawObjects->size();
    // Decoding is mostly allocation, and the allocator serialises threads that allocate and free
    // across each other's arenas: measured here, decoding on several threads only breaks even
    // around 100,000 objects and loses below. So the automatic choice decodes large files
    // concurrently and the rest on this thread; an explicit thread count is always honoured.
    constexpr std::size_t kConcurrentDecodeMinimum = 100000;
    const std::size_t decodeThreads =
        options.threads == 0 && count < kConcurrentDecodeMinimum ? 1 : options.threads;
    constexpr std::size_t kChunk = 512;
    const std::size_t chunks = (count + kChunk - 1) / kChunk;
    std::vector<std::vector<ObjectPtr>> decoded(chunks);
    auto entries = rawObjects->begin();
    concurrency::concurrentChunks(
        count, kChunk,
        [&](std::size_t chunk, std::size_t begin, std::size_t end) {
            auto& out = decoded[chunk];
            out.reserve(end - begin);
            for (std::size_t i = begin; i < end; ++i) {
                const auto& [identifier, object] = *(entries + static_cast<std::ptrdiff_t>(i));
                out.push_back(parseObject(identifier, object, parserContext));
            }
        },
        decodeThreads);

    // The raw values are done with. Freeing them is a good part of a read, so it is shared out
    // too; freeing them while decoding instead made threads wait on the allocator's locks.
    concurrency::concurrentChunks(
        count, kChunk,
        [&](std::size_t, std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i)
                (entries + static_cast<std::ptrdiff_t>(i))->second = plist::Value();
        },
        decodeThreads);

    std::array<std::size_t, kObjectKindCount> perKind{};
    for (const auto& chunk : decoded)
        for (const auto& object : chunk)
            ++perKind[static_cast<std::size_t>(object->kind())];
    store->reserve(perKind);
    for (const auto& chunk : decoded)
        store->addAll(chunk);
    objects_ = store;

    // The root and its main group must resolve; then every reachable element learns its parent.
    auto& project = rootReference->requireObject<PBXProject>();
    auto& mainGroup = project.mainGroupReference->requireObject<PBXGroup>();
    mainGroup.assignParentToChildren();

    if (auto name = nameFromBundle(path))
        project.name = *name;
    // The document's root reference is the one every other object's pointer to the project shares.
    rootObjectReference = project.reference();
}

PBXProj::PBXProj(const std::shared_ptr<PBXProject>& rootObject, std::uint64_t objectVersion_,
                 std::uint64_t archiveVersion_, plist::Dictionary classes_,
                 const std::vector<ObjectPtr>& objects)
    : archiveVersion(archiveVersion_), objectVersion(objectVersion_), classes(std::move(classes_)),
      objects_(PBXObjects::make(objects)) {
    if (!rootObject)
        return;
    rootObjectReference = rootObject->reference();
    try {
        auto& project = rootObjectReference->requireObject<PBXProject>();
        if (!project.mainGroupReference)
            return;
        project.mainGroupReference->requireObject<PBXGroup>().assignParentToChildren();
    } catch (const PBXObjectError&) {
        // A document is made all the same; parents stay unset.
    }
}

PBXProject* PBXProj::rootObject() const {
    return rootObjectReference ? rootObjectReference->resolvedObject<PBXProject>() : nullptr;
}

void PBXProj::setRootObject(const PBXProject* project) {
    rootObjectReference = project ? project->reference() : nullptr;
}

PBXProject* PBXProj::rootProject() const {
    if (!rootObjectReference)
        return nullptr;
    return &rootObjectReference->requireObject<PBXProject>();
}

PBXGroup* PBXProj::rootGroup() const {
    if (!rootObjectReference)
        return nullptr;
    auto& project = rootObjectReference->requireObject<PBXProject>();
    if (!project.mainGroupReference)
        throw PBXObjectError::objectNotFound("");
    return &project.mainGroupReference->requireObject<PBXGroup>();
}

#define LOOMFILE_TYPED_LIST(method, type)                                                                    \
    std::vector<std::shared_ptr<type>> PBXProj::method() const {                                             \
        return objects_->all<type>();                                                                        \
    }
LOOMFILE_TYPED_LIST(projects, PBXProject)
LOOMFILE_TYPED_LIST(referenceProxies, PBXReferenceProxy)
LOOMFILE_TYPED_LIST(fileReferences, PBXFileReference)
LOOMFILE_TYPED_LIST(versionGroups, XCVersionGroup)
LOOMFILE_TYPED_LIST(variantGroups, PBXVariantGroup)
LOOMFILE_TYPED_LIST(groups, PBXGroup)
LOOMFILE_TYPED_LIST(buildConfigurations, XCBuildConfiguration)
LOOMFILE_TYPED_LIST(configurationLists, XCConfigurationList)
LOOMFILE_TYPED_LIST(legacyTargets, PBXLegacyTarget)
LOOMFILE_TYPED_LIST(aggregateTargets, PBXAggregateTarget)
LOOMFILE_TYPED_LIST(nativeTargets, PBXNativeTarget)
LOOMFILE_TYPED_LIST(targetDependencies, PBXTargetDependency)
LOOMFILE_TYPED_LIST(containerItemProxies, PBXContainerItemProxy)
LOOMFILE_TYPED_LIST(buildRules, PBXBuildRule)
LOOMFILE_TYPED_LIST(buildFiles, PBXBuildFile)
LOOMFILE_TYPED_LIST(copyFilesBuildPhases, PBXCopyFilesBuildPhase)
LOOMFILE_TYPED_LIST(shellScriptBuildPhases, PBXShellScriptBuildPhase)
LOOMFILE_TYPED_LIST(resourcesBuildPhases, PBXResourcesBuildPhase)
LOOMFILE_TYPED_LIST(frameworksBuildPhases, PBXFrameworksBuildPhase)
LOOMFILE_TYPED_LIST(headersBuildPhases, PBXHeadersBuildPhase)
LOOMFILE_TYPED_LIST(sourcesBuildPhases, PBXSourcesBuildPhase)
LOOMFILE_TYPED_LIST(carbonResourcesBuildPhases, PBXRezBuildPhase)
#undef LOOMFILE_TYPED_LIST

std::vector<std::shared_ptr<PBXBuildPhase>> PBXProj::buildPhases() const {
    return objects_->buildPhases();
}

bool operator==(const PBXProj& a, const PBXProj& b) {
    return a.classes == b.classes && a.archiveVersion == b.archiveVersion &&
           a.objectVersion == b.objectVersion && *a.objects_ == *b.objects_;
}

} // namespace loomfile
