// Tests of the index's data model: inheritance, find-or-insert, children found before the save,
// import order, tags and delete rules.
#include "index/model/model.h"
#include "platform/dispatch/queue.h"
#include "platform/persistence/container.h"
#include "platform/fs/testing/test_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace orvanta;
using namespace persistence;
namespace fs = std::filesystem;

// No context is kept here: context() hands out a new background context on each call, so a context
// made after a save sees what the store holds.
class Model : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("index-model");
        container_ = std::make_unique<PersistentContainer>(kModelName, orvantaModel());
        container_->setStoreDescription({(dir_ / "Orvanta.sqlite").string()});
        container_->loadPersistentStores(nullptr);
        ASSERT_TRUE(container_->isLoaded());
    }
    void TearDown() override {
        // The container is released and queued main-queue work is run before the store's folder is
        // deleted.
        container_.reset();
        dispatch::runMainQueueUntilIdle();
        fs::remove_all(dir_);
    }
    std::unique_ptr<ManagedObjectContext> context() { return container_->newBackgroundContext(); }

    fs::path dir_;
    std::unique_ptr<PersistentContainer> container_;
};

TEST_F(Model, AFetchOfXcodeEntityReturnsAllFourKindsAndNothingElse) {
    // One record of each of the seven entities is inserted by name. The fetch through the base
    // must return exactly the four sub-entity kinds, and the names are sorted because the request
    // sets no order.
    auto c = context();
    for (const char* kind :
         {"Project", "Workspace", "Playground", "SwiftPackage", "Target", "Package", "Tag"})
        c->insert(kind);
    c->save();
    std::vector<std::string> kinds;
    auto reader = context();
    for (const XcodeEntity* e : reader->fetch(XcodeEntity::fetchRequest()))
        kinds.push_back(e->entity().name());
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"Playground", "Project", "SwiftPackage", "Workspace"}));
}

TEST_F(Model, FindOrInsertReturnsAMatchOrANewRecordWithFlagsOff) {
    auto c = context();
    // Two saved records share the path, so the match is one of them, and finding it must leave the
    // context without changes.
    for (int i = 0; i < 2; ++i)
        insert<Project>(*c)->setPath("/dup");
    c->save();
    auto t = context();
    Project* found = findOrInsert<Project>(key("path") == "/dup", *t);
    EXPECT_EQ(found->path(), "/dup");
    EXPECT_FALSE(t->hasChanges());
    // No match inserts a record with its attributes at their defaults. findOrInsert does not copy
    // the predicate's path into it, and the three flags read false.
    Project* created = findOrInsert<Project>(key("path") == "/new", *t);
    EXPECT_TRUE(created->isInserted());
    EXPECT_EQ(created->path(), std::nullopt);
    EXPECT_FALSE(created->isIgnored());
    EXPECT_FALSE(created->isInFavorites());
    EXPECT_FALSE(created->supportsCatalys());
    // An unsaved record is found again, not inserted twice.
    created->setPath("/new");
    EXPECT_EQ(findOrInsert<Project>(key("path") == "/new", *t), created);
}

TEST_F(Model, FindOrInsertHandsOnAFailedFetchAndInsertsNothing) {
    auto t = context();
    try {
        // bundlePath is no property of Project, so the fetch fails with this message and
        // findOrInsert passes the error on instead of inserting.
        findOrInsert<Project>(key("bundlePath") == "/p", *t);
        FAIL();
    } catch (const persistence::Error& e) {
        EXPECT_STREQ(e.what(), "The key path \"bundlePath\" of the entity Project names no property.");
    }
    // A container whose stores were never loaded fails the fetch as well; afterwards neither
    // context holds changes.
    PersistentContainer unloaded(kModelName, orvantaModel());
    auto u = unloaded.newBackgroundContext();
    EXPECT_THROW(findOrInsert<Project>(key("path") == "/p", *u), persistence::Error);
    EXPECT_FALSE(t->hasChanges());
    EXPECT_FALSE(u->hasChanges());
}

TEST_F(Model, ATargetAddedToAProjectIsFoundByUuidAndProjectBeforeTheSave) {
    auto c = context();
    Project* project = insert<Project>(*c);
    project->setPath("/p");
    c->save();
    auto t = context();
    Project* p = findOrInsert<Project>(key("path") == "/p", *t);
    Target* target = insert<Target>(*t);
    target->setUuid("ABC");
    // Adding the target sets its project inverse at once. The predicate on both uuid and project
    // therefore finds the unsaved target in the same context, and no second Target is made.
    p->addTargetsObject(target);
    EXPECT_EQ(target->project(), p);
    Target* again = findOrInsert<Target>(key("uuid") == "ABC" && key("project") == p, *t);
    EXPECT_EQ(again, target);
    EXPECT_EQ(t->fetch(Target::fetchRequest()).size(), 1u);
}

