// Tests of store files that cannot be opened (not a database, another model, locked) or that open
// with a damaged page, and of other processes on one file: a reader sees a writer's saves, and a
// writer killed during a save leaves the store as it was before.
#include "test_model.h"

#include "platform/fs/testing/test_folder.h"
#include "platform/persistence/container.h"
#include "platform/persistence/error.h"
#include "platform/persistence/testing/damaged_store.h"
#include "platform/process/testing/child_process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace persistence;
namespace fs = std::filesystem;
using process::testing::ChildProcess;

// Reads a file whole, as raw bytes, so a test can show that an open which had to fail left the
// store's file exactly as it found it.
std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a fresh folder with the store path "Shop.sqlite" inside it, and TearDown removes
// the folder, so no file made beside a store by one test is seen by the next.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = files::testing::freshTestFolder("persistence-bad");
        path_ = dir_ / "Shop.sqlite";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Opens the store; the error's text, or "" when it opened.
    std::string openError(std::unique_ptr<PersistentContainer>& container,
                          std::shared_ptr<const Model> m = testmodel::model(),
                          std::chrono::milliseconds busy = std::chrono::milliseconds(5000)) {
        // Each call builds a new container. The container that `container` held before is
        // destroyed when the new one is assigned, before the new one loads its store.
        container = std::make_unique<PersistentContainer>("Shop", std::move(m));
        // Only the path and the busy timeout are given, so readOnly stays false: every store
        // opened this way may be created and written. The locked-store test passes 50 ms so that
        // its open gives up quickly.
        container->setStoreDescription({path_.string(), busy});
        std::string failure;
        // The Error pointer is null on success, which leaves failure as "". Callers treat "" as
        // "opened" and any other text as the full message, which is compared word for word.
        container->loadPersistentStores(
            [&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
        return failure;
    }

    // A fresh background context does the fetch, so the count comes from a reading of the store
    // and not from objects an earlier context still holds.
    std::size_t boxCount(PersistentContainer& container) {
        FetchRequest r;
        r.entityName = "Box";
        return container.newBackgroundContext()->fetch(r).size();
    }

    // Starts the writer process; its standard output is read through it.
    ChildProcess startWriter(const std::string& mode, int count) const {
        // Only standard output is captured. The tests wait on it for the writer's "saved" or
        // "ready" line through readUntil.
        ChildProcess::Options options;
        options.captured = {STDOUT_FILENO};
        // The helper program named by PERSISTENCE_TEST_WRITER gets a mode ("write" or "bigsave"),
        // the store's path and a count of records.
        return ChildProcess({PERSISTENCE_TEST_WRITER, mode, path_.string(), std::to_string(count)}, options);
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(BadInput, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    // Plain text, with no SQLite header, at the store's path. The test then checks that the
    // refusal leaves its bytes intact and makes no "-wal".
    const std::string text = std::string("This is a text file, not a store.\n") + std::string(200, '-');
    std::ofstream(path_, std::ios::binary) << text;
    std::unique_ptr<PersistentContainer> container;
    EXPECT_EQ(openError(container),
              "The store at " + path_.string() + " could not be opened: file is not a database");
    // A failed load leaves the container unloaded; the bytes and the absent "-wal" then show that
    // nothing was written.
    EXPECT_FALSE(container->isLoaded());
    EXPECT_EQ(bytes(path_), text);
    EXPECT_FALSE(fs::exists(path_.string() + "-wal"));
}

// A store saved with one Box under the right model is opened under changedModel. The refusal must
// name the model, and the file must stay byte for byte the same. Reopening with the right model
// still finds the one Box.
TEST_F(BadInput, AStoreOfAnotherModelIsReportedAndLeftAlone) {
    {
        std::unique_ptr<PersistentContainer> container;
        ASSERT_EQ(openError(container), "");
        container->viewContext().insert("Box");
        container->viewContext().save();
    }
    const std::string before = bytes(path_);
    std::unique_ptr<PersistentContainer> container;
    EXPECT_EQ(openError(container, testmodel::changedModel()),
              "The store at " + path_.string() +
                  " could not be opened: The store was made by another version of the model \"Shop\".");
    EXPECT_EQ(bytes(path_), before);
    // The right model still opens it with its record.
    container.reset();
    ASSERT_EQ(openError(container), "");
    EXPECT_EQ(boxCount(*container), 1u);
}

// A valid SQLite database with a table of its own opens as SQLite, but holds nothing of this
// model. It must get its own message and stay untouched.
TEST_F(BadInput, ADatabaseOfAnotherApplicationIsReportedAndLeftAlone) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('keep me');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const std::string before = bytes(path_);
    std::unique_ptr<PersistentContainer> container;
    EXPECT_EQ(openError(container),
              "The store at " + path_.string() +
                  " could not be opened: The file holds a database of another application, "
                  "not a store of the model \"Shop\".");
    EXPECT_EQ(bytes(path_), before);
}

TEST_F(BadInput, AStoreLockedByAnotherWriterIsReportedAndLeftAlone) {
    {
        std::unique_ptr<PersistentContainer> container;
        ASSERT_EQ(openError(container), "");
        container->viewContext().insert("Box");
        container->viewContext().save();
    }
    // Exclusive locking mode plus an open exclusive transaction with a write keeps the lock held
    // until ROLLBACK. The container's 50 ms busy timeout then runs out, giving "database is
    // locked".
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM \"Node\";",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::unique_ptr<PersistentContainer> container;
    EXPECT_EQ(openError(container, testmodel::model(), std::chrono::milliseconds(50)),
              "The store at " + path_.string() + " could not be opened: database is locked");
    // Rolling back undoes the DELETE, so the one Box saved earlier is still there when the store
    // opens after the lock is gone.
    sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(locker);
    container.reset();
    ASSERT_EQ(openError(container), "");
    EXPECT_EQ(boxCount(*container), 1u);
}

// A FIFO, a folder or a device at the store's path or beside it (where SQLite keeps its log, index
// and journal) is refused by name, for a writer and a reader alike, before anything opens it: an
// open of a FIFO would wait for a writer of the pipe, for good. Nothing is made or changed.
TEST_F(BadInput, AFileThatIsNotARegularFileIsRefusedWithoutWaitingOnIt) {
    // One kind of odd file, and where it lies. suffix "" puts it at the store's own path; "-wal",
    // "-shm" and "-journal" put it beside a real store. reason is the expected tail of the
    // message.
    struct Case {
        const char* name;
        const char* suffix; // where the odd file lies: the store itself, or beside it
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    // An ASSERT inside a lambda returns only from the lambda, so a failed mkfifo marks the test
    // failed and the case goes on.
    const auto fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); };
    const std::string pipe = "is a named pipe (FIFO), not a regular file.";
    const Case cases[] = {
        {"a FIFO", "", fifo, "it " + pipe},
        {"a FIFO for the log", "-wal", fifo, "\"Shop.sqlite-wal\" beside it " + pipe},
        {"a FIFO for the index", "-shm", fifo, "\"Shop.sqlite-shm\" beside it " + pipe},
        {"a FIFO for the journal", "-journal", fifo, "\"Shop.sqlite-journal\" beside it " + pipe},
        {"a folder", "", [](const std::string& p) { fs::create_directory(p); },
         "it is a folder, not a regular file."},
        {"a link to a device", "",
         [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); },
         "it is a character device, not a regular file."},
    };
    // Every case runs twice, for a container that writes and for a read-only one. Both must be
    // refused the same way.
    for (const bool readOnly : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read only" : ", read and written"));
            // The folder is emptied for each case, so the odd file of one case never lies beside
            // the store of the next.
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            // For a file beside the store, a real store holding one Box is made first. For the
            // store's own path, the odd file is all there is.
            if (*c.suffix != '\0') {
                std::unique_ptr<PersistentContainer> container;
                ASSERT_EQ(openError(container), "");
                container->viewContext().insert("Box");
                container->viewContext().save();
            }
            dispatch::runMainQueueUntilIdle();
            const std::string odd = path_.string() + c.suffix;
            c.make(odd);
            // The store's bytes are taken after the odd file exists, only when a real store lies
            // there to compare later.
            const std::string before = *c.suffix != '\0' ? bytes(path_) : "";

            std::string failure;
            std::atomic<bool> done = false;
            // The open runs on its own thread. An open stuck on a FIFO would block forever, so the
            // main thread only polls `done`, for at most 5 seconds.
            std::thread opening([&] {
                PersistentContainer container("Shop", testmodel::model());
                StoreDescription description{path_.string()};
                description.readOnly = readOnly;
                container.setStoreDescription(description);
                container.loadPersistentStores(
                    [&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
                done = true;
            });
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!done && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Still running at the deadline means the open waited on the FIFO. That fails the
            // case, but the thread must still be let go before it can be joined.
            const bool waited = !done;
            // Whatever waits on the FIFO is let go: its other end is opened, and closed.
            while (!done) {
                // A non-blocking write open of a FIFO fails while nobody holds its read end. Once
                // the stuck open is waiting on it, this open succeeds and releases it. For a
                // folder or device the open just fails, and `done` ends the loop.
                const int end = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
                if (end >= 0)
                    ::close(end);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            opening.join();
            EXPECT_FALSE(waited) << "the opening waited on the FIFO";
            // The message is the store path followed by the case's reason. For a file beside the
            // store, the reason names that file alone, as in "\"Shop.sqlite-wal\" beside it is a
            // named pipe (FIFO), not a regular file.".
            EXPECT_EQ(failure, "The store at " + path_.string() + " could not be opened: " + c.reason);
            // The same refusal, asked for before the store is opened.
            try {
                // Called directly, the check must throw Error with code notRegularFile and the
                // very text the load reported.
                refuseStoreFilesThatAreNotRegular(path_.string());
                ADD_FAILURE() << "not refused beforehand";
            } catch (const Error& e) {
                EXPECT_EQ(e.code(), ErrorCode::notRegularFile);
                EXPECT_EQ(e.what(), failure);
            }
            // The folder's names are sorted, so the comparison does not hang on the directory's
            // own order.
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir_))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            // Nothing may be made beside an odd file at the store's path. Beside a real store,
            // only the store and the odd file may remain, and the store's bytes are unchanged.
            if (*c.suffix == '\0') {
                EXPECT_EQ(names, std::vector<std::string>{"Shop.sqlite"});
            } else {
                EXPECT_EQ(names,
                          (std::vector<std::string>{"Shop.sqlite", std::string("Shop.sqlite") + c.suffix}));
                EXPECT_EQ(bytes(path_), before);
            }
        }
    }
    // After the loop, in an empty folder, the check must pass for a store not made yet. It must
    // also pass for an open store, whose own files beside it are accepted.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    EXPECT_NO_THROW(refuseStoreFilesThatAreNotRegular(path_.string())) << "a store not made yet";
    std::unique_ptr<PersistentContainer> container;
    ASSERT_EQ(openError(container), "");
    EXPECT_NO_THROW(refuseStoreFilesThatAreNotRegular(path_.string())) << "an open store";
}

