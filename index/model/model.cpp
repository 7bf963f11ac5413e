// The model "Orvanta" as one table of entities, and the entity classes' relationship accessors.
#include "index/model/model.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {
namespace {

using namespace persistence;

// Factory for an entity's objects: each call builds a fresh default-constructed T.
template <class T> std::function<std::unique_ptr<ManagedObject>()> make() {
    return [] { return std::make_unique<T>(); };
}

// These overloads turn a derived property's result into a stored Value. A text list becomes a
// Value list in the same order.
Value toValue(std::string text) {
    return Value(std::move(text));
}
Value toValue(bool flag) {
    return Value(flag);
}
Value toValue(const std::vector<std::string>& texts) {
    Value::List list;
    list.reserve(texts.size());
    for (const std::string& t : texts)
        list.emplace_back(t);
    return Value(std::move(list));
}

// A derived property of the class, readable by key under its name.
template <class T, class R> ComputedDefinition computed(std::string name, R (T::*property)() const) {
    // The member pointer is captured and the object is cast to T without a check. So this
    // definition must only be read from objects of T or its subclasses.
    return {std::move(name), [property](const ManagedObject& object) {
                return toValue((static_cast<const T&>(object).*property)());
            }};
}

// Each entry gives the entity name and its parent (empty for a root). Then come a flag set only
// for XcodeEntity, attributes, relationships, derived properties and a factory. XcodeEntity has no
// factory, and Project, Workspace, Playground and SwiftPackage name it as parent.
std::vector<EntityDefinition> definitions() {
    constexpr auto text = AttributeType::text;
    constexpr auto date = AttributeType::date;
    constexpr auto flag = AttributeType::flag;
    constexpr auto cascade = DeleteRule::cascade;
    std::vector<EntityDefinition> d;
    // These derived properties read values through XcodeEntity's methods. For platformsList, those
    // methods hand off to the Project or Workspace version when the object is one.
    d.push_back({"XcodeEntity",
                 "",
                 true,
                 {{"aggregatedSearchTerm", text},
                  {"comment", text},
                  {"creationDate", date},
                  {"ignoredDate", date},
                  {"iOSDeployment", text},
                  {"isIgnored", flag},
                  {"isInFavorites", flag},
                  {"lastUsedDate", date},
                  {"macOSDeployment", text},
                  {"modificationDate", date},
                  {"path", text, {}, true}, // the imports find every item by it
                  {"productBundleIdentifier", text},
                  {"supportsCatalys", flag},
                  {"title", text},
                  {"tvOSDeployment", text},
                  {"watchOSDeployment", text}},
                 {{"tag", "Tag", "entities"}},
                 {computed<XcodeEntity>("relativePath", &XcodeEntity::relativePath),
                  computed<XcodeEntity>("platformsList", &XcodeEntity::platformsList),
                  computed<XcodeEntity>("aggregatedPlatforms", &XcodeEntity::aggregatedPlatforms),
                  computed<XcodeEntity>("isPlatformsEmpty", &XcodeEntity::isPlatformsEmpty)},
                 nullptr});
    // Targets and packages are reached only through their owner: they go with it.
    d.push_back({"Project",
                 "XcodeEntity",
                 false,
                 {{"primaryIconPath", text}, {"uuid", text}},
                 {{"packages", "Package", "project", true, false, cascade},
                  {"targets", "Target", "project", true, false, cascade},
                  {"workspaces", "Workspace", "projects", true}},
                 {computed<Project>("projectPlatforms", &Project::projectPlatforms),
                  computed<Project>("aggregatedProductIdentifiers", &Project::aggregatedProductIdentifiers)},
                 make<Project>()});
    // Workspace.projects and Project.workspaces name each other as inverse, so the link is
    // many-to-many.
    d.push_back({"Workspace",
                 "XcodeEntity",
                 false,
                 {},
                 {{"projects", "Project", "workspaces", true, true}},
                 {computed<Workspace>("projectPlatforms", &Workspace::projectPlatforms)},
                 make<Workspace>()});
    d.push_back({"Playground", "XcodeEntity", false, {}, {}, {}, make<Playground>()});
    // SwiftPackage owns targets and packages with cascade, as Project does, but through their
    // swiftPackage link rather than project.
    d.push_back({"SwiftPackage",
                 "XcodeEntity",
                 false,
                 {},
                 {{"packages", "Package", "swiftPackage", true, false, cascade},
                  {"targets", "Target", "swiftPackage", true, false, cascade}},
                 {},
                 make<SwiftPackage>()});
    // A Target has two to-one owner links, project and swiftPackage, each the inverse of that
    // owner's targets. Its insertionDate drives the sorted accessors.
    d.push_back({"Target",
                 "",
                 false,
                 {{"insertionDate", date},
                  {"iOSDeployment", text},
                  {"language", text},
                  {"macOSDeployment", text},
                  {"name", text},
                  {"productBundleIdentifier", text},
                  {"productName", text},
                  {"productType", text},
                  {"productTypeExtension", text},
                  {"supportsCatalyst", flag},
                  {"tvOSDeployment", text},
                  {"uuid", text},
                  {"watchOSDeployment", text}},
                 {{"project", "Project", "targets"}, {"swiftPackage", "SwiftPackage", "targets"}},
                 {computed<Target>("platformsList", &Target::platformsList),
                  computed<Target>("aggregatedPlatforms", &Target::aggregatedPlatforms),
                  computed<Target>("isPlatformsEmpty", &Target::isPlatformsEmpty)},
                 make<Target>()});
    // Like a Target, a Package is owned either by a Project or by a SwiftPackage, and each link is
    // the inverse of that owner's packages.
    d.push_back({"Package",
                 "",
                 false,
                 {{"insertionDate", date}, {"name", text}, {"repositoryURL", text}, {"uuid", text}},
                 {{"project", "Project", "packages"}, {"swiftPackage", "SwiftPackage", "packages"}},
                 {},
                 make<Package>()});
    // Tag.entities is the inverse of XcodeEntity.tag, so every XcodeEntity subentity can carry one
    // tag.
    d.push_back({"Tag",
                 "",
                 false,
                 {{"color", text}, {"insertionDate", date}, {"name", text}},
                 {{"entities", "XcodeEntity", "tag", true}},
                 {},
                 make<Tag>()});
    return d;
}

// The classes' positions must be the model's; a mismatch is a broken build, found at first use.
void checkPositions(const Model& model) {
    // Each row pairs a compiled key constant with the property it must index in the model. The
    // rows include both ends of XcodeEntity's and Target's attribute lists and the last
    // relationship of each entity.
    struct Expected {
        const char* entity;
        const char* property;
        int index;
    };
    const Expected expected[] = {
        {"XcodeEntity", "aggregatedSearchTerm", XcodeEntity::aggregatedSearchTermKey},
        {"XcodeEntity", "watchOSDeployment", XcodeEntity::watchOSDeploymentKey},
        {"XcodeEntity", "tag", XcodeEntity::tagKey},
        {"XcodeEntity", "relativePath", XcodeEntity::relativePathKey},
        {"XcodeEntity", "isPlatformsEmpty", XcodeEntity::isPlatformsEmptyKey},
        {"Project", "primaryIconPath", Project::primaryIconPathKey},
        {"Project", "workspaces", Project::workspacesKey},
        {"Workspace", "projects", Workspace::projectsKey},
        {"SwiftPackage", "targets", SwiftPackage::targetsKey},
        {"Target", "watchOSDeployment", Target::watchOSDeploymentKey},
        {"Target", "swiftPackage", Target::swiftPackageKey},
        {"Package", "swiftPackage", Package::swiftPackageKey},
        {"Tag", "entities", Tag::entitiesKey},
    };
    // A missing property or a differing index throws logic_error naming the entity and property,
    // before the model is handed out.
    for (const Expected& e : expected) {
        const Property* p = model.entity(e.entity)->property(e.property);
        if (p == nullptr || p->index != e.index)
            throw std::logic_error(std::string("The class of ") + e.entity + " places " + e.property +
                                   " wrongly.");
    }
}

// The vector is taken by value and returned sorted. stable_sort keeps the incoming order among
// equal insertion dates. For example, B(1), A(1), C(0) become C, B, A.
template <class T> std::vector<T*> byInsertionDate(std::vector<T*> members) {
    std::stable_sort(members.begin(), members.end(), [](const T* a, const T* b) {
        return compareForSort(a->attribute(T::insertionDateKey), b->attribute(T::insertionDateKey)) < 0;
    });
    return members;
}

} // namespace

