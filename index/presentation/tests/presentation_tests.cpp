// Tests of the items' presentation: git directories and branches, cover texts and images, ordered
// children, product identifiers with their App Store entries, and target icons.
#include "index/model/testing/records_fixture.h"
#include "index/presentation/cover.h"
#include "index/support/text.h"
#include "platform/fs/testing/unreadable_files.h"

#include <QDateTime>
#include <QTimeZone>

#include <fstream>
#include <map>

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

// Each test works under the fixture's dir_. folder and write create any missing parent folders
// first, so a file at any depth can be made in one step.
class Presentation : public orvanta::testing::RecordsFixture {
protected:
    fs::path folder(const fs::path& relative) {
        fs::create_directories(dir_ / relative);
        return dir_ / relative;
    }
    void write(const fs::path& file, std::string_view text) {
        fs::create_directories(file.parent_path());
        // The stream opens for binary output and truncates. A case's bytes, NULs and carriage
        // returns included, land unchanged and replace the previous case's.
        std::ofstream(file, std::ios::binary) << text;
    }
    /// A checkout at `root` whose "HEAD" holds the text.
    void checkout(const fs::path& root, std::string_view head) { write(dir_ / root / ".git" / "HEAD", head); }
};

TEST_F(Presentation, TheBranchComesFromTheCheckoutsHead) {
    struct Case {
        const char* name;
        std::string head;
        std::optional<std::string> branch;
    };
    // An empty head reads as an empty branch, not none, because an empty file is still valid text.
    // The UTF-16 case is 2 mark bytes plus 18 two-byte characters, hence the explicit length 38,
    // which also keeps the embedded NULs. "\xC3\x28" is invalid UTF-8 with no literal replacement
    // character, so that text is refused.
    const Case cases[] = {
        {"a branch", "ref: refs/heads/main\n", "main"},
        {"a branch with folders", "ref: refs/heads/feature/cover-texts\n", "feature/cover-texts"},
        {"a detached head", "3f2a9c1e0b7d4a6f8e5c2b1a0d9f8e7c6b5a4d3e\n",
         "3f2a9c1e0b7d4a6f8e5c2b1a0d9f8e7c6b5a4d3e"},
        {"white space around", "  \tref: refs/heads/dev \r\n\n", "dev"},
        {"an empty head", "", ""},
        {"UTF-16 with a byte-order mark",
         std::string("\xFF\xFEr\0e\0f\0:\0 \0r\0e\0f\0s\0/\0h\0e\0a\0d\0s\0/\0x\0\n\0", 38), "x"},
        {"bytes that are no text", "ref: refs/heads/\xC3\x28\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case rewrites the same HEAD, so the git directory stays the same and only its text
        // changes.
        checkout("repo", c.head);
        EXPECT_EQ(branchNameIn((dir_ / "repo/.git").string()), c.branch);
    }
    // A git directory with no HEAD fails to read, and the caught error gives none.
    EXPECT_EQ(branchNameIn((dir_ / "nowhere/.git").string()), std::nullopt);
}

// The window reads "HEAD" for each row it draws: a FIFO, a link to a device or a file past 64 KiB gives
// no branch, at once, and a head just within the bound still gives one.
TEST_F(Presentation, AHeadThatIsNoRegularFileOrTooLargeGivesNoBranch) {
    const files::Path head((dir_ / "repo/.git/HEAD").string());
    // Each unreadable kind is placed where HEAD belongs, in turn. finishesWithin bounds each read
    // at ten seconds, so a read that blocks fails the test instead of hanging it.
    for (const auto& [name, kind] : files::testing::kUnreadableCases) {
        SCOPED_TRACE(name);
        files::testing::placeUnreadable(head, kind, 64 << 10);
        files::testing::finishesWithin(std::chrono::seconds(10), name, [&] {
            EXPECT_EQ(branchNameIn((dir_ / "repo/.git").string()), std::nullopt);
        });
    }
    // "ref: refs/heads/main" is 20 bytes, so the padding makes the file exactly 65,536 bytes, the
    // read bound itself. Trimming drops the spaces, and the branch is still "main".
    head.write("ref: refs/heads/main" + std::string((64 << 10) - 20, ' '));
    EXPECT_EQ(branchNameIn((dir_ / "repo/.git").string()), "main");
}

TEST_F(Presentation, AWorktreesGitFileIsFoundButGivesNoBranch) {
    // The worktree's .git is a file, yet stat finds it, so gitDirectory names it. Reading "HEAD"
    // beneath a file fails, so there is no branch.
    write(dir_ / "worktree/.git", "gitdir: /elsewhere/.git/worktrees/worktree\n");
    Playground* g = make<Playground>();
    g->setPath((folder("worktree") / "Sketch.playground").string());
    const CoverRepresentable cover(*g);
    EXPECT_EQ(cover.gitDirectory(), (dir_ / "worktree/.git").string());
    EXPECT_EQ(cover.branchName(), std::nullopt);
}

TEST_F(Presentation, TheGitDirectoryIsBesideTheItemOrOneFolderUp) {
    checkout("repo", "ref: refs/heads/main\n");
    const std::string git = (dir_ / "repo/.git").string();
    // Only the item's folder and its parent are tried. App.xcodeproj finds repo/.git at once and
    // App/App.xcodeproj finds it one folder up. Apps/App/App.xcodeproj would need two folders up,
    // so it finds none.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"repo/App.xcodeproj", git},
        {"repo/App/App.xcodeproj", git},
        {"repo/Apps/App/App.xcodeproj", std::nullopt},
    };
    for (const auto& [relative, expected] : cases) {
        SCOPED_TRACE(relative);
        Project* p = make<Project>();
        p->setPath((dir_ / relative).string());
        EXPECT_EQ(CoverRepresentable(*p).gitDirectory(), expected);
        EXPECT_EQ(CoverRepresentable(*p).branchName(),
                  expected ? std::optional<std::string>("main") : std::nullopt);
    }
    // A Swift package's path is its manifest: the folder holding it counts first.
    SwiftPackage* s = make<SwiftPackage>();
    // Package.swift lies in repo/Kit; that folder has no .git, but its parent repo does.
    s->setPath((dir_ / "repo/Kit/Package.swift").string());
    EXPECT_EQ(CoverRepresentable(*s).branchName(), "main");
    Workspace* w = make<Workspace>();
    // A workspace without a path has nothing to look around; only projects fall back to
    // workspaces.
    EXPECT_EQ(CoverRepresentable(*w).gitDirectory(), std::nullopt);
    w->setPath((dir_ / "repo/App.xcworkspace").string());
    EXPECT_EQ(CoverRepresentable(*w).gitDirectory(), git);
}

