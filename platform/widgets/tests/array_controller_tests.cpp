// The array controller over a store: filtering and sorting in memory, a selection that follows the
// records, and re-arrangement after saves of other contexts, as a list view shows it.
#include "platform/widgets/array_controller.h"
#include "platform/widgets/main_queue.h"

#include "platform/persistence/tests/test_model.h"
#include "platform/dispatch/queue.h"
#include "platform/fs/testing/test_folder.h"
#include "platform/persistence/container.h"
#include "platform/log/log.h"

#include <QCoreApplication>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace persistence;
using widgets::ArrayController;

// Each test gets a fresh folder holding one SQLite store of the test model, and the controllers
// read the container's view context.
class ArrayControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The main queue runs from the Qt event loop, so queued work such as merging a background
        // save into the view context happens while QTest::qWaitFor spins that loop.
        widgets::runMainQueueInEventLoop(QCoreApplication::instance());
        folder_ = files::testing::freshTestFolder("array-controller");
        container_ = std::make_unique<PersistentContainer>("Shop", testmodel::model());
        container_->setStoreDescription({(folder_ / "Shop.sqlite").string()});
        container_->loadPersistentStores([](const StoreDescription&, const Error* error) {
            // An ASSERT inside the lambda returns only from the lambda, but the failure still
            // fails the test.
            ASSERT_EQ(error, nullptr) << error->what();
        });
        // Without automatic merging, saves of background tasks would never reach the view context,
        // and the waits for a re-arrangement would time out.
        container_->viewContext().setAutomaticallyMergesChangesFromParent(true);
    }
    void TearDown() override {
        // Pending main-queue blocks run first, so none of them runs after the container and its
        // contexts are destroyed.
        dispatch::runMainQueueUntilIdle();
        container_.reset();
        // The folder is removed only after the container is gone and has let go of the store file.
        std::filesystem::remove_all(folder_);
    }

    // Saves boxes of these names from the view context.
    void addBoxes(std::initializer_list<const char*> names) {
        // Inserted and saved in the view context itself, the boxes need no merge to be seen by a
        // controller bound to that context.
        ManagedObjectContext& context = container_->viewContext();
        for (const char* name : names)
            context.insert("Box")->setValue("name", name);
        context.save();
    }

    // Runs a write in a background task, as every write of the application does.
    void inBackground(std::function<void(ManagedObjectContext&)> write) {
        // The write and its save both run on the background task's context. The view context sees
        // them only once the save is merged, so the tests wait for that.
        container_->performBackgroundTask([write = std::move(write)](ManagedObjectContext& context) {
            write(context);
            context.save();
        });
    }

    static std::vector<std::string> names(const std::vector<ManagedObject*>& objects) {
        std::vector<std::string> result;
        for (const ManagedObject* object : objects)
            result.push_back(*object->value("name").text());
        return result;
    }

    static ManagedObject* named(ManagedObjectContext& context, const char* name) {
        FetchRequest request;
        request.entityName = "Box";
        request.predicate = key("name") == name;
        // at(0) throws when no box has the name, so a bad name fails loudly instead of reading
        // past the end.
        return context.fetch(request).at(0);
    }

    void bind(ArrayController& controller) {
        controller.setEntityName("Node");
        controller.setSortDescriptors({{"name", true}});
        // The context is set after the entity and the sort, and arrangedObjects is already sorted
        // right after bind returns.
        controller.setManagedObjectContext(&container_->viewContext());
    }

    std::filesystem::path folder_;
    std::unique_ptr<PersistentContainer> container_;
};