// The model is built and checked once per process, on the first call, and every caller shares the
// same object. If checkPositions throws, the static stays uninitialised and the next call tries
// again.
std::shared_ptr<const persistence::Model> orvantaModel() {
    static const std::shared_ptr<const Model> model = [] {
        auto m = std::make_shared<const Model>(kModelName, definitions());
        checkPositions(*m);
        return m;
    }();
    return model;
}

// All relationship accessors go through the base helpers, keyed by the class's position constants
// that checkPositions ties to the model.
Tag* XcodeEntity::tag() const {
    return linked<Tag>(tagKey);
}
void XcodeEntity::setTag(Tag* tag) {
    setToOne(tagKey, tag);
}

std::vector<Package*> Project::packages() const {
    return members<Package>(packagesKey);
}
void Project::addPackagesObject(Package* package) {
    addToMany(packagesKey, package);
}
void Project::removePackagesObject(Package* package) {
    removeToMany(packagesKey, package);
}
std::vector<Target*> Project::targets() const {
    return members<Target>(targetsKey);
}
void Project::addTargetsObject(Target* target) {
    addToMany(targetsKey, target);
}
void Project::removeTargetsObject(Target* target) {
    removeToMany(targetsKey, target);
}
std::vector<Workspace*> Project::workspaces() const {
    return members<Workspace>(workspacesKey);
}
// The vector's members are passed to setToMany as a new container built by brace initialisation.
void Project::setWorkspaces(const std::vector<Workspace*>& workspaces) {
    setToMany(workspacesKey, {workspaces.begin(), workspaces.end()});
}
// This insertion-date order is what fixes the order of a project's platforms and product
// identifiers in derived.cpp.
std::vector<Target*> Project::sortedTargets() const {
    return byInsertionDate(targets());
}
std::vector<Package*> Project::sortedPackages() const {
    return byInsertionDate(packages());
}

