// Filling the preview's tables from the records, and the package row's link.
#include "preview/preview_tables.h"

#include "index/presentation/cover.h"
#include "app/ui/plain_text.h"
#include "app/ui/tables/repository_link.h"
#include "app/ui/tables/table_rows.h"
#include "platform/widgets/one_line.h"
#include "preview/quicklookable.h"

#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace orvanta::peekwell {

namespace {

constexpr int kRowHeight = 24;
constexpr int kPackageRowHeight = 38;
// The first role past Qt::UserRole holds a package's repository URL on its row item, and a link
// click reads it back.
constexpr int kRepositoryRole = Qt::UserRole + 1;

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The base refresh runs first, so the compact header values set after it take effect.
void PreviewTableViewController::refresh() {
    DetailsTableViewController::refresh();
    setHeaderHeight(16);
    headerLabel()->hide();
    setLeftOffset(8);
}

TargetsViewController::TargetsViewController(std::vector<Target*> targets, QWidget* parent)
    : PreviewTableViewController(parent) {
    tableView()->setIconSize(QSize(ui::kTableIconSide, ui::kTableIconSide));
    setRowHeight(kRowHeight);
    // The list is set last, after the icon size and row height are in place.
    setTargets(std::move(targets));
}

// The list is replaced before listChanged, so the base sees the new contents.
void TargetsViewController::setTargets(std::vector<Target*> targets) {
    targets_ = std::move(targets);
    listChanged();
}

// The model is rebuilt from scratch with two columns: the icon and name with the product type as
// tooltip, then the platforms. A missing name or product type shows as empty text.
void TargetsViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(2);
    for (const Target* target : targets_) {
        QStandardItem* platforms = ui::tablePlatformsItem(target->aggregatedPlatforms());
        QStandardItem* name = ui::tableIconItem(icon(*target), target->name().value_or(""));
        name->setToolTip(ui::plainToolTip(widgets::oneLine(target->productType().value_or(""))));
        model()->appendRow({name, platforms});
    }
}

PackageTableCellView::PackageTableCellView(QWidget* parent) : QWidget(parent) {
    nameLabel_ = ui::plainTextLabel(QString(), this);
    repositoryLabel_ = ui::plainTextLabel(QString(), this);
    linkButton_ = ui::layOutPackageCell(*this, nameLabel_, repositoryLabel_, nullptr, 1);
}

// The services are held by reference, so they must outlive the controller.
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

// Items hold only the URL role, and the visible text lives in the row widgets. A package without a
// URL gets no role data, so its button later does nothing.
void PackagesViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(1);
    for (const Package* package : packages_) {
        QStandardItem* item = ui::tableTextItem("");
        if (const std::optional<std::string> url = package->repositoryURL())
            item->setData(text(*url), kRepositoryRole);
        model()->appendRow(item);
    }
    // A second pass is needed because setIndexWidget requires the row's model index, which exists
    // only after appendRow.
    for (int row = 0; row < static_cast<int>(packages_.size()); ++row) {
        auto* cell = new PackageTableCellView;
        const Package* package = packages_[static_cast<std::size_t>(row)];
        ui::setPlainText(*cell->nameLabel(), widgets::oneLine(package->name().value_or("")));
        ui::setPlainText(*cell->repositoryLabel(), widgets::oneLine(package->repositoryURL().value_or("")));
        QPushButton* button = cell->linkButton();
        // The lambda captures the button rather than a row number; the row is looked up at click
        // time.
        QObject::connect(button, &QPushButton::clicked, this, [this, button] { linkButtonClicked(button); });
        tableView()->setIndexWidget(model()->index(row, 0), cell);
    }
}

PackageTableCellView* PackagesViewController::cell(int row) const {
    return dynamic_cast<PackageTableCellView*>(cellWidget(row));
}

// A button in no row gives a negative row and is ignored.
void PackagesViewController::linkButtonClicked(QWidget* button) {
    const int row = rowHolding(button);
    if (row < 0)
        return;
    const QVariant repository = model()->index(row, 0).data(kRepositoryRole);
    if (!repository.isValid())
        return;
    // repositoryAddress filters the stored text, and nothing opens when it returns no address.
    const std::optional<std::string> address = ui::repositoryAddress(repository.toString().toStdString());
    if (address)
        (void)workspace::openURLOrReport(workspace_, *address);
}

WorkspaceProjectsViewController::WorkspaceProjectsViewController(std::vector<Project*> projects, QWidget* parent)
    : PreviewTableViewController(parent) {
    tableView()->setIconSize(QSize(ui::kTableIconSide, ui::kTableIconSide));
    setRowHeight(kRowHeight);
    setProjects(std::move(projects));
}

void WorkspaceProjectsViewController::setProjects(std::vector<Project*> projects) {
    projects_ = std::move(projects);
    listChanged();
}

// One column per project: the cover image and title, with the path as tooltip.
void WorkspaceProjectsViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(1);
    for (const Project* project : projects_) {
        QStandardItem* item = ui::tableIconItem(coverImage(*project), coverTitle(*project));
        item->setToolTip(ui::plainToolTip(widgets::oneLine(project->path().value_or(""))));
        model()->appendRow(item);
    }
}

} // namespace orvanta::peekwell