TEST_F(Presentation, AProjectWithoutAPathLooksAroundItsFirstWorkspace) {
    checkout("repo", "ref: refs/heads/release\n");
    Project* p = make<Project>();
    EXPECT_EQ(CoverRepresentable(*p).gitDirectory(), std::nullopt);
    Workspace* w = make<Workspace>();
    w->addProjectsObject(p);
    // Belonging to a workspace is not enough while that workspace has no path either.
    EXPECT_EQ(CoverRepresentable(*p).gitDirectory(), std::nullopt);
    // From repo/App/App.xcworkspace, the folder repo/App lacks a .git and its parent repo has one,
    // so the project reads "release".
    w->setPath((dir_ / "repo/App/App.xcworkspace").string());
    EXPECT_EQ(CoverRepresentable(*p).branchName(), "release");
    // With a path of its own, the workspaces are not asked.
    p->setPath((dir_ / "elsewhere/a/b/App.xcodeproj").string());
    // elsewhere/a/b and elsewhere/a hold no .git, and the workspace that would find one is no
    // longer asked.
    EXPECT_EQ(CoverRepresentable(*p).gitDirectory(), std::nullopt);
}

TEST_F(Presentation, CoverTextsFallBackToHiddenAndUnnamed) {
    Project* p = make<Project>();
    // The cover is made once, before the record changes. Because it keeps nothing, each later call
    // shows the record's new title, path, date, favourite flag and tag.
    const CoverRepresentable cover(*p);
    EXPECT_EQ(cover.coverPath(), "Hidden");
    EXPECT_EQ(cover.coverTitle(), "Unnamed");
    EXPECT_EQ(cover.lastUsedString(), "");
    p->setTitle("Orbit");
    p->setPath("/srv/code/Orbit/Orbit.xcodeproj");
    EXPECT_EQ(cover.coverTitle(), "Orbit");
    EXPECT_EQ(cover.coverPath(), "/srv/code/Orbit/Orbit.xcodeproj");
    // The home case runs only when a home folder is known, since collapsing to "~" needs one.
    if (const auto& home = realHomeDirectoryURL()) {
        p->setPath(home->string() + "/Developer/Orbit/Orbit.xcodeproj");
        EXPECT_EQ(cover.coverPath(), "~/Developer/Orbit/Orbit.xcodeproj");
    }
    p->setLastUsedDate(persistence::Date(std::chrono::system_clock::now()));
    EXPECT_EQ(cover.lastUsedString(), "Today");
    p->setIsInFavorites(true);
    EXPECT_TRUE(cover.isInFavorites());
    EXPECT_EQ(cover.selectedTag(), nullptr);
    Tag* tag = make<Tag>();
    p->setTag(tag);
    EXPECT_EQ(cover.selectedTag(), tag);
}

