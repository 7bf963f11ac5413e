// References, their repository and the object store, on stand-in objects of chosen kinds.
#include "project-file/core/decoding.h"
#include "project-file/core/object.h"
#include "project-file/core/objects.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>

using namespace loomfile;

namespace {

/// An object of any kind with one comparable field.
struct Fake : PBXObject {
    // The kind passes straight to PBXObject, so one test class can stand in for any object kind;
    // value is the only field that isEqual compares.
    explicit Fake(ObjectKind kind, std::string v = {}) : PBXObject(kind), value(std::move(v)) {}
    std::string value;
    // An object of another class gives a null from dynamic_cast and so compares unequal; a Fake
    // also needs the same kind, so two Fakes with equal values but different kinds differ.
    bool isEqual(const PBXObject& other) const override {
        auto* o = dynamic_cast<const Fake*>(&other);
        return o && o->kind() == kind() && o->value == value;
    }
};

// Class tests for resolution, by kind range as the real classes declare them, in the real classes'
// hierarchy: groups and file references are siblings below file elements, so that an object that
// resolves as a class is an object of that class.
struct AnyFileElement : PBXObject {
    // kKinds is the kind range that resolution checks an object's kind against; this class takes
    // every file-element kind.
    static constexpr KindRange kKinds = kinds::fileElements;
    explicit AnyFileElement(ObjectKind kind) : PBXObject(kind) {}
};
// Groups are a narrower range inside the file elements, so an object made as AnyGroup is also an
// AnyFileElement.
struct AnyGroup : AnyFileElement {
    static constexpr KindRange kKinds = kinds::groups;
    using AnyFileElement::AnyFileElement;
};
// A range of a single kind: only PBXFileReference objects resolve as this class, which is a
// sibling of AnyGroup rather than its subclass.
struct FileReferenceOnly : AnyFileElement {
    static constexpr KindRange kKinds = kinds::only(ObjectKind::PBXFileReference);
    using AnyFileElement::AnyFileElement;
};

// Returns a shared_ptr because the store and the tests below share ownership of the objects.
std::shared_ptr<Fake> make(ObjectKind kind, std::string value = {}) {
    return std::make_shared<Fake>(kind, value);
}

} // namespace

// The names table and the ObjectKind values have to line up: index i's name maps back to kind i.
// Abstract class names, a wrong case, a kind missing from the table and the empty string all give
// no kind.
TEST(ObjectKinds, NamesAndLookup) {
    EXPECT_EQ(isaName(ObjectKind::PBXNativeTarget), "PBXNativeTarget");
    EXPECT_EQ(PBXObject::isa, "PBXObject");
    EXPECT_EQ(kObjectKindCount, 24u);
    // This loop takes the kinds to be numbered 0 to kObjectKindCount - 1 in the order of
    // kObjectKindNames.
    for (std::size_t i = 0; i < kObjectKindCount; ++i)
        EXPECT_EQ(objectKind(kObjectKindNames[i]), static_cast<ObjectKind>(i));
    for (const char* unknown :
         {"PBXFileElement", "PBXObject", "PBXTarget", "pbxgroup", "PBXFileSystemSynchronizedRootGroup", ""})
        EXPECT_FALSE(objectKind(unknown)) << unknown;
}

// Each of the 24 kinds is checked, so every kind other than build files and file references has to
// be written multi-line.
TEST(ObjectKinds, OnlyBuildFilesAndFileReferencesAreWrittenOnOneLine) {
    for (std::size_t i = 0; i < kObjectKindCount; ++i) {
        const auto kind = static_cast<ObjectKind>(i);
        EXPECT_EQ(make(kind)->writtenOnOneLine(),
                  kind == ObjectKind::PBXBuildFile || kind == ObjectKind::PBXFileReference)
            << isaName(kind);
    }
}

