// The preview window, drawn offscreen: a real project, a workspace and a playground from the
// corpus, what each shows and hides, a second preparation replacing the first one's tables, a
// failed one changing nothing, the buttons and the package links.
#include "preview/preview_view_controller.h"

#include "index/discovery/content_types.h"
#include "preview/tests/preview_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace orvanta;
using namespace orvanta::peekwell;
namespace fs = std::filesystem;

class PreviewWindow : public orvanta::testing::PreviewFixture {
protected:
    void SetUp() override {
        PreviewFixture::SetUp();
        if (IsSkipped())
            return;
        shared_ = std::make_shared<defaults::UserDefaults>(files::Path((dir_ / "group.plist").string()));
        own_ = std::make_unique<defaults::UserDefaults>(files::Path((dir_ / "own.plist").string()));
        access_ = std::make_unique<storeclient::SecurityScopedAccess>(shared_, *own_);
    }
    void TearDown() override {
        preview_.reset();
        storage_.reset();
        PreviewFixture::TearDown();
    }
    PreviewViewController& preview() {
        if (!preview_) {
            writer();
            storage_ = std::make_unique<storeclient::ProjectsStorage>(files::Path(storeFile_.string()));
            PreviewDesktop desktop;
            desktop.reveal = [this](const std::string& p) { requests_.push_back("reveal " + p); };
            desktop.launchOrvanta = [this] { requests_.push_back("launch Orvanta"); };
            desktop.openURL = [this](const std::string& a) { requests_.push_back("open " + a); };
            preview_ = std::make_unique<PreviewViewController>(*storage_, *access_, desktop);
            preview_->resize(520, 640);
            preview_->show();
        }
        return *preview_;
    }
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
    void screenshot(const char* name) {
        if (const char* folder = std::getenv("ORVANTA_SCREENSHOT_DIR"))
            preview().grab().save(QString::fromUtf8(folder) + "/" + name + ".png");
    }
    static std::vector<std::string> column(const QTableView* table) {
        std::vector<std::string> out;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            out.push_back(table->model()->index(r, 0).data().toString().toStdString());
        return out;
    }

    std::shared_ptr<defaults::UserDefaults> shared_;
    std::unique_ptr<defaults::UserDefaults> own_;
    std::unique_ptr<storeclient::SecurityScopedAccess> access_;
    std::unique_ptr<storeclient::ProjectsStorage> storage_;
    std::unique_ptr<PreviewViewController> preview_;
    std::vector<std::string> requests_;
};

TEST_F(PreviewWindow, AnIndexedProjectShowsItsDetailsTargetsAndPackages) {
    const std::string path =
        copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "App" / "Vienna.xcodeproj");
    const auto imported = import({{path, std::string(contentTypes::project)}});
    ASSERT_EQ(imported.projects.size(), 1u);
    Project* record = imported.projects.front();
    record->setTag(tag("Work", 1, "#336699"));
    save();
    std::vector<std::string> targets, packages;
    for (const Target* t : record->sortedTargets())
        targets.push_back(t->name().value_or(""));
    for (const Package* p : record->sortedPackages())
        packages.push_back(p->name().value_or(""));

    ASSERT_EQ(prepare(path), nullptr);
    PreviewViewController& p = preview();
    EXPECT_EQ(p.url(), std::optional<std::string>(path));
    EXPECT_EQ(p.titleLabel()->text(), "Vienna.xcodeproj");
    EXPECT_EQ(p.pathLabel()->text().toStdString(), (checkout_ / "App").string());
    EXPECT_FALSE(p.iconImageView()->pixmap().isNull());
    EXPECT_NE(p.modificationDateLabel()->text(), "Unknown");
    EXPECT_NE(p.lastOpenedDateLabel()->text(), "");
    EXPECT_TRUE(p.sourceControlBox()->isVisible());
    EXPECT_EQ(p.sourceControlBranchName()->text(), "feature/x");
    EXPECT_TRUE(p.tagBox()->isVisible());
    EXPECT_EQ(p.tagNameLabel()->text(), "Work");
    EXPECT_TRUE(p.targetsContainer()->isVisible());
    EXPECT_TRUE(p.packagesContainer()->isVisible());
    EXPECT_FALSE(p.projectsContainer()->isVisible());

    TargetsViewController* targetsTable = p.targetsViewController();
    EXPECT_EQ(column(targetsTable->tableView()), targets);
    EXPECT_EQ(targetsTable->heightConstraint(), targetsTable->rowHeight() * static_cast<int>(targets.size()));
    EXPECT_EQ(targetsTable->headerHeight(), 16);
    EXPECT_TRUE(targetsTable->headerLabel()->isHidden());
    EXPECT_EQ(targetsTable->leftOffset(), 8);
    PackagesViewController* packagesTable = p.packagesViewController();
    ASSERT_EQ(packagesTable->count(), static_cast<int>(packages.size()));
    for (int r = 0; r < packagesTable->count(); ++r)
        EXPECT_EQ(packagesTable->cell(r)->nameLabel()->text().toStdString(), packages[static_cast<std::size_t>(r)]);
    screenshot("peekwell-project");

    // The package links open the repository's page, and the buttons their services.
    packagesTable->cell(0)->linkButton()->click();
    p.showInFinderButton()->click();
    p.launchOrvantaButton()->click();
    ASSERT_EQ(requests_.size(), 3u);
    EXPECT_EQ(requests_[0].rfind("open https://", 0), 0u) << requests_[0];
    EXPECT_EQ(requests_[1], "reveal " + path);
    EXPECT_EQ(requests_[2], "launch Orvanta");
}