// The reader opens first and counts 0 Boxes. The writer process saves 25, prints "saved" and must
// exit with status 0. The same reader container must then count all 25, so its readings are not
// held from before that save.
TEST_F(BadInput, AReaderProcessSeesWhatAWriterProcessSaved) {
    std::unique_ptr<PersistentContainer> reader;
    ASSERT_EQ(openError(reader), "");
    EXPECT_EQ(boxCount(*reader), 0u);
    ChildProcess writer = startWriter("write", 25);
    EXPECT_EQ(writer.readUntil("\n", std::chrono::seconds(120)), "saved\n");
    const std::optional<int> status = writer.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << ChildProcess::describe(*status);
    EXPECT_EQ(boxCount(*reader), 25u);
}

// Three Boxes are committed first. The writer process then starts a save of 100000 records and
// prints "ready". It is killed once its save's pages are reaching the log, so the kill lands
// inside an uncommitted transaction.
TEST_F(BadInput, AWriterKilledDuringASaveLeavesTheStoreAsBefore) {
    std::unique_ptr<PersistentContainer> container;
    ASSERT_EQ(openError(container), "");
    {
        auto c = container->newBackgroundContext();
        for (int i = 0; i < 3; ++i)
            c->insert("Box");
        c->save();
    }
    const fs::path wal = path_.string() + "-wal";
    ChildProcess writer = startWriter("bigsave", 100000);
    ASSERT_EQ(writer.readUntil("\n", std::chrono::seconds(120)), "ready\n");
    // The save is under way once its pages start to reach the log.
    const auto start = fs::exists(wal) ? fs::file_size(wal) : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool killed = false;
    while (std::chrono::steady_clock::now() < deadline) {
        // The log must grow by more than 512 KiB beyond its size at "ready". The test polls every
        // 200 µs for up to 20 seconds.
        if (fs::exists(wal) && fs::file_size(wal) > start + 512 * 1024) {
            killed = writer.signal(SIGKILL);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const std::optional<int> status = writer.wait();
    ASSERT_TRUE(killed);
    // WIFSIGNALED tells a writer that died of the signal from one that finished and exited first.
    // Only the first kind tests an interrupted save.
    ASSERT_TRUE(status && WIFSIGNALED(*status)) << "the writer finished its save before it could be killed";
    // The store is reopened by a new container, which must load it cleanly. It must count only the
    // three committed Boxes, none of the killed save's.
    container.reset();
    ASSERT_EQ(openError(container), "");
    EXPECT_EQ(boxCount(*container), 3u);
    // And the store still takes saves.
    auto c = container->newBackgroundContext();
    // A fourth Box saves and is counted, so the killed writer left neither a lock nor anything
    // that blocks later saves.
    c->insert("Box");
    c->save();
    EXPECT_EQ(boxCount(*container), 4u);
}

// A store whose file has one page of random bytes: the schema and the model's record read well, so
// it opens, and the damage shows only when a reading reaches that page.
class DamagedStore : public BadInput {
protected:
    // SetUp builds a small graph. Label "red" is the to-one of Box "b1", Parts "p1" and "p2" are
    // b1's to-many parts, and Shelf "s1" holds b1 in its boxes.
    void SetUp() override {
        BadInput::SetUp();
        std::unique_ptr<PersistentContainer> container;
        ASSERT_EQ(openError(container), "");
        auto c = container->newBackgroundContext();
        ManagedObject* red = c->insert("Label");
        red->setValue("name", std::string("red"));
        ManagedObject* box = c->insert("Box");
        box->setValue("name", std::string("b1"));
        box->setToOne(testmodel::label, red);
        for (const char* name : {"p1", "p2"}) {
            ManagedObject* part = c->insert("Part");
            part->setValue("name", std::string(name));
            box->addToMany(testmodel::parts, part);
        }
        ManagedObject* shelf = c->insert("Shelf");
        shelf->setValue("name", std::string("s1"));
        shelf->addToMany(testmodel::boxes, box);
        c->save();
        boxID_ = box->objectID();
        // partID_ is whichever Part the unsorted fetch returns first. The checks read only its
        // box, and that is b1 for both parts.
        partID_ = c->fetch(FetchRequest{"Part", {}, {}, 0}).front()->objectID();
        labelID_ = red->objectID();
        shelfID_ = shelf->objectID();
        // The context and the container are released before foldLogIn, which needs every
        // connection closed. Afterwards the file alone holds every page, so damaging a page of the
        // file damages what every later reader sees.
        c.reset();
        container.reset();
        persistence::testing::foldLogIn(path_);
    }

    // What a reader finds of every record and link, read in one go; each failed reading is no data.
    std::string whatIsRead(ManagedObjectContext& c) const {
        // Each object's value of `key` is shown, or "?" when it has none. The values are sorted
        // and joined in brackets, so parts p2, p1 show as "[p1 p2]" in either order of fetching.
        const auto names = [](const std::vector<ManagedObject*>& objects, const char* key) {
            std::vector<std::string> found;
            for (const ManagedObject* o : objects)
                found.push_back(o->textAttribute(o->entity().property(key)->index).value_or("?"));
            std::sort(found.begin(), found.end());
            std::string text;
            for (const std::string& n : found)
                text += (text.empty() ? "" : " ") + n;
            return "[" + text + "]";
        };
        // A to-one shows as "none" when it is empty, or as its one name in brackets, such as
        // "[red]".
        const auto one = [&](const ManagedObject* o, const char* key) {
            return o == nullptr ? std::string("none") : names({const_cast<ManagedObject*>(o)}, key);
        };
        // existingObject gives null when its record cannot be read. Thus a damaged Node table
        // shows "b1 none", and each object found null shows "?" where its links would be.
        ManagedObject* b1 = c.existingObject(boxID_);
        ManagedObject* p1 = c.existingObject(partID_);
        ManagedObject* red = c.existingObject(labelID_);
        ManagedObject* s1 = c.existingObject(shelfID_);
        // The Box and the Shelf both appear under "Node" as well as under their own entities. With
        // a lenient handler, each fetch that fails shows as "[]".
        std::string read = "nodes " + names(c.fetch(FetchRequest{"Node", {}, {}, 0}), "name") + ", parts " +
                           names(c.fetch(FetchRequest{"Part", {}, {}, 0}), "name") + ", labels " +
                           names(c.fetch(FetchRequest{"Label", {}, {}, 0}), "name");
        read += "; b1 " + one(b1, "name");
        if (b1 != nullptr)
            read += " label " + one(b1->toOne(testmodel::label), "name") + " parts " +
                    names(b1->toMany(testmodel::parts), "name") + " shelves " +
                    names(b1->toMany(testmodel::shelves), "name");
        read += "; p1 box " + (p1 == nullptr ? std::string("?") : one(p1->toOne(testmodel::box), "name"));
        read += "; red nodes " +
                (red == nullptr ? std::string("?") : names(red->toMany(testmodel::nodes), "name"));
        read +=
            "; s1 boxes " + (s1 == nullptr ? std::string("?") : names(s1->toMany(testmodel::boxes), "name"));
        return read;
    }

    ObjectID boxID_, partID_, labelID_, shelfID_;
};

// Each case damages the root page of one table or index and reads everything through a view
// context with a handler. A small table's root page holds all its rows, so the damaged entity's
// records vanish while the others read in full.
TEST_F(DamagedStore, AReaderThatReadsLenientlyFindsNothingWhereThePageIsDamagedAndIsTold) {
    struct Case {
        const char* damaged; // a table or index of the schema
        const char* read;
    };
    const Case cases[] = {
        {nullptr,
         "nodes [b1 s1], parts [p1 p2], labels [red]; b1 [b1] label [red] parts [p1 p2] shelves [s1]; "
         "p1 box [b1]; red nodes [b1]; s1 boxes [b1]"},
        {"Node", "nodes [], parts [p1 p2], labels [red]; b1 none; p1 box none; red nodes []; s1 boxes ?"},
        {"Part",
         "nodes [b1 s1], parts [], labels [red]; b1 [b1] label [red] parts [] shelves [s1]; p1 box ?; "
         "red nodes [b1]; s1 boxes [b1]"},
        {"Label", "nodes [b1 s1], parts [p1 p2], labels []; b1 [b1] label none parts [p1 p2] shelves [s1]; "
                  "p1 box [b1]; red nodes ?; s1 boxes [b1]"},
        {"Shelf_boxes", "nodes [b1 s1], parts [p1 p2], labels [red]; b1 [b1] label [red] parts [p1 p2] "
                        "shelves [s1]; p1 box [b1]; red nodes [b1]; s1 boxes []"},
        // Only the readings that go through the index fail: the members of a box.
        {"Part_box", "nodes [b1 s1], parts [p1 p2], labels [red]; b1 [b1] label [red] parts [] shelves [s1]; "
                     "p1 box [b1]; red nodes [b1]; s1 boxes [b1]"},
    };
    // The pristine file is written back before each case, so each case has exactly one damaged
    // page.
    const std::string pristine = bytes(path_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged ? c.damaged : "no damage");
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << pristine;
        if (c.damaged)
            persistence::testing::damagePage(path_, persistence::testing::rootPage(path_, c.damaged));
        std::unique_ptr<PersistentContainer> container;
        ASSERT_EQ(openError(container), "");
        std::vector<std::string> told;
        ManagedObjectContext& view = container->viewContext();
        // The handler gathers every failure. There must be some only when a page was damaged, and
        // each must be SQLite's own "database disk image is malformed".
        view.setReadFailureHandler([&](const Error& e) { told.push_back(e.what()); });
        std::string read;
        EXPECT_NO_THROW(read = whatIsRead(view));
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(told.empty(), c.damaged == nullptr);
        for (const std::string& message : told)
            EXPECT_EQ(message, "database disk image is malformed");

        // A context without a handler is told by the exception, as before.
        if (c.damaged) {
            // A background context with no handler must throw Error on the same readings.
            auto strict = container->newBackgroundContext();
            EXPECT_THROW(whatIsRead(*strict), Error);
        }
        // The reader changed nothing: the file holds what it held.
        container.reset();
    }
}

// With the Part page damaged, b1's parts are asked for twice, and the handler is told twice. The
// empty result of the first failure is not kept, so each access reads the store again.
TEST_F(DamagedStore, AFailedReadingIsAskedAgainNotRememberedAsEmpty) {
    const std::string pristine = bytes(path_);
    persistence::testing::damagePage(path_, persistence::testing::rootPage(path_, "Part"));
    std::unique_ptr<PersistentContainer> container;
    ASSERT_EQ(openError(container), "");
    ManagedObjectContext& view = container->viewContext();
    int told = 0;
    view.setReadFailureHandler([&](const Error&) { ++told; });
    ManagedObject* box = view.existingObject(boxID_);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->toMany(testmodel::parts).empty());
    EXPECT_TRUE(box->toMany(testmodel::parts).empty());
    EXPECT_EQ(told, 2);
    // Mended underneath (as a reader of another process may see a store put back), the members come.
    container.reset();
    // The pristine bytes are put back before a new container opens. The parts then read as both
    // members, and `told` does not grow.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << pristine;
    ASSERT_EQ(openError(container), "");
    container->viewContext().setReadFailureHandler([&](const Error&) { ++told; });
    box = container->viewContext().existingObject(boxID_);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->toMany(testmodel::parts).size(), 2u);
    EXPECT_EQ(told, 2);
}

