// Tests of contexts over a store file: saving and reading back, inheritance, identity, unsaved
// changes in fetches, relationships and delete rules, identifiers across contexts, conflicts, merges.
#include "test_model.h"

#include "platform/dispatch/queue.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/notifications/center.h"
#include "platform/persistence/container.h"
#include "platform/persistence/error.h"
#include "platform/process/testing/child_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

using namespace persistence;
using namespace testmodel;
namespace fs = std::filesystem;

class Store : public ::testing::Test {
protected:
    // Each test gets a folder of its own from freshTestFolder. path_ is the store file inside it,
    // so every open() within one test reaches the same file.
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("persistence");
        path_ = (dir_ / "Shop.sqlite").string();
    }
    // Runs whatever the test left queued on the main queue before the folder is removed, so that
    // queued work does not outlive the files it may touch.
    void TearDown() override {
        dispatch::runMainQueueUntilIdle();
        fs::remove_all(dir_);
    }

    // Builds a container named "Shop" over path_ with the given model, which defaults to the test
    // model, and loads it. A load error is an EXPECT failure, not a stop, so the test goes on with
    // whatever container it got.
    std::unique_ptr<PersistentContainer> open(std::shared_ptr<const Model> m = model()) {
        auto container = std::make_unique<PersistentContainer>("Shop", std::move(m));
        container->setStoreDescription({path_});
        std::string failure;
        // failure is read right after loadPersistentStores returns, so only an error reported to
        // this callback before that return is caught.
        container->loadPersistentStores([&](const StoreDescription&, const Error* error) {
            if (error != nullptr)
                failure = error->what();
        });
        EXPECT_EQ(failure, "");
        return container;
    }

    // The tests pass limit 0 when they want every match, and limit 1 when they want at most one.
    static FetchRequest request(std::string entity, std::optional<Predicate> predicate = std::nullopt,
                                std::vector<SortDescriptor> sort = {}, std::size_t limit = 0) {
        FetchRequest r;
        r.entityName = std::move(entity);
        r.predicate = std::move(predicate);
        r.sortDescriptors = std::move(sort);
        r.fetchLimit = limit;
        return r;
    }

    static std::vector<std::string> names(const std::vector<ManagedObject*>& objects) {
        std::vector<std::string> result;
        for (const ManagedObject* o : objects) {
            const Value& v = o->value("name");
            result.push_back(v.text() != nullptr ? *v.text() : "<none>");
        }
        return result;
    }

    // Inserts a Box into the given context, names it, and hands back the pointer that insert
    // returned.
    static ManagedObject* box(ManagedObjectContext& c, std::string name) {
        ManagedObject* b = c.insert("Box");
        b->setAttribute(testmodel::name, std::move(name));
        return b;
    }

    fs::path dir_;
    std::string path_;
};

// The Date is built from a nanosecond count with a non-zero sub-second part (…123456789 ns), so
// the equality at 99 checks that the round trip keeps that precision.
TEST_F(Store, SavesEveryAttributeKindAndReadsItBackInAnotherContainer) {
    const Date when(std::chrono::nanoseconds(1'700'000'000'123'456'789));
    {
        auto container = open();
        auto& c = container->viewContext();
        ManagedObject* b = box(c, "Ä box");
        b->setAttribute(created, when);
        b->setAttribute(marked, true);
        b->setAttribute(count, 42);
        b->setAttribute(score, 2.5);
        c.insert("Shelf"); // nothing set: text none, flag off
        c.save();
    }
    auto container = open();
    auto& c = container->viewContext();
    const auto boxes = c.fetch(request("Box"));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->textAttribute(testmodel::name), "Ä box");
    EXPECT_EQ(boxes[0]->dateAttribute(created), when);
    EXPECT_TRUE(boxes[0]->flagAttribute(marked));
    EXPECT_EQ(boxes[0]->attribute(count), Value(42));
    EXPECT_EQ(boxes[0]->attribute(score), Value(2.5));
    const auto shelves = c.fetch(request("Shelf"));
    ASSERT_EQ(shelves.size(), 1u);
    // An attribute that was never set reads back as none (text, date) or as false (flag). It does
    // not read as an empty string or zero.
    EXPECT_EQ(shelves[0]->textAttribute(testmodel::name), std::nullopt);
    EXPECT_FALSE(shelves[0]->flagAttribute(marked));
    EXPECT_EQ(shelves[0]->dateAttribute(created), std::nullopt);
}

TEST_F(Store, FetchOfTheAbstractParentReturnsEveryKindAndNothingElse) {
    auto container = open();
    auto& c = container->viewContext();
    box(c, "b");
    c.insert("Shelf")->setAttribute(testmodel::name, std::string("s"));
    c.insert("Part");
    c.insert("Label");
    c.save();
    // A new background context holds none of the view context's objects, so this result comes from
    // the saved records. Sorted by name ascending, "b" comes before "s".
    auto fresh = container->newBackgroundContext();
    auto all = names(fresh->fetch(request("Node", std::nullopt, {{"name", true}})));
    EXPECT_EQ(all, (std::vector<std::string>{"b", "s"}));
    EXPECT_EQ(fresh->fetch(request("Box")).size(), 1u);
    // Inserting the abstract parent itself throws invalid_argument. Fetching an unknown entity
    // throws persistence's Error with the message checked below.
    EXPECT_THROW(c.insert("Node"), std::invalid_argument);
    try {
        c.fetch(request("Crate"));
        // Reached only if the fetch of the unknown entity did not throw.
        FAIL();
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "The model has no entity named \"Crate\".");
    }
}