TEST_F(Presentation, LastUseReadsRelativeNearTodayAndMediumOtherwise) {
    const auto at = [](int year, int month, int day, int hour) {
        const QDateTime local(QDate(year, month, day), QTime(hour, 0));
        return persistence::Date(std::chrono::milliseconds(local.toMSecsSinceEpoch()));
    };
    // Days are counted by calendar date, not by 24-hour spans. With the clock at 9:00 on Dec 13,
    // 23:00 that day is "Today", while 1:00 on Dec 14, only 16 hours later, is already "Tomorrow".
    const RelativeDateFormatter formatter(QLocale(QLocale::English, QLocale::UnitedStates),
                                          [&] { return at(2026, 12, 13, 9); });
    EXPECT_EQ(formatter.string(at(2026, 12, 13, 23)), "Today");
    EXPECT_EQ(formatter.string(at(2026, 12, 12, 0)), "Yesterday");
    EXPECT_EQ(formatter.string(at(2026, 12, 14, 1)), "Tomorrow");
    // Two days back is past the relative words, so the US English medium format applies.
    EXPECT_EQ(formatter.string(at(2026, 12, 11, 12)), "Dec 11, 2026");
    EXPECT_EQ(formatter.string(at(2019, 3, 4, 12)), "Mar 4, 2019");
    EXPECT_EQ(&lastUsedDateFormatter(), &lastUsedDateFormatter());
}