// A new object gets its reference at construction, before any store holds it. The identifier is 41
// characters, starts with "TEMP_", is marked temporary and differs between objects, and the
// reference points back at its object.
TEST(ObjectReference, NewObjectsGetDistinctTemporaryIdentifiers) {
    auto a = make(ObjectKind::PBXGroup), b = make(ObjectKind::PBXGroup);
    EXPECT_EQ(a->uuid().size(), 41u);
    EXPECT_EQ(a->uuid().rfind("TEMP_", 0), 0u);
    EXPECT_TRUE(a->reference()->temporary());
    EXPECT_NE(a->uuid(), b->uuid());
    EXPECT_EQ(a->reference()->object(), a.get());
}

// These references have no store, so equality, hash and order go only by the identifier text:
// "ABC" equals "ABC" and sorts before "ABD" because 'C' < 'D'.
TEST(ObjectReference, EqualityHashAndOrderGoByIdentifier) {
    PBXObjectReference x("ABC", nullptr), y("ABC", nullptr), z("ABD", nullptr);
    EXPECT_EQ(x, y);
    EXPECT_EQ(x.hash(), y.hash());
    EXPECT_FALSE(x == z);
    EXPECT_TRUE(x < z);
    EXPECT_FALSE(x < y);
}

// The object's kind is PBXVariantGroup. It resolves as AnyGroup and as AnyFileElement because that
// kind lies in both ranges, but not as FileReferenceOnly, where resolvedObject gives null and
// requireObject throws objectNotFound with the identifier quoted in the message.
TEST(ObjectReference, ResolutionFollowsClassStrength) {
    auto store = PBXObjects::make();
    auto variant = std::make_shared<AnyGroup>(ObjectKind::PBXVariantGroup);
    store->add(variant);
    const auto& ref = variant->reference();
    EXPECT_EQ(ref->resolvedObject<AnyGroup>(), variant.get());
    EXPECT_EQ(ref->resolvedObject<AnyFileElement>(), static_cast<AnyFileElement*>(variant.get()));
    EXPECT_EQ(ref->resolvedObject<FileReferenceOnly>(), nullptr);
    try {
        ref->requireObject<FileReferenceOnly>();
        FAIL();
    } catch (const PBXObjectError& e) {
        EXPECT_EQ(e.kind(), PBXObjectError::Case::objectNotFound);
        EXPECT_EQ(std::string(e.what()), "PBXObject with reference \"" + variant->uuid() + "\" not found.");
    }
}

// The store is destroyed at the end of the block while the reference still exists, so the
// reference does not keep its store alive. Resolving then gives null, and requireObject reports
// the released store rather than a missing object.
TEST(ObjectReference, ReleasedStoreFailsWithObjectsReleased) {
    ReferencePtr ref;
    {
        auto store = PBXObjects::make();
        ref = std::make_shared<PBXObjectReference>("ID", store);
    }
    EXPECT_EQ(ref->resolvedObject<AnyGroup>(), nullptr);
    try {
        ref->requireObject<AnyGroup>();
        FAIL();
    } catch (const PBXObjectError& e) {
        EXPECT_EQ(std::string(e.what()), "The PBXObjects instance has been released before saving.");
    }
}

// As with the store, the reference's link to its object does not own it: once the last shared_ptr
// goes, object() is null.
TEST(ObjectReference, ObjectLinkEmptiesWhenObjectGoes) {
    ReferencePtr ref;
    {
        auto group = make(ObjectKind::PBXGroup);
        ref = group->reference();
        EXPECT_NE(ref->object(), nullptr);
    }
    EXPECT_EQ(ref->object(), nullptr);
}