// Within one context a record maps to exactly one object. The fetch through Box, the fetch through
// the parent Node with a predicate, and existingObject by identifier all return the same pointer.
TEST_F(Store, OneRecordIsOneObjectInAContext) {
    auto container = open();
    auto& c = container->viewContext();
    box(c, "b");
    c.save();
    auto other = container->newBackgroundContext();
    ManagedObject* first = other->fetch(request("Box"))[0];
    ManagedObject* again = other->fetch(request("Node", key("name") == "b"))[0];
    EXPECT_EQ(first, again);
    EXPECT_EQ(other->existingObject(first->objectID()), first);
    EXPECT_NE(first, c.fetch(request("Box"))[0]); // each context has its own
}

// Three boxes are saved: a1, a2 and b1. The fetches below sort by name descending and keep the
// names that begin with "a".
TEST_F(Store, FetchSeesUnsavedInsertsChangesAndDeletes) {
    auto container = open();
    auto& c = container->viewContext();
    for (const char* n : {"a1", "a2", "b1"})
        box(c, n);
    c.save();

    auto t = container->newBackgroundContext();
    const auto startsWithA = key("name").beginsWith("a");
    const std::vector<SortDescriptor> byName{{"name", false}};
    EXPECT_EQ(names(t->fetch(request("Box", startsWithA, byName))), (std::vector<std::string>{"a2", "a1"}));

    // After these four edits the matches are a3 (unsaved insert) and a0 (b1 renamed). a2 became z
    // and no longer matches; a1 is deleted. Descending order gives a3, a0.
    box(*t, "a3"); // unsaved insert
    t->fetch(request("Box", key("name") == "b1"))[0]->setAttribute(testmodel::name,
                                                                   std::string("a0")); // now matches
    t->fetch(request("Box", key("name") == "a2"))[0]->setAttribute(testmodel::name,
                                                                   std::string("z")); // no longer
    t->deleteObject(t->fetch(request("Box", key("name") == "a1"))[0]);                // unsaved delete

    EXPECT_EQ(names(t->fetch(request("Box", startsWithA, byName))), (std::vector<std::string>{"a3", "a0"}));
    // The limit is applied after the unsaved changes are merged in, so limit 1 returns a3, not the
    // stored a2.
    EXPECT_EQ(names(t->fetch(request("Box", startsWithA, byName, 1))), (std::vector<std::string>{"a3"}));
    // A fetch of the parent entity also sees an unsaved insert of a child kind.
    EXPECT_EQ(names(t->fetch(request("Node", key("name") == "a3"))), (std::vector<std::string>{"a3"}));
    // The view context has none of it until the save.
    EXPECT_EQ(names(c.fetch(request("Box", startsWithA, byName))), (std::vector<std::string>{"a2", "a1"}));
    // Once the save is done, the stored names are a0, a3 and z. a1 is gone, and z is a2 under its
    // new name.
    t->save();
    auto fresh = container->newBackgroundContext();
    EXPECT_EQ(names(fresh->fetch(request("Box", std::nullopt, {{"name", true}}))),
              (std::vector<std::string>{"a0", "a3", "z"}));
}

// Nothing here is saved; every match must come from the context's unsaved objects.
TEST_F(Store, FindsManyUnsavedObjectsByAnEqualityThroughTheIndex) {
    auto container = open();
    auto t = container->newBackgroundContext();
    std::vector<ManagedObject*> boxes;
    for (int i = 0; i < 200; ++i)
        boxes.push_back(box(*t, "box" + std::to_string(i)));
    // Part i gets uuid "u(i%10)" and box i%20. A part of boxes[3] has i%20 == 3, so i is 3, 23, …,
    // 183 and i%10 is always 3. That makes exactly 10 parts match uuid "u3" and box boxes[3].
    for (int i = 0; i < 200; ++i) {
        ManagedObject* p = t->insert("Part");
        p->setAttribute(uuid, "u" + std::to_string(i % 10));
        p->setToOne(testmodel::box, boxes[static_cast<std::size_t>(i % 20)]);
    }
    EXPECT_EQ(t->fetch(request("Box", key("name") == "box150")).size(), 1u);
    // After the rename, an equality on the old name finds nothing and one on the new name finds
    // the same object. Fetches follow unsaved attribute changes.
    boxes[150]->setAttribute(testmodel::name, std::string("renamed"));
    EXPECT_EQ(t->fetch(request("Box", key("name") == "box150")).size(), 0u);
    EXPECT_EQ(t->fetch(request("Box", key("name") == "renamed"))[0], boxes[150]);
    const auto found = t->fetch(request("Part", key("uuid") == "u3" && key("box") == boxes[3]));
    ASSERT_EQ(found.size(), 10u);
    for (const ManagedObject* p : found)
        EXPECT_EQ(p->toOne(testmodel::box), boxes[3]);
}