std::vector<Project*> Workspace::projects() const {
    return members<Project>(projectsKey);
}
void Workspace::addProjectsObject(Project* project) {
    addToMany(projectsKey, project);
}
void Workspace::removeProjectsObject(Project* project) {
    removeToMany(projectsKey, project);
}
void Workspace::setProjects(const std::vector<Project*>& projects) {
    setToMany(projectsKey, {projects.begin(), projects.end()});
}

std::vector<Package*> SwiftPackage::packages() const {
    return members<Package>(packagesKey);
}
void SwiftPackage::addPackagesObject(Package* package) {
    addToMany(packagesKey, package);
}
void SwiftPackage::removePackagesObject(Package* package) {
    removeToMany(packagesKey, package);
}
std::vector<Target*> SwiftPackage::targets() const {
    return members<Target>(targetsKey);
}
void SwiftPackage::addTargetsObject(Target* target) {
    addToMany(targetsKey, target);
}
void SwiftPackage::removeTargetsObject(Target* target) {
    removeToMany(targetsKey, target);
}
// Same sorting as Project's, applied to the package's own targets and packages.
std::vector<Target*> SwiftPackage::sortedTargets() const {
    return byInsertionDate(targets());
}
std::vector<Package*> SwiftPackage::sortedPackages() const {
    return byInsertionDate(packages());
}

// Project and SwiftPackage ownership use separate keys, each read and written through its own
// accessor pair.
Project* Target::project() const {
    return linked<Project>(projectKey);
}
void Target::setProject(Project* project) {
    setToOne(projectKey, project);
}
SwiftPackage* Target::swiftPackage() const {
    return linked<SwiftPackage>(swiftPackageKey);
}
void Target::setSwiftPackage(SwiftPackage* swiftPackage) {
    setToOne(swiftPackageKey, swiftPackage);
}

Project* Package::project() const {
    return linked<Project>(projectKey);
}
void Package::setProject(Project* project) {
    setToOne(projectKey, project);
}
SwiftPackage* Package::swiftPackage() const {
    return linked<SwiftPackage>(swiftPackageKey);
}
void Package::setSwiftPackage(SwiftPackage* swiftPackage) {
    setToOne(swiftPackageKey, swiftPackage);
}

// Members of any XcodeEntity subclass come back typed as the base class.
std::vector<XcodeEntity*> Tag::entities() const {
    return members<XcodeEntity>(entitiesKey);
}
void Tag::setEntities(const std::vector<XcodeEntity*>& entities) {
    setToMany(entitiesKey, {entities.begin(), entities.end()});
}

} // namespace orvanta
