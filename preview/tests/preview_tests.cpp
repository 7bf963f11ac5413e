// The preview window, drawn offscreen: a real project, a workspace and a playground from the
// corpus, what each shows and hides, markup in their texts shown as it stands, a second
// preparation replacing the first one's tables, a failed one changing nothing, the buttons and the
// package links.
#include "preview/preview_view_controller.h"

#include "app/ui/plain_text.h"
#include "app/ui/testing/shown_text.h"
#include "index/discovery/content_types.h"
#include "platform/log/log.h"
#include "platform/persistence/testing/damaged_store.h"
#include "platform/workspace/testing/recording_services.h"
#include "platform/workspace/testing/scripted_opener.h"
#include "preview/tests/preview_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

using namespace orvanta;
using namespace orvanta::peekwell;
using orvanta::ui::testing::shown;
namespace fs = std::filesystem;

// Fixture that builds a PreviewViewController over the fixture's store file and a recording
// desktop. The controller is made lazily, on the first call to preview(), so a test can fill and
// save the store, or point desktop_ at other Services, before the window reads anything.
class PreviewWindow : public orvanta::testing::PreviewFixture {
protected:
    // When the base fixture skips for a missing corpus, returning early leaves the defaults files
    // unmade. The two UserDefaults files live in the test folder; shared_ goes in by shared_ptr
    // and own_ by reference. own_ is declared before access_, so members are destroyed in reverse
    // order and access_ goes first.
    void SetUp() override {
        PreviewFixture::SetUp();
        if (IsSkipped())
            return;
        shared_ = std::make_shared<defaults::UserDefaults>(files::Path((dir_ / "group.plist").string()));
        own_ = std::make_unique<defaults::UserDefaults>(files::Path((dir_ / "own.plist").string()));
        access_ = std::make_unique<storeclient::SecurityScopedAccess>(shared_, *own_);
    }
    // The preview holds a reference to *storage_, so it is dropped first. The storage goes next,
    // and both go before the base fixture tears the store down.
    void TearDown() override {
        preview_.reset();
        storage_.reset();
        PreviewFixture::TearDown();
    }
    // writer() is called before storage_ opens storeFile_, so the fixture's writer side exists
    // before the reading storage opens the same file. 520 by 640 is the size several tests later
    // assert the window keeps.
    PreviewViewController& preview() {
        if (!preview_) {
            writer();
            storage_ = std::make_unique<storeclient::ProjectsStorage>(files::Path(storeFile_.string()));
            preview_ = std::make_unique<PreviewViewController>(*storage_, *access_, *desktop_, layout());
            preview_->resize(520, 640);
            preview_->show();
        }
        return *preview_;
    }
    // Returns the exception handed to the completion, or null on success. The lambda captures
    // locals by reference, which holds only because the completion runs inside
    // preparePreviewOfFile; the EXPECT checks it ran exactly once before the call returned.
    // processEvents then lets queued layout and show events settle before widgets are read.
    std::exception_ptr prepare(const std::string& path) {
        std::exception_ptr result;
        int calls = 0;
        preview().preparePreviewOfFile(path, [&](std::exception_ptr e) {
            result = e;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        QCoreApplication::processEvents();
        return result;
    }
    // Saves a PNG only when ORVANTA_SCREENSHOT_DIR is set, so tests behave the same without it.
    // preview() makes the controller if none exists yet.
    void screenshot(const char* name) {
        if (const char* folder = std::getenv("ORVANTA_SCREENSHOT_DIR"))
            preview().grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
    /// An installation in the test's folder, with Peekwell's program folder.
    InstallLayout layout() const {
        // Points the program folder at dir_/install/bin. The launch test puts an "orvanta" script
        // there, and the failure sentence in the button test names that same path.
        return InstallLayout(files::Path((dir_ / "install/bin").string()), Program::peekwell);
    }
    // Reads the display text of column 0 of every row, in model order. Tests compare it with names
    // gathered from the record, or with a workspace's member order.
    static std::vector<std::string> column(const QTableView* table) {
        std::vector<std::string> out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out.push_back(table->model()->index(r, 0).data().toString().toStdString());
        return out;
    }

    // Backs the SecurityScopedAccess and is held shared because the access object takes it that
    // way.
    std::shared_ptr<defaults::UserDefaults> shared_;
    std::unique_ptr<defaults::UserDefaults> own_;
    std::unique_ptr<storeclient::SecurityScopedAccess> access_;
    // The reading side of the store. It is remade per case in the damaged-page test, which resets
    // preview_ before it.
    std::unique_ptr<storeclient::ProjectsStorage> storage_;
    std::unique_ptr<PreviewViewController> preview_;
    ::workspace::testing::RecordingServices workspace_;
    /// What the preview asks the desktop through, set before it is made.
    ::workspace::Services* desktop_ = &workspace_;
};

// A corpus project imported by the real import path is tagged. Every label, box and table of the
// preview is then checked against the stored record, and three clicks are checked to reach the
// recording desktop in order.
TEST_F(PreviewWindow, AnIndexedProjectShowsItsDetailsTargetsAndPackages) {
    const std::string path =
        copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "App" / "Vienna.xcodeproj");
    // A single path goes in, so exactly one project record is expected back.
    const auto imported = import({{path, std::string(contentTypes::project)}});
    ASSERT_EQ(imported.projects.size(), 1u);
    Project* record = imported.projects.front();
    // The tag is saved so the reading storage sees it. Expected names use value_or(""), so a
    // nameless target or package compares as empty text.
    record->setTag(tag("Work", 1, "#336699"));
    save();
    std::vector<std::string> targets, packages;
    for (const Target* t : record->sortedTargets())
        targets.push_back(t->name().value_or(""));
    for (const Package* p : record->sortedPackages())
        packages.push_back(p->name().value_or(""));

    // The preview is made here, on first use, after the store was saved.
    ASSERT_EQ(prepare(path), nullptr);
    PreviewViewController& p = preview();
    EXPECT_EQ(p.url(), std::optional<std::string>(path));
    EXPECT_EQ(p.titleLabel()->text(), "Vienna.xcodeproj");
    // The path label shows the folder holding the bundle, not the bundle itself.
    EXPECT_EQ(p.pathLabel()->text().toStdString(), (checkout_ / "App").string());
    EXPECT_FALSE(p.iconImageView()->pixmap().isNull());
    // The copy was just made: its dates read as the main window's do.
    EXPECT_TRUE(p.modificationDateLabel()->text().startsWith("Today, ")) << p.modificationDateLabel()->text().toStdString();
    EXPECT_NE(p.lastOpenedDateLabel()->text(), "");
    EXPECT_TRUE(p.sourceControlBox()->isVisible());
    // The fixture wrote "ref: refs/heads/feature/x" into checkout_/.git/HEAD while the project
    // sits in checkout_/App. The branch is therefore found from an ancestor folder, and the
    // "refs/heads/" prefix is stripped.
    EXPECT_EQ(p.sourceControlBranchName()->text(), "feature/x");
    EXPECT_TRUE(p.tagBox()->isVisible());
    EXPECT_EQ(p.tagNameLabel()->text(), "Work");
    EXPECT_TRUE(p.targetsContainer()->isVisible());
    EXPECT_TRUE(p.packagesContainer()->isVisible());
    // The projects container belongs to workspaces, so a project hides it.
    EXPECT_FALSE(p.projectsContainer()->isVisible());

    TargetsViewController* targetsTable = p.targetsViewController();
    EXPECT_EQ(column(targetsTable->tableView()), targets);
    // The table's height constraint is the row height times the row count: all rows are laid out
    // and the table never scrolls by itself. For example, 12 targets at 20 pixels a row give 240.
    EXPECT_EQ(targetsTable->heightConstraint(), targetsTable->rowHeight() * static_cast<int>(targets.size()));
    EXPECT_EQ(targetsTable->headerHeight(), 16);
    EXPECT_TRUE(targetsTable->headerLabel()->isHidden());
    EXPECT_EQ(targetsTable->leftOffset(), 8);
    PackagesViewController* packagesTable = p.packagesViewController();
    ASSERT_EQ(packagesTable->count(), static_cast<int>(packages.size()));
    for (int r = 0; r < packagesTable->count(); ++r)
        EXPECT_EQ(packagesTable->cell(r)->nameLabel()->text().toStdString(), packages[static_cast<std::size_t>(r)]);
    screenshot("peekwell-project");

    // The package links open the repository's page, and the buttons their services: Orvanta's
    // program beside Peekwell's is started.
    const fs::path orvanta = dir_ / "install/bin/orvanta";
    // A script at the layout's program path, plus the path in startable, lets the recording
    // desktop accept the launch. Requests are recorded as strings in click order.
    fs::create_directories(orvanta.parent_path());
    std::ofstream(orvanta) << "#!/bin/sh\n";
    workspace_.startable.insert(orvanta.string());
    packagesTable->cell(0)->linkButton()->click();
    p.showInFinderButton()->click();
    p.launchOrvantaButton()->click();
    const std::vector<std::string>& requests = workspace_.requests;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].rfind("openURL https://", 0), 0u) << requests[0];
    // selectFile names the bundle and the folder it is shown in.
    EXPECT_EQ(requests[1], "selectFile " + path + " in " + (checkout_ / "App").string());
    EXPECT_EQ(requests[2], "launchProgram " + orvanta.string());
}

