// Filling the details tables from their rows, the package row, and its repository link.
#include "app/details/details_tables.h"

#include "app/ui/plain_text.h"
#include "app/ui/tables/repository_link.h"
#include "app/ui/tables/table_rows.h"
#include "index/preferences.h"
#include "index/presentation/cover.h"
#include "platform/defaults/defaults.h"
#include "platform/dispatch/queue.h"
#include "platform/widgets/one_line.h"
#include "platform/workspace/workspace.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>

namespace orvanta::details {

namespace {

// Row heights in pixels. Package rows are taller because each holds a cell widget with a name
// label and a repository label.
constexpr int kRowHeight = 24;
constexpr int kPackageRowHeight = 40;
constexpr int kLeftOffset = 0;

// The setup every section shares: the header text as plain text, the left offset, square icons of
// kTableIconSide and the section's row height.
void setUpSection(ui::DetailsTableViewController& table, const char* title, int rowHeight) {
    ui::setPlainText(*table.headerLabel(), QString::fromUtf8(title));
    table.setLeftOffset(kLeftOffset);
    table.tableView()->setIconSize(QSize(ui::kTableIconSide, ui::kTableIconSide));
    table.setRowHeight(rowHeight);
}

} // namespace

// A missing name or product type becomes empty text. The row keeps copies and does not refer back
// to the target.
TargetRow TargetRow::of(const Target& target) {
    return {target.name().value_or(""), orvanta::icon(target), target.aggregatedPlatforms(),
            target.productType().value_or("")};
}

PackageRow PackageRow::of(const Package& package) {
    return {package.name().value_or(""), package.repositoryURL()};
}

const ImageReference& PackageRow::icon() {
    // A function-local static is built once, on the first call, and every package row shares that
    // one image.
    static const ImageReference image = ImageReference::named("swiftPackage");
    return image;
}

ProjectRow ProjectRow::of(const Project& project) {
    // The title, path and image are read through the project's cover representation.
    const CoverRepresentable cover(project);
    return {cover.coverTitle(), cover.coverPath(), cover.coverImage(), project.aggregatedPlatforms()};
}

TargetsViewController::TargetsViewController(QWidget* parent) : DetailsTableViewController(parent) {
    setUpSection(*this, "Targets", kRowHeight);
    listChanged();
}

void TargetsViewController::setTargets(std::vector<TargetRow> targets) {
    targets_ = std::move(targets);
    listChanged();
}

// Rebuilt from the stored rows each time. There are two columns: the icon and name, with the
// product type flattened to one line as the tooltip, and then the platforms.
void TargetsViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(2);
    for (const TargetRow& target : targets_) {
        QStandardItem* name = ui::tableIconItem(target.icon, target.name);
        name->setToolTip(ui::plainToolTip(widgets::oneLine(target.productType)));
        model()->appendRow({name, ui::tablePlatformsItem(target.aggregatedPlatforms)});
    }
}

PackageTableCellView::PackageTableCellView(defaults::UserDefaults& userDefaults, QWidget* parent)
    : QWidget(parent), userDefaults_(userDefaults) {
    nameLabel_ = new ElidingLabel(this);
    repositoryLabel_ = new ElidingLabel(this);
    // layOutPackageCell arranges the picture and both labels and returns the button.
    // linkButtonClicked later maps that button back to its row.
    linkButton_ = ui::layOutPackageCell(*this, nameLabel_, repositoryLabel_, &PackageRow::icon(), 2);
}

void PackageTableCellView::setObjectValue(const PackageRow& package) {
    nameLabel_->setFullText(QString::fromStdString(package.name));
    repositoryLabel_->setFullText(QString::fromStdString(package.repositoryURL.value_or("")));
    // The preference is read on every set. A reload after the preference changes therefore shows
    // or hides each repository text again.
    repositoryLabel_->setHidden(!userDefaults_.boolForKey(keys::showPackageURLInSidebar));
}

// Null arguments fall back to the standard defaults and the shared workspace. Only references are
// kept, so objects passed in must outlive the controller.
PackagesViewController::PackagesViewController(std::vector<PackageRow> packages,
                                               defaults::UserDefaults* userDefaults,
                                               workspace::Services* workspace, QWidget* parent)
    : DetailsTableViewController(parent),
      userDefaults_(userDefaults ? *userDefaults : defaults::UserDefaults::standard()),
      workspace_(workspace ? *workspace : workspace::Services::shared()) {
    setUpSection(*this, "Package Dependencies", kPackageRowHeight);
    auto& center = notifications::Center::defaultCenter();
    // Notifications are delivered on the main queue. The QPointer turns a notification that
    // arrives after the controller is gone into a no-op.
    preferencesObservation_ = notifications::Observation(
        center, center.addObserver(std::string(kLocalPreferencesChanged), nullptr, &dispatch::Queue::main(),
                                   [self = QPointer<PackagesViewController>(this)](const notifications::Notification&) {
                                       if (self)
                                           self->preferenceChanged();
                                   }));
    setPackages(std::move(packages));
}

void PackagesViewController::setPackages(std::vector<PackageRow> packages) {
    packages_ = std::move(packages);
    listChanged();
}

void PackagesViewController::preferenceChanged() {
    reloadData();
}

// Two passes: the first appends every placeholder row, so each index exists, and the second puts a
// cell widget on each. The cell starts without a parent, and setIndexWidget hands it to the view.
void PackagesViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(1);
    for (int row = 0; row < count(); ++row)
        model()->appendRow(ui::tableTextItem(""));
    for (int row = 0; row < count(); ++row) {
        auto* cell = new PackageTableCellView(userDefaults_);
        cell->setObjectValue(packages_[static_cast<std::size_t>(row)]);
        QPushButton* button = cell->linkButton();
        // The button is captured instead of the row number, so the row is looked up at the moment
        // of the click.
        QObject::connect(button, &QPushButton::clicked, this, [this, button] { linkButtonClicked(button); });
        tableView()->setIndexWidget(model()->index(row, 0), cell);
    }
}

PackageTableCellView* PackagesViewController::cell(int row) const {
    // The cast yields null when the row holds no widget or a widget of another type.
    return dynamic_cast<PackageTableCellView*>(cellWidget(row));
}

void PackagesViewController::linkButtonClicked(QWidget* button) {
    // A button not found in any row, or a row beyond the list, is ignored.
    const int row = rowHolding(button);
    if (row < 0 || row >= count())
        return;
    const std::optional<std::string>& repository = packages_[static_cast<std::size_t>(row)].repositoryURL;
    if (!repository)
        return;
    // Nothing opens when the row has no repository or repositoryAddress derives no address from
    // it.
    if (const std::optional<std::string> address = ui::repositoryAddress(*repository))
        workspace::openURLOrReport(workspace_, *address);
}

WorkspaceProjectsViewController::WorkspaceProjectsViewController(QWidget* parent)
    : DetailsTableViewController(parent) {
    setUpSection(*this, "Projects", kRowHeight);
    listChanged();
}

void WorkspaceProjectsViewController::setProjects(std::vector<ProjectRow> projects) {
    projects_ = std::move(projects);
    listChanged();
}

// Built like the targets table, but the title's tooltip is the project's path on one line.
void WorkspaceProjectsViewController::reloadData() {
    model()->clear();
    model()->setColumnCount(2);
    for (const ProjectRow& project : projects_) {
        QStandardItem* title = ui::tableIconItem(project.image, project.title);
        title->setToolTip(ui::plainToolTip(widgets::oneLine(project.path)));
        model()->appendRow({title, ui::tablePlatformsItem(project.aggregatedPlatforms)});
    }
}

} // namespace orvanta::details
