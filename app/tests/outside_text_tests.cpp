// Text from the store, a folder, an error or the user, shown by Orvanta's windows: every label, tool
// tip and alert shows it as it stands, markup characters and all, never as markup; a name on one
// line, its control characters as the log writes them.
#include "app/companion/testing/recording_menu_controller.h"
#include "app/lists/content_view_controller.h"
#include "app/lists/entity_list.h"
#include "app/preferences/preferences_window_controller.h"
#include "app/sidebar/filters.h"
#include "app/statistics/statistics_view_controller.h"
#include "app/tags/create_tag_view_controller.h"
#include "app/tags/tags_management_view_controller.h"
#include "app/testing/dialog_answers.h"
#include "app/testing/store_fixture.h"
#include "app/ui/plain_text.h"
#include "app/ui/testing/shown_text.h"
#include "platform/widgets/array_controller.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <vector>

namespace orvanta {
namespace {

using testing::waitUntil;
using ui::testing::shown;

/// Markup, an ampersand and double quotes: what a tag name, a folder or an error may hold.
const std::string kOutside = "Cl \"A\" & <b>x</b>";

/// A tool tip is taken as markup when it looks like markup.
QString shownToolTip(const QVariant& tip) {
    return shown(tip.toString());
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

class OutsideText : public testing::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        defaults_ = std::make_unique<defaults::UserDefaults>(root_ / "standard.plist");
        PreferencesImpl(*defaults_).registerDefaults();
        preferences_ = std::make_unique<PreferencesImpl>(*defaults_);
        shared_ = std::make_unique<SharedPreferences>("group.orvanta.tests");
        perform([](persistence::ManagedObjectContext& context) {
            Tag* tag = context.insert<Tag>();
            tag->setName(kOutside);
            tag->setColor(std::string("#3366FF"));
            tag->setInsertionDate(persistence::Date(std::chrono::seconds(1000)));
            auto* item = context.insert<Project>();
            item->setPath("/p/" + kOutside + ".xcodeproj");
            item->setTitle(kOutside);
            item->setLastUsedDate(persistence::Date(std::chrono::seconds(2000)));
            auto* ignored = context.insert<Project>();
            ignored->setPath("/p/ignored.xcodeproj");
            ignored->setTitle(kOutside);
            ignored->setIsIgnored(true);
            ignored->setIgnoredDate(persistence::Date(std::chrono::seconds(3000)));
            context.save();
        });
    }
    void TearDown() override {
        windows_.clear();
        StoreFixture::TearDown();
    }

    preferences::PreferencesContext context() {
        return {controller(), menu_, *defaults_, *shared_, center_};
    }
    /// A window of the test, shown, kept until the test ends.
    template <class W> W& show(std::unique_ptr<W> window) {
        window->resize(640, 400);
        window->show();
        W& shownWindow = *window;
        windows_.push_back(std::move(window));
        return shownWindow;
    }
    tags::TagsManagementViewController& tagsTab() {
        auto& tab = show(std::make_unique<tags::TagsManagementViewController>(controller(), *defaults_));
        EXPECT_TRUE(waitUntil([&] { return tab.arrayController().arrangedObjects().size() == 1; }));
        return tab;
    }
    /// What the tag alert that `ask` shows holds: its message and its informative text.
    std::pair<QString, QString> alertOf(const std::function<void(tags::TagsManagementViewController&, const Tag&)>& ask) {
        tags::TagsManagementViewController& tab = tagsTab();
        const auto* tag = dynamic_cast<const Tag*>(tab.arrayController().arrangedObjects().at(0));
        std::pair<QString, QString> seen;
        testing::whenModalOpens<QMessageBox>([&seen](QMessageBox& box) {
            seen = {shown(box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))),
                    shown(box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))};
            box.reject();
        });
        ask(tab, *tag);
        return seen;
    }
    lists::XcodeEntityViewController& projectsList() {
        auto& content = show(std::make_unique<lists::ContentViewController>(controller(), *preferences_));
        lists::XcodeEntityViewController& list = content.contentController(lists::GlobalContentType::projects);
        EXPECT_TRUE(waitUntil([&] { return list.arrayController().arrangedObjects().size() == 1; }));
        return list;
    }

    /// A place that shows outside text, and what it must show.
    struct Case {
        const char* place;
        std::function<QString()> shows;
        QString expected;
    };
    /// The places that show the stored tag's name: its row in the tags tab, and the sentences that
    /// quote it (a name typed again in the new-tag sheet, as `typed`, and both tag alerts); each
    /// must show `name` where the name stands.
    std::vector<Case> tagPlaces(const QString& typed, const QString& name) {
        return {
            {"the tags tab's row: the tag's name",
             [this] { return shown(tagsTab().rowView(0)->tagTitleLabel()); }, name},
            {"the new-tag sheet's message: a name taken",
             [this, typed] {
                 auto& sheet = show(std::make_unique<tags::CreateTagViewController>(controller()));
                 sheet.titleTextField()->setText(typed);
                 sheet.createButtonClicked();
                 return shown(sheet.messageLabel());
             },
             QStringLiteral("Tag \"%1\" already exists").arg(name)},
            {"the remove-all-items alert: the tag's name",
             [this] {
                 return alertOf([](tags::TagsManagementViewController& tab, const Tag& tag) {
                            tab.confirmRemovingAllItems(tag);
                        }).first;
             },
             QStringLiteral("Do you want to remove all items from \"%1\"?").arg(name)},
            {"the add-folder note: the tag's name",
             [this] {
                 return alertOf([](tags::TagsManagementViewController& tab, const Tag& tag) {
                            tab.confirmMarkingFolder(tag);
                        }).second;
             },
             QStringLiteral("This action will mark all projects inside selected folder as \"%1\", including "
                            "nested folders and sub-projects. All existing tags to be overriden.")
                 .arg(name)},
        };
    }
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.place);
            EXPECT_EQ(c.shows().toStdString(), c.expected.toStdString());
        }
    }

    std::unique_ptr<defaults::UserDefaults> defaults_;
    std::unique_ptr<PreferencesImpl> preferences_;
    std::unique_ptr<SharedPreferences> shared_;
    testing::RecordingMenuController menu_;
    notifications::Center center_;
    std::vector<std::unique_ptr<QWidget>> windows_;
};