// For every .xcodeproj in the corpus, the preview's table counts must match what the import
// stored. A bundle the import left out must show zero of each, with both containers hidden.
TEST_F(PreviewWindow, EveryCorpusProjectShowsTheTargetsAndPackagesOrvantaStoredForIt) {
    std::vector<fs::path> bundles;
    // The preview looks records up by the path with "." and ".." resolved.
    for (const fs::directory_entry& folder : fs::directory_iterator(fs::canonical(orvanta::testing::corpus() / "bundles")))
        for (const fs::directory_entry& entry : fs::directory_iterator(folder.path()))
            if (entry.path().extension() == ".xcodeproj")
                bundles.push_back(entry.path());
    // directory_iterator gives no fixed order; sorting makes the runs and failure traces
    // repeatable.
    std::sort(bundles.begin(), bundles.end());
    ASSERT_FALSE(bundles.empty());
    std::vector<std::pair<std::string, std::string>> items;
    for (const fs::path& bundle : bundles)
        items.emplace_back(bundle.string(), std::string(contentTypes::project));
    // Orvanta stores what it can open; the others are previewed as items it never indexed.
    const auto imported = import(items);
    ASSERT_FALSE(imported.projects.empty());
    std::map<std::string, const Project*> stored;
    for (const Project* record : imported.projects)
        stored[record->path().value_or("")] = record;

    PreviewViewController& p = preview();
    for (const fs::path& bundle : bundles) {
        SCOPED_TRACE(bundle.string());
        const auto found = stored.find(bundle.string());
        // A bundle with no stored record expects zero targets and zero packages.
        const std::size_t targets = found == stored.end() ? 0 : found->second->sortedTargets().size();
        const std::size_t packages = found == stored.end() ? 0 : found->second->sortedPackages().size();
        // One preview is reused for every bundle, so each preparation must replace the last one's
        // tables. The size check shows no bundle resizes the window.
        ASSERT_EQ(prepare(bundle.string()), nullptr);
        EXPECT_EQ(p.titleLabel()->text().toStdString(), bundle.filename().string());
        EXPECT_EQ(p.targetsViewController()->count(), static_cast<int>(targets));
        EXPECT_EQ(p.packagesViewController()->count(), static_cast<int>(packages));
        EXPECT_EQ(p.targetsContainer()->isVisible(), targets > 0);
        EXPECT_EQ(p.packagesContainer()->isVisible(), packages > 0);
        EXPECT_FALSE(p.projectsContainer()->isVisible());
        EXPECT_FALSE(p.iconImageView()->pixmap().isNull());
        EXPECT_EQ(p.size(), QSize(520, 640));
    }
}