// fix renames the identifier and also refiles the object in its store, so the old identifier finds
// nothing. Each invalidate gives a different 41-character temporary identifier, and the size
// staying 1 shows the object is moved rather than filed twice.
TEST(ObjectReference, FixRefilesTheObjectUnderItsNewIdentifier) {
    auto store = PBXObjects::make();
    auto group = make(ObjectKind::PBXGroup);
    store->add(group);
    std::string old = group->uuid();
    group->reference()->fix("NEWID");
    EXPECT_EQ(group->uuid(), "NEWID");
    EXPECT_FALSE(group->reference()->temporary());
    EXPECT_EQ(store->get("NEWID"), group);
    EXPECT_EQ(store->get(old), nullptr);

    group->reference()->invalidate();
    std::string first = group->uuid();
    group->reference()->invalidate();
    EXPECT_NE(first, group->uuid());
    EXPECT_EQ(group->uuid().size(), 41u);
    EXPECT_EQ(store->size(), 1u);
}

// The copy equals the original, since equality goes by identifier, but it is tied to no store or
// object, so it resolves nothing.
TEST(ObjectReference, CopyIsEqualButResolvesNothing) {
    auto store = PBXObjects::make();
    auto group = make(ObjectKind::PBXGroup);
    store->add(group);
    auto copied = group->reference()->copy();
    EXPECT_EQ(*copied, *group->reference());
    EXPECT_EQ(copied->resolvedObject<AnyGroup>(), nullptr);
}

// getOrCreate gives one instance per identifier; the store from the first call stays when a later
// call names another store. Identifiers made here are not temporary. Seeding binds "S1" and "S2"
// to the second store, and a later getOrCreate with the first store does not change that. The size
// is 3: "X", "S1" and "S2".
TEST(ReferenceRepository, GivesOneInstancePerIdentifierKeepingTheFirstStore) {
    PBXObjectReferenceRepository repository;
    auto first = PBXObjects::make(), second = PBXObjects::make();
    auto a = repository.getOrCreate("X", first);
    auto b = repository.getOrCreate("X", second);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->objects(), first);
    EXPECT_FALSE(a->temporary());
    repository.seed({"S1", "S2"}, second);
    EXPECT_EQ(repository.getOrCreate("S1", first)->objects(), second);
    EXPECT_EQ(repository.size(), 3u);
}

// The repository keeps the usual 24-character identifiers in its table and longer ones beside it;
// a second seeding rebuilds the table around the first.
TEST(ReferenceRepository, SeededIdentifiersOfEveryLengthAreFoundAgain) {
    PBXObjectReferenceRepository repository;
    auto store = PBXObjects::make();
    std::vector<std::string> texts;
    // Each i adds three texts: 24 hex digits, the same followed by "-LONGER" (31 characters), and
    // i in decimal (1 to 3 characters), so 900 texts of mixed lengths, split 450 and 450 between
    // the two seedings.
    for (std::size_t i = 0; i < 300; ++i) {
        char counting[25];
        // %024zX pads i with zeros to 24 upper-case hex digits; the 25th byte of the buffer holds
        // the terminator.
        std::snprintf(counting, sizeof counting, "%024zX", i);
        texts.emplace_back(counting);
        texts.push_back(std::string(counting) + "-LONGER");
        texts.push_back(std::to_string(i));
    }
    const std::vector<std::string_view> first(texts.begin(), texts.begin() + 450);
    const std::vector<std::string_view> second(texts.begin() + 450, texts.end());
    repository.seed(first, store);
    // seeded(n) gives the reference made for the n-th text of the seeding: 449 = 3 × 149 + 2, so
    // texts[449] is the decimal text "149".
    ASSERT_TRUE(repository.seeded(449));
    EXPECT_EQ(repository.seeded(449)->value(), texts[449]);
    repository.seed(second, store);
    std::set<const PBXObjectReference*> distinct;
    // Every text must find its seeded reference again: 900 distinct instances and a repository
    // size of 900 show that no lookup made a new reference.
    for (const std::string& text : texts) {
        const ReferencePtr reference = repository.getOrCreate(text, store);
        EXPECT_EQ(reference->value(), text);
        distinct.insert(reference.get());
    }
    EXPECT_EQ(distinct.size(), texts.size());
    EXPECT_EQ(repository.size(), texts.size());
    // A prefix of a long identifier is another identifier.
    EXPECT_EQ(repository.getOrCreate(texts[1].substr(0, 24), store).get(), repository.getOrCreate(texts[0], store).get());
}

