// What the main window's statistics line says after the first run over real stores that cannot be
// opened (cut short, random bytes, another version of the model, read-only, a folder in its
// place) and over an empty file, which becomes a store; and what it names after a run that could
// not read every item.
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/testing/store_fixture.h"
#include "platform/workspace/testing/recording_services.h"

#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::main_window {
namespace {

namespace fs = std::filesystem;
using orvanta::testing::waitUntil;
using State = statistics::StatisticsViewController::State;

class StatisticsLine : public orvanta::testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        preferences_ = std::make_unique<PreferencesImpl>(defaults::UserDefaults::standard());
    }
    void TearDown() override {
        window_.reset();
        orvanta::testing::settle(std::chrono::milliseconds(20));
        StoreFixture::TearDown();
    }

    /// Opens the window on the test's store with `tree_` granted, waits for its first run to end
    /// and gives the statistics line's text; the window must keep its width meanwhile.
    QString firstRun() {
        controller();
        coordinator_ = new CoordinatorViewController(
            CoordinatorContext{controller(), *preferences_, center_, workspace_});
        window_ = std::make_unique<MainWindowController>(coordinator_, center_, workspace_);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        const int width = window_->width();
        EXPECT_TRUE(waitUntil([&] { return !coordinator_->isLoadingInProgress(); }, std::chrono::seconds(30)));
        QApplication::processEvents();
        EXPECT_EQ(window_->width(), width) << "the line never widens the window";
        return coordinator_->statisticsViewController()->progressLabel()->text();
    }

    /// A store with one tag, written and closed, with nothing left in a log beside i
    void makeStore() {
        storeFile_.parent().mkpath();
        {
            persistence::PersistentContainer container(kModelName, orvantaModel());
            container.setStoreDescription({storeFile_.string()});
            container.loadPersistentStores(nullptr);
            ASSERT_TRUE(container.isLoaded());
            auto context = container.newBackgroundContext();
            context->insert<Tag>()->setName(std::string("Work"));
            context->save();
        }
        dispatch::runMainQueueUntilIdle();
        ASSERT_FALSE(fs::exists(storeFile_.string() + "-wal"));
    }

    static void sql(const files::Path& store, const char* statement) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(store.string().c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, statement, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }

    std::string couldNotOpen(const std::string& reason) const {
        return "Indexing error: The store at \u201c" + storeFile_.string() + "\u201d cannot be read: " +
               reason;
    }

    std::unique_ptr<PreferencesImpl> preferences_;
    notifications::Center center_;
    workspace::testing::RecordingServices workspace_;
    CoordinatorViewController* coordinator_ = nullptr;
    std::unique_ptr<MainWindowController> window_;
};

TEST_F(StatisticsLine, AStoreThatCannotBeOpenedIsNamedWithItsReason) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string line;
    };
    const Case cases[] = {
        {"cut short",
         [this] {
             makeStore();
             fs::resize_file(storeFile_.native(), 3000);
         },
         couldNotOpen("database disk image is malformed")},
        {"random bytes",
         [this] {
             storeFile_.parent().mkpath();
             std::mt19937 bytes(7);
             std::ofstream out(storeFile_.native(), std::ios::binary);
             for (int i = 0; i < 8192; ++i)
                 out.put(static_cast<char>(bytes() & 0xff));
         },
         couldNotOpen("file is not a database")},
        {"another version of the model",
         [this] {
             makeStore();
             sql(storeFile_, "UPDATE persistence_metadata SET value = 'older' WHERE key = 'fingerprint'");
         },
         couldNotOpen("The store was made by another version of the model \"Orvanta\".")},
        {"a folder in its place", [this] { storeFile_.mkpath(); },
         couldNotOpen("it is a folder, not a regular file.")},
        {"a FIFO in its place",
         [this] {
             storeFile_.parent().mkpath();
             ASSERT_EQ(::mkfifo(storeFile_.string().c_str(), 0644), 0);
         },
         couldNotOpen("it is a named pipe (FIFO), not a regular file.")},
        {"a FIFO in its log's place",
         [this] {
             makeStore();
             ASSERT_EQ(::mkfifo((storeFile_.string() + "-wal").c_str(), 0644), 0);
         },
         couldNotOpen("\"Orvanta.sqlite-wal\" beside it is a named pipe (FIFO), not a regular file.")},
        {"an empty file, which becomes a store",
         [this] {
             storeFile_.parent().mkpath();
             storeFile_.write(std::string());
         },
         "Projects: 0 \u00b7 Workspaces: 0 \u00b7 Playgrounds: 0 \u00b7 Swift Packages: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window_.reset();
        dropController();
        fs::remove_all(storeFile_.parent().native());
        c.make();
        EXPECT_EQ(firstRun().toStdString(), c.line);
    }
}