// Adding the part to the owner's to-many sets the part's to-one to the owner before any save. A
// fetch on key "box" == owner then finds the unsaved part.
TEST_F(Store, ChildAddedThroughTheOwnerIsFoundByItsToOneBeforeTheSave) {
    auto container = open();
    auto& c = container->viewContext();
    ManagedObject* b = box(c, "b");
    c.save();
    auto t = container->newBackgroundContext();
    ManagedObject* owner = t->existingObject(b->objectID());
    ManagedObject* part = t->insert("Part");
    part->setAttribute(uuid, std::string("P1"));
    owner->addToMany(parts, part);
    EXPECT_EQ(part->toOne(testmodel::box), owner);
    const auto found = t->fetch(request("Part", key("uuid") == "P1" && key("box") == owner, {}, 1));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], part);
    // After the save, a new context reads the owner's to-many from the store with the one part and
    // its uuid.
    t->save();
    auto fresh = container->newBackgroundContext();
    ManagedObject* reread = fresh->existingObject(b->objectID());
    ASSERT_EQ(reread->toMany(parts).size(), 1u);
    EXPECT_EQ(reread->toMany(parts)[0]->textAttribute(uuid), "P1");
}

TEST_F(Store, AFetchByALoadedOwnerAnswersFromItsMembersAndASaveOverAStaleOwnerConflicts) {
    auto container = open();
    auto& c = container->viewContext();
    ManagedObject* b = box(c, "b");
    c.save();
    auto mine = container->newBackgroundContext();
    ManagedObject* owner = mine->existingObject(b->objectID());
    // Reading the to-many loads the owner's members (none) in mine before the other context adds a
    // part.
    EXPECT_TRUE(owner->toMany(parts).empty()); // loaded now
    {
        auto other = container->newBackgroundContext();
        other->existingObject(b->objectID())->addToMany(parts, other->insert("Part"));
        other->save();
    }
    // A fetch on the box key of an owner whose members are already loaded answers from those
    // loaded members. It therefore misses the part that the other context saved.
    EXPECT_TRUE(mine->fetch(request("Part", key("box") == owner)).empty());
    // A fetch with no predicate goes to the store and sees that part.
    EXPECT_EQ(mine->fetch(request("Part")).size(), 1u); // the store has it
    // Changing the stale owner and saving is a conflict, because the box record was changed by
    // another save after mine read it.
    owner->addToMany(parts, mine->insert("Part"));
    try {
        mine->save();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::conflict);
    }
    // The failed save wrote nothing: the store still holds only the other context's single part.
    auto fresh = container->newBackgroundContext();
    EXPECT_EQ(fresh->existingObject(b->objectID())->toMany(parts).size(), 1u);
}

// The shelf's boxes are ordered; b1's shelves and the label's nodes are the inverse sides, which
// update as soon as the forward side changes.
TEST_F(Store, RelationshipsKeepBothSidesInStepAndOrderedLinksKeepTheirOrder) {
    auto container = open();
    auto& c = container->viewContext();
    ManagedObject* shelf = c.insert("Shelf");
    ManagedObject* b1 = box(c, "b1");
    ManagedObject* b2 = box(c, "b2");
    ManagedObject* b3 = box(c, "b3");
    shelf->addToMany(boxes, b3);
    shelf->addToMany(boxes, b1);
    shelf->addToMany(boxes, b2);
    shelf->addToMany(boxes, b3); // already there: keeps its place
    EXPECT_EQ(names(shelf->toMany(boxes)), (std::vector<std::string>{"b3", "b1", "b2"}));
    // Adding b1 to the shelf already put the shelf on b1's inverse list, before any save.
    EXPECT_EQ(b1->toMany(shelves), (std::vector<ManagedObject*>{shelf}));

    ManagedObject* l1 = c.insert("Label");
    ManagedObject* l2 = c.insert("Label");
    b1->setToOne(label, l1);
    EXPECT_EQ(l1->toMany(nodes), (std::vector<ManagedObject*>{b1}));
    b1->setToOne(label, l2); // moves: the old label no longer lists it
    EXPECT_TRUE(l1->toMany(nodes).empty());
    EXPECT_EQ(l2->toMany(nodes), (std::vector<ManagedObject*>{b1}));
    c.save();

    auto fresh = container->newBackgroundContext();
    // The order b3, b1, b2 is read back from the store, so the ordering survives the save.
    ManagedObject* s = fresh->existingObject(shelf->objectID());
    EXPECT_EQ(names(s->toMany(boxes)), (std::vector<std::string>{"b3", "b1", "b2"}));
    // Index 1 is b1. setToMany then replaces the whole list with b2, b3 in that order, which the
    // later read confirms.
    s->removeToMany(boxes, s->toMany(boxes)[1]);
    s->setToMany(boxes, {fresh->existingObject(b2->objectID()), fresh->existingObject(b3->objectID())});
    // b1 left the shelf, so its inverse list is empty before the save.
    EXPECT_TRUE(fresh->existingObject(b1->objectID())->toMany(shelves).empty());
    fresh->save();
    auto third = container->newBackgroundContext();
    EXPECT_EQ(names(third->existingObject(shelf->objectID())->toMany(boxes)),
              (std::vector<std::string>{"b2", "b3"}));
    EXPECT_EQ(third->existingObject(b2->objectID())->toMany(shelves).size(), 1u);
    EXPECT_EQ(third->existingObject(l2->objectID())->toMany(nodes).size(), 1u);
}