TEST_F(OutsideText, EveryPlaceShowsItAsItStands) {
    using State = statistics::StatisticsViewController::State;
    const QString outside = q(kOutside);
    std::vector<Case> cases = tagPlaces(outside, outside);
    const Case others[] = {
        {"the folder tab: the granted folder",
         [&] {
             const files::Path folder = tree_ / kOutside;
             folder.mkpath();
             controller().setRootURL(folder);
             auto& tab = show(std::make_unique<preferences::PermissionsViewController>(context()));
             return shown(tab.locationLabel());
         },
         q((tree_ / kOutside).resolvingLinks().string())},
        {"the ignore list's tool tip: the item's title",
         [&] {
             auto& tab = show(std::make_unique<preferences::IgnoreListViewController>(context()));
             EXPECT_TRUE(waitUntil([&] { return tab.arrayController().arrangedObjects().size() == 1; }));
             return shownToolTip(tab.arrayController().index(0, 0).data(Qt::ToolTipRole));
         },
         outside},
        {"the item list's tool tip: the item's path",
         [&] { return shownToolTip(projectsList().arrayController().index(0, 0).data(Qt::ToolTipRole)); },
         QStringLiteral("/p/%1.xcodeproj").arg(outside)},
        {"the item list's placeholder: the search term",
         [&] {
             lists::XcodeEntityViewController& list = projectsList();
             list.setSearchText(kOutside);
             for (const QLabel* label : list.findChildren<QLabel*>())
                 if (label->text().contains(QStringLiteral("search term")))
                     return shown(label);
             return QStringLiteral("(no placeholder)");
         },
         QStringLiteral("No results for Projects with search term \"%1\"").arg(outside)},
        {"the statistics line: an error",
         [&] {
             auto& line = show(std::make_unique<statistics::StatisticsViewController>());
             line.setState(State::makeError(std::make_exception_ptr(std::runtime_error(kOutside))));
             return shown(line.progressLabel());
         },
         QStringLiteral("Indexing error: ") + outside},
        {"the statistics line's tool tip: an error",
         [&] {
             auto& line = show(std::make_unique<statistics::StatisticsViewController>());
             line.setState(State::makeError(std::make_exception_ptr(std::runtime_error(kOutside))));
             return shownToolTip(line.progressLabel()->toolTip());
         },
         QStringLiteral("Indexing error: ") + outside},
        {"the statistics line's tool tip: what could not be read",
         [&] {
             auto& line = show(std::make_unique<statistics::StatisticsViewController>());
             line.setState(State::makeResults(0, 0, 0, 0, {{"/p/" + kOutside, kOutside}}));
             return shownToolTip(line.progressLabel()->toolTip()).section(QLatin1Char('\n'), 2);
         },
         QStringLiteral("/p/%1: %1").arg(outside)},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    check(cases);
}

// A granted folder named with line feeds, a carriage return, an escape and a tab shows on the
// folder tab on one line, as tall as any folder's, and so does its tool tip, as the log writes it.
TEST_F(OutsideText, AGrantedFolderWithControlCharactersShowsOnOneLine) {
    const auto folderTab = [&](const files::Path& folder) {
        folder.mkpath();
        controller().setRootURL(folder);
        auto& tab = show(std::make_unique<preferences::PermissionsViewController>(context()));
        QApplication::processEvents();
        return dynamic_cast<ui::ElidedPlainLabel*>(tab.locationLabel());
    };
    const ui::ElidedPlainLabel* plain = folderTab(tree_ / "Plain");
    ASSERT_NE(plain, nullptr);
    const int height = plain->height();
    const files::Path hostile = tree_ / "Two\nLines\r\x1b[2J\tx";
    const ui::ElidedPlainLabel* label = folderTab(hostile);
    const std::string name = "Two\\nLines\\x0D\\x1B[2J\\x09x";
    EXPECT_EQ(label->height(), height);
    // Shortened in the middle to the tab's width: the folder's own name stands whole at its end.
    EXPECT_TRUE(label->shownText().endsWith(QString::fromStdString("/" + name)))
        << label->shownText().toStdString();
    EXPECT_EQ(shownToolTip(label->toolTip()).toStdString(),
              hostile.resolvingLinks().parent().string() + "/" + name);
}

// A tag and an ignored item named with line feeds, a carriage return, an escape, a tab and the line
// and paragraph separators: the tags tab's row, the sentences that quote the tag (both alerts, the
// new-tag sheet's message, a list's placeholder) and the ignore list's row and tool tip show the
// name on one line, as the log writes it; the tag's row is as tall as a plain name's.
TEST_F(OutsideText, NamesWithControlCharactersShowOnOneLineAsTheLogWritesThem) {
    const std::string hostile = "Two\nLines\r\x1b[2J\tx\u2028y\u2029z";
    const QString escaped = QStringLiteral("Two\\nLines\\x0D\\x1B[2J\\x09x\\xE2\\x80\\xA8y\\xE2\\x80\\xA9z");
    perform([&](persistence::ManagedObjectContext& context) {
        for (Tag* tag : context.fetch(persistence::TypedFetchRequest<Tag>{}))
            tag->setName(hostile);
        for (XcodeEntity* item : context.fetch(XcodeEntity::fetchRequest()))
            if (item->isIgnored()) {
                item->setTitle(hostile);
                item->setPath("/p/" + hostile + "/ignored.xcodeproj");
            }
        context.save();
    });
    const auto ignoreList = [&](int role) {
        auto& tab = show(std::make_unique<preferences::IgnoreListViewController>(context()));
        EXPECT_TRUE(waitUntil([&] { return tab.arrayController().arrangedObjects().size() == 1; }));
        return tab.arrayController().index(0, 0).data(role).toString();
    };
    std::vector<Case> cases = tagPlaces(q(hostile), escaped);
    const Case others[] = {
        {"the ignore list's row: the item's path", [&] { return ignoreList(Qt::DisplayRole); },
         QStringLiteral("/p/%1/ignored.xcodeproj").arg(escaped)},
        {"the ignore list's tool tip: the item's title", [&] { return shown(ignoreList(Qt::ToolTipRole)); },
         escaped},
        {"the item list's placeholder: the tag's category",
         [&] {
             lists::XcodeEntityViewController& list = projectsList();
             list.setFilter(
                 std::make_shared<const sidebar::Filter>(hostile, std::nullopt, std::nullopt, std::nullopt));
             for (const QLabel* label : list.findChildren<QLabel*>())
                 if (label->text().contains(QStringLiteral("in category")))
                     return shown(label);
             return QStringLiteral("(no placeholder)");
         },
         QStringLiteral("No results for Projects in category \"%1\"").arg(escaped)},
    };
    cases.insert(cases.end(), std::begin(others), std::end(others));
    check(cases);

    const QLabel* name = tagsTab().rowView(0)->tagTitleLabel();
    QLabel plain(QStringLiteral("Plain"));
    plain.setFont(name->font());
    EXPECT_EQ(name->sizeHint().height(), plain.sizeHint().height()) << "one line";
}

} // namespace
} // namespace orvanta
