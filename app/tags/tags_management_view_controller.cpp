/*
 * Lists personal tags in a preferences tab, one custom row widget per tag, with buttons to create
 * tags, delete the selected ones and run the folder flows for a single row. An ArrayController
 * fetches Tag objects from the tab's context, sorted by insertionDate, and serves as the list's
 * model. Whenever its arranged objects change, each row gets a TagManagementTableCellView placed
 * over it as an index widget and bound to its tag. A row button calls back into the tab, which
 * finds the row from the button's position, runs the matching FolderMarkable operation on itself,
 * and reloads the rows when that operation completes.
 */
#include "app/tags/tags_management_view_controller.h"

#include "app/tags/color_well.h"
#include "app/tags/create_tag_view_controller.h"
#include "app/ui/plain_text.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/one_line.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanta::tags {

namespace {
// This is the height every row reports through the presenter's size hint.
constexpr int kRowHeight = 40;
}

TagManagementTableCellView::TagManagementTableCellView(TagsManagementViewController& tab, QWidget* parent)
    : QWidget(parent) {
    colorBox_ = new QFrame(this);
    colorBox_->setFixedSize(18, 18);
    tagTitleLabel_ = ui::plainTextLabel(QString(), this);
    itemCountLabel_ = new QLabel(this);
    QPalette dim = itemCountLabel_->palette();
    dim.setColor(QPalette::WindowText, dim.color(QPalette::PlaceholderText));
    itemCountLabel_->setPalette(dim);
    addFolderButton_ = new QPushButton(QStringLiteral("Add Folder\u2026"), this);
    addFolderButton_->setToolTip(QStringLiteral("Give this tag to every project in a folder"));
    removeAllItemsButton_ = new QPushButton(QStringLiteral("Remove All Items"), this);
    removeAllItemsButton_->setToolTip(QStringLiteral("Take this tag from every item that has it"));
    // The swatch and the labels ignore the mouse, so clicks on them fall through to what lies
    // beneath; only the two buttons react.
    for (QWidget* passive : std::initializer_list<QWidget*>{colorBox_, tagTitleLabel_, itemCountLabel_})
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(colorBox_);
    layout->addWidget(tagTitleLabel_, 1);
    layout->addWidget(itemCountLabel_);
    layout->addSpacing(12);
    layout->addWidget(addFolderButton_);
    layout->addWidget(removeAllItemsButton_);
    colorBox_->setAutoFillBackground(true);
    // Set, not inherited: inside a list the rows inherit the view's Base role, which is not the
    // role the colour is put in.
    colorBox_->setBackgroundRole(QPalette::Window);
    QPalette fill = colorBox_->palette();
    fill.setColor(QPalette::Window, defaultFill());
    colorBox_->setPalette(fill);
    // The tab is the connection's context, so the connection ends if the tab is destroyed. Each
    // lambda passes its own button, so the tab can find the row from the button's position.
    connect(addFolderButton_, &QPushButton::clicked, &tab,
            [&tab, this] { tab.addFolderButtonClicked(addFolderButton_); });
    connect(removeAllItemsButton_, &QPushButton::clicked, &tab,
            [&tab, this] { tab.removeAllItemsButtonClicked(removeAllItemsButton_); });
}

QColor TagManagementTableCellView::defaultFill() {
    return QColor(0xd1, 0xd1, 0xd6);
}

QColor TagManagementTableCellView::fillColor() const {
    return colorBox_->palette().color(QPalette::Window);
}

void TagManagementTableCellView::setObjectValue(persistence::ManagedObject* value) {
    objectValue_ = value;
    // A value that is not a Tag leaves tagObject_ null; refresh then changes nothing, and the row
    // keeps whatever it showed before.
    tagObject_ = dynamic_cast<Tag*>(value);
    refresh();
}

void TagManagementTableCellView::refresh() {
    if (!tagObject_)
        return;
    ui::setPlainText(*tagTitleLabel_, widgets::oneLine(tagObject_->name().value_or(std::string())));
    const std::size_t count = tagObject_->entities().size();
    // For example, a tag with three entities shows "Items: 3", and one with none shows "No Items".
    itemCountLabel_->setText(count > 0 ? QStringLiteral("Items: %1").arg(count) : QStringLiteral("No Items"));
    // A row is reused for another tag: a tag without a colour must not show the previous one's.
    const std::optional<std::string> hex = tagObject_->color();
    QPalette fill = colorBox_->palette();
    fill.setColor(QPalette::Window, hex ? toQColor(Color::fromHex(*hex)) : defaultFill());
    colorBox_->setPalette(fill);
    colorBox_->update();
}