// Removing from a class's dictionary keeps every other object of it findable, whatever order the
// identifiers were filed and taken out in.
TEST(ObjectStore, RemovingKeepsEveryOtherObjectFindable) {
    auto store = PBXObjects::make();
    std::vector<std::shared_ptr<Fake>> objects;
    // 7919 and 1000 have no common factor, so i × 7919 % 1000 runs through each of 0 to 999 once,
    // in a scrambled order (i = 1 gives 919, i = 2 gives 838). The identifiers are unique but
    // filed out of order.
    for (std::size_t i = 0; i < 1000; ++i) {
        auto object = make(ObjectKind::PBXFileReference);
        store->add(object);
        char identifier[25];
        std::snprintf(identifier, sizeof identifier, "%024zX", i * 7919 % 1000);
        object->reference()->fix(identifier);
        objects.push_back(object);
    }
    EXPECT_EQ(store->count(ObjectKind::PBXFileReference), 1000u);
    // Indices 0, 3, ..., 999 are removed, 334 objects, which leaves 666; each remove returns the
    // object it took out.
    for (std::size_t i = 0; i < objects.size(); i += 3)
        EXPECT_EQ(store->remove(*objects[i]->reference()), objects[i]);
    for (std::size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(store->get(objects[i]->uuid()), i % 3 == 0 ? nullptr : objects[i]) << i;
    EXPECT_EQ(store->count(ObjectKind::PBXFileReference), 666u);
    EXPECT_EQ(store->objects(ObjectKind::PBXFileReference).size(), 666u);
}

// Adding the same object twice keeps one entry and ties its reference to the store. A different
// object of the same class with the same identifier replaces the first.
TEST(ObjectStore, AddReplacesWithinAClassOnly) {
    auto store = PBXObjects::make();
    auto one = make(ObjectKind::PBXGroup, "one");
    store->add(one);
    store->add(one);
    EXPECT_EQ(store->size(), 1u);
    EXPECT_EQ(one->reference()->objects(), store);

    auto replacement = make(ObjectKind::PBXGroup, "two");
    replacement->reference()->fix(one->uuid());
    store->add(replacement);
    EXPECT_EQ(store->size(), 1u);
    EXPECT_EQ(store->get(one->uuid()), replacement);

    // The same identifier in another class's dictionary stays beside it; lookups take the
    // first dictionary in lookup order: build files, ..., groups, ..., file references.
    auto buildFile = make(ObjectKind::PBXBuildFile);
    buildFile->reference()->fix(one->uuid());
    auto fileReference = make(ObjectKind::PBXFileReference);
    fileReference->reference()->fix(one->uuid());
    store->add(fileReference);
    store->add(buildFile);
    EXPECT_EQ(store->size(), 3u);
    EXPECT_EQ(store->get(one->uuid()), buildFile);
    // remove works by identifier in the same lookup order as get: the first call takes the build
    // file and the second, made with the build file's reference, takes the group. That leaves the
    // file reference, and an empty store finds nothing at all.
    EXPECT_EQ(store->remove(*buildFile->reference()), buildFile);
    EXPECT_EQ(store->get(one->uuid()), replacement);
    EXPECT_EQ(store->remove(*buildFile->reference()), replacement);
    EXPECT_EQ(store->get(one->uuid()), fileReference);
    EXPECT_EQ(PBXObjects::make()->get("nothing"), nullptr);
}

// Made from a list, the store files each of the three group kinds in its own dictionary, one
// object each.
TEST(ObjectStore, VariantAndVersionGroupsHaveTheirOwnDictionaries) {
    auto store = PBXObjects::make(
        {make(ObjectKind::PBXGroup), make(ObjectKind::PBXVariantGroup), make(ObjectKind::XCVersionGroup)});
    EXPECT_EQ(store->count(ObjectKind::PBXGroup), 1u);
    EXPECT_EQ(store->count(ObjectKind::PBXVariantGroup), 1u);
    EXPECT_EQ(store->count(ObjectKind::XCVersionGroup), 1u);
}

// One object of every kind; the body removes the object it is visiting. Each object must still be
// seen exactly once, and the store ends empty.
TEST(ObjectStore, ForEachVisitsEveryObjectOnceWhileTheBodyDeletes) {
    std::vector<ObjectPtr> objects;
    for (std::size_t i = 0; i < kObjectKindCount; ++i)
        objects.push_back(make(static_cast<ObjectKind>(i)));
    auto store = PBXObjects::make(objects);
    std::set<PBXObject*> seen;
    store->forEach([&](PBXObject& object) {
        EXPECT_TRUE(seen.insert(&object).second);
        store->remove(*object.reference());
    });
    EXPECT_EQ(seen.size(), kObjectKindCount);
    EXPECT_EQ(store->size(), 0u);
}

// Fifty objects alternate between two kinds, each fixed to "ID0" to "ID49". After invalidateUUIDs
// each has a distinct temporary identifier, is found under it, and is no longer found under its
// old one.
TEST(ObjectStore, InvalidateUUIDsGivesEveryObjectAFreshTemporaryIdentifier) {
    std::vector<ObjectPtr> objects;
    std::vector<std::string> before;
    for (int i = 0; i < 50; ++i) {
        auto object = make(i % 2 ? ObjectKind::PBXGroup : ObjectKind::PBXFileReference);
        object->reference()->fix("ID" + std::to_string(i));
        before.push_back(object->uuid());
        objects.push_back(object);
    }
    auto store = PBXObjects::make(objects);
    store->invalidateUUIDs();
    EXPECT_EQ(store->size(), 50u);
    std::set<std::string> after;
    for (const auto& object : objects) {
        EXPECT_TRUE(object->reference()->temporary());
        EXPECT_EQ(object->uuid().rfind("TEMP_", 0), 0u);
        after.insert(object->uuid());
        EXPECT_EQ(store->get(object->uuid()), object);
    }
    EXPECT_EQ(after.size(), 50u);
    for (const auto& id : before)
        EXPECT_EQ(store->get(id), nullptr);
}

// Two stores are equal only when they hold objects under the same identifiers and those objects
// are equal by isEqual: a different value or a different identifier each break equality. Two empty
// stores are equal.
TEST(ObjectStore, EqualityComparesObjectsUnderTheSameIdentifiers) {
    auto build = [](const std::string& value, const std::string& id) {
        auto object = make(ObjectKind::PBXGroup, value);
        object->reference()->fix(id);
        return PBXObjects::make({object});
    };
    EXPECT_TRUE(*build("a", "X") == *build("a", "X"));
    EXPECT_FALSE(*build("a", "X") == *build("b", "X"));
    EXPECT_FALSE(*build("a", "X") == *build("a", "Y"));
    EXPECT_TRUE(*PBXObjects::make() == *PBXObjects::make());
}

// ---- Decoding of the values a project file spells in its own ways ----

namespace {
// Each decoder() call builds a decoder over the current dictionary with a fresh store, so a test
// can replace dictionary between calls.
struct DecodingFixture : ::testing::Test {
    ProjectDecodingContext context{PBXObjects::make()};
    plist::Dictionary dictionary;
    ObjectDecoder decoder() { return ObjectDecoder(dictionary, {}, context); }
};
} // namespace

// Text decodes as unsigned decimal with an optional "+". Empty, non-digit and negative text give
// no value, as does 2^64 (one past the largest uint64_t), while 2^64 - 1 fits. true and false give
// 1 and 0, and numbers pass through.
TEST_F(DecodingFixture, IntIfPresentReadsDecimalTextBooleansAndNumbers) {
    struct Case {
        plist::Value value;
        std::optional<std::uint64_t> expected;
    } cases[] = {
        {plist::Value("42"), 42},
        {plist::Value("+7"), 7},
        {plist::Value(""), std::nullopt},
        {plist::Value("abc"), std::nullopt},
        {plist::Value("-1"), std::nullopt},
        {plist::Value("18446744073709551616"), std::nullopt},
        {plist::Value("18446744073709551615"), 18446744073709551615ull},
        {plist::Value(true), 1},
        {plist::Value(false), 0},
        {plist::Value(5), 5},
    };
    for (const auto& c : cases) {
        dictionary = plist::Dictionary{{"k", c.value}};
        EXPECT_EQ(decoder().decodeIntIfPresent("k"), c.expected);
    }
    // A missing key gives no value, but a negative number throws where the text "-1" only gave
    // none.
    dictionary = {};
    EXPECT_EQ(decoder().decodeIntIfPresent("k"), std::nullopt);
    dictionary = plist::Dictionary{{"k", plist::Value(-5)}};
    EXPECT_THROW(decoder().decodeIntIfPresent("k"), coding::DecodingError);
}

// Only "1" and "0" are flags. "2" is a number but neither 0 nor 1, so it throws dataCorrupted with
// the message below, while a missing key gives no value.
TEST_F(DecodingFixture, FlagsAreZeroOrOne) {
    dictionary =
        plist::Dictionary{{"a", plist::Value("1")}, {"b", plist::Value("0")}, {"c", plist::Value("2")}};
    EXPECT_EQ(decoder().decodeFlagIfPresent("a"), true);
    EXPECT_EQ(decoder().decodeFlagIfPresent("b"), false);
    EXPECT_EQ(decoder().decodeFlagIfPresent("missing"), std::nullopt);
    try {
        decoder().decodeFlagIfPresent("c");
        FAIL();
    } catch (const coding::DecodingError& e) {
        EXPECT_EQ(e.kind(), coding::DecodingError::Kind::dataCorrupted);
        EXPECT_EQ(e.debugDescription(), "Expected to decode Bool but found a number that is not 0 or 1");
    }
}

// In this nested dictionary, 2.0 comes back as the integer 2, 2.5 stays real and true stays a
// boolean. In the list, the integer 3 comes back as 3.0, and the date entry is left out of the
// result.
TEST_F(DecodingFixture, UntypedValuesFollowTheirContainer) {
    plist::Dictionary nested{
        {"n", plist::Value(2.0)},
        {"r", plist::Value(2.5)},
        {"t", plist::Value(true)},
        {"list", plist::Value(plist::Array{plist::Value(3), plist::Value(true), plist::Value("x")})},
        {"when", plist::Value(plist::Date{1})}};
    dictionary = plist::Dictionary{{"settings", plist::Value(nested)}};
    auto result = decoder().decodeDictionary("settings");
    EXPECT_EQ(*result.find("n"), plist::Value(2));
    EXPECT_EQ(*result.find("r"), plist::Value(2.5));
    EXPECT_EQ(*result.find("t"), plist::Value(true));
    EXPECT_EQ(*result.find("list"),
              plist::Value(plist::Array{plist::Value(3.0), plist::Value(true), plist::Value("x")}));
    EXPECT_FALSE(result.contains("when"));

    // A list element that no kind takes fails the list instead of being retried forever.
    dictionary = plist::Dictionary{
        {"settings",
         plist::Value(plist::Dictionary{{"l", plist::Value(plist::Array{plist::Value(plist::Data{1})})}})}};
    // A data element is taken by no kind, so decoding the list throws instead of retrying.
    EXPECT_THROW(decoder().decodeDictionary("settings"), coding::DecodingError);

    dictionary = plist::Dictionary{{"settings", plist::Value("text")}};
    // A key whose value is text and not a dictionary throws when read as a dictionary.
    EXPECT_THROW(decoder().decodeDictionary("settings"), coding::DecodingError);
}
