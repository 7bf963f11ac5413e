// The presentation of the indexed items, by kind.
#include "index/presentation/cover.h"

#include "index/support/date_time.h"
#include "index/support/text.h"

#include <QCoreApplication>
#include <QDateTime>

#include <map>

namespace orvanta {

namespace {

// Each kind test is a dynamic_cast, so it answers null for every other kind. The presentation
// methods below choose their branch by trying these in turn.
const auto* asProject(const XcodeEntity& e) {
    return dynamic_cast<const Project*>(&e);
}
const auto* asWorkspace(const XcodeEntity& e) {
    return dynamic_cast<const Workspace*>(&e);
}
const auto* asPlayground(const XcodeEntity& e) {
    return dynamic_cast<const Playground*>(&e);
}
const auto* asSwiftPackage(const XcodeEntity& e) {
    return dynamic_cast<const SwiftPackage*>(&e);
}

const ImageReference& swiftPackageImage() {
    static const ImageReference image = ImageReference::named("spmIcon");
    return image;
}

// A project's or Swift package's children in import order; none for the other kinds.
template <class T>
std::vector<T*> childrenOf(const XcodeEntity& e, std::vector<T*> (Project::*ofProject)() const,
                           std::vector<T*> (SwiftPackage::*ofPackage)() const) {
    // The member pointers let one helper serve both targets and packages: coverTargets passes the
    // two sortedTargets, and coverPackages passes the two sortedPackages.
    if (const Project* project = asProject(e))
        return (project->*ofProject)();
    if (const SwiftPackage* package = asSwiftPackage(e))
        return (package->*ofPackage)();
    return {};
}

// The time since the epoch is cut to whole milliseconds and becomes a QDateTime in the local zone,
// so the calendar days compared below are local ones.
QDateTime localTime(persistence::Date date) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

} // namespace

// locale_ is declared before format_, so it is already moved in when mediumDateFormat reads it.
// Reordering those two fields would hand it a moved-from locale.
RelativeDateFormatter::RelativeDateFormatter(QLocale locale, Clock now)
    : locale_(std::move(locale)), now_(std::move(now)), format_(mediumDateFormat(locale_)) {}

std::string RelativeDateFormatter::string(persistence::Date date) const {
    const QDate day = localTime(date).date();
    // An injected clock stands in for the present when one is given. Otherwise the system clock is
    // read on every call, so the one shared formatter never holds on to a stale "today".
    const QDate today = localTime(now_ ? now_() : persistence::Date(std::chrono::system_clock::now())).date();
    // daysTo counts from today to the date. With today Dec 13, Dec 12 gives -1 ("Yesterday") and
    // Dec 14 gives 1 ("Tomorrow"). Any other count, such as -2 for Dec 11, falls through to the
    // medium date.
    const qint64 days = today.daysTo(day);
    if (days == 0)
        return QCoreApplication::translate("lastUsedDateFormatter", "Today").toStdString();
    if (days == -1)
        return QCoreApplication::translate("lastUsedDateFormatter", "Yesterday").toStdString();
    if (days == 1)
        return QCoreApplication::translate("lastUsedDateFormatter", "Tomorrow").toStdString();
    return locale_.toString(day, format_).toStdString();
}

// A function-local static: made on the first call, then the same object is returned. It uses the
// default locale and the system clock.
const RelativeDateFormatter& lastUsedDateFormatter() {
    static const RelativeDateFormatter formatter;
    return formatter;
}

std::string CoverRepresentable::coverPath() const {
    const std::optional<std::string> path = entity_.path();
    // The path is read from the record on every call. Without one, the literal "Hidden" is shown
    // instead of an empty string.
    return path ? collapsingTildeInPath(*path) : "Hidden";
}

std::string CoverRepresentable::coverTitle() const {
    return entity_.title().value_or("Unnamed");
}

// A project gets only primaryIcon, which can be none. Workspaces and playgrounds get their
// file-type icons. Whatever is left, a Swift package, gets the shared "spmIcon".
std::optional<ImageReference> CoverRepresentable::coverImage() const {
    if (const Project* project = asProject(entity_))
        return primaryIcon(*project);
    if (asWorkspace(entity_))
        return ImageReference::fileTypeIcon("xcworkspace");
    if (asPlayground(entity_))
        return ImageReference::fileTypeIcon("playground");
    return swiftPackageImage();
}

// Only projects differ from coverImage: they always get the "xcodeproj" file-type icon, whether or
// not they have a primary icon.
std::optional<ImageReference> CoverRepresentable::defaultImage() const {
    if (asProject(entity_))
        return ImageReference::fileTypeIcon("xcodeproj");
    return coverImage();
}

std::string CoverRepresentable::lastUsedString() const {
    const std::optional<persistence::Date> date = entity_.lastUsedDate();
    return date ? lastUsedDateFormatter().string(*date) : std::string();
}

std::vector<Target*> CoverRepresentable::coverTargets() const {
    return childrenOf(entity_, &Project::sortedTargets, &SwiftPackage::sortedTargets);
}

std::vector<Package*> CoverRepresentable::coverPackages() const {
    return childrenOf(entity_, &Project::sortedPackages, &SwiftPackage::sortedPackages);
}

std::vector<Project*> CoverRepresentable::coverProjects() const {
    if (const Workspace* workspace = asWorkspace(entity_))
        return workspace->projects();
    return {};
}

// For a workspace, each project is wrapped in a temporary cover and asked in turn, and its
// identifiers are appended after the previous ones. Two projects sharing an identifier list it
// twice. Other kinds have no coverProjects, so the loop adds nothing.
std::vector<std::string> CoverRepresentable::productsIdentifiers() const {
    if (const Project* project = asProject(entity_))
        return project->aggregatedProductIdentifiers();
    std::vector<std::string> identifiers;
    for (const Project* project : coverProjects()) {
        const std::vector<std::string> own = CoverRepresentable(*project).productsIdentifiers();
        identifiers.insert(identifiers.end(), own.begin(), own.end());
    }
    return identifiers;
}

std::vector<AppStoreInfo> CoverRepresentable::appStoreInfos() const {
    // The provider is fetched once, through the virtual appStoreInfoProvider that a subclass may
    // replace. Each identifier is then looked up in it, so a repeated identifier yields a repeated
    // entry.
    const AppStoreInfoProvider& cache = appStoreInfoProvider();
    std::vector<AppStoreInfo> infos;
    for (const std::string& identifier : productsIdentifiers()) {
        if (std::optional<AppStoreInfo> info = cache.appStoreInfo(identifier))
            infos.push_back(std::move(*info));
    }
    return infos;
}

std::optional<std::string> CoverRepresentable::gitDirectory() const {
    // Any kind with a path looks around that path first. Only a project without a path goes on to
    // its workspaces.
    if (const std::optional<std::string> path = entity_.path())
        return gitDirectoryAround(*path);
    const Project* project = asProject(entity_);
    if (project == nullptr)
        return std::nullopt;
    // Only the first workspace is asked; the set's order is the store's.
    const std::vector<Workspace*> workspaces = project->workspaces();
    if (workspaces.empty())
        return std::nullopt;
    // If the first workspace has no path of its own, the search ends with none; later workspaces
    // are not tried.
    const std::optional<std::string> workspacePath = workspaces.front()->path();
    return workspacePath ? gitDirectoryAround(*workspacePath) : std::nullopt;
}

std::optional<ImageReference> icon(const Target& target) {
    static const std::map<std::string, std::string, std::less<>> imageByProductType = {
        {"com.apple.product-type.application", "applicationsSideBar"},
        {"com.apple.product-type.application.watchapp", "applicationsSideBar"},
        {"com.apple.product-type.application.watchapp2", "applicationsSideBar"},
        {"com.apple.product-type.application.watchapp2-container", "applicationsSideBar"},
        {"com.apple.product-type.app-extension.messages", "applicationsSideBar"},
        {"com.apple.product-type.xcframework", "xcframework"},
        {"com.apple.product-type.framework", "framework"},
        {"com.apple.product-type.framework.static", "framework"},
        {"com.apple.product-type.library.static", "library"},
        {"com.apple.product-type.library.dynamic", "library"},
        {"com.apple.product-type.xpc-service", "xpc"},
        {"com.apple.product-type.bundle.unit-test", "unitTests"},
        {"com.apple.product-type.bundle.ocunit-test", "unitTests"},
        {"com.apple.product-type.bundle.ui-testing", "uiTests"},
        {"com.apple.product-type.tool", "commandLineApp"},
    };
    // A missing product type gives the aggregate-target image before any extension is considered.
    // The table lookup is exact, so a type differing only in letter case falls through to the
    // extension.
    const std::optional<std::string> productType = target.productType();
    if (!productType)
        return ImageReference::named("aggregateTarget");
    if (const auto found = imageByProductType.find(*productType); found != imageByProductType.end())
        return ImageReference::named(found->second);
    if (const std::optional<std::string> extension = target.productTypeExtension())
        return ImageReference::fileTypeIcon(*extension);
    return std::nullopt;
}

std::optional<ImageReference> primaryIcon(const Project& project) {
    const std::optional<std::string> iconPath = project.primaryIconPath();
    const std::optional<std::string> path = project.path();
    // With both values, the icon file is preferred and the bundle's file icon is the fallback when
    // that file gives no image. With only one, that one is used alone.
    if (iconPath && path)
        return ImageReference::file(*iconPath).orElse(ImageReference::fileIcon(*path));
    if (iconPath)
        return ImageReference::file(*iconPath);
    if (path)
        return ImageReference::fileIcon(*path);
    return std::nullopt;
}

} // namespace orvanta
