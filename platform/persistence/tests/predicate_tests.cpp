// Tests that predicates mean the same in SQL and in memory: one table of predicates, each fetched
// from the store, evaluated on objects, and fetched over unsaved objects, with the same answer.
#include "test_model.h"

#include "platform/persistence/container.h"
#include "platform/persistence/error.h"
#include "platform/fs/testing/test_folder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace persistence;
using namespace testmodel;
namespace fs = std::filesystem;

// One seeded Box. An unset name or count is stored as none, not as an empty text or zero, and
// label indexes the labels array built in SetUpTestSuite.
struct Item {
    std::optional<std::string> name;
    bool marked;
    std::optional<int> count;
    int label; // 0 none, 1 "red", 2 "blue"
    std::vector<std::string> parts;
};

// The expected lists name boxes by nameOf, so these names must stay distinct. They differ in case,
// non-ASCII letters, characters that are LIKE wildcards, and path prefixes that share a start.
const std::vector<Item> items = {
    {"Apple", true, 3, 1, {"bolt", "nut"}},
    {"apple pie", false, 10, 0, {}},
    {"ÄPFEL", true, -1, 2, {"Bolt"}},
    {"Straße", false, std::nullopt, 0, {"nut"}},
    {std::nullopt, true, 0, 0, {}},
    {"a%b_c*", false, 5, 0, {}},
    {"é", false, 2, 1, {}},
    {"/a/App", false, 1, 0, {}},
    {"/a/App2", false, 7, 0, {}},
    {"/a/App/x.xcodeproj", false, 8, 0, {}},
};

// All tests share one store built once per suite. Each test changes objects only in fresh contexts
// that are never saved, so the seed data stays the same for every test.
class Predicates : public ::testing::Test {
protected:
    // Two Labels, then one Box per item with its Parts, all in one context and saved once. The red
    // label's ID is kept after the save for the to-one comparison.
    static void SetUpTestSuite() {
        dir_ = files::testing::freshTestFolder("predicates");
        container_ = new PersistentContainer("Shop", model());
        container_->setStoreDescription({(dir_ / "Shop.sqlite").string()});
        container_->loadPersistentStores(nullptr);
        auto c = container_->newBackgroundContext();
        // Slot 0 is null, so label 0 sets the to-one to none.
        ManagedObject* labels[3] = {nullptr, c->insert("Label"), c->insert("Label")};
        labels[1]->setAttribute(labelName, std::string("red"));
        labels[2]->setAttribute(labelName, std::string("blue"));
        for (const Item& item : items) {
            ManagedObject* b = c->insert("Box");
            if (item.name)
                b->setAttribute(name, *item.name);
            b->setAttribute(marked, item.marked);
            if (item.count)
                b->setAttribute(count, *item.count);
            b->setToOne(label, labels[item.label]);
            for (const std::string& p : item.parts) {
                ManagedObject* part = c->insert("Part");
                part->setAttribute(partName, p);
                b->addToMany(parts, part);
            }
        }
        c->save();
        red_ = labels[1]->objectID();
    }
    static void TearDownTestSuite() {
        delete container_;
        fs::remove_all(dir_);
    }

    static std::string nameOf(const ManagedObject* o) {
        const auto n = o->textAttribute(name);
        return n ? *n : "<none>";
    }
    // Takes a copy and sorts it, so the comparisons ignore fetch order.
    static std::vector<std::string> sorted(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }

    // The three ways of answering: SQL over saved records, evaluation of each object, and a fetch
    // in a context where every object has unsaved changes.
    void check(const Predicate& p, std::vector<std::string> expected, const std::string& what) {
        // Sorting lets each table entry list names in any order.
        expected = sorted(expected);
        FetchRequest r;
        r.entityName = "Box";
        r.predicate = p;

        // A fresh context has no pending changes, so this fetch is answered by the store.
        auto stored = container_->newBackgroundContext();
        std::vector<std::string> fromStore;
        for (const ManagedObject* o : stored->fetch(r))
            fromStore.push_back(nameOf(o));
        EXPECT_EQ(sorted(fromStore), expected) << what << " (store)";

        auto memory = container_->newBackgroundContext();
        FetchRequest all;
        all.entityName = "Box";
        std::vector<std::string> inMemory;
        // Fetches every box unfiltered, so the predicate is tested only by evaluate.
        std::vector<ManagedObject*> objects = memory->fetch(all);
        for (const ManagedObject* o : objects)
            if (p.evaluate(*o))
                inMemory.push_back(nameOf(o));
        EXPECT_EQ(sorted(inMemory), expected) << what << " (memory)";

        // Score appears in no predicate, so the expected set is unchanged, but every object now
        // has unsaved changes. The third fetch must therefore match over those changes. This
        // context is never saved, so later checks still see the seed data.
        for (ManagedObject* o : objects)
            o->setAttribute(score, 99.0);
        std::vector<std::string> unsaved;
        for (const ManagedObject* o : memory->fetch(r))
            unsaved.push_back(nameOf(o));
        EXPECT_EQ(sorted(unsaved), expected) << what << " (unsaved)";
    }