TEST_F(ArrayControllerTest, FiltersTheFetchedContentInMemoryWithBlocksAndSortDescriptors) {
    addBoxes({"pear", "Apple", "apricot", "plum"});
    ArrayController controller;
    bind(controller);
    EXPECT_EQ(names(controller.arrangedObjects()), (std::vector<std::string>{"Apple", "apricot", "pear", "plum"}));

    struct Case {
        const char* what;
        std::optional<Predicate> filter;
        std::vector<std::string> expected;
    };
    // Each case replaces the previous filter. The filter is applied to the fetched objects in
    // memory, which is why block predicates work alongside key-path comparisons.
    const Case cases[] = {
        {"contains[c]", key("name").contains("AP", true), {"Apple", "apricot"}},
        {"a block, in memory",
         Predicate::block([](const ManagedObject& o) { return o.value("name").text()->size() == 4; }),
         {"pear", "plum"}},
        {"a comparison or a block",
         key("name") == "pear" || Predicate::block([](const ManagedObject& o) { return *o.value("name").text() == "plum"; }),
         {"pear", "plum"}},
        {"NOT endsWith[c]", !key("name").endsWith("UM", true), {"Apple", "apricot", "pear"}},
        {"beginsWith[c] of an empty text matches nothing", key("name").beginsWith("", true), {}},
        {"a key path the entity lacks matches nothing", key("uuid") == "x", {}},
        {"no filter", std::nullopt, {"Apple", "apricot", "pear", "plum"}},
    };
    for (const Case& c : cases) {
        // Setting a filter re-arranges at once: the arranged objects and the model's row count
        // both change with no explicit fetch.
        controller.setFilterPredicate(c.filter);
        EXPECT_EQ(names(controller.arrangedObjects()), c.expected) << c.what;
        EXPECT_EQ(controller.rowCount(), static_cast<int>(c.expected.size())) << c.what;
    }

    // Changing the sort keeps the last filter, which is none here, so descending by name gives all
    // four boxes.
    controller.setSortDescriptors({{"name", false}});
    EXPECT_EQ(names(controller.arrangedObjects()), (std::vector<std::string>{"plum", "pear", "apricot", "Apple"}));
}

// A filter that cannot be evaluated on the objects leaves them out, but says so: once per filter,
// however often the list re-arranges, and again for the next filter that fails.
TEST_F(ArrayControllerTest, AFilterThatFailsOnTheObjectsIsLoggedOncePerFilter) {
    addBoxes({"pear", "plum"});
    std::vector<std::string> logged;
    // Log lines are caught by a sink that is swapped in here, and the previous sink is put back at
    // the end of the test.
    const systemlog::Sink before = systemlog::setSink([&](std::string_view line) { logged.emplace_back(line); });
    ArrayController controller;
    controller.setEntityName("Box");
    controller.setManagedObjectContext(&container_->viewContext());

    controller.setFilterPredicate(key("name") == "pear");
    EXPECT_EQ(controller.filterError(), std::nullopt);
    // "uuid" is not a property of Box, so every object fails this filter and none is arranged.
    controller.setFilterPredicate(key("uuid") == "x");
    // Re-arranging and fetching again with the same failing filter must add no second log line;
    // the check below expects exactly one.
    controller.rearrangeObjects();
    controller.fetch();
    EXPECT_TRUE(controller.arrangedObjects().empty());
    const std::string message = "The key path \"uuid\" of the entity Box names no property.";
    EXPECT_EQ(controller.filterError(), message);
    EXPECT_EQ(logged, std::vector<std::string>{"A filter of the Box list failed on an object: " + message});

    // A filter that evaluates on the objects clears the kept error.
    controller.setFilterPredicate(key("name") == "plum");
    EXPECT_EQ(controller.filterError(), std::nullopt);
    EXPECT_EQ(names(controller.arrangedObjects()), std::vector<std::string>{"plum"});
    // A different failing filter counts as new and is logged once more, bringing the total to two
    // lines.
    controller.setFilterPredicate(key("name.size") == 1);
    EXPECT_EQ(logged.size(), 2u) << "a new failing filter is reported again";
    systemlog::setSink(before);
}

