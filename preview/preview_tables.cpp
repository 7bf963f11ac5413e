// Filling the preview's tables from the records, and the package row's link.
#include "preview/preview_tables.h"

#include "index/presentation/cover.h"
#include "app/ui/images.h"
#include "app/ui/tables/repository_link.h"
#include "preview/quicklookable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace orvanta::peekwell {

namespace {

constexpr int kRowHeight = 24;
constexpr int kPackageRowHeight = 38;
constexpr int kIconSide = 16;
constexpr int kRepositoryRole = Qt::UserRole + 1;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

QStandardItem* textItem(const std::string& s) {
    auto* item = new QStandardItem(text(s));
    item->setEditable(false);
    item->setSelectable(false);
    return item;
}

QStandardItem* iconItem(const std::optional<ImageReference>& image, const std::string& s) {
    QStandardItem* item = textItem(s);
    QPixmap picture = image ? ui::pixmap(*image, QSize(kIconSide, kIconSide)) : QPixmap();
    if (picture.isNull()) {
        // A row without a picture keeps its text in line with the others.
        picture = QPixmap(kIconSide, kIconSide);
        picture.fill(Qt::transparent);
    }
    item->setIcon(QIcon(picture));
    return item;
}

} // namespace

void PreviewTableViewController::refresh() {
    DetailsTableViewController::refresh();
    setHeaderHeight(16);
    headerLabel()->hide();
    setLeftOffset(8);
}

TargetsViewController::TargetsViewController(std::vector<Target*> targets, QWidget* parent)
    : PreviewTableViewController(parent) {
    tableView()->setIconSize(QSize(kIconSide, kIconSide));
    setRowHeight(kRowHeight);
    setTargets(std::move(targets));
}

void TargetsViewController::setTargets(std::vector<Target*> targets) {
    targets_ = std::move(targets);
    listChanged();
}

void TargetsViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(2);
    for (const Target* target : targets_) {
        QStandardItem* platforms = textItem(target->aggregatedPlatforms());
        platforms->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        platforms->setForeground(QColor(128, 128, 128));
        QStandardItem* name = iconItem(icon(*target), target->name().value_or(""));
        name->setToolTip(text(target->productType().value_or("")));
        model()->appendRow({name, platforms});
    }
    tableView()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    tableView()->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
}

PackageTableCellView::PackageTableCellView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    nameLabel_ = new QLabel(this);
    nameLabel_->setTextFormat(Qt::PlainText);
    repositoryLabel_ = new QLabel(this);
    repositoryLabel_->setTextFormat(Qt::PlainText);
    QFont small = repositoryLabel_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    repositoryLabel_->setFont(small);
    QPalette palette = repositoryLabel_->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    repositoryLabel_->setPalette(palette);
    labels->addWidget(nameLabel_);
    labels->addWidget(repositoryLabel_);
    layout->addLayout(labels, 1);
    linkButton_ = new QPushButton(QStringLiteral("\u2197"), this);
    linkButton_->setFlat(true);
    linkButton_->setFixedWidth(28);
    linkButton_->setToolTip(QStringLiteral("Open Repository"));
    layout->addWidget(linkButton_);
}

PackagesViewController::PackagesViewController(std::vector<Package*> packages, workspace::Services& workspace,
                                               QWidget* parent)
    : PreviewTableViewController(parent), workspace_(workspace) {
    setRowHeight(kPackageRowHeight);
    setPackages(std::move(packages));
}

void PackagesViewController::setPackages(std::vector<Package*> packages) {
    packages_ = std::move(packages);
    listChanged();
}

void PackagesViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(1);
    for (const Package* package : packages_) {
        QStandardItem* item = textItem("");
        if (const std::optional<std::string> url = package->repositoryURL())
            item->setData(text(*url), kRepositoryRole);
        model()->appendRow(item);
    }
    for (int row = 0; row < static_cast<int>(packages_.size()); ++row) {
        auto* cell = new PackageTableCellView;
        const Package* package = packages_[static_cast<std::size_t>(row)];
        cell->nameLabel()->setText(text(package->name().value_or("")));
        cell->repositoryLabel()->setText(text(package->repositoryURL().value_or("")));
        QPushButton* button = cell->linkButton();
        QObject::connect(button, &QPushButton::clicked, this, [this, button] { linkButtonClicked(button); });
        tableView()->setIndexWidget(model()->index(row, 0), cell);
    }
}

PackageTableCellView* PackagesViewController::cell(int row) const {
    return dynamic_cast<PackageTableCellView*>(tableView()->indexWidget(model()->index(row, 0)));
}

void PackagesViewController::linkButtonClicked(QWidget* button) {
    if (button == nullptr)
        return;
    const QPoint at = button->mapTo(tableView()->viewport(), button->rect().center());
    const QModelIndex index = tableView()->indexAt(at);
    if (!index.isValid())
        return;
    const QVariant repository = model()->index(index.row(), 0).data(kRepositoryRole);
    if (!repository.isValid())
        return;
    const std::optional<std::string> address = ui::repositoryAddress(repository.toString().toStdString());
    if (address)
        (void)workspace_.openURL(*address);
}

WorkspaceProjectsViewController::WorkspaceProjectsViewController(std::vector<Project*> projects, QWidget* parent)
    : PreviewTableViewController(parent) {
    tableView()->setIconSize(QSize(kIconSide, kIconSide));
    setRowHeight(kRowHeight);
    setProjects(std::move(projects));
}

void WorkspaceProjectsViewController::setProjects(std::vector<Project*> projects) {
    projects_ = std::move(projects);
    listChanged();
}

void WorkspaceProjectsViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(1);
    for (const Project* project : projects_) {
        QStandardItem* item = iconItem(coverImage(*project), coverTitle(*project));
        item->setToolTip(text(project->path().value_or("")));
        model()->appendRow(item);
    }
}

} // namespace orvanta::peekwell