TEST_F(Presentation, ChildrenComeInImportOrderAndWorkspaceProjectsInStoredOrder) {
    Project* p = make<Project>();
    // Children are added in the reverse of the numbers given to child, and the covers must list
    // them by those numbers, not by the order of adding.
    Target* t2 = child<Target>(2);
    Target* t1 = child<Target>(1);
    Package* k2 = child<Package>(2);
    Package* k1 = child<Package>(1);
    p->addTargetsObject(t2);
    p->addTargetsObject(t1);
    p->addPackagesObject(k2);
    p->addPackagesObject(k1);
    EXPECT_EQ(CoverRepresentable(*p).coverTargets(), (std::vector<Target*>{t1, t2}));
    EXPECT_EQ(CoverRepresentable(*p).coverPackages(), (std::vector<Package*>{k1, k2}));
    EXPECT_TRUE(CoverRepresentable(*p).coverProjects().empty());

    SwiftPackage* s = make<SwiftPackage>();
    Target* s2 = child<Target>(2);
    Target* s1 = child<Target>(1);
    s->addTargetsObject(s2);
    s->addTargetsObject(s1);
    EXPECT_EQ(CoverRepresentable(*s).coverTargets(), (std::vector<Target*>{s1, s2}));

    Workspace* w = make<Workspace>();
    Project* b = make<Project>();
    w->addProjectsObject(b);
    w->addProjectsObject(p);
    // Workspace projects keep the order they were added in: b before p.
    EXPECT_EQ(CoverRepresentable(*w).coverProjects(), (std::vector<Project*>{b, p}));
    EXPECT_TRUE(CoverRepresentable(*w).coverTargets().empty());
    EXPECT_TRUE(CoverRepresentable(*make<Playground>()).coverPackages().empty());
}

class FakeCache final : public AppStoreInfoProvider {
public:
    std::map<std::string, AppStoreInfo> entries;
    std::optional<AppStoreInfo> appStoreInfo(std::string_view id) const override {
        // The fake stores its keys in lower case and lowercases each identifier before the lookup,
        // so letter case does not matter to it.
        const auto found = entries.find(lowercased(id));
        return found == entries.end() ? std::nullopt : std::optional(found->second);
    }
};

class CoverWithCache final : public CoverRepresentable {
public:
    CoverWithCache(const XcodeEntity& e, const FakeCache& cache) : CoverRepresentable(e), cache_(cache) {}
    // appStoreInfos asks this override for its provider, so the covers below read the fake instead
    // of the default provider.
    const AppStoreInfoProvider& appStoreInfoProvider() const override { return cache_; }

private:
    const FakeCache& cache_;
};

TEST_F(Presentation, AWorkspaceRepeatsItsProjectsIdentifiersAndTheirStoreEntries) {
    FakeCache cache;
    // The key is in lower case, so both projects' "com.example.Tally" find this entry; the
    // widget's identifier has none.
    cache.entries["com.example.tally"] = {"com.example.Tally", "https://apps.example/tally", "Tally"};
    Project* a = make<Project>();
    a->setProductBundleIdentifier("com.example.Tally");
    Target* widget = child<Target>(1);
    widget->setProductBundleIdentifier("com.example.tally.widget");
    a->addTargetsObject(widget);
    Project* b = make<Project>();
    b->setProductBundleIdentifier("com.example.Tally");
    Workspace* w = make<Workspace>();
    w->addProjectsObject(a);
    w->addProjectsObject(b);

    // A project lists its target's identifier before its own, in the order
    // aggregatedProductIdentifiers gives.
    EXPECT_EQ(CoverRepresentable(*a).productsIdentifiers(),
              (std::vector<std::string>{"com.example.tally.widget", "com.example.Tally"}));
    // The workspace joins a's list and then b's, keeping the repeated "com.example.Tally".
    EXPECT_EQ(
        CoverRepresentable(*w).productsIdentifiers(),
        (std::vector<std::string>{"com.example.tally.widget", "com.example.Tally", "com.example.Tally"}));
    const std::vector<AppStoreInfo> infos = CoverWithCache(*w, cache).appStoreInfos();
    // Of the three identifiers, the widget's has no entry and is skipped. The two Tally
    // identifiers give two equal entries.
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0], infos[1]);
    EXPECT_EQ(infos[0].title, "Tally");
    EXPECT_TRUE(CoverWithCache(*make<Playground>(), cache).appStoreInfos().empty());
    EXPECT_TRUE(CoverRepresentable(*make<SwiftPackage>()).productsIdentifiers().empty());
}

