// The index's data model "Orvanta": the entity classes of the indexed items, their targets and
// package dependencies, and personal tags. Compiled into all three executables.
#pragma once

#include "platform/persistence/context.h"
#include "platform/persistence/model.h"
#include "platform/persistence/object.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

using persistence::Date;

/// The model "Orvanta" (one instance for the process). A container that loads it takes the same name.
std::shared_ptr<const persistence::Model> orvantaModel();
inline constexpr const char* kModelName = "Orvanta";

class Tag;
class Target;
class Package;
class Project;
class Workspace;
class SwiftPackage;

/// The base of the four indexed kinds; no record of this entity itself is made, and a fetch of it
/// returns records of all four kinds.
class XcodeEntity : public persistence::ManagedObject {
public:
    static constexpr const char* entityName = "XcodeEntity";
    /// Positions of the properties, in declaration order (the same in the four sub-entities).
    enum Key : int {
        aggregatedSearchTermKey,
        commentKey,
        creationDateKey,
        ignoredDateKey,
        iOSDeploymentKey,
        isIgnoredKey,
        isInFavoritesKey,
        lastUsedDateKey,
        macOSDeploymentKey,
        modificationDateKey,
        pathKey,
        productBundleIdentifierKey,
        supportsCatalysKey,
        titleKey,
        tvOSDeploymentKey,
        watchOSDeploymentKey,
        tagKey,
        relativePathKey, // derived
        platformsListKey,      // derived
        aggregatedPlatformsKey, // derived
        isPlatformsEmptyKey,   // derived
        xcodeEntityKeyCount
    };
    static persistence::TypedFetchRequest<XcodeEntity> fetchRequest() { return {}; }

    std::optional<std::string> aggregatedSearchTerm() const { return textAttribute(aggregatedSearchTermKey); }
    void setAggregatedSearchTerm(std::optional<std::string> v) {
        setText(aggregatedSearchTermKey, std::move(v));
    }
    std::optional<std::string> comment() const { return textAttribute(commentKey); }
    void setComment(std::optional<std::string> v) { setText(commentKey, std::move(v)); }
    std::optional<Date> creationDate() const { return dateAttribute(creationDateKey); }
    void setCreationDate(std::optional<Date> v) { setDate(creationDateKey, v); }
    std::optional<Date> ignoredDate() const { return dateAttribute(ignoredDateKey); }
    void setIgnoredDate(std::optional<Date> v) { setDate(ignoredDateKey, v); }
    std::optional<std::string> iOSDeployment() const { return textAttribute(iOSDeploymentKey); }
    void setIOSDeployment(std::optional<std::string> v) { setText(iOSDeploymentKey, std::move(v)); }
    bool isIgnored() const { return flagAttribute(isIgnoredKey); }
    void setIsIgnored(bool v) { setFlag(isIgnoredKey, v); }
    bool isInFavorites() const { return flagAttribute(isInFavoritesKey); }
    void setIsInFavorites(bool v) { setFlag(isInFavoritesKey, v); }
    std::optional<Date> lastUsedDate() const { return dateAttribute(lastUsedDateKey); }
    void setLastUsedDate(std::optional<Date> v) { setDate(lastUsedDateKey, v); }
    std::optional<std::string> macOSDeployment() const { return textAttribute(macOSDeploymentKey); }
    void setMacOSDeployment(std::optional<std::string> v) { setText(macOSDeploymentKey, std::move(v)); }
    std::optional<Date> modificationDate() const { return dateAttribute(modificationDateKey); }
    void setModificationDate(std::optional<Date> v) { setDate(modificationDateKey, v); }
    std::optional<std::string> path() const { return textAttribute(pathKey); }
    void setPath(std::optional<std::string> v) { setText(pathKey, std::move(v)); }
    std::optional<std::string> productBundleIdentifier() const {
        return textAttribute(productBundleIdentifierKey);
    }
    void setProductBundleIdentifier(std::optional<std::string> v) {
        setText(productBundleIdentifierKey, std::move(v));
    }
    /// Spelled without the final t, as the store has always named it.
    bool supportsCatalys() const { return flagAttribute(supportsCatalysKey); }
    void setSupportsCatalys(bool v) { setFlag(supportsCatalysKey, v); }
    std::optional<std::string> title() const { return textAttribute(titleKey); }
    void setTitle(std::optional<std::string> v) { setText(titleKey, std::move(v)); }
    std::optional<std::string> tvOSDeployment() const { return textAttribute(tvOSDeploymentKey); }
    void setTvOSDeployment(std::optional<std::string> v) { setText(tvOSDeploymentKey, std::move(v)); }
    std::optional<std::string> watchOSDeployment() const { return textAttribute(watchOSDeploymentKey); }
    void setWatchOSDeployment(std::optional<std::string> v) { setText(watchOSDeploymentKey, std::move(v)); }

    /// The item's personal tag; setting it keeps `Tag::entities` in step.
    Tag* tag() const;
    void setTag(Tag* tag);

    // Derived, readable by key as well: computed from the record each time, never stored.

