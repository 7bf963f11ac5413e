// The details pane's three tables: an item's targets, its package dependencies and a workspace's
// projects, on the shared details-table base. Each table keeps what its rows show, read from the
// records when the list is set, so a record deleted by a later merge is never read by a table.
#pragma once

#include "app/details/eliding_label.h"
#include "app/ui/tables/details_table_view_controller.h"
#include "index/model/model.h"
#include "index/support/image.h"
#include "platform/notifications/center.h"

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace defaults {
class UserDefaults;
}
namespace workspace {
class Services;
}

namespace orvanta::details {

/// What a target row shows.
struct TargetRow {
    std::string name;
    std::optional<ImageReference> icon;
    std::string aggregatedPlatforms;
    std::string productType;

    static TargetRow of(const Target& target);
    friend bool operator==(const TargetRow&, const TargetRow&) = default;
};

/// What a package row shows; `icon` is the same image for every package.
struct PackageRow {
    std::string name;
    std::optional<std::string> repositoryURL;

    static PackageRow of(const Package& package);
    static const ImageReference& icon();
    friend bool operator==(const PackageRow&, const PackageRow&) = default;
};

/// What a workspace's project row shows.
struct ProjectRow {
    std::string title;
    std::string path;
    std::optional<ImageReference> image;
    std::string aggregatedPlatforms;

    static ProjectRow of(const Project& project);
    friend bool operator==(const ProjectRow&, const ProjectRow&) = default;
};

class TargetsViewController final : public ui::DetailsTableViewController {
public:
    explicit TargetsViewController(QWidget* parent = nullptr);
    const std::vector<TargetRow>& targets() const { return targets_; }
    void setTargets(std::vector<TargetRow> targets);
    int count() const override { return static_cast<int>(targets_.size()); }

protected:
    void reloadData() override;

private:
    std::vector<TargetRow> targets_;
};

/// A package row: the package's picture, name and repository, and a button that opens the
/// repository. Only the repository text's visibility is the row's own business.
class PackageTableCellView final : public QWidget {
public:
    explicit PackageTableCellView(defaults::UserDefaults& userDefaults, QWidget* parent = nullptr);
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* repositoryLabel() const { return repositoryLabel_; }
    QPushButton* linkButton() const { return linkButton_; }

    /// Shows the package and hides the repository text when "showPackageURLInSidebar" is off.
    void setObjectValue(const PackageRow& package);

private:
    defaults::UserDefaults& userDefaults_;
    ElidingLabel* nameLabel_;
    ElidingLabel* repositoryLabel_;
    QPushButton* linkButton_;
};

class PackagesViewController final : public ui::DetailsTableViewController {
public:
    /// `userDefaults` holds "showPackageURLInSidebar" (the standard domain by default); `workspace`
    /// opens repository pages (the desktop's own by default).
    explicit PackagesViewController(std::vector<PackageRow> packages = {},
                                    defaults::UserDefaults* userDefaults = nullptr,
                                    workspace::Services* workspace = nullptr, QWidget* parent = nullptr);
    const std::vector<PackageRow>& packages() const { return packages_; }
    void setPackages(std::vector<PackageRow> packages);
    int count() const override { return static_cast<int>(packages_.size()); }

    /// Reloads every row, so each reads the preference again ("localPreferencesChanged").
    void preferenceChanged();
    /// Opens the repository page of the row that holds `button` (`ui::repositoryAddress`).
    void linkButtonClicked(QWidget* button);
    PackageTableCellView* cell(int row) const;

protected:
    void reloadData() override;

private:
    std::vector<PackageRow> packages_;
    defaults::UserDefaults& userDefaults_;
    workspace::Services& workspace_;
    notifications::Observation preferencesObservation_;
};

class WorkspaceProjectsViewController final : public ui::DetailsTableViewController {
public:
    explicit WorkspaceProjectsViewController(QWidget* parent = nullptr);
    const std::vector<ProjectRow>& projects() const { return projects_; }
    void setProjects(std::vector<ProjectRow> projects);
    int count() const override { return static_cast<int>(projects_.size()); }

protected:
    void reloadData() override;

private:
    std::vector<ProjectRow> projects_;
};

} // namespace orvanta::details