// Box b owns three parts and, like keep, has label l. The shelf holds both boxes.
TEST_F(Store, DeleteRulesCascadeToPartsAndNullifyLinks) {
    auto container = open();
    auto& c = container->viewContext();
    ManagedObject* b = box(c, "b");
    ManagedObject* keep = box(c, "keep");
    ManagedObject* l = c.insert("Label");
    ManagedObject* shelf = c.insert("Shelf");
    for (int i = 0; i < 3; ++i)
        b->addToMany(parts, c.insert("Part"));
    b->setToOne(label, l);
    keep->setToOne(label, l);
    shelf->addToMany(boxes, b);
    shelf->addToMany(boxes, keep);
    c.save();

    auto t = container->newBackgroundContext();
    // Deleting b cascades to its parts. Deleting l clears the label on every box that still points
    // to it.
    t->deleteObject(t->existingObject(b->objectID()));
    t->deleteObject(t->existingObject(l->objectID()));
    EXPECT_TRUE(t->fetch(request("Part")).empty()); // cascaded before the save
    ManagedObject* kept = t->existingObject(keep->objectID());
    EXPECT_EQ(kept->toOne(label), nullptr);
    t->save();

    auto fresh = container->newBackgroundContext();
    EXPECT_TRUE(fresh->fetch(request("Part")).empty());
    // Parts are gone and Labels are not Nodes, so only keep and the shelf remain under Node.
    EXPECT_EQ(fresh->fetch(request("Node")).size(), 2u); // the kept box and the shelf
    EXPECT_TRUE(fresh->fetch(request("Label")).empty());
    EXPECT_EQ(fresh->fetch(request("Box")).size(), 1u);
    EXPECT_EQ(fresh->existingObject(keep->objectID())->toOne(label), nullptr);
    // The shelf's ordered list lost b when b was deleted and kept only "keep".
    EXPECT_EQ(names(fresh->existingObject(shelf->objectID())->toMany(boxes)),
              (std::vector<std::string>{"keep"}));
    // No context can find a deleted record by its old identifier.
    EXPECT_EQ(fresh->existingObject(b->objectID()), nullptr);
}

// The object b keeps its pointer across the save, but its identifier changes from temporary to
// permanent.
TEST_F(Store, IdentifiersAreTemporaryUntilSavedAndThenWorkInEveryContext) {
    auto container = open();
    auto t = container->newBackgroundContext();
    ManagedObject* b = box(*t, "b");
    const ObjectID temporary = b->objectID();
    EXPECT_TRUE(temporary.isTemporary());
    // A temporary identifier exists only in the context that made it, so the view context finds
    // nothing for it.
    EXPECT_EQ(container->viewContext().existingObject(temporary), nullptr);
    t->save();
    const ObjectID permanent = b->objectID();
    EXPECT_FALSE(permanent.isTemporary());
    // The permanent identifier's entity has Node as its root. The view context still builds the
    // object as the concrete entity Box.
    EXPECT_EQ(&permanent.entity()->root(), container->model().entity("Node"));
    ManagedObject* inView = container->viewContext().existingObject(permanent);
    ASSERT_NE(inView, nullptr);
    EXPECT_EQ(inView->entity().name(), "Box");
    EXPECT_EQ(inView->objectID(), permanent);
    // An identifier whose record is gone finds nothing.
    t->deleteObject(b);
    t->save();
    // After the save that deletes it, b reports deleted and no longer belongs to t.
    EXPECT_TRUE(b->isDeleted());
    EXPECT_EQ(b->managedObjectContext(), nullptr);
    EXPECT_EQ(container->newBackgroundContext()->existingObject(permanent), nullptr);
}

// Both background contexts read b from the store before either one saves.
TEST_F(Store, TheLaterOfTwoConflictingSavesFailsAndChangesNothing) {
    auto container = open();
    auto& c = container->viewContext();
    ManagedObject* b = box(c, "b");
    c.save();
    auto first = container->newBackgroundContext();
    auto second = container->newBackgroundContext();
    first->existingObject(b->objectID())->setAttribute(marked, true);
    ManagedObject* mine = second->existingObject(b->objectID());
    mine->setAttribute(testmodel::name, std::string("second"));
    box(*second, "new in second");
    // The first save wins. The second changed the same record after reading an older state of it,
    // so its save must fail.
    first->save();
    try {
        second->save();
        FAIL() << "the second save should conflict";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::conflict);
        // The message names the entity and the record's key from the permanent identifier.
        EXPECT_EQ(std::string(e.what()), "Could not save: the Box record " +
                                             std::to_string(b->objectID().key()) +
                                             " was changed or deleted by another save since it was read.");
    }
    // The failed save keeps all of second's changes pending, including the new box, so it can be
    // retried.
    EXPECT_TRUE(second->hasChanges());
    auto fresh = container->newBackgroundContext();
    // Nothing of the second save reached the store: there is no "new in second" and no rename, and
    // first's flag is there.
    EXPECT_EQ(names(fresh->fetch(request("Node"))), (std::vector<std::string>{"b"}));
    EXPECT_TRUE(fresh->fetch(request("Node"))[0]->flagAttribute(marked));

    // Deleting a record another save changed conflicts too; with the overwrite policy this context wins.
    auto third = container->newBackgroundContext();
    third->deleteObject(third->existingObject(b->objectID()));
    auto fourth = container->newBackgroundContext();
    fourth->existingObject(b->objectID())->setAttribute(count, 7);
    fourth->save();
    // Third's delete conflicts with fourth's update and throws. The record stays in the store.
    EXPECT_THROW(third->save(), Error);
    // Under overwrite, second's save now succeeds even though first and fourth have both changed
    // the record since second read it. Its rename and its new box are both written.
    second->setMergePolicy(MergePolicy::overwrite);
    second->save();
    auto last = container->newBackgroundContext();
    EXPECT_EQ(names(last->fetch(request("Node", std::nullopt, {{"name", true}}))),
              (std::vector<std::string>{"new in second", "second"}));
}

