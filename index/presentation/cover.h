// What the lists, the details pane, the quick search and the companions show of an indexed item:
// its cover (path, title, images, last use, children, tag, product identifiers and App Store
// entries), its git branch, a target's icon and a project's primary icon.
#pragma once

#include "index/appstore/app_store_info.h"
#include "index/model/model.h"
#include "index/presentation/source_control.h"
#include "index/support/image.h"

#include <QLocale>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

/// Dates as "Today", "Yesterday" and "Tomorrow" near the present, otherwise in the locale's
/// medium style without time ("Dec 13, 2026" in US English), in local time.
class RelativeDateFormatter {
public:
    using Clock = std::function<persistence::Date()>;
    explicit RelativeDateFormatter(QLocale locale = QLocale(), Clock now = {});
    std::string string(persistence::Date date) const;

private:
    QLocale locale_;
    Clock now_;
    QString format_;
};

/// The formatter of last-use dates, made once per process (thread-safely) on first use.
const RelativeDateFormatter& lastUsedDateFormatter();

/// The presentation of one indexed item of any of the four kinds. A view over the record: it keeps
/// nothing and reads the record (and for the branch, the disk) on every call, so it is used on the
/// record's queue and must not outlive it.
class CoverRepresentable : public SourceContrallable, public AppStoreInfoInjectable {
public:
    explicit CoverRepresentable(const XcodeEntity& entity) : entity_(entity) {}

    /// The path with the home folder written as "~"; "Hidden" without a path.
    std::string coverPath() const;
    /// The title; "Unnamed" without one.
    std::string coverTitle() const;
    /// A project's primary icon, the file-type icon of a workspace or playground, "spmIcon" for a
    /// Swift package.
    std::optional<ImageReference> coverImage() const;
    std::optional<ImageReference> coverDetailedImage() const { return coverImage(); }
    /// The last use by `lastUsedDateFormatter`; empty without one.
    std::string lastUsedString() const;
    /// A project's or Swift package's targets and packages in import order; empty for the others.
    std::vector<Target*> coverTargets() const;
    std::vector<Package*> coverPackages() const;
    /// A workspace's projects in their stored order; empty for the others.
    std::vector<Project*> coverProjects() const;
    bool isInFavorites() const { return entity_.isInFavorites(); }
    Tag* selectedTag() const { return entity_.tag(); }
    /// The icon of the kind's file type ("xcodeproj" for projects), "spmIcon" for Swift packages.
    std::optional<ImageReference> defaultImage() const;
    /// A project's `aggregatedProductIdentifiers`; a workspace's projects' in order (repeats kept);
    /// none for the others.
    std::vector<std::string> productsIdentifiers() const;
    /// The App Store entries of `productsIdentifiers`, in order, from the App Store cache as it is
    /// now; identifiers without an entry are skipped.
    std::vector<AppStoreInfo> appStoreInfos() const;

    /// A project with a path, and the other kinds: the ".git" beside the item or one folder up.
    /// A project without a path: the same around its first workspace.
    std::optional<std::string> gitDirectory() const override;

    const XcodeEntity& entity() const { return entity_; }

private:
    const XcodeEntity& entity_;
};

/// The image of a target's product type, else the icon of its product's file type; none without
/// either.
std::optional<ImageReference> icon(const Target& target);

/// The image in the file at `primaryIconPath` when it gives one, else the file icon of the project
/// bundle; none without either.
std::optional<ImageReference> primaryIcon(const Project& project);

} // namespace orvanta