    /// The folder that holds the item, with the home folder written as "~"; empty without a path.
    std::string relativePath() const;
    /// A project's or workspace's platforms (as their own `platformsList` gives them); empty for the
    /// kinds that have none, so that one filter reads every kind.
    std::vector<std::string> platformsList() const;
    std::string aggregatedPlatforms() const;
    bool isPlatformsEmpty() const { return platformsList().empty(); }

protected:
    /// The platforms of the record's own deployment attributes.
    std::vector<std::string> ownPlatforms() const;
};

class Project : public XcodeEntity {
public:
    static constexpr const char* entityName = "Project";
    enum Key : int {
        primaryIconPathKey = xcodeEntityKeyCount,
        uuidKey,
        packagesKey,
        targetsKey,
        workspacesKey
    };
    static persistence::TypedFetchRequest<Project> fetchRequest() { return {}; }

    std::optional<std::string> primaryIconPath() const { return textAttribute(primaryIconPathKey); }
    void setPrimaryIconPath(std::optional<std::string> v) { setText(primaryIconPathKey, std::move(v)); }
    /// Declared by the model; nothing sets or reads it.
    std::optional<std::string> uuid() const { return textAttribute(uuidKey); }
    void setUuid(std::optional<std::string> v) { setText(uuidKey, std::move(v)); }

    std::vector<Package*> packages() const;
    void addPackagesObject(Package* package);
    void removePackagesObject(Package* package);
    std::vector<Target*> targets() const;
    void addTargetsObject(Target* target);
    void removeTargetsObject(Target* target);
    std::vector<Workspace*> workspaces() const;
    void setWorkspaces(const std::vector<Workspace*>& workspaces);

    /// The members sorted by `insertionDate` ascending (the import's order); equal dates keep the
    /// order in which the relationship holds them.
    std::vector<Target*> sortedTargets() const;
    std::vector<Package*> sortedPackages() const;

    // Derived, readable by key as well.

    /// "iOS", "macOS", "tvOS", "watchOS" as the project's own deployment attributes name them.
    std::vector<std::string> projectPlatforms() const { return ownPlatforms(); }
    /// The targets' platforms in target order, then the project's own; each once.
    std::vector<std::string> platformsList() const;
    /// `platformsList` joined with ", ".
    std::string aggregatedPlatforms() const;
    bool isPlatformsEmpty() const { return platformsList().empty(); }
    /// The targets' product bundle identifiers in target order, then the project's own; each once.
    std::vector<std::string> aggregatedProductIdentifiers() const;
};

class Workspace : public XcodeEntity {
public:
    static constexpr const char* entityName = "Workspace";
    enum Key : int { projectsKey = xcodeEntityKeyCount };
    static persistence::TypedFetchRequest<Workspace> fetchRequest() { return {}; }

    /// In the order the projects were added.
    std::vector<Project*> projects() const;
    /// Adds at the end; a project already there keeps its place.
    void addProjectsObject(Project* project);
    void removeProjectsObject(Project* project);
    void setProjects(const std::vector<Project*>& projects);

    // Derived, readable by key as well.

    std::vector<std::string> projectPlatforms() const { return ownPlatforms(); }
    /// The projects' platforms in project order, each once; the workspace's own when they have none.
    std::vector<std::string> platformsList() const;
    std::string aggregatedPlatforms() const;
    bool isPlatformsEmpty() const { return platformsList().empty(); }
};

class Playground : public XcodeEntity {
public:
    static constexpr const char* entityName = "Playground";
    static persistence::TypedFetchRequest<Playground> fetchRequest() { return {}; }
};

class SwiftPackage : public XcodeEntity {
public:
    static constexpr const char* entityName = "SwiftPackage";
    enum Key : int { packagesKey = xcodeEntityKeyCount, targetsKey };
    static persistence::TypedFetchRequest<SwiftPackage> fetchRequest() { return {}; }

    std::vector<Package*> packages() const;
    void addPackagesObject(Package* package);
    void removePackagesObject(Package* package);
    std::vector<Target*> targets() const;
    void addTargetsObject(Target* target);
    void removeTargetsObject(Target* target);

    std::vector<Target*> sortedTargets() const;
    std::vector<Package*> sortedPackages() const;
};

class Target : public persistence::ManagedObject {
public:
    static constexpr const char* entityName = "Target";
    enum Key : int {
        insertionDateKey,
        iOSDeploymentKey,
        languageKey,
        macOSDeploymentKey,
        nameKey,
        productBundleIdentifierKey,
        productNameKey,
        productTypeKey,
        productTypeExtensionKey,
        supportsCatalystKey,
        tvOSDeploymentKey,
        uuidKey,
        watchOSDeploymentKey,
        projectKey,
        swiftPackageKey
    };
    static persistence::TypedFetchRequest<Target> fetchRequest() { return {}; }