    static fs::path dir_;
    static PersistentContainer* container_;
    static ObjectID red_;
};

fs::path Predicates::dir_;
PersistentContainer* Predicates::container_ = nullptr;
ObjectID Predicates::red_;

TEST_F(Predicates, TextOperatorsAreExactAndCaseFoldingOnlyWhereAsked) {
    check(key("name").beginsWith("A"), {"Apple"}, "BEGINSWITH is case-sensitive");
    check(key("name").beginsWith("a"), {"apple pie", "a%b_c*"}, "BEGINSWITH a");
    // "a%" matches only "a%b_c*", and "a_" matches nothing, so % and _ are compared as plain
    // characters.
    check(key("name").beginsWith("a%"), {"a%b_c*"}, "no LIKE wildcards");
    check(key("name").beginsWith("a_"), {}, "no LIKE wildcards (_)");
    check(key("name").beginsWith(""), {}, "an empty prefix matches nothing");
    check(key("name").contains("apple", true), {"Apple", "apple pie"}, "contains[c]");
    check(key("name").contains("äpfel", true), {"ÄPFEL"}, "contains[c] beyond ASCII");
    check(key("name").contains("STRASSE", true), {}, "simple folding: ß is not ss");
    check(key("name").contains("STRAẞE", true), {"Straße"}, "capital sharp s");
    check(key("name").contains("e", true), {"Apple", "apple pie", "ÄPFEL", "Straße", "/a/App/x.xcodeproj"},
          "é is not e");
    check(key("name").endsWith(".xcodeproj"), {"/a/App/x.xcodeproj"}, "ENDSWITH");
    check(key("name") == "apple", {}, "== is case-sensitive");
    check(key("name").equals("apple", true), {"Apple"}, "==[c]");
    // The nameless box is included: contains on a missing name is false, and NOT makes it true.
    check(!key("name").contains("app", true), {"ÄPFEL", "Straße", "<none>", "a%b_c*", "é"},
          "NOT of a test on none is true");
    // "/a/App2" is left out because the second prefix requires the slash.
    check(key("name") == "/a/App" || key("name").beginsWith("/a/App/"), {"/a/App", "/a/App/x.xcodeproj"},
          "a folder by path component");
}

TEST_F(Predicates, ComparisonsListsAndNone) {
    check(key("name") == nullptr, {"<none>"}, "== none");
    check(key("name") != nullptr,
          {"Apple", "apple pie", "ÄPFEL", "Straße", "a%b_c*", "é", "/a/App", "/a/App2", "/a/App/x.xcodeproj"},
          "!= none");
    check(key("count") > 4, {"apple pie", "a%b_c*", "/a/App2", "/a/App/x.xcodeproj"}, ">");
    // ÄPFEL (-1) and the nameless box (0) match, and Straße, with no count, does not.
    check(key("count") <= 0, {"ÄPFEL", "<none>"}, "<= leaves out none");
    check(constant(2) < key("count") && key("count") < 4, {"Apple"}, "constant on the left");
    // Apple has 3 and /a/App has 1, and Straße is included because its missing count matches the
    // none in the list.
    check(key("count").in(Value(Value::List{1, 3, nullptr})), {"Apple", "/a/App", "Straße"},
          "IN a list with none");
    check(key("count").in(Value(Value::List{})), {}, "IN an empty list");
    check(key("marked") == true, {"Apple", "ÄPFEL", "<none>"}, "flag");
    // Apple pie is dropped by != 10, while Straße, with no count, is kept.
    check(key("marked") == false && key("count") != 10,
          {"Straße", "a%b_c*", "é", "/a/App", "/a/App2", "/a/App/x.xcodeproj"},
          "flag off and != (none differs)");
    check(key("name") == 5, {}, "a number never equals a text");
}