TEST_F(ArrayControllerTest, AListViewReArrangesAfterABackgroundSaveKeepsItsSelectionAndDropsDeletedRows) {
    addBoxes({"b", "c", "d"});
    ArrayController controller;
    bind(controller);
    // The presenter turns an object and a role into the view's data; every role except the display
    // role gets an empty QVariant.
    controller.setPresenter([](const ManagedObject& o, int role) {
        return role == Qt::DisplayRole ? QVariant(QString::fromStdString(*o.value("name").text())) : QVariant();
    });
    QListView view;
    view.setModel(&controller);
    // The view shares the controller's selection model, so clicks in the view set the controller's
    // selection and the controller's changes show in the view.
    view.setSelectionModel(controller.selectionModel());
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.resize(200, 300);
    view.show();

    // The user picks "c" and "d" in the view.
    QSignalSpy selectionChanges(&controller, &ArrayController::selectedObjectsChanged);
    // In the sorted list b, c, d, row 1 is "c" and row 2 is "d"; Control adds the second click to
    // the selection.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(controller.index(1)).center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      view.visualRect(controller.index(2)).center());
    ASSERT_EQ(names(controller.selectedObjects()), (std::vector<std::string>{"c", "d"}));
    selectionChanges.clear();

    // Another context inserts "a" before them and deletes "d".
    inBackground([](ManagedObjectContext& context) {
        context.insert("Box")->setValue("name", "a");
        // The insert and the delete happen in one task and reach the view context with one save.
        context.deleteObject(named(context, "d"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(controller.arrangedObjects()) ==
                                             std::vector<std::string>{"a", "b", "c"}; },
                                5000));
    EXPECT_EQ(names(controller.selectedObjects()), std::vector<std::string>{"c"});
    // "a" sorts first and pushes "c" from row 1 to row 2; the selection follows the record, not
    // the row.
    EXPECT_EQ(controller.selectionIndexes(), std::vector<int>{2});
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows()[0].row(), 2);
    EXPECT_EQ(view.model()->data(view.model()->index(2, 0)).toString(), QStringLiteral("c"));
    // Exactly one report, because "d" left the selected objects; "c" changing rows does not count
    // as a change of selection.
    EXPECT_EQ(selectionChanges.count(), 1); // "d" left the selection

    // A change that leaves the selected record in place keeps the selection without a report.
    selectionChanges.clear();
    // Renaming "b" to "e" sorts it after "c", so "c" moves from row 2 to row 1 while the selected
    // objects stay the same.
    inBackground([](ManagedObjectContext& context) { named(context, "b")->setValue("name", "e"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return names(controller.arrangedObjects()) ==
                                             std::vector<std::string>{"a", "c", "e"}; },
                                5000));
    EXPECT_EQ(names(controller.selectedObjects()), std::vector<std::string>{"c"});
    EXPECT_EQ(view.selectionModel()->selectedRows()[0].row(), 1);
    EXPECT_EQ(selectionChanges.count(), 0);

    // The selected record deleted: the selection is empty and says so.
    inBackground([](ManagedObjectContext& context) { context.deleteObject(named(context, "c")); });
    // Only "a" and "e" remain, so a count of two means the delete has been merged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.arrangedObjects().size() == 2; }, 5000));
    EXPECT_TRUE(controller.selectedObjects().empty());
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(selectionChanges.count(), 1);
}

TEST_F(ArrayControllerTest, AFilterThatHidesTheSelectionDropsItAndSelectionIsByObject) {
    addBoxes({"a", "b", "c"});
    ArrayController controller;
    bind(controller);
    // In a, b, c the object at row 1 is "b".
    ManagedObject* b = controller.objectAt(1);
    // The null in the list is skipped, so only "b" is selected.
    controller.setSelectedObjects({b, nullptr});
    EXPECT_EQ(controller.selectionIndexes(), std::vector<int>{1});
    // ObjectRole gives the object's own pointer as a void*.
    EXPECT_EQ(controller.data(controller.index(1), ArrayController::ObjectRole).value<void*>(), b);

    controller.setFilterPredicate(key("name") != "a");
    // Hiding "a" moves "b" to row 0, and it stays selected there.
    EXPECT_EQ(controller.selectionIndexes(), std::vector<int>{0});
    controller.setFilterPredicate(key("name") != "b");
    // Hiding the selected object takes it out of the selection.
    EXPECT_TRUE(controller.selectedObjects().empty());
    // Out-of-range rows are ignored.
    controller.setSelectionIndexes({-1, 1, 7});
    EXPECT_EQ(names(controller.selectedObjects()), std::vector<std::string>{"c"});
    // Row 2 is past the two arranged rows, and the hidden "b" has no row.
    EXPECT_EQ(controller.objectAt(2), nullptr);
    EXPECT_EQ(controller.rowOf(b), -1);
}

} // namespace