// A value of the store's own goes in with the records of the save that set it, or not at all: a
// save that fails writes neither, and the value waits in the context for its next save.
TEST_F(Store, AStoresOwnValueIsSavedWithTheRecordsOfItsSaveOrNotAtAll) {
    auto container = open();
    auto& c = container->viewContext();
    ManagedObject* b = box(c, "b");
    c.save();
    // Nothing has stored this key yet, so the read gives none rather than an empty string.
    EXPECT_EQ(c.storeMetadata("filled"), std::nullopt);
    // Setting these two keys throws invalid_argument, and the failed call leaves the context with
    // no pending change.
    EXPECT_THROW(c.setStoreMetadata("model", "Other"), std::invalid_argument);
    EXPECT_THROW(c.setStoreMetadata("fingerprint", "0"), std::invalid_argument);
    EXPECT_FALSE(c.hasChanges());

    // A save that conflicts stores neither its record nor its value.
    auto first = container->newBackgroundContext();
    auto second = container->newBackgroundContext();
    first->existingObject(b->objectID())->setAttribute(marked, true);
    second->existingObject(b->objectID())->setAttribute(count, 3);
    box(*second, "with the value");
    // The value is pending in second together with second's record changes, and second reads its
    // own unsaved value back.
    second->setStoreMetadata("filled", "1");
    EXPECT_EQ(second->storeMetadata("filled"), "1") << "the context sees its unsaved value";
    first->save();
    // The save conflicts on b, so neither the new box nor "filled" is written: a new context sees
    // no value and only "b".
    EXPECT_THROW(second->save(), Error);
    EXPECT_EQ(container->newBackgroundContext()->storeMetadata("filled"), std::nullopt);
    EXPECT_EQ(names(container->newBackgroundContext()->fetch(request("Box"))),
              (std::vector<std::string>{"b"}));

    // With overwrite the same pending changes save: the box, the count and the value together. The
    // view context c, which never set the key, reads "1" afterwards.
    second->setMergePolicy(MergePolicy::overwrite);
    second->save();
    EXPECT_FALSE(second->hasChanges());
    EXPECT_EQ(c.storeMetadata("filled"), "1");

    // A save of a value alone, then another store's container sees the last one.
    auto third = container->newBackgroundContext();
    third->setStoreMetadata("filled", "2");
    // A pending metadata value counts as a change on its own, with no record changes.
    EXPECT_TRUE(third->hasChanges());
    third->save();
    // The first container is destroyed before a new one opens the file, so the value "2" is read
    // back from the file.
    container.reset();
    EXPECT_EQ(open()->viewContext().storeMetadata("filled"), "2");
}

TEST_F(Store, ViewContextMergesBackgroundSavesAndRefreshesTheRecordsItHolds) {
    auto container = open();
    auto& view = container->viewContext();
    // The view context takes in the saves of background contexts and overwrites its own objects
    // with the saved state.
    view.setAutomaticallyMergesChangesFromParent(true);
    view.setMergePolicy(MergePolicy::overwrite);
    ManagedObject* b = box(view, "before");
    ManagedObject* gone = box(view, "gone");
    view.save();
    ASSERT_EQ(b->toMany(parts).size(), 0u);

    // inserted, updated and deleted identifiers from the last save seen. saves is atomic because
    // the comment at 451 says the saving thread posts the notification.
    std::vector<ObjectID> saved[3];
    std::atomic<int> saves{0};
    const auto token = notifications::Center::defaultCenter().addObserver(
        didSaveNotification, nullptr, nullptr, [&](const notifications::Notification& n) {
            // The observer listens to every context's saves and skips the view context's own.
            if (n.object == &view)
                return;
            const auto changes =
                std::any_cast<std::shared_ptr<const SaveNotification>>(n.userInfo.at(changesKey));
            saved[0] = changes->inserted;
            saved[1] = changes->updated;
            saved[2] = changes->deleted;
            ++saves;
        });
    int changes = 0;
    // Counts object-change notifications posted for the view context, one per merge.
    const auto merged = notifications::Center::defaultCenter().addObserver(
        objectsDidChangeNotification, &view, nullptr, [&](const notifications::Notification&) { ++changes; });

    // The background task works in a context of its own, so it is given identifiers, not the view
    // context's pointers.
    const ObjectID id = b->objectID(), goneID = gone->objectID();
    container->performBackgroundTask([id, goneID](ManagedObjectContext& t) {
        ManagedObject* mine = t.existingObject(id);
        mine->setAttribute(testmodel::name, std::string("after"));
        mine->addToMany(parts, t.insert("Part"));
        t.deleteObject(t.existingObject(goneID));
        t.save();
    });
    // The merge is queued before the saving thread posts its notification: wait for both.
    ASSERT_TRUE(dispatch::runMainQueueUntil([&] { return changes == 1 && saves.load() == 1; }));
    EXPECT_EQ(saved[0].size(), 1u);                       // the part
    EXPECT_EQ(saved[1], (std::vector<ObjectID>{id}));     // the box
    EXPECT_EQ(saved[2], (std::vector<ObjectID>{goneID})); // the other box
    // The merged save is visible through the view context's own objects: b has the new name and
    // the new part, and gone is deleted.
    EXPECT_EQ(b->textAttribute(testmodel::name), "after");
    EXPECT_EQ(b->toMany(parts).size(), 1u);
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_EQ(names(view.fetch(request("Box"))), (std::vector<std::string>{"after"}));
    // Both callbacks capture locals by reference, so they are removed before those locals go out
    // of scope.
    notifications::Center::defaultCenter().removeObserver(token);
    notifications::Center::defaultCenter().removeObserver(merged);
}