    std::optional<Date> insertionDate() const { return dateAttribute(insertionDateKey); }
    void setInsertionDate(std::optional<Date> v) { setDate(insertionDateKey, v); }
    std::optional<std::string> iOSDeployment() const { return textAttribute(iOSDeploymentKey); }
    void setIOSDeployment(std::optional<std::string> v) { setText(iOSDeploymentKey, std::move(v)); }
    std::optional<std::string> language() const { return textAttribute(languageKey); }
    void setLanguage(std::optional<std::string> v) { setText(languageKey, std::move(v)); }
    std::optional<std::string> macOSDeployment() const { return textAttribute(macOSDeploymentKey); }
    void setMacOSDeployment(std::optional<std::string> v) { setText(macOSDeploymentKey, std::move(v)); }
    std::optional<std::string> name() const { return textAttribute(nameKey); }
    void setName(std::optional<std::string> v) { setText(nameKey, std::move(v)); }
    std::optional<std::string> productBundleIdentifier() const {
        return textAttribute(productBundleIdentifierKey);
    }
    void setProductBundleIdentifier(std::optional<std::string> v) {
        setText(productBundleIdentifierKey, std::move(v));
    }
    std::optional<std::string> productName() const { return textAttribute(productNameKey); }
    void setProductName(std::optional<std::string> v) { setText(productNameKey, std::move(v)); }
    std::optional<std::string> productType() const { return textAttribute(productTypeKey); }
    void setProductType(std::optional<std::string> v) { setText(productTypeKey, std::move(v)); }
    std::optional<std::string> productTypeExtension() const { return textAttribute(productTypeExtensionKey); }
    void setProductTypeExtension(std::optional<std::string> v) {
        setText(productTypeExtensionKey, std::move(v));
    }
    bool supportsCatalyst() const { return flagAttribute(supportsCatalystKey); }
    void setSupportsCatalyst(bool v) { setFlag(supportsCatalystKey, v); }
    std::optional<std::string> tvOSDeployment() const { return textAttribute(tvOSDeploymentKey); }
    void setTvOSDeployment(std::optional<std::string> v) { setText(tvOSDeploymentKey, std::move(v)); }
    std::optional<std::string> uuid() const { return textAttribute(uuidKey); }
    void setUuid(std::optional<std::string> v) { setText(uuidKey, std::move(v)); }
    std::optional<std::string> watchOSDeployment() const { return textAttribute(watchOSDeploymentKey); }
    void setWatchOSDeployment(std::optional<std::string> v) { setText(watchOSDeploymentKey, std::move(v)); }

    Project* project() const;
    void setProject(Project* project);
    SwiftPackage* swiftPackage() const;
    void setSwiftPackage(SwiftPackage* swiftPackage);

    // Derived, readable by key as well.

    /// "iOS", "macOS" (also for Mac Catalyst), "tvOS", "watchOS" as the target's deployment
    /// attributes name them; an empty deployment text counts.
    std::vector<std::string> platformsList() const;
    std::string aggregatedPlatforms() const;
    bool isPlatformsEmpty() const { return platformsList().empty(); }
};

class Package : public persistence::ManagedObject {
public:
    static constexpr const char* entityName = "Package";
    enum Key : int { insertionDateKey, nameKey, repositoryURLKey, uuidKey, projectKey, swiftPackageKey };
    static persistence::TypedFetchRequest<Package> fetchRequest() { return {}; }

    std::optional<Date> insertionDate() const { return dateAttribute(insertionDateKey); }
    void setInsertionDate(std::optional<Date> v) { setDate(insertionDateKey, v); }
    std::optional<std::string> name() const { return textAttribute(nameKey); }
    void setName(std::optional<std::string> v) { setText(nameKey, std::move(v)); }
    std::optional<std::string> repositoryURL() const { return textAttribute(repositoryURLKey); }
    void setRepositoryURL(std::optional<std::string> v) { setText(repositoryURLKey, std::move(v)); }
    std::optional<std::string> uuid() const { return textAttribute(uuidKey); }
    void setUuid(std::optional<std::string> v) { setText(uuidKey, std::move(v)); }

    Project* project() const;
    void setProject(Project* project);
    SwiftPackage* swiftPackage() const;
    void setSwiftPackage(SwiftPackage* swiftPackage);
};

class Tag : public persistence::ManagedObject {
public:
    static constexpr const char* entityName = "Tag";
    enum Key : int { colorKey, insertionDateKey, nameKey, entitiesKey };
    static persistence::TypedFetchRequest<Tag> fetchRequest() { return {}; }

    /// Hexadecimal text: "#" and six digits from the new-tag sheet, six bare digits for the
    /// default tags.
    std::optional<std::string> color() const { return textAttribute(colorKey); }
    void setColor(std::optional<std::string> v) { setText(colorKey, std::move(v)); }
    std::optional<Date> insertionDate() const { return dateAttribute(insertionDateKey); }
    void setInsertionDate(std::optional<Date> v) { setDate(insertionDateKey, v); }
    std::optional<std::string> name() const { return textAttribute(nameKey); }
    void setName(std::optional<std::string> v) { setText(nameKey, std::move(v)); }

    /// The items that carry the tag; emptying it leaves them without a tag.
    std::vector<XcodeEntity*> entities() const;
    void setEntities(const std::vector<XcodeEntity*>& entities);
};

} // namespace orvanta