TEST_F(Model, SortedTargetsFollowTheImportOrderWhateverOrderTheStoreGives) {
    auto c = context();
    Project* project = insert<Project>(*c);
    const Date start = std::chrono::system_clock::now();
    const char* names[] = {"C", "A", "B"};
    // Inserted in the order C, A, B but met by the import in the order A, B, C.
    const int order[] = {2, 0, 1};
    // Each target and package gets its insertion date from start plus its order in milliseconds,
    // so C, A, B get +2, +0, +1 ms. After the save a new context rereads the project, and both
    // sorted lists must come out A, B, C.
    for (int i = 0; i < 3; ++i) {
        Target* t = insert<Target>(*c);
        t->setName(names[i]);
        t->setInsertionDate(start + std::chrono::milliseconds(order[i]));
        project->addTargetsObject(t);
        Package* p = insert<Package>(*c);
        p->setName(names[i]);
        p->setInsertionDate(start + std::chrono::milliseconds(order[i]));
        project->addPackagesObject(p);
    }
    c->save();
    auto reader = context();
    Project* reread = reader->fetch(Project::fetchRequest()).front();
    std::vector<std::string> targets, packages;
    for (const Target* t : reread->sortedTargets())
        targets.push_back(*t->name());
    for (const Package* p : reread->sortedPackages())
        packages.push_back(*p->name());
    EXPECT_EQ(targets, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(packages, (std::vector<std::string>{"A", "B", "C"}));
    // A new project with no targets gives an empty sorted list.
    EXPECT_TRUE(insert<Project>(*c)->sortedTargets().empty());
}

TEST_F(Model, EmptyingATagLeavesItsItemsWithoutATagAndDeletingItDoesToo) {
    auto c = context();
    Tag* tag = insert<Tag>(*c);
    Tag* other = insert<Tag>(*c);
    std::vector<XcodeEntity*> items = {insert<Project>(*c), insert<Playground>(*c), insert<SwiftPackage>(*c)};
    for (XcodeEntity* e : items)
        e->setTag(tag);
    // Retagging the Swift package moves it from tag to other, since setTag keeps Tag::entities in
    // step, which leaves two items under tag.
    items[2]->setTag(other);
    EXPECT_EQ(tag->entities().size(), 2u);
    c->save();

    auto t = context();
    // The tag is reached in the second context through its object ID. Emptying its entities there
    // clears the project's and the playground's tag, while the Swift package keeps other.
    Tag* mine = static_cast<Tag*>(t->existingObject(tag->objectID()));
    mine->setEntities({});
    t->save();
    auto check = context();
    for (const XcodeEntity* e : check->fetch(XcodeEntity::fetchRequest()))
        EXPECT_EQ(e->tag() == nullptr, e->entity().name() != "SwiftPackage") << e->entity().name();

    // Deleting other leaves the Swift package without a tag, and only the emptied tag remains.
    check->deleteObject(check->existingObject(other->objectID()));
    check->save();
    auto last = context();
    for (const XcodeEntity* e : last->fetch(XcodeEntity::fetchRequest()))
        EXPECT_EQ(e->tag(), nullptr);
    EXPECT_EQ(last->fetch(Tag::fetchRequest()).size(), 1u);
}

TEST_F(Model, AnOwnerTakesItsTargetsAndPackagesWithItAndWorkspacesKeepProjectOrder) {
    auto c = context();
    Project* a = insert<Project>(*c);
    Project* b = insert<Project>(*c);
    a->setPath("/a");
    b->setPath("/b");
    SwiftPackage* package = insert<SwiftPackage>(*c);
    for (int i = 0; i < 2; ++i) {
        a->addTargetsObject(insert<Target>(*c));
        a->addPackagesObject(insert<Package>(*c));
        package->addTargetsObject(insert<Target>(*c));
    }
    Workspace* w = insert<Workspace>(*c);
    // b is added before a, and the workspace must hand them back in that order after a reread.
    w->addProjectsObject(b);
    w->addProjectsObject(a);
    c->save();

    auto t = context();
    Workspace* workspace = t->fetch(Workspace::fetchRequest()).front();
    ASSERT_EQ(workspace->projects().size(), 2u);
    EXPECT_EQ(workspace->projects()[0]->path(), "/b");
    Project* projectA = workspace->projects()[1];
    EXPECT_EQ(projectA->workspaces(),
              (std::vector<Workspace*>{workspace})); // written from the workspace side only
    // Deleting project a also deletes its two targets and two packages. The Swift package's two
    // targets stay, and the workspace loses a and keeps b.
    t->deleteObject(projectA);
    t->save();
    auto check = context();
    EXPECT_EQ(check->fetch(Target::fetchRequest()).size(), 2u); // the Swift package's
    EXPECT_TRUE(check->fetch(Package::fetchRequest()).empty());
    EXPECT_EQ(check->fetch(Workspace::fetchRequest()).front()->projects().size(), 1u);
}

} // namespace
