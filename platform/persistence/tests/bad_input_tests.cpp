// Tests of store files that cannot be opened (not a database, another model, locked) and of other
// processes on one file: a reader sees a writer's saves, and a writer killed during a save leaves
// the store as it was before.
#include "test_model.h"

#include "platform/persistence/container.h"
#include "platform/persistence/error.h"
#include "platform/fs/testing/test_folder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

using namespace persistence;
namespace fs = std::filesystem;

std::string bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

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
        container = std::make_unique<PersistentContainer>("Shop", std::move(m));
        container->setStoreDescription({path_.string(), busy});
        std::string failure;
        container->loadPersistentStores(
            [&](const StoreDescription&, const Error* e) { failure = e ? e->what() : ""; });
        return failure;
    }

    std::size_t boxCount(PersistentContainer& container) {
        FetchRequest r;
        r.entityName = "Box";
        return container.newBackgroundContext()->fetch(r).size();
    }

    // Starts the writer process; its standard output is read through the returned descriptor.
    pid_t spawnWriter(const std::string& mode, int count, int& output) {
        int pipeEnds[2];
        EXPECT_EQ(::pipe(pipeEnds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string countText = std::to_string(count), path = path_.string();
        const char* argv[] = {PERSISTENCE_TEST_WRITER, mode.c_str(), path.c_str(), countText.c_str(),
                              nullptr};
        pid_t pid = 0;
        EXPECT_EQ(
            posix_spawn(&pid, PERSISTENCE_TEST_WRITER, &actions, nullptr, const_cast<char**>(argv), environ),
            0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        output = pipeEnds[0];
        return pid;
    }

    static std::string readLine(int fd) {
        std::string line;
        char c;
        while (::read(fd, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }

    fs::path dir_;
    fs::path path_;
};

TEST_F(BadInput, AFileThatIsNotADatabaseIsReportedAndLeftAlone) {
    const std::string text = std::string("This is a text file, not a store.\n") + std::string(200, '-');
    std::ofstream(path_, std::ios::binary) << text;
    std::unique_ptr<PersistentContainer> container;
    EXPECT_EQ(openError(container),
              "The store at " + path_.string() + " could not be opened: file is not a database");
    EXPECT_FALSE(container->isLoaded());
    EXPECT_EQ(bytes(path_), text);
    EXPECT_FALSE(fs::exists(path_.string() + "-wal"));
}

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
    sqlite3* locker = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &locker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(locker, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; DELETE FROM \"Node\";",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::unique_ptr<PersistentContainer> container;
    EXPECT_EQ(openError(container, testmodel::model(), std::chrono::milliseconds(50)),
              "The store at " + path_.string() + " could not be opened: database is locked");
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
    struct Case {
        const char* name;
        const char* suffix; // where the odd file lies: the store itself, or beside it
        std::function<void(const std::string&)> make;
        std::string reason;
    };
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
    for (const bool readOnly : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (readOnly ? ", read only" : ", read and written"));
            fs::remove_all(dir_);
            fs::create_directories(dir_);
            if (*c.suffix != '\0') {
                std::unique_ptr<PersistentContainer> container;
                ASSERT_EQ(openError(container), "");
                container->viewContext().insert("Box");
                container->viewContext().save();
            }
            dispatch::runMainQueueUntilIdle();
            const std::string odd = path_.string() + c.suffix;
            c.make(odd);
            const std::string before = *c.suffix != '\0' ? bytes(path_) : "";

            std::string failure;
            std::atomic<bool> done = false;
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
            const bool waited = !done;
            // Whatever waits on the FIFO is let go: its other end is opened, and closed.
            while (!done) {
                const int end = ::open(odd.c_str(), O_WRONLY | O_NONBLOCK);
                if (end >= 0)
                    ::close(end);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            opening.join();
            EXPECT_FALSE(waited) << "the opening waited on the FIFO";
            EXPECT_EQ(failure, "The store at " + path_.string() + " could not be opened: " + c.reason);
            std::vector<std::string> names;
            for (const auto& entry : fs::directory_iterator(dir_))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            if (*c.suffix == '\0') {
                EXPECT_EQ(names, std::vector<std::string>{"Shop.sqlite"});
            } else {
                EXPECT_EQ(names,
                          (std::vector<std::string>{"Shop.sqlite", std::string("Shop.sqlite") + c.suffix}));
                EXPECT_EQ(bytes(path_), before);
            }
        }
    }
}

TEST_F(BadInput, AReaderProcessSeesWhatAWriterProcessSaved) {
    std::unique_ptr<PersistentContainer> reader;
    ASSERT_EQ(openError(reader), "");
    EXPECT_EQ(boxCount(*reader), 0u);
    int output = -1;
    const pid_t pid = spawnWriter("write", 25, output);
    EXPECT_EQ(readLine(output), "saved");
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(boxCount(*reader), 25u);
}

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
    int output = -1;
    const pid_t pid = spawnWriter("bigsave", 100000, output);
    ASSERT_EQ(readLine(output), "ready");
    // The save is under way once its pages start to reach the log.
    const auto start = fs::exists(wal) ? fs::file_size(wal) : 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool killed = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(wal) && fs::file_size(wal) > start + 512 * 1024) {
            killed = ::kill(pid, SIGKILL) == 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(output);
    ASSERT_TRUE(killed);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer finished its save before it could be killed";
    container.reset();
    ASSERT_EQ(openError(container), "");
    EXPECT_EQ(boxCount(*container), 3u);
    // And the store still takes saves.
    auto c = container->newBackgroundContext();
    c->insert("Box");
    c->save();
    EXPECT_EQ(boxCount(*container), 4u);
}

} // namespace
