// The tags tab of the preferences: every tag with its colour, name and number of items; creating
// and removing tags; per row, taking the tag from its items or giving it to a folder's items.
#pragma once

#include "app/preferences/preference_tab_view_controller.h"
#include "app/tags/folder_markable.h"

#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QListView;
class QPushButton;

namespace widgets {
class ArrayController;
}

namespace orvanta::tags {

class TagsManagementViewController;

/// One row: the tag's colour, its name, how many items carry it, and the row's two actions.
class TagManagementTableCellView : public QWidget {
public:
    explicit TagManagementTableCellView(TagsManagementViewController& tab, QWidget* parent = nullptr);

    /// Shows the object when it is a tag; anything else leaves the row as it was.
    void setObjectValue(persistence::ManagedObject* value);
    persistence::ManagedObject* objectValue() const { return objectValue_; }
    Tag* tagObject() const { return tagObject_; }
    void refresh();

    QFrame* colorBox() const { return colorBox_; }
    QLabel* tagTitleLabel() const { return tagTitleLabel_; }
    QLabel* itemCountLabel() const { return itemCountLabel_; }
    QPushButton* addFolderButton() const { return addFolderButton_; }
    QPushButton* removeAllItemsButton() const { return removeAllItemsButton_; }
    /// The fill of the colour box.
    QColor fillColor() const;
    /// The fill of a tag without a colour.
    static QColor defaultFill();

private:
    persistence::ManagedObject* objectValue_ = nullptr;
    Tag* tagObject_ = nullptr;
    QFrame* colorBox_ = nullptr;
    QLabel* tagTitleLabel_ = nullptr;
    QLabel* itemCountLabel_ = nullptr;
    QPushButton* addFolderButton_ = nullptr;
    QPushButton* removeAllItemsButton_ = nullptr;
};

class TagsManagementViewController : public preferences::PreferenceTabViewController, public FolderMarkable {
public:
    explicit TagsManagementViewController(ProjectsController& projectsController,
                                          defaults::UserDefaults& userDefaults = defaults::UserDefaults::standard(),
                                          QWidget* parent = nullptr);
    ~TagsManagementViewController() override;

    widgets::ArrayController& arrayController() const { return *arrayController_; }
    QListView* tableView() const { return tableView_; }
    QPushButton* createButton() const { return createButton_; }
    QPushButton* removeButton() const { return removeButton_; }
    /// The row widget of a row; null outside the arranged tags.
    TagManagementTableCellView* rowView(int row) const;

    void createPersonalTag();
    void removeTagButtonClicked();
    void removeAllItemsButtonClicked(QWidget* sender);
    void addFolderButtonClicked(QWidget* sender);
    /// Shows every row again, recounting the items.
    void reloadData();

    QWidget* markableView() const override { return const_cast<TagsManagementViewController*>(this); }
    ProjectsController& markableProjectsController() const override { return projectsController(); }
    defaults::UserDefaults& markableDefaults() const override { return userDefaults_; }

private:
    void rowAction(QWidget* sender, void (FolderMarkable::*operation)(const Tag&, Completion));
    void arrangedObjectsChanged();

    defaults::UserDefaults& userDefaults_;
    widgets::ArrayController* arrayController_ = nullptr;
    QListView* tableView_ = nullptr;
    QPushButton* createButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
};

} // namespace orvanta::tags