// A project and then a workspace are prepared on the same preview. Then a file that cannot be
// previewed is prepared, and it must leave the workspace showing.
TEST_F(PreviewWindow, ASecondPreparationReplacesTheFirstOnesTablesAndAFailedOneChangesNothing) {
    const std::string project =
        copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "Vienna.xcodeproj");
    const std::string workspacePath =
        copy("bundles/getsentry__sentry-cocoa/Sentry.xcworkspace", checkout_ / "Sentry.xcworkspace");
    import({{project, std::string(contentTypes::project)}});
    Workspace* workspace = item<Workspace>("Sentry", 1);
    workspace->setPath(workspacePath);
    // Alpha loses its path, and the members are set as {b, a}. The expected column "Beta", "Alpha"
    // shows the table keeps the workspace's order and lists a member that has no path.
    Project* a = item<Project>("Alpha", 1);
    Project* b = item<Project>("Beta", 2);
    a->setPath(std::nullopt);
    workspace->setProjects({b, a});
    save();

    ASSERT_EQ(prepare(project), nullptr);
    ASSERT_EQ(prepare(workspacePath), nullptr);
    PreviewViewController& p = preview();
    // Exactly one child controller of each kind sits in each box after two preparations, so the
    // second replaced the tables instead of adding to them.
    EXPECT_EQ(p.targetsBox()->findChildren<TargetsViewController*>().size(), 1);
    EXPECT_EQ(p.packagesBox()->findChildren<PackagesViewController*>().size(), 1);
    EXPECT_EQ(p.projectsBox()->findChildren<WorkspaceProjectsViewController*>().size(), 1);
    EXPECT_FALSE(p.targetsContainer()->isVisible());
    EXPECT_FALSE(p.packagesContainer()->isVisible());
    EXPECT_TRUE(p.projectsContainer()->isVisible());
    EXPECT_EQ(column(p.projectsViewController()->tableView()), (std::vector<std::string>{"Beta", "Alpha"}));
    // No tag was given to the workspace, so the tag box that the project showed is hidden again.
    EXPECT_FALSE(p.tagBox()->isVisible());
    EXPECT_EQ(p.titleLabel()->text(), "Sentry.xcworkspace");
    screenshot("peekwell-workspace");

    // A plain text file is no project, workspace or playground. The completion gets a
    // QuicklookableItemBuilder::Error, while url, title and the projects table still hold the
    // workspace.
    std::ofstream(dir_ / "notes.txt") << "text";
    const std::exception_ptr failure = prepare((dir_ / "notes.txt").string());
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), QuicklookableItemBuilder::Error);
    EXPECT_EQ(p.url(), std::optional<std::string>(workspacePath));
    EXPECT_EQ(p.titleLabel()->text(), "Sentry.xcworkspace");
    EXPECT_TRUE(p.projectsContainer()->isVisible());
}

// Markup in the store's texts, a folder's name or the branch shows as it stands, in the labels and
// the tool tips alike.
TEST_F(PreviewWindow, OutsideTextShowsAsItStands) {
    // Quotes, an ampersand and HTML tags: a label that read this as rich text would show a bold
    // "x" and drop the tags, and the shown text would then differ.
    const std::string outside = "Cl \"A\" & <b>x</b>";
    // A name cannot hold "/": the folder "Cl "A" & <b>x<" holds "b>", which holds the project.
    const fs::path folder = checkout_ / outside;
    const std::string path = copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", folder / "Vienna.xcodeproj");
    fs::create_directories(folder.parent_path() / ".git");
    std::ofstream(folder.parent_path() / ".git" / "HEAD") << "ref: refs/heads/" << outside << "\n";
    const std::string workspacePath =
        copy("bundles/getsentry__sentry-cocoa/Sentry.xcworkspace", checkout_ / "Sentry.xcworkspace");
    const auto imported = import({{path, std::string(contentTypes::project)}});
    ASSERT_EQ(imported.projects.size(), 1u);
    Project* record = imported.projects.front();
    // After the import, the tag, the first target's product type and the first package's name and
    // repository are overwritten with the string, then saved.
    record->setTag(tag(outside, 1));
    ASSERT_FALSE(record->sortedTargets().empty());
    ASSERT_FALSE(record->sortedPackages().empty());
    record->sortedTargets().front()->setProductType(outside);
    record->sortedPackages().front()->setName(outside);
    record->sortedPackages().front()->setRepositoryURL(outside);
    Workspace* workspace = item<Workspace>("Sentry", 1);
    workspace->setPath(workspacePath);
    Project* member = item<Project>("Member", 2);
    // The workspace's member gets a path made from the string, so its tool tip is checked too.
    member->setPath("/p/" + outside + ".xcodeproj");
    workspace->setProjects({member});
    save();

    ASSERT_EQ(prepare(path), nullptr);
    PreviewViewController& p = preview();
    const QString text = QString::fromStdString(outside);
    struct Case {
        const char* place;
        QString shows;
        QString expected;
    };
    // Each case pairs the text a widget shows, read through shown(), with the raw text expected.
    // The folder is the bundle's parent, which is the path given to copy() minus the bundle's
    // name.
    const Case project[] = {
        {"the folder", shown(p.pathLabel()), QString::fromStdString(folder.string())},
        {"the folder's tool tip", shown(p.pathLabel()->toolTip()), QString::fromStdString(folder.string())},
        {"the branch", shown(p.sourceControlBranchName()), text},
        {"the tag", shown(p.tagNameLabel()), text},
        {"the target's product type, its tool tip",
         shown(p.targetsViewController()->tableView()->model()->index(0, 0).data(Qt::ToolTipRole).toString()), text},
        {"the package's name", shown(p.packagesViewController()->cell(0)->nameLabel()), text},
        {"the package's repository", shown(p.packagesViewController()->cell(0)->repositoryLabel()), text},
    };
    for (const Case& c : project)
        EXPECT_EQ(c.shows.toStdString(), c.expected.toStdString()) << c.place;

    // The same preview prepares the workspace, and only the member's tool tip is checked.
    ASSERT_EQ(prepare(workspacePath), nullptr);
    EXPECT_EQ(shown(p.projectsViewController()->tableView()->model()->index(0, 0).data(Qt::ToolTipRole).toString())
                  .toStdString(),
              "/p/" + outside + ".xcodeproj")
        << "the workspace's project, its tool tip";
}