TagsManagementViewController::TagsManagementViewController(ProjectsController& projectsController,
                                                           defaults::UserDefaults& userDefaults, QWidget* parent)
    : PreferenceTabViewController(projectsController, parent), userDefaults_(userDefaults) {
    arrayController_ = new widgets::ArrayController(this);
    arrayController_->setEntityName(Tag::entityName);
    arrayController_->setSortDescriptors({{"insertionDate", true}});

    tableView_ = new QListView(this);
    tableView_->setModel(arrayController_);
    tableView_->setSelectionModel(arrayController_->selectionModel());
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tableView_->setUniformItemSizes(true);
    tableView_->setAlternatingRowColors(true);
    // The rows draw themselves; the model's own text stays hidden under them.
    arrayController_->setPresenter([](const persistence::ManagedObject&, int role) -> QVariant {
        if (role == Qt::SizeHintRole)
            return QSize(0, kRowHeight);
        return {};
    });

    createButton_ = new QPushButton(QStringLiteral("+"), this);
    createButton_->setToolTip(QStringLiteral("New Tag"));
    removeButton_ = new QPushButton(QStringLiteral("\u2212"), this);
    removeButton_->setToolTip(QStringLiteral("Remove the selected tags"));
    for (QPushButton* button : {createButton_, removeButton_})
        button->setFixedSize(28, 24);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    buttons->addWidget(createButton_);
    buttons->addWidget(removeButton_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tableView_, 1);
    layout->addLayout(buttons);

    connect(createButton_, &QPushButton::clicked, this, &TagsManagementViewController::createPersonalTag);
    connect(removeButton_, &QPushButton::clicked, this, &TagsManagementViewController::removeTagButtonClicked);
    connect(arrayController_, &widgets::ArrayController::arrangedObjectsChanged, this,
            &TagsManagementViewController::arrangedObjectsChanged);
    arrayController_->setManagedObjectContext(&context());
    arrayController_->fetch();
}

TagsManagementViewController::~TagsManagementViewController() {
    // The context is detached here, while the tab is still whole, so the array controller holds no
    // context pointer past the tab.
    arrayController_->setManagedObjectContext(nullptr);
}

TagManagementTableCellView* TagsManagementViewController::rowView(int row) const {
    // Returns null when the row has no widget yet or holds a different kind of widget.
    return dynamic_cast<TagManagementTableCellView*>(tableView_->indexWidget(arrayController_->index(row)));
}

void TagsManagementViewController::arrangedObjectsChanged() {
    const auto& arranged = arrayController_->arrangedObjects();
    for (int row = 0; row < int(arranged.size()); ++row) {
        const QModelIndex index = arrayController_->index(row);
        auto* cell = dynamic_cast<TagManagementTableCellView*>(tableView_->indexWidget(index));
        // A row that already has a cell keeps it and is only rebound, so only new rows cost a
        // widget; setIndexWidget hands each new cell to the view.
        if (!cell) {
            cell = new TagManagementTableCellView(*this);
            tableView_->setIndexWidget(index, cell);
        }
        cell->setObjectValue(arranged[std::size_t(row)]);
    }
}

void TagsManagementViewController::reloadData() {
    // Rebinding every row re-reads names, counts and colours, for example after a folder flow
    // changed which items carry a tag.
    arrangedObjectsChanged();
}

void TagsManagementViewController::createPersonalTag() {
    // The returned sheet is not kept here, because it deletes itself when it closes.
    CreateTagViewController::present(projectsController(), this);
}

void TagsManagementViewController::removeTagButtonClicked() {
    std::vector<persistence::ManagedObject*> tags;
    // Only Tag objects from the selection are passed on; any other objects are dropped.
    for (persistence::ManagedObject* object : arrayController_->selectedObjects())
        if (dynamic_cast<Tag*>(object))
            tags.push_back(object);
    projectsController().storage().deleteObjects(tags);
}

void TagsManagementViewController::removeAllItemsButtonClicked(QWidget* sender) {
    rowAction(sender, &FolderMarkable::removeAllItems);
}

void TagsManagementViewController::addFolderButtonClicked(QWidget* sender) {
    rowAction(sender, &FolderMarkable::markFolder);
}

void TagsManagementViewController::rowAction(QWidget* sender,
                                             void (FolderMarkable::*operation)(const Tag&, Completion)) {
    if (!sender)
        return;
    // The button's centre, mapped into viewport coordinates, locates its row. With 40-pixel rows
    // and no scrolling, a centre at y 92 falls in row 2.
    const QPoint at = sender->mapTo(tableView_->viewport(), sender->rect().center());
    const int row = tableView_->indexAt(at).row();
    const auto& arranged = arrayController_->arrangedObjects();
    // indexAt gives row -1 for a point outside every row; both that case and a row past the end of
    // the arranged list stop here.
    if (row < 0 || std::size_t(row) >= arranged.size())
        return;
    const Tag* tag = dynamic_cast<const Tag*>(arranged[std::size_t(row)]);
    if (!tag)
        return;
    QPointer<TagsManagementViewController> self(this);
    (this->*operation)(*tag, [self](std::exception_ptr) {
        if (self)
            self->reloadData();
    });
}

} // namespace orvanta::tags