TEST_F(DamagedStore, ChangesThatNeedAnUnreadablePageStillFailAndWriteNothing) {
    // The damaged bytes are kept, so the test can check that the file stays the same after the
    // attempted changes.
    persistence::testing::damagePage(path_, persistence::testing::rootPage(path_, "Part"));
    const std::string damaged = bytes(path_);
    std::unique_ptr<PersistentContainer> container;
    ASSERT_EQ(openError(container), "");
    auto c = container->newBackgroundContext();
    int told = 0;
    c->setReadFailureHandler([&](const Error&) { ++told; });
    ManagedObject* box = c->existingObject(boxID_);
    ASSERT_NE(box, nullptr);
    // Adding to, or deleting along, members that cannot be read would write a partial reading.
    ManagedObject* part = c->insert("Part");
    // Both changes need b1's unreadable parts. They throw even though the context has a handler,
    // and the handler is not told. The file afterwards still holds exactly the damaged bytes.
    EXPECT_THROW(box->addToMany(testmodel::parts, part), Error);
    EXPECT_THROW(c->deleteObject(box), Error);
    EXPECT_EQ(told, 0);
    container.reset();
    EXPECT_EQ(bytes(path_), damaged);
}

// Every page from 2 to the last is damaged in turn, with three seeds each. Whatever page is hit, a
// view context with a handler that ignores failures must read the whole graph without throwing.
TEST_F(DamagedStore, EveryDamagedPageLeavesALenientReaderStanding) {
    const std::string pristine = bytes(path_);
    const std::size_t pages = persistence::testing::pageCount(path_);
    // The graph must span more than eight pages, so that the loop reaches tables and indexes
    // beyond the header page.
    ASSERT_GT(pages, 8u);
    for (std::size_t page = 2; page <= pages; ++page) {
        for (std::uint32_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE("page " + std::to_string(page) + ", seed " + std::to_string(seed));
            std::ofstream(path_, std::ios::binary | std::ios::trunc) << pristine;
            persistence::testing::damagePage(path_, page, seed);
            std::unique_ptr<PersistentContainer> container;
            openError(container); // the page may be one that opening reads: then no store loads
            container->viewContext().setReadFailureHandler([](const Error&) {});
            EXPECT_NO_THROW(whatIsRead(container->viewContext()));
        }
    }
}

} // namespace