// A store whose folder is named with line feeds, a carriage return, an escape and a tab is named on
// the line as the log writes it: the line stays one line tall and the lists keep their height.
TEST_F(StatisticsLine, AStoreWhosePathHoldsControlCharactersIsNamedOnOneLine) {
    const auto notADatabase = [this](const files::Path& store) {
        window_.reset();
        dropController();
        storeFile_ = store;
        storeFile_.parent().mkpath();
        storeFile_.write(std::string(8192, 'x'));
        const QString line = firstRun();
        orvanta::testing::settle(); // the window lays itself out anew
        return std::tuple(line, coordinator_->statisticsViewController()->height(),
                          coordinator_->contentViewController()->height());
    };
    const auto [plainLine, lineHeight, listsHeight] = notADatabase(root_ / "Store" / "Orvanta.sqlite");
    EXPECT_EQ(plainLine.toStdString(), couldNotOpen("file is not a database"));
    const auto [line, hostileLineHeight, hostileListsHeight] =
        notADatabase(root_ / "St\nore\n\n\n\n\r\x1b[2J\t" / "Orvanta.sqlite");
    const std::string escaped = root_.string() + "/St\\nore\\n\\n\\n\\n\\x0D\\x1B[2J\\x09/Orvanta.sqlite";
    EXPECT_EQ(line.toStdString(), "Indexing error: The store at \u201c" + escaped +
                                      "\u201d cannot be read: file is not a database");
    const QString shown = coordinator_->statisticsViewController()->progressLabel()->shownText();
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](QChar c) { return c.unicode() < 0x20; }))
        << shown.toStdString();
    EXPECT_EQ(hostileLineHeight, lineHeight);
    EXPECT_EQ(hostileListsHeight, listsHeight);
}

// Permissions bind users other than root: the window runs as "nobody" in a process of its own.
TEST_F(StatisticsLine, AStoreThatCannotBeWrittenIsNamedWithItsReason) {
    makeStore();
    for (const char* folder : {"", "config", "data", "store", "Dev"}) {
        (root_ / folder).mkpath();
        ASSERT_EQ(::chmod((root_ / folder).string().c_str(), 0777), 0);
    }
    const files::Path closedStore = root_ / "closed" / "Orvanta.sqlite";
    closedStore.parent().mkpath();
    fs::copy_file(storeFile_.native(), closedStore.native());
    ASSERT_EQ(::chmod(storeFile_.string().c_str(), 0444), 0);
    ASSERT_EQ(::chmod(closedStore.string().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(closedStore.parent().string().c_str(), 0555), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        EXPECT_EQ(firstRun().toStdString(), couldNotOpen("it is read-only: nothing can be saved in it."));
        window_.reset();
        dropController();
        storeFile_ = closedStore;
        EXPECT_EQ(firstRun().toStdString(),
                  couldNotOpen("its folder \"" + closedStore.parent().string() +
                               "\" is read-only: the store cannot keep its files there."));
    });
}

// The granted folder its owner may not read (mode 000): the line says which folder and why, and
// every record stays. Permissions bind users other than root: the folder and the window's files go
// to "nobody", and the window runs as that user in a process of its own.
TEST_F(StatisticsLine, AGrantedFolderThatCannotBeReadIsNamedWithItsReason) {
    fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples", tree_.native(), fs::copy_options::recursive);
    ASSERT_TRUE(firstRun().startsWith(QStringLiteral("Projects: 1 ")));
    const std::size_t stored = view().fetch(XcodeEntity::fetchRequest()).size();
    window_.reset();
    dropController();
    if (::geteuid() == 0) {
        for (const auto& entry : fs::recursive_directory_iterator(root_.native()))
            ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
        ASSERT_EQ(::chown(root_.string().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(tree_.string().c_str(), 0), 0);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    files::testing::asUnprivileged([&] {
        EXPECT_EQ(firstRun().toStdString(),
                  "Indexing error: The folder \"" + tree_.string() + "\" cannot be read: Permission denied.");
        EXPECT_EQ(view().fetch(XcodeEntity::fetchRequest()).size(), stored);
    });
    ::chmod(tree_.string().c_str(), 0755);
}

// Items that cannot be read leave the counts as they are, are counted after them and named, with
// the error, in the tool tip.
TEST_F(StatisticsLine, ItemsThatCouldNotBeReadAreCountedAndNamed) {
    fs::copy(fs::path(ORVANTA_SOURCE_DIR) / "examples", tree_.native(), fs::copy_options::recursive);
    const files::Path broken = tree_ / "Broken" / "Broken.xcodeproj";
    broken.mkpath();
    (broken / "project.pbxproj").write(std::string("not a property list"));
    const QString line = firstRun();
    EXPECT_EQ(line, QStringLiteral("Projects: 1 \u00b7 Workspaces: 1 \u00b7 Playgrounds: 1 \u00b7 Swift Packages: 1 "
                                   "\u00b7 1 could not be read"));
    const State& state = coordinator_->statisticsViewController()->state();
    ASSERT_EQ(state.unread.size(), 1u);
    EXPECT_EQ(state.unread[0].path, broken.string());
    QTextDocument tip;
    tip.setHtml(coordinator_->statisticsViewController()->progressLabel()->toolTip());
    EXPECT_EQ(tip.toPlainText(),
              line + QStringLiteral("\n\n") + QString::fromStdString(broken.string() + ": " + state.unread[0].reason));
    EXPECT_FALSE(state.unread[0].reason.empty());
}

} // namespace
} // namespace orvanta::main_window