TEST_F(Presentation, ImagesByKind) {
    Project* p = make<Project>();
    // A project with neither a path nor an icon file has no cover image, yet its default image is
    // still the "xcodeproj" file-type icon.
    EXPECT_EQ(CoverRepresentable(*p).coverImage(), std::nullopt);
    EXPECT_EQ(CoverRepresentable(*p).defaultImage(), ImageReference::fileTypeIcon("xcodeproj"));
    p->setPath("/src/App.xcodeproj");
    EXPECT_EQ(CoverRepresentable(*p).coverImage(), ImageReference::fileIcon("/src/App.xcodeproj"));
    p->setPrimaryIconPath("/src/App/Assets.xcassets/AppIcon.appiconset/icon-512.png");
    // With both an icon file and a path, the detailed image equals coverImage: the file, with the
    // bundle's icon as fallback.
    EXPECT_EQ(CoverRepresentable(*p).coverDetailedImage(),
              ImageReference::file("/src/App/Assets.xcassets/AppIcon.appiconset/icon-512.png")
                  .orElse(ImageReference::fileIcon("/src/App.xcodeproj")));
    // With the path gone, only the icon file is left, and it is used with no fallback.
    p->setPath(std::nullopt);
    EXPECT_EQ(primaryIcon(*p),
              ImageReference::file("/src/App/Assets.xcassets/AppIcon.appiconset/icon-512.png"));

    Workspace* w = make<Workspace>();
    EXPECT_EQ(CoverRepresentable(*w).coverImage(), ImageReference::fileTypeIcon("xcworkspace"));
    EXPECT_EQ(CoverRepresentable(*w).defaultImage(), ImageReference::fileTypeIcon("xcworkspace"));
    EXPECT_EQ(CoverRepresentable(*make<Playground>()).coverDetailedImage(),
              ImageReference::fileTypeIcon("playground"));
    SwiftPackage* s = make<SwiftPackage>();
    EXPECT_EQ(CoverRepresentable(*s).coverImage(), ImageReference::named("spmIcon"));
    EXPECT_EQ(CoverRepresentable(*s).defaultImage(), ImageReference::named("spmIcon"));
}

TEST_F(Presentation, ATargetsIconFollowsItsProductType) {
    struct Case {
        std::optional<std::string> productType;
        std::optional<std::string> extension;
        std::optional<ImageReference> icon;
    };
    // A missing product type wins over any extension, as the first case shows. "Application" with
    // a capital misses the table, so its extension decides. A type outside the table with no
    // extension gives none.
    const Case cases[] = {
        {std::nullopt, "app", ImageReference::named("aggregateTarget")},
        {"com.apple.product-type.application", "app", ImageReference::named("applicationsSideBar")},
        {"com.apple.product-type.application.watchapp2-container", std::nullopt,
         ImageReference::named("applicationsSideBar")},
        {"com.apple.product-type.app-extension.messages", "appex",
         ImageReference::named("applicationsSideBar")},
        {"com.apple.product-type.xcframework", std::nullopt, ImageReference::named("xcframework")},
        {"com.apple.product-type.framework.static", "framework", ImageReference::named("framework")},
        {"com.apple.product-type.library.dynamic", "dylib", ImageReference::named("library")},
        {"com.apple.product-type.xpc-service", "xpc", ImageReference::named("xpc")},
        {"com.apple.product-type.bundle.ocunit-test", "octest", ImageReference::named("unitTests")},
        {"com.apple.product-type.bundle.ui-testing", "xctest", ImageReference::named("uiTests")},
        {"com.apple.product-type.tool", std::nullopt, ImageReference::named("commandLineApp")},
        // Not in the table: the icon of the product's file type, or none.
        {"com.apple.product-type.app-extension", "appex", ImageReference::fileTypeIcon("appex")},
        {"com.apple.product-type.Application", "app", ImageReference::fileTypeIcon("app")},
        {"com.apple.product-type.bundle", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.productType.value_or("<none>"));
        Target* t = make<Target>();
        t->setProductType(c.productType);
        t->setProductTypeExtension(c.extension);
        EXPECT_EQ(icon(*t), c.icon);
    }
}

} // namespace