// A file, a folder, a branch, a tag, a target, a package and a workspace's project named with line
// feeds, a carriage return, an escape and a tab: every label and tool tip of the preview, and the
// window's title, show the name on one line as the log writes it, and the name and the folder keep
// the height of one line.
TEST_F(PreviewWindow, NamesWithControlCharactersShowOnOneLineAsTheLogWritesThem) {
    // The name holds a line feed, a carriage return, an escape and a tab. The expected form writes
    // a line feed as "\n" and other control characters as "\x" with two upper-case hex digits:
    // carriage return 0x0D becomes "\x0D", escape 0x1B becomes "\x1B", and tab 0x09 becomes
    // "\x09".
    const std::string hostile = "Two\nLines\r\x1b[2J\tx";
    const std::string escaped = "Two\\nLines\\x0D\\x1B[2J\\x09x";
    // The folder named with the string gets its own .git, whose HEAD names a branch with the same
    // string.
    const fs::path folder = checkout_ / hostile;
    fs::create_directories(folder / ".git");
    std::ofstream(folder / ".git" / "HEAD") << "ref: refs/heads/" << hostile << "\n";
    // The plain project is prepared first to measure the title and path heights that one line of
    // ordinary text takes.
    const fs::path plainProject = checkout_ / "Plain" / "Plain.xcodeproj";
    const fs::path project = folder / (hostile + ".xcodeproj");
    for (const fs::path& to : {plainProject, project}) {
        fs::create_directories(to.parent_path());
        // ORVANTA_SOURCE_DIR is joined to the literal at compile time, so one example bundle is
        // copied to both places.
        fs::copy(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj", to, fs::copy_options::recursive);
    }
    const fs::path workspacePath = folder / "Suite.xcworkspace";
    fs::copy(ORVANTA_SOURCE_DIR "/examples/Example.xcworkspace", workspacePath, fs::copy_options::recursive);
    // No import here: the record is made directly, and a target and a package are inserted through
    // the writer and attached to it.
    Project* record = item<Project>(hostile, 1);
    record->setPath(project.string());
    record->setTag(tag("Tag " + hostile, 1));
    Target* target = writer().insert<Target>();
    target->setName(hostile);
    target->setProductType(hostile);
    record->addTargetsObject(target);
    Package* package = writer().insert<Package>();
    package->setName(hostile);
    package->setRepositoryURL("https://example.com/" + hostile);
    record->addPackagesObject(package);
    Workspace* workspace = item<Workspace>("Suite", 2);
    workspace->setPath(workspacePath.string());
    workspace->setProjects({record});
    save();

    // Heights are read after processEvents, once the layout has run.
    ASSERT_EQ(prepare(plainProject.string()), nullptr);
    PreviewViewController& p = preview();
    QCoreApplication::processEvents();
    const int titleHeight = p.titleLabel()->height();
    const int pathHeight = p.pathLabel()->height();

    ASSERT_EQ(prepare(project.string()), nullptr);
    QCoreApplication::processEvents();
    // Only the last component of the folder holds control characters, so the expected folder text
    // is the checkout path, a "/", and the escaped name.
    const std::string shownFolder = checkout_.string() + "/" + escaped;
    // The casts reach shownText(). The ASSERT stops the test if either label is of another type.
    auto* title = dynamic_cast<ui::ElidedPlainLabel*>(p.titleLabel());
    auto* path = dynamic_cast<ui::ElidedPlainLabel*>(p.pathLabel());
    ASSERT_TRUE(title && path);
    // Equal heights to the plain project's show the escaped name and folder still take one line.
    EXPECT_EQ(title->height(), titleHeight);
    EXPECT_EQ(path->height(), pathHeight);
    const QModelIndex targetCell = p.targetsViewController()->tableView()->model()->index(0, 0);
    const struct {
        const char* place;
        QString shows;
        std::string expected;
    } cases[] = {
        {"the name", title->shownText(), escaped + ".xcodeproj"},
        {"the name's tool tip", shown(title->toolTip()), escaped + ".xcodeproj"},
        {"the window's title", p.windowTitle(), escaped + ".xcodeproj"},
        {"the folder's tool tip", shown(path->toolTip()), shownFolder},
        {"the branch", shown(p.sourceControlBranchName()), escaped},
        {"the tag", shown(p.tagNameLabel()), "Tag " + escaped},
        {"the target", targetCell.data().toString(), escaped},
        {"the target's product type, its tool tip", shown(targetCell.data(Qt::ToolTipRole).toString()),
         escaped},
        {"the package's name", shown(p.packagesViewController()->cell(0)->nameLabel()), escaped},
        {"the package's repository", shown(p.packagesViewController()->cell(0)->repositoryLabel()),
         "https://example.com/" + escaped},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.shows.toStdString(), c.expected) << c.place;
    // The folder label may be shortened, so only the absence of a line feed and the escaped ending
    // are checked.
    EXPECT_FALSE(path->shownText().contains(QLatin1Char('\n')));
    EXPECT_TRUE(path->shownText().endsWith(QString::fromStdString(escaped)))
        << path->shownText().toStdString();

    // In the workspace's table, the member row shows the escaped name, and its tool tip shows the
    // escaped full path of the project.
    ASSERT_EQ(prepare(workspacePath.string()), nullptr);
    const QModelIndex member = p.projectsViewController()->tableView()->model()->index(0, 0);
    EXPECT_EQ(member.data().toString().toStdString(), escaped);
    EXPECT_EQ(shown(member.data(Qt::ToolTipRole).toString()).toStdString(),
              shownFolder + "/" + escaped + ".xcodeproj");
}

// A store that cannot be read leaves out what Orvanta stored of the item, so a line says why in
// Orvanta's words, naming the store on one line (the sentence the log got in its tool tip); a store
// that reads shows no such line.
TEST_F(PreviewWindow, AStoreThatCannotBeReadIsNamedAndTheFileStillShows) {
    // First a readable store, through the fixture's storage: no notice shows.
    const std::string project = ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj";
    ASSERT_EQ(prepare(project), nullptr);
    EXPECT_FALSE(preview().storeNoticeLabel()->isVisible());

    // A named pipe stands where the store file would be, in a folder whose name holds a line feed
    // and a tab. The expected path escapes both, as in the control-character test.
    const fs::path fifo = dir_ / "un\nreadable\t" / "Orvanta.sqlite";
    const std::string escaped = dir_.string() + "/un\\nreadable\\x09/Orvanta.sqlite";
    fs::create_directories(fifo.parent_path());
    // mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // setSink returns the sink it replaces. A no-op sink drops whatever opening the pipe logs, and
    // the old sink is restored right after.
    const auto previous = systemlog::setSink([](std::string_view) {});
    storeclient::ProjectsStorage storage(files::Path(fifo.string()));
    systemlog::setSink(previous);
    // A second preview, made on the stack over the pipe's storage, with the recording desktop
    // passed directly.
    PreviewViewController p(storage, *access_, workspace_, layout());
    p.resize(520, 640);
    p.show();
    int calls = 0;
    // The completion must get null: an unreadable store does not fail the preparation.
    p.preparePreviewOfFile(project, [&](std::exception_ptr e) {
        EXPECT_EQ(e, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(p.storeNoticeLabel()->isVisible());
    // The label's sentence puts the path in curly quotes and says "cannot be read". The tool tip
    // has the log's wording, with no quotes and "could not be opened".
    EXPECT_EQ(p.storeNoticeLabel()->text().toStdString(),
              "The store at \u201c" + escaped +
                  "\u201d cannot be read: it is a named pipe (FIFO), not a regular file.");
    EXPECT_EQ(shown(p.storeNoticeLabel()->toolTip()).toStdString(),
              "The store at " + escaped +
                  " could not be opened: it is a named pipe (FIFO), not a regular file.");
    EXPECT_EQ(p.titleLabel()->text(), "Example.xcodeproj");
    EXPECT_FALSE(p.tagBox()->isVisible());
    // The notice must not widen the window past 520, and one line of it must not bring up the
    // vertical scroll bar.
    EXPECT_LE(p.sizeHint().width(), 520);
    EXPECT_FALSE(p.scrollView()->verticalScrollBar()->isVisible()) << "one line needs no scrolling";
    if (const char* folder = std::getenv("ORVANTA_SCREENSHOT_DIR"))
        p.grab().save(QString::fromUtf8(folder) + "/peekwell-unreadable-store.png");
}

// A store with a page of random bytes where a table of it was: the preview shows what the file
// itself gives and what the store still gives, and nothing where the store could not be read.
TEST_F(PreviewWindow, AStoreWithADamagedPageStillPreviewsTheFile) {
    // The store is saved with a tagged project. Then each case overwrites the root page of one
    // table in a copy of the saved bytes and checks what the preview still shows.
    const std::string path =
        copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "App" / "Vienna.xcodeproj");
    const auto imported = import({{path, std::string(contentTypes::project)}});
    ASSERT_EQ(imported.projects.size(), 1u);
    Project* record = imported.projects.front();
    record->setTag(tag("Work", 1, "#336699"));
    const std::size_t targets = record->sortedTargets().size(), packages = record->sortedPackages().size();
    ASSERT_GT(targets, 0u);
    ASSERT_GT(packages, 0u);
    save();
    // The writer's context and the writer are dropped and the main queue runs until idle, so
    // nothing still holds the store. foldLogIn is run on the file before its bytes are kept as
    // pristine, the copy each case starts from.
    writerContext_.reset();
    writer_.reset();
    dispatch::runMainQueueUntilIdle();
    persistence::testing::foldLogIn(storeFile_);
    const std::string pristine = files::Path(storeFile_.string()).read();

    // Each case also says why what is missing is missing.
    struct Case {
        const char* damaged;
        bool tag;
        std::size_t targets, packages;
    };
    // Reading the table: damaging "Target" keeps the tag and the packages but shows no targets,
    // while damaging "XcodeEntity" shows neither the tag nor any table. The nullptr case is the
    // undamaged store, and only it shows no notice.
    const Case cases[] = {
        {nullptr, true, targets, packages}, {"XcodeEntity", false, 0, 0},  {"Tag", false, targets, packages},
        {"Target", true, 0, packages},      {"Package", true, targets, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damaged ? c.damaged : "no damage");
        // Preview and storage are released before the file is rewritten, so no open storage reads
        // bytes from the previous case.
        preview_.reset();
        storage_.reset();
        files::Path(storeFile_.string()).write(pristine);
        if (c.damaged)
            persistence::testing::damagePage(storeFile_,
                                             persistence::testing::rootPage(storeFile_, c.damaged));
        storage_ = std::make_unique<storeclient::ProjectsStorage>(files::Path(storeFile_.string()));
        preview_ = std::make_unique<PreviewViewController>(*storage_, *access_, workspace_, layout());
        preview_->resize(520, 640);
        preview_->show();
        // Preparation succeeds in every case. Title, branch and modification date come from the
        // file and the checkout, so they show even when the store fails.
        ASSERT_EQ(prepare(path), nullptr);
        PreviewViewController& p = preview();
        EXPECT_EQ(p.titleLabel()->text(), "Vienna.xcodeproj");
        EXPECT_EQ(p.sourceControlBranchName()->text(), "feature/x");
        EXPECT_NE(p.modificationDateLabel()->text(), "Unknown");
        EXPECT_EQ(p.tagBox()->isVisible(), c.tag);
        EXPECT_EQ(p.targetsContainer()->isVisible(), c.targets > 0);
        EXPECT_EQ(p.packagesContainer()->isVisible(), c.packages > 0);
        EXPECT_EQ(column(p.targetsViewController()->tableView()).size(), c.targets);
        EXPECT_EQ(static_cast<std::size_t>(p.packagesViewController()->count()), c.packages);
        EXPECT_EQ(p.storeNoticeLabel()->isVisible(), c.damaged != nullptr);
        if (c.damaged) {
            // The notice uses unreadableStoreSentence with the database's own "malformed" message.
            // The grab that follows renders every case once.
            EXPECT_EQ(p.storeNoticeLabel()->text().toStdString(),
                      unreadableStoreSentence(storeFile_.string(), "database disk image is malformed"));
        }
        (void)p.grab();
    }
}

// The playground is copied under dir_/plain, outside checkout_, so no branch is expected. Since it
// is not in the store yet, no tag shows, and a playground shows no tables.
TEST_F(PreviewWindow, APlaygroundShowsNoTablesAndItsTagOnlyWhenStored) {
    const std::string path = copy("playgrounds/SnapKit__SnapKit__SnapKitPlayground.playground",
                                  dir_ / "plain" / "deeper" / "SnapKit.playground");
    ASSERT_EQ(prepare(path), nullptr);
    PreviewViewController& p = preview();
    EXPECT_FALSE(p.tagBox()->isVisible());
    EXPECT_FALSE(p.sourceControlBox()->isVisible());
    EXPECT_FALSE(p.targetsContainer()->isVisible());
    EXPECT_FALSE(p.packagesContainer()->isVisible());
    EXPECT_FALSE(p.projectsContainer()->isVisible());

    // Now stored with a tag. It is prepared with a trailing "/" and must still find the record.
    Playground* record = item<Playground>("SnapKit", 1);
    record->setPath(path);
    record->setTag(tag("Home", 1, "00FF00"));
    save();
    ASSERT_EQ(prepare(path + "/"), nullptr);
    EXPECT_TRUE(p.tagBox()->isVisible());
    EXPECT_EQ(p.tagNameLabel()->text(), "Home");
    EXPECT_EQ(p.titleLabel()->text(), "SnapKit.playground");
    screenshot("peekwell-playground");
}

// 300 targets are attached directly to the record. The test checks that the window keeps its size,
// that the table lays out every row, that the outer scroll view does the scrolling, and that a
// wheel turned over the table moves the outer view.
TEST_F(PreviewWindow, AProjectWithManyTargetsScrollsInsideTheWindowAndTheWheelOverATableScrollsTheStack) {
    const std::string path = copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "Vienna.xcodeproj");
    Project* record = item<Project>("Vienna", 1);
    record->setPath(path);
    constexpr int kTargets = 300;
    for (int i = 0; i < kTargets; ++i) {
        Target* target = writer().insert<Target>();
        target->setName("Target " + std::to_string(i));
        target->setInsertionDate(at(i));
        record->addTargetsObject(target);
    }
    save();
    PreviewViewController& p = preview();
    ASSERT_EQ(prepare(path), nullptr);
    QApplication::processEvents();

    // The window keeps its size and asks for no more than a screen's worth.
    EXPECT_EQ(p.size(), QSize(520, 640));
    // The size hints stay below a screen's worth, however many rows there are.
    EXPECT_LT(p.minimumSizeHint().height(), 640);
    EXPECT_LT(p.sizeHint().height(), 1000);
    // All rows are laid out in the table, which the preview's scroll view scrolls.
    TargetsViewController* targets = p.targetsViewController();
    ASSERT_EQ(targets->count(), kTargets);
    // The table is given its full height, so its own scroll bar has nothing to scroll. The outer
    // bar's maximum must cover all rows minus the 640-pixel window; for example, at 24 pixels a
    // row that is 7200 - 640 = 6560.
    EXPECT_EQ(targets->heightConstraint(), targets->rowHeight() * kTargets);
    EXPECT_EQ(targets->tableView()->height(), targets->rowHeight() * kTargets);
    QScrollBar* bar = p.scrollView()->verticalScrollBar();
    EXPECT_GE(bar->maximum(), targets->rowHeight() * kTargets - 640);
    EXPECT_EQ(bar->value(), 0);
    // Its top is at the top: the details come first.
    EXPECT_EQ(p.scrollView()->widget()->y(), 0);

    // The wheel, turned over a row of the table, scrolls the whole stack.
    QWidget* rows = targets->tableView()->viewport();
    // A vertical angle delta of -360 is three notches of Qt's 120 units each, downward.
    const QPoint at(50, 5);
    QWheelEvent wheel(at, rows->mapToGlobal(at), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // Delivered as the window system's events are: to the widget under the pointer first, then up
    // its parents until one takes it.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(rows, &wheel);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(targets->tableView()->verticalScrollBar()->value(), 0);
    screenshot("peekwell-many-targets");
}

// On a desktop with no file manager and no Orvanta to start, the preview's buttons say what
// failed and why beside them, as well as in the log and on standard error.
TEST_F(PreviewWindow, WhatItsButtonsCannotDoIsSaidWholeAboveThem) {
    // The desktop refuses selectFile, and no program exists at dir_/install/bin/orvanta. Both
    // clicks must fail, and each sentence must show in full above the buttons without moving them.
    const std::string path = copy("playgrounds/SnapKit__SnapKit__SnapKitPlayground.playground",
                                  dir_ / "plain" / "SnapKit.playground");
    ASSERT_EQ(prepare(path), nullptr);
    PreviewViewController& p = preview();
    p.resize(520, 640);
    p.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(p.failureLabel()->isVisible());
    // The buttons' right edge is recorded before any failure, to compare with afterwards.
    const int buttonsRight = p.launchOrvantaButton()->geometry().right();

    workspace_.acceptsSelect = false;
    const std::string notShown = "Could not show " + path + " in a file manager: " +
                                 ::workspace::testing::RecordingServices::kNoFileManager;
    const std::string notLaunched = "Orvanta could not be launched: no program at " +
                                    (dir_ / "install/bin/orvanta").string() +
                                    "; no desktop entry \"com.dunmorrow.Orvanta.desktop\"";
    // The sink collects each log line. Both sentences are expected, in click order, and the label
    // keeps only the latest.
    std::vector<std::string> log;
    const systemlog::Sink previous =
        systemlog::setSink([&log](std::string_view line) { log.emplace_back(line); });
    p.showInFinderButton()->click();
    EXPECT_TRUE(p.failureLabel()->isVisible());
    EXPECT_EQ(p.failureLabel()->text().toStdString(), notShown);
    p.launchOrvantaButton()->click();
    systemlog::setSink(previous);
    EXPECT_EQ(p.failureLabel()->text().toStdString(), notLaunched);
    EXPECT_EQ(log, (std::vector<std::string>{notShown, notLaunched}));
    QCoreApplication::processEvents();
    // The sentence never moves the buttons or widens the window, and it reads whole: its reason
    // is at its end, which a line cut to fit beside the buttons used to lose.
    EXPECT_EQ(p.launchOrvantaButton()->geometry().right(), buttonsRight);
    EXPECT_EQ(p.width(), 520);
    QLabel* line = p.failureLabel();
    EXPECT_LE(line->geometry().right(), p.width());
    // The bounding rectangle of the text, wrapped at the label's content width, gives the height
    // the whole sentence needs. The label must be at least that tall and end above the buttons.
    const QRect whole = line->fontMetrics().boundingRect(QRect(0, 0, line->contentsRect().width(), 10000),
                                                         Qt::TextWrapAnywhere, line->text());
    EXPECT_GE(line->contentsRect().height(), whole.height());
    EXPECT_LT(line->geometry().bottom(), p.launchOrvantaButton()->geometry().top());
    screenshot("peekwell-failed-request");
}

// What the desktop's opener takes but then fails to do (xdg-open finding no application for the
// folder or the page) is said above the buttons once the opener ends, in the same sentence as what
// could not be handed over, with how the opener ended in words; a preview closed before then is
// left alone.
TEST_F(PreviewWindow, AnOpenerThatFailsOnceItRunsIsSaidAboveTheButtons) {
    // desktop_ is switched to the shared Services before preview() first runs, so the controller
    // uses the real opener path, driven by the ScriptedOpener under dir_/desktop.
    const std::string path =
        copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "App" / "Vienna.xcodeproj");
    ASSERT_EQ(import({{path, std::string(contentTypes::project)}}).projects.size(), 1u);
    const ::workspace::testing::ScriptedOpener opener(dir_ / "desktop");
    desktop_ = &::workspace::Services::shared();
    ASSERT_EQ(prepare(path), nullptr);
    PreviewViewController& p = preview();
    ASSERT_GT(p.packagesViewController()->count(), 0);

    // Each ending has a script that the opener runs and the words the sentence must end with.
    const auto& endings = ::workspace::testing::kFailedOpenerEndings;
    // Showing falls back to opening the folder (no session bus here), which the sentence says
    // before how the opener ended.
    struct Request {
        const char* name;
        QAbstractButton* button;
        std::string beginning;
        std::string beforeEnding;
    };
    const Request requests[] = {
        {"Show in Folder", p.showInFinderButton(),
         "Could not show " + path + " in a file manager: ", ", and its folder could not be opened: "},
        {"a package's link", p.packagesViewController()->cell(0)->linkButton(), "Could not open https://",
         ": "},
    };
    std::vector<std::string> log;
    const systemlog::Sink previous =
        systemlog::setSink([&log](std::string_view line) { log.emplace_back(line); });
    // Polls up to 5000 times, 5 ms of events and a 1 ms sleep each, so about 30 seconds at most.
    // It returns as soon as a line arrives.
    const auto waitForLog = [&log] {
        for (int i = 0; i < 5000 && log.empty(); ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !log.empty();
    };
    for (const auto& ending : endings) {
        opener.runs(ending.script);
        for (const Request& request : requests) {
            SCOPED_TRACE(std::string(request.name) + ", " + ending.script);
            log.clear();
            ::testing::internal::CaptureStderr();
            request.button->click();
            // The log is still empty right after the click, so the request returned before the
            // opener ended.
            EXPECT_TRUE(log.empty()) << "the request returned before its opener ended";
            const bool said = waitForLog();
            const std::string printed = ::testing::internal::GetCapturedStderr();
            ASSERT_TRUE(said);
            const std::string& sentence = log.front();
            EXPECT_EQ(log.size(), 1u);
            EXPECT_TRUE(sentence.starts_with(request.beginning)) << sentence;
            EXPECT_TRUE(sentence.ends_with(request.beforeEnding + ending.said)) << sentence;
            EXPECT_TRUE(p.failureLabel()->isVisible());
            EXPECT_EQ(p.failureLabel()->text().toStdString(), sentence);
            EXPECT_EQ(printed, sentence + "\n");
        }
    }

    // The preview goes while the opener runs: the failure is still logged, and nothing of the
    // preview is touched.
    opener.runsOnRelease("exit 4");
    log.clear();
    p.showInFinderButton()->click();
    preview_.reset();
    opener.release();
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(waitForLog());
    ::testing::internal::GetCapturedStderr();
    systemlog::setSink(previous);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].starts_with(requests[0].beginning) && log[0].ends_with(endings[3].said)) << log[0];
}

// A long name and a long folder are shortened in the middle, both ends showing, and stand whole in
// their tool tips; neither widens the window nor runs off its edge.
TEST_F(PreviewWindow, ALongNameAndFolderAreShortenedInTheMiddleAndWholeInTheirToolTips) {
    // Two 200-character folder names and a 200-character bundle name, far wider than the 520-pixel
    // window.
    const fs::path folder = dir_ / std::string(200, 'f') / std::string(200, 'g');
    const std::string name = std::string(200, 'n') + ".xcodeproj";
    fs::create_directories(folder);
    fs::copy(ORVANTA_SOURCE_DIR "/examples/Example.xcodeproj", folder / name, fs::copy_options::recursive);
    ASSERT_EQ(prepare((folder / name).string()), nullptr);
    PreviewViewController& p = preview();
    p.resize(520, 640);
    p.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.width(), 520);
    const struct {
        const char* place;
        QLabel* label;
        QString whole;
    } cases[] = {{"the name", p.titleLabel(), QString::fromStdString(name)},
                 {"the folder", p.pathLabel(), QString::fromStdString(folder.string())}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        auto* label = dynamic_cast<ui::ElidedPlainLabel*>(c.label);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), c.whole);
        EXPECT_EQ(shown(label->toolTip()), c.whole);
        EXPECT_LE(label->geometry().right(), p.width());
        const QString shows = label->shownText();
        // U+2026 is the ellipsis. The first and last four characters must survive, and the
        // shortened text must fit the label's content width.
        EXPECT_TRUE(shows.contains(QChar(0x2026))) << shows.toStdString();
        EXPECT_TRUE(shows.startsWith(c.whole.left(4)) && shows.endsWith(c.whole.right(4))) << shows.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shows), label->contentsRect().width());
    }
}