TEST_F(Predicates, RelationshipsAnyComputedKeysAndBlocks) {
    // Apple and é are the boxes seeded with label 1.
    check(key("label") == red_, {"Apple", "é"}, "to-one == object");
    check(key("label") == nullptr,
          {"apple pie", "Straße", "<none>", "a%b_c*", "/a/App", "/a/App2", "/a/App/x.xcodeproj"},
          "to-one == none");
    check(key("label.name") == "blue", {"ÄPFEL"}, "through a to-one");
    check(any("parts.name") == "nut", {"Apple", "Straße"}, "ANY");
    check(any("parts.name").contains("bolt", true), {"Apple", "ÄPFEL"}, "ANY contains[c]");
    // Apple and Straße are dropped by having a nut part. ÄPFEL (-1) and the nameless box (0) are
    // dropped by count > 0.
    check(!(any("parts.name") == "nut") && key("count") > 0,
          {"apple pie", "a%b_c*", "é", "/a/App", "/a/App2", "/a/App/x.xcodeproj"}, "NOT ANY");
    // By the seed data, "marked" matches exactly the three marked boxes, and "Apple" only the box
    // named Apple.
    check(constant("marked").in(key("tags")), {"Apple", "ÄPFEL", "<none>"}, "IN a computed list");
    check(constant("Apple").in(key("tags")) || key("count") == 10, {"Apple", "apple pie"},
          "computed in an OR");
    // size() counts bytes, so only é, two bytes in UTF-8, passes; every other name is longer.
    const auto twoBytes = Predicate::block([](const ManagedObject& o) {
        const auto n = o.textAttribute(name);
        return n && n->size() == 2;
    });
    check(twoBytes, {"é"}, "block");
    check(key("count") > 5 || twoBytes, {"apple pie", "é", "/a/App2", "/a/App/x.xcodeproj"},
          "block in an OR");
    check(!twoBytes && key("marked") == true, {"Apple", "ÄPFEL", "<none>"}, "NOT block");
}

TEST_F(Predicates, SortsAndLimitsAlikeInTheStoreAndOverUnsavedObjects) {
    FetchRequest r;
    r.entityName = "Box";
    // Only ÄPFEL (-1) is excluded.
    r.predicate = key("count") >= 0 || key("count") == nullptr;
    // Marked descending, then name ascending. Among marked boxes, the nameless one comes before
    // Apple, so none sorts first. Then the unmarked /a/App boxes follow, with "/a/App/x.xcodeproj"
    // before "/a/App2" because '/' orders below '2'. The limit of 4 cuts the list after those.
    r.sortDescriptors = {{"marked", false}, {"name", true}};
    r.fetchLimit = 4;
    const std::vector<std::string> expected = {"<none>", "Apple", "/a/App", "/a/App/x.xcodeproj"};
    auto stored = container_->newBackgroundContext();
    std::vector<std::string> fromStore;
    for (const ManagedObject* o : stored->fetch(r))
        fromStore.push_back(nameOf(o));
    EXPECT_EQ(fromStore, expected);

    auto changed = container_->newBackgroundContext();
    FetchRequest all;
    all.entityName = "Box";
    // Each object is made dirty so the same request must sort and limit over unsaved objects.
    for (ManagedObject* o : changed->fetch(all))
        o->setAttribute(score, 1.0);
    std::vector<std::string> unsaved;
    for (const ManagedObject* o : changed->fetch(r))
        unsaved.push_back(nameOf(o));
    EXPECT_EQ(unsaved, expected);

    // Unlabelled boxes sort first, and among them count descending gives apple pie (10),
    // x.xcodeproj (8), then /a/App2 (7).
    r.sortDescriptors = {{"label.name", true}, {"count", false}};
    r.fetchLimit = 3;
    std::vector<std::string> throughLink;
    for (const ManagedObject* o : stored->fetch(r))
        throughLink.push_back(nameOf(o));
    EXPECT_EQ(throughLink, (std::vector<std::string>{"apple pie", "/a/App/x.xcodeproj", "/a/App2"}));
}

} // namespace