TEST_F(PreviewWindow, ASecondPreparationReplacesTheFirstOnesTablesAndAFailedOneChangesNothing) {
    const std::string project =
        copy("bundles/ViennaRSS__vienna-rss/Vienna.xcodeproj", checkout_ / "Vienna.xcodeproj");
    const std::string workspacePath =
        copy("bundles/getsentry__sentry-cocoa/Sentry.xcworkspace", checkout_ / "Sentry.xcworkspace");
    import({{project, std::string(contentTypes::project)}});
    Workspace* workspace = item<Workspace>("Sentry", 1);
    workspace->setPath(workspacePath);
    Project* a = item<Project>("Alpha", 1);
    Project* b = item<Project>("Beta", 2);
    a->setPath(std::nullopt);
    workspace->setProjects({b, a});
    save();

    ASSERT_EQ(prepare(project), nullptr);
    ASSERT_EQ(prepare(workspacePath), nullptr);
    PreviewViewController& p = preview();
    EXPECT_EQ(p.targetsBox()->findChildren<TargetsViewController*>().size(), 1);
    EXPECT_EQ(p.packagesBox()->findChildren<PackagesViewController*>().size(), 1);
    EXPECT_EQ(p.projectsBox()->findChildren<WorkspaceProjectsViewController*>().size(), 1);
    EXPECT_FALSE(p.targetsContainer()->isVisible());
    EXPECT_FALSE(p.packagesContainer()->isVisible());
    EXPECT_TRUE(p.projectsContainer()->isVisible());
    EXPECT_EQ(column(p.projectsViewController()->tableView()), (std::vector<std::string>{"Beta", "Alpha"}));
    EXPECT_FALSE(p.tagBox()->isVisible());
    EXPECT_EQ(p.titleLabel()->text(), "Sentry.xcworkspace");
    screenshot("peekwell-workspace");

    std::ofstream(dir_ / "notes.txt") << "text";
    const std::exception_ptr failure = prepare((dir_ / "notes.txt").string());
    ASSERT_NE(failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failure), QuicklookableItemBuilder::Error);
    EXPECT_EQ(p.url(), std::optional<std::string>(workspacePath));
    EXPECT_EQ(p.titleLabel()->text(), "Sentry.xcworkspace");
    EXPECT_TRUE(p.projectsContainer()->isVisible());
}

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

TEST_F(PreviewWindow, BeforeAnyPreviewRevealingDoesNothingAndSearchResultsCompleteAtOnce) {
    PreviewViewController& p = preview();
    p.showInFinderButtonClicked();
    int calls = 0;
    p.preparePreviewOfSearchableItem([&](std::exception_ptr e) {
        EXPECT_EQ(e, nullptr);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(requests_.empty());
    EXPECT_FALSE(p.url());
}

TEST(PackageLinks, OnlyWebAddressesOpenAndTheHostsScpFormBecomesItsPage) {
    struct Case {
        const char* repository;
        std::optional<std::string> opened;
    };
    const Case cases[] = {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.repository);
        EXPECT_EQ(PackagesViewController::repositoryAddress(c.repository), c.opened);
    }
}

} // namespace
