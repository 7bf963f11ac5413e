// The quick-search window: a search field over every indexed item and a short list of results;
// choosing one opens it in Xcode and closes the window.
#pragma once

#include "app/ui/views.h"
#include "index/controller/projects_controller.h"
#include "index/support/image.h"
#include "platform/persistence/predicate.h"
#include "platform/workspace/workspace.h"

#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLineEdit;
class QToolButton;

namespace widgets {
class ArrayController;
}

namespace orvanta::search {

/// Turns an item's image into an icon; the window's owner gives the application's resolver.
using IconResolver = std::function<QIcon(const ImageReference&)>;

class GlobalSearchWindowController : public QWidget, public ui::ClickableActionsDelegate {
public:
    explicit GlobalSearchWindowController(ProjectsController& projectsController,
                                          workspace::Services& workspace = workspace::Services::shared(),
                                          QWidget* parent = nullptr);
    ~GlobalSearchWindowController() override;

    /// Shows the window and puts the focus in the search field.
    void showWindow();

    const std::string& searchTerm() const { return searchTerm_; }
    void setSearchTerm(std::string term);
    /// The result filter: title, path or comment contain the term ignoring case, or (for terms of
    /// four characters or more) the whole title is within three edits of it.
    const persistence::Predicate& predicate();
    persistence::Predicate makePredicate() const;
    /// True when the object's title, lower-cased, is fewer than four edits from the lower-cased
    /// term; always false for terms shorter than four characters.
    bool matchesTitle(const persistence::ManagedObject& object) const;
    const std::vector<persistence::SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    persistence::ManagedObjectContext& context();
    std::vector<XcodeEntity*> fetchedEntities() const override { return fetchedEntities_; }

    /// The height the result list asks for: min(350, row height × results + 50).
    int heightConstant() const { return heightConstant_; }
    static constexpr int rowHeight = 44;

    widgets::ArrayController& arrayController() { return *arrayController_; }
    QWidget* searchContainer() const { return searchContainer_; }
    QLineEdit* searchTextField() const { return searchTextField_; }
    ui::ClickableTableView* tableView() const { return tableView_; }
    QToolButton* closeButton() const { return closeButton_; }

    void clearButtonClicked();
    void closeButtonClicked();
    void clickGestureOccured();
    /// A command of the field: "moveUp:", "moveDown:", "insertNewline:", "insertTab:"; true when
    /// the window handled it.
    bool doCommandBySelector(const std::string& selector);
    void openSelectedEntity();
    /// Opens the item in Xcode, closes the window and empties the search. An item without a path
    /// has nothing to open: nothing happens.
    void open(XcodeEntity& entity) override;

    void setIconResolver(IconResolver resolver);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setFetchedEntities(std::vector<XcodeEntity*> entities);
    /// Makes the window as tall as the search area and the list's height.
    void fitHeightToList();
    void installFreshPredicate();

    ProjectsController& projectsController_;
    workspace::Services& workspace_;
    std::string searchTerm_;
    std::optional<persistence::Predicate> predicate_;
    std::vector<persistence::SortDescriptor> sortDescriptors_{{"title", true}};
    std::vector<XcodeEntity*> fetchedEntities_;
    int heightConstant_ = 50;
    widgets::ArrayController* arrayController_ = nullptr;
    QWidget* searchContainer_ = nullptr;
    QLineEdit* searchTextField_ = nullptr;
    ui::ClickableTableView* tableView_ = nullptr;
    QToolButton* closeButton_ = nullptr;
    QWidget* resultsContainer_ = nullptr;
    class GlobalSearchTableCellView* cellView_ = nullptr;
};

/// Draws one result: the item's icon, its title and path, and when it was last used; the selected
/// row keeps its emphasized look while the focus stays in the search field.
class GlobalSearchTableCellView : public QStyledItemDelegate {
public:
    explicit GlobalSearchTableCellView(QObject* parent = nullptr);
    void setIconResolver(IconResolver resolver) { resolver_ = std::move(resolver); }
    /// The icon of a result: a project's own icon, else the file's icon, through the resolver (the
    /// application's image resolver unless another was set).
    QIcon icon(const XcodeEntity& entity) const;
    /// The last use through the shared formatter; empty without one.
    static QString lastUsedText(const XcodeEntity& entity);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    IconResolver resolver_;
};

} // namespace orvanta::search
