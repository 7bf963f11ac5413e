// The preview's three tables (a project's targets and package dependencies, a workspace's
// projects) and the package row, on the details tables' base with the preview's compact header.
#pragma once

#include "app/ui/tables/details_table_view_controller.h"
#include "index/model/model.h"
#include "platform/workspace/workspace.h"

#include <string>
#include <vector>

class QLabel;
class QPushButton;

namespace orvanta::peekwell {

/// The preview's tables: the compact header (16 points high, no caption, inset 8) after the base's
/// refresh.
class PreviewTableViewController : public ui::DetailsTableViewController {
public:
    using DetailsTableViewController::DetailsTableViewController;
    void refresh() override;
};

/// The records are read when the list is set; the table keeps copies of what it shows, so it
/// never reads them later.
class TargetsViewController final : public PreviewTableViewController {
public:
    explicit TargetsViewController(std::vector<Target*> targets, QWidget* parent = nullptr);
    const std::vector<Target*>& targets() const { return targets_; }
    void setTargets(std::vector<Target*> targets);
    int count() const override { return static_cast<int>(targets_.size()); }

protected:
    void reloadData() override;

private:
    std::vector<Target*> targets_;
};

/// A package row: its name and repository, and a button that opens the repository.
class PackageTableCellView final : public QWidget {
public:
    explicit PackageTableCellView(QWidget* parent = nullptr);
    QLabel* nameLabel() const { return nameLabel_; }
    QLabel* repositoryLabel() const { return repositoryLabel_; }
    QPushButton* linkButton() const { return linkButton_; }

private:
    QLabel* nameLabel_;
    QLabel* repositoryLabel_;
    QPushButton* linkButton_;
};

class PackagesViewController final : public PreviewTableViewController {
public:
    /// Repositories are opened through `workspace`.
    explicit PackagesViewController(std::vector<Package*> packages,
                                    workspace::Services& workspace = workspace::Services::shared(),
                                    QWidget* parent = nullptr);
    const std::vector<Package*>& packages() const { return packages_; }
    void setPackages(std::vector<Package*> packages);
    int count() const override { return static_cast<int>(packages_.size()); }

    /// Opens the repository page of the row that holds `button` (`ui::repositoryAddress`): only an
    /// http or https address with a host is opened.
    void linkButtonClicked(QWidget* button);
    /// The row's cell.
    PackageTableCellView* cell(int row) const;

protected:
    void reloadData() override;

private:
    std::vector<Package*> packages_;
    workspace::Services& workspace_;
};

class WorkspaceProjectsViewController final : public PreviewTableViewController {
public:
    explicit WorkspaceProjectsViewController(std::vector<Project*> projects, QWidget* parent = nullptr);
    const std::vector<Project*>& projects() const { return projects_; }
    void setProjects(std::vector<Project*> projects);
    int count() const override { return static_cast<int>(projects_.size()); }

protected:
    void reloadData() override;

private:
    std::vector<Project*> projects_;
};

} // namespace orvanta::peekwell
