// One item list of the main window: the indexed items of one kind, straight from the store,
// narrowed by the ignore rules, the sidebar filter and the search text, newest use first.
#pragma once

#include "app/lists/content_types.h"
#include "index/model/model.h"
#include "platform/notifications/center.h"
#include "platform/persistence/predicate.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QProgressBar;
class QStackedLayout;

namespace widgets {
class ArrayController;
}
namespace workspace {
class Services;
}

namespace orvanta {
class Preferences;
class ProjectsController;
namespace ui {
class KeyHandlingTableView;
}
} // namespace orvanta

namespace orvanta::lists {

/// What one list shows: the class its entities must have, the row cell made for every row and the
/// store entity whose objects it holds.
struct XcodeEntityViewProvider {
    std::function<bool(const persistence::ManagedObject&)> type;
    std::string cellIdentifier;
    std::string entityName;

    template <class Entity> static XcodeEntityViewProvider of(std::string cellIdentifier) {
        return {[](const persistence::ManagedObject& object) { return dynamic_cast<const Entity*>(&object) != nullptr; },
                std::move(cellIdentifier), Entity::entityName};
    }
};

/// The folders whose items a list leaves out, as the preferences' ignore options say.
struct IgnoredFolders {
    bool carthage = false;
    bool pods = false;
    bool derivedData = false;
};

/// What a list admits: items not ignored, within the sidebar filter's category, outside the ignored
/// folders, and, with a search text, whose title, path or comment contains it (ignoring case) or
/// whose title is close to it.
persistence::Predicate entityListPredicate(const std::optional<persistence::Predicate>& category,
                                           IgnoredFolders ignored, const std::optional<std::string>& searchText);

class XcodeEntityViewController : public QWidget,
                                  public GlobalSearchProxy,
                                  public SelectedValueProvider,
                                  public FirstResponderAcceptable {
    Q_OBJECT

public:
    /// The tag of the favourites item in the row menu.
    static constexpr int favoritesItemTag = 104;
    /// The row menu's items, as tagged.
    enum MenuTag : int { openTag = 101, showTag = 102, ignoreTag = 103 };
    /// The role under which the model gives a row's cell identifier.
    static constexpr int CellIdentifierRole = Qt::UserRole + 20;

    /// `workspace` is what opens and reveals items (the desktop's own by default).
    XcodeEntityViewController(ProjectsController& projectsController, Preferences& preferences, std::string title,
                              XcodeEntityViewProvider provider, QWidget* parent = nullptr,
                              workspace::Services* workspace = nullptr);
    ~XcodeEntityViewController() override;

    std::function<void()> onSwitchToLeft;
    std::function<void(const std::vector<XcodeEntity*>&)> onEntitySelect;
    std::function<void(XcodeEntity&)> onEntityLaunch;

    const std::shared_ptr<const sidebar::Filter>& filter() const override { return filter_; }
    void setFilter(std::shared_ptr<const sidebar::Filter> filter) override;
    const std::optional<std::string>& searchText() const override { return searchText_; }
    void setSearchText(std::optional<std::string> text) override;

    widgets::ArrayController& arrayController() { return *arrayController_; }
    ui::KeyHandlingTableView* tableView() const { return tableView_; }
    const std::optional<persistence::Predicate>& filterPredicate() const { return filterPredicate_; }
    const std::string& currentEntityType() const { return currentEntityType_; }
    const XcodeEntityViewProvider& viewInfoProvider() const { return provider_; }

    bool isContentVisible() const { return entitiesCount() > 0; }
    int entitiesCount() const;
    const std::string& subtitlePlaceholderText() const { return subtitlePlaceholderText_; }
    bool isSubtitlePlaceholderVisible() const;
    std::string placeholderLabelText() const;
    bool isProgressViewAnimating() const;

    /// The cell a row is shown with; empty for a row that has no view.
    virtual std::string cellIdentifier(int row) const;

    /// Reports the selected entities of the list's class, in selection order, to `onEntitySelect`.
    void notifySelection() override;
    /// Focuses the table when it has rows and a window; selects the first visible row when none is.
    void acceptFirstResponder() override;

    /// The row menu, filled for the row that was clicked (-1 for none) as it opens. Its actions
    /// act on that row's record even when the list re-arranges while the menu is open.
    QMenu* menuWillOpen(int clickedRow);
    QMenu* contextMenu() const { return menu_; }

    void openInXcode(int row);
    void showInFinder(int row);
    void addToIgnoreList(int row);
    void toggleFavorites(int row);
    void openSelectedEntityInXcode();
    void showSelectedEntityInFinder();

    void updatePredicate();
    void updatePlaceholder();

protected:
    XcodeEntity* entityAt(int row) const;

private:
    void tableViewDoubleClicked();
    void preferencesChanged();
    void refreshPlaceholderViews();
    void openEntity(XcodeEntity* entity);
    void showEntity(XcodeEntity* entity);
    void ignoreEntity(XcodeEntity* entity);
    void toggleFavorite(XcodeEntity* entity);
    XcodeEntity* entityWithID(const persistence::ObjectID& id) const;
    int selectedRow() const;

    ProjectsController& projectsController_;
    Preferences& preferences_;
    workspace::Services& workspace_;
    std::string currentEntityType_;
    XcodeEntityViewProvider provider_;
    std::shared_ptr<const sidebar::Filter> filter_;
    std::optional<std::string> searchText_;
    std::optional<persistence::Predicate> filterPredicate_;
    std::string subtitlePlaceholderText_;

    std::unique_ptr<widgets::ArrayController> arrayController_;
    ui::KeyHandlingTableView* tableView_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QLabel* placeholderLabel_ = nullptr;
    QLabel* subtitleLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QMenu* menu_ = nullptr;
    notifications::Center::Token preferencesToken_ = 0;
    notifications::Center::Token updatingToken_ = 0;
};

/// The "All Items" list: every kind in one table, each row in the cell of its entity's kind.
class UniversalEntityViewController : public XcodeEntityViewController {
    Q_OBJECT
public:
    using XcodeEntityViewController::XcodeEntityViewController;
    std::string cellIdentifier(int row) const override;
};

} // namespace orvanta::lists