TEST_F(Store, KeyPathsThatTheEntityDoesNotHaveAreErrors) {
    auto container = open();
    auto& c = container->viewContext();
    // Returns the text of the Error a fetch with this predicate throws, or "no error" when the
    // fetch succeeds.
    const auto message = [&](Predicate p) {
        try {
            c.fetch(request("Box", std::move(p)));
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message(key("colour") == "red"),
              "The key path \"colour\" of the entity Box names no property.");
    // Crossing a to-many relationship is only allowed with ANY; a plain key path through parts is
    // an error.
    EXPECT_EQ(message(key("parts.name") == "x"),
              "The key path \"parts.name\" of the entity Box crosses a to-many relationship without ANY.");
    EXPECT_EQ(message(key("name.size") == 1),
              "The key path \"name.size\" of the entity Box goes on past a value.");
}

TEST_F(Store, AContainerWhoseStoreFailedHasFetchesAndSavesThatFail) {
    // A folder named like a store makes loading fail, and the load reports why.
    fs::create_directories(dir_ / "folder.sqlite");
    auto container = std::make_unique<PersistentContainer>("Shop", model());
    container->setStoreDescription({(dir_ / "folder.sqlite").string()});
    std::string failure;
    container->loadPersistentStores(
        [&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
    EXPECT_EQ(failure, "The store at " + (dir_ / "folder.sqlite").string() +
                           " could not be opened: it is a folder, not a regular file.");
    EXPECT_FALSE(container->isLoaded());
    // The view context is still available on a container that did not load. Fetching through it
    // fails with storeNotLoaded.
    auto& c = container->viewContext();
    try {
        c.fetch(request("Box"));
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::storeNotLoaded);
        EXPECT_STREQ(e.what(), "The store is not loaded.");
    }
    // Inserting still works in memory, but the save throws.
    box(c, "b");
    EXPECT_THROW(c.save(), Error);
}

} // namespace

namespace {

using namespace persistence;
namespace fs = std::filesystem;
using process::testing::ChildProcess;

// Reads the whole file as bytes, so two reads can be compared for equality.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReadOnlyStore : public Store {
protected:
    // The load's failure, or "" when it loaded.
    std::string openReadOnly(std::unique_ptr<PersistentContainer>& container) {
        // The container is returned through the reference, so the caller keeps it even when the
        // load fails and can test isLoaded or fetch through it.
        container = std::make_unique<PersistentContainer>("Shop", testmodel::model());
        StoreDescription description{path_};
        description.readOnly = true;
        container->setStoreDescription(description);
        std::string failure;
        container->loadPersistentStores(
            [&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
        return failure;
    }
};

TEST_F(ReadOnlyStore, AMissingOrEmptyFileFailsAndIsNeitherCreatedNorMadeAStore) {
    std::unique_ptr<PersistentContainer> container;
    // A read-only open of a missing file fails with SQLite's message and does not create the file.
    EXPECT_EQ(openReadOnly(container), "The store at " + path_ + " could not be opened: unable to open database file");
    EXPECT_FALSE(container->isLoaded());
    EXPECT_FALSE(fs::exists(path_));

    { std::ofstream(path_, std::ios::binary); }
    // An empty file opens at the SQLite level but holds no store of this model yet. Loading fails,
    // the file stays at zero bytes, and fetches throw.
    EXPECT_EQ(openReadOnly(container),
              "The store at " + path_ + " could not be opened: The file holds no store of the model \"Shop\" yet.");
    EXPECT_EQ(fs::file_size(path_), 0u);
    EXPECT_THROW(container->viewContext().fetch(request("Box")), Error);
}

TEST_F(ReadOnlyStore, ReadsAStoreWhileItsWriterHasItOpenAndAfterwardsWithoutChangingIt) {
    auto writer = open();
    box(writer->viewContext(), "first");
    writer->viewContext().save();

    std::unique_ptr<PersistentContainer> reader;
    // The reader loads while the writer container still has the store open.
    ASSERT_EQ(openReadOnly(reader), "");
    auto context = reader->newBackgroundContext();
    EXPECT_EQ(names(context->fetch(request("Box"))), std::vector<std::string>{"first"});

    box(writer->viewContext(), "second");
    writer->viewContext().save();
    // The reader's context was not remade, yet its fetch sees the writer's later save.
    EXPECT_EQ(names(context->fetch(request("Box", std::nullopt, {{"name", true}}))),
              (std::vector<std::string>{"first", "second"}));

    // A save through the reader fails with SQLite's own words and writes nothing.
    box(*context, "third");
    try {
        context->save();
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::sqlite);
        EXPECT_NE(std::string(e.what()).find("readonly"), std::string::npos) << e.what();
    }
    // The context, reader and writer are released in that order. The main queue is then run until
    // idle, so nothing queued by them remains when the file is read.
    context.reset();
    reader.reset();
    writer.reset();
    dispatch::runMainQueueUntilIdle();

    // The writer is gone (its log folded into the file): the reader opens it as it is and leaves it so.
    const std::string before = fileBytes(path_);
    ASSERT_EQ(openReadOnly(reader), "");
    EXPECT_EQ(names(reader->newBackgroundContext()->fetch(request("Box", std::nullopt, {{"name", true}}))),
              (std::vector<std::string>{"first", "second"}));
    reader.reset();
    EXPECT_EQ(fileBytes(path_), before);
}

// What a reader leaves beside the store, and where it can read: the writer gone (its log folded into
// the file and removed), the writer running with a live log, and a writer that stopped without
// folding its log in; each in a folder the reader may write and in one it may not.
class ReadOnlyStoreFolder : public ReadOnlyStore {
protected:
    // Sorted file names, so the comparisons do not depend on directory order.
    std::vector<std::string> entries(const fs::path& folder) const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }
    // The boxes a new read-only container over `path` reads, by name; "<not loaded: ...>" when it
    // does not load.
    std::vector<std::string> readBoxes(const std::string& path) {
        // A new container on every call, so each read loads the store afresh, as a new reader
        // would.
        auto reader = std::make_unique<PersistentContainer>("Shop", testmodel::model());
        StoreDescription description{path};
        description.readOnly = true;
        reader->setStoreDescription(description);
        std::string failure;
        // An empty failure text means the load succeeded.
        reader->loadPersistentStores([&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
        if (!failure.empty())
            return {"<not loaded: " + failure + ">"};
        return names(reader->newBackgroundContext()->fetch(request("Box", std::nullopt, {{"name", true}})));
    }
    // All the names go in as unsaved inserts in the writer's view context, then one save writes
    // them together.
    void saveBoxes(PersistentContainer& writer, std::initializer_list<const char*> boxes) {
        for (const char* name : boxes)
            box(writer.viewContext(), name);
        writer.viewContext().save();
    }
    // Starts a writer in a process of its own that saves two boxes, "w0" and "w1", and keeps the
    // store open, its log live, until its input is closed; none when it did not save.
    std::unique_ptr<ChildProcess> holdingWriter() {
        // stdout is captured so readUntil can see the writer's "saved" line. The input pipe lets
        // the test tell the writer when to close.
        ChildProcess::Options options;
        options.captured = {STDOUT_FILENO};
        options.input = true;
        auto writer = std::make_unique<ChildProcess>(
            std::vector<std::string>{PERSISTENCE_TEST_WRITER, "hold", path_, "2"}, options);
        // Waits up to 120 seconds for one line. Any other answer is a failure, and nullptr is
        // returned so the caller's ASSERT_TRUE stops the test.
        if (const std::string line = writer->readUntil("\n", std::chrono::seconds(120)); line != "saved\n") {
            ADD_FAILURE() << "the writer said: " << line;
            return nullptr;
        }
        return writer;
    }
    // Lets the writer close the store and waits until it has.
    static void stop(ChildProcess& writer) {
        // The writer holds the store until its input closes, so closing it must come before the
        // wait or the wait would not end.
        writer.closeInput();
        writer.wait();
    }
    // Lets no one but root write the folder, as long as the test runs.
    void closeFolder(const fs::path& folder) { fs::permissions(folder, fs::perms(0555)); }
    void TearDown() override {
        // dir_ may have been closed to 0555. It is opened again before the base TearDown removes
        // it, since entries cannot be removed from a folder that cannot be written.
        fs::permissions(dir_, fs::perms(0755));
        ReadOnlyStore::TearDown();
    }
};

TEST_F(ReadOnlyStoreFolder, AStoreWhoseWriterIsGoneIsReadAsItIsAndNothingIsLeftBesideIt) {
    {
        auto writer = open();
        saveBoxes(*writer, {"first", "second"});
    }
    // Lets queued work finish after the writer is destroyed, before the folder listing is checked.
    dispatch::runMainQueueUntilIdle();
    ASSERT_EQ(entries(dir_), std::vector<std::string>{"Shop.sqlite"});

    EXPECT_EQ(readBoxes(path_), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"Shop.sqlite"});

    closeFolder(dir_);
    // The reads run without root's rights, so the 0555 folder really cannot be written. The reader
    // must still load and leave nothing beside the store.
    files::testing::asUnprivileged([&] {
        EXPECT_EQ(readBoxes(path_), (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"Shop.sqlite"});
    });
}

TEST_F(ReadOnlyStoreFolder, AReaderSeesEverySaveOfAWriterThatComesAndGoesAndKeepsNoneOfItsFilesAlive) {
    {
        auto writer = open();
        saveBoxes(*writer, {"a"});
    }
    dispatch::runMainQueueUntilIdle();
    auto reader = std::make_unique<PersistentContainer>("Shop", testmodel::model());
    StoreDescription description{path_};
    description.readOnly = true;
    reader->setStoreDescription(description);
    // No load callback is given; isLoaded shows whether the load worked.
    reader->loadPersistentStores(nullptr);
    ASSERT_TRUE(reader->isLoaded());
    // Each read makes a new background context, so nothing is answered from objects a previous
    // read already fetched.
    const auto read = [&] {
        return names(reader->newBackgroundContext()->fetch(request("Box", std::nullopt, {{"name", true}})));
    };
    EXPECT_EQ(read(), std::vector<std::string>{"a"});

    // The writer comes back and saves while the reader stays: the reader sees the saves in its log.
    auto writer = open();
    saveBoxes(*writer, {"b"});
    EXPECT_EQ(read(), (std::vector<std::string>{"a", "b"}));
    saveBoxes(*writer, {"c"});
    EXPECT_EQ(read(), (std::vector<std::string>{"a", "b", "c"}));

    // The writer quits: nothing of the reader's keeps its log and index beside the store.
    writer.reset();
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"Shop.sqlite"});
    EXPECT_EQ(read(), (std::vector<std::string>{"a", "b", "c"}));

    // A file changed since the reader last read it alone is read anew, not from what it kept.
    writer = open();
    saveBoxes(*writer, {"d"});
    writer.reset();
    dispatch::runMainQueueUntilIdle();
    EXPECT_EQ(read(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(entries(dir_), std::vector<std::string>{"Shop.sqlite"});
}

TEST_F(ReadOnlyStoreFolder, AStoreIsReadWithItsLiveOrLeftOverLogInAFolderTheReaderCannotWrite) {
    // The writer process stays running, so the store has its live log and index beside it.
    const std::unique_ptr<ChildProcess> writer = holdingWriter();
    ASSERT_TRUE(writer);
    ASSERT_EQ(entries(dir_), (std::vector<std::string>{"Shop.sqlite", "Shop.sqlite-shm", "Shop.sqlite-wal"}));
    // What a writer that stopped at this point without closing leaves: the store, its log and index.
    const fs::path left = dir_ / "left";
    fs::create_directory(left);
    // Copies the store, its log and its index while the writer still runs: the state a writer that
    // stopped here without closing would leave.
    for (const char* suffix : {"", "-wal", "-shm"})
        fs::copy_file(path_ + suffix, left / (std::string("Shop.sqlite") + suffix));
    // The listing is taken while left can still be read freely, to compare against after the
    // reads.
    const std::vector<std::string> leftFiles = entries(left);

    closeFolder(dir_);
    closeFolder(left);
    files::testing::asUnprivileged([&] {
        // Both the live store and the copied one are read with their logs in folders the reader
        // cannot write, and the copied folder is left as it was.
        EXPECT_EQ(readBoxes(path_), (std::vector<std::string>{"w0", "w1"}));
        EXPECT_EQ(readBoxes((left / "Shop.sqlite").string()), (std::vector<std::string>{"w0", "w1"}));
        EXPECT_EQ(entries(left), leftFiles);
    });
    stop(*writer);
    // left is made writable again both for this read and so TearDown can remove it, since TearDown
    // only opens dir_.
    fs::permissions(left, fs::perms(0755));
    // Even where it could write, the reader neither folds the copied log into the file nor removes
    // or adds any file.
    EXPECT_EQ(readBoxes((left / "Shop.sqlite").string()), (std::vector<std::string>{"w0", "w1"}));
    EXPECT_EQ(entries(left), leftFiles);
}

// A writer that stopped without folding its log in, and whose index was removed since: a reader
// needs the index to read the log. Where it may write it makes the index and leaves it (as the
// writer would have); where it may not, it reads nothing and says why.
TEST_F(ReadOnlyStoreFolder, ALeftOverLogWithoutItsIndexIsReadWhereTheIndexCanBeMadeAndNamedWhereNot) {
    const std::unique_ptr<ChildProcess> writer = holdingWriter();
    ASSERT_TRUE(writer);
    // Each folder gets the store and its log but no index, copied while the writer still has the
    // log live.
    const fs::path writable = dir_ / "open", closed = dir_ / "closed";
    for (const fs::path& folder : {writable, closed}) {
        fs::create_directory(folder);
        for (const char* suffix : {"", "-wal"})
            fs::copy_file(path_ + suffix, folder / (std::string("Shop.sqlite") + suffix));
    }
    stop(*writer);

    // Where it can write, the reader makes the missing index, reads the log's boxes, and leaves
    // the index in place.
    EXPECT_EQ(readBoxes((writable / "Shop.sqlite").string()), (std::vector<std::string>{"w0", "w1"}));
    EXPECT_EQ(entries(writable),
              (std::vector<std::string>{"Shop.sqlite", "Shop.sqlite-shm", "Shop.sqlite-wal"}));

    closeFolder(closed);
    closeFolder(dir_);
    files::testing::asUnprivileged([&] {
        const std::string store = (closed / "Shop.sqlite").string();
        EXPECT_EQ(readBoxes(store), std::vector<std::string>{
                                        "<not loaded: The store at " + store +
                                        " could not be opened: its last saves are in its log "
                                        "\"Shop.sqlite-wal\", which cannot be read without "
                                        "\"Shop.sqlite-shm\" beside it; that file is missing and cannot be "
                                        "made there (Permission denied).>"});
        // The failed load leaves the closed folder with just the store and its log.
        EXPECT_EQ(entries(closed), (std::vector<std::string>{"Shop.sqlite", "Shop.sqlite-wal"}));
    });
    // Reopened so TearDown can remove the folder's files.
    fs::permissions(closed, fs::perms(0755));
}

TEST_F(ReadOnlyStore, AStoreOfAnotherModelFailsToLoad) {
    {
        // A writable container over the test model creates the store file; with no callback, a
        // load failure is not checked here.
        auto c = std::make_unique<PersistentContainer>("Shop", testmodel::model());
        c->setStoreDescription({path_});
        c->loadPersistentStores(nullptr);
    }
    // Lets queued work of the destroyed container finish before another container opens the file.
    dispatch::runMainQueueUntilIdle();
    // changedModel has the same name "Shop", so the load fails with the message about another
    // version of the model rather than about another model.
    auto container = std::make_unique<PersistentContainer>("Shop", testmodel::changedModel());
    StoreDescription description{path_};
    description.readOnly = true;
    container->setStoreDescription(description);
    std::string failure;
    container->loadPersistentStores([&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
    EXPECT_EQ(failure, "The store at " + path_ +
                           " could not be opened: The store was made by another version of the model \"Shop\".");
    EXPECT_FALSE(container->isLoaded());
}

} // namespace