// With nothing prepared, the show button sends no request and url() is empty. The searchable-item
// preparation completes once, inside the call, with null.
TEST_F(PreviewWindow, BeforeAnyPreviewRevealingDoesNothingAndSearchResultsCompleteAtOnce) {
    PreviewViewController& p = preview();
    p.showInFinderButtonClicked();
    int calls = 0;
    p.preparePreviewOfSearchableItem([&](std::exception_ptr e) {
        EXPECT_EQ(e, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(workspace_.requests.empty());
    EXPECT_FALSE(p.url());
}

using PackageLinks = orvanta::testing::StoreFixture;

// Only http and https addresses open. The scp form "git@host:path" becomes an https page on one
// host, while the same form on another host opens nothing. Other schemes, an empty host, empty
// text and a relative path open nothing too.
TEST_F(PackageLinks, OnlyWebAddressesOpenAndTheHostsScpFormBecomesItsPage) {
    struct Case {
        const char* repository;
        std::optional<std::string> opened;
    };
    const std::vector<Case> cases = {
        {"git@github.com:apple/swift-syntax.git", "https://github.com/apple/swift-syntax.git"},
        {"https://github.com/apple/swift-syntax", "https://github.com/apple/swift-syntax"},
        {"http://example.com/x.git", "http://example.com/x.git"},
        {"git@gitlab.com:group/project.git", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
        {"../relative/path", std::nullopt},
    };
    std::vector<Package*> packages;
    for (const Case& c : cases) {
        Package* package = writer().insert<Package>();
        package->setName(std::string(c.repository));
        package->setRepositoryURL(std::string(c.repository));
        packages.push_back(package);
    }
    ::workspace::testing::RecordingServices desktop;
    // The table is built straight from the package records, with a recording desktop of its own.
    PackagesViewController table(packages, desktop);
    table.resize(400, 600);
    table.show();
    QCoreApplication::processEvents();
    for (std::size_t row = 0; row < cases.size(); ++row) {
        SCOPED_TRACE(cases[row].repository);
        // Requests are cleared per row, so each click is checked on its own.
        desktop.requests.clear();
        table.cell(static_cast<int>(row))->linkButton()->click();
        EXPECT_EQ(desktop.requests, cases[row].opened ? std::vector<std::string>{"openURL " + *cases[row].opened}
                                                      : std::vector<std::string>{});
    }
}

} // namespace
