// The root project: decoding, resolving views, equality helpers and the project-file entry.
#include "project-file/project/project.h"

#include "project-file/core/decoding.h"
#include "project-file/core/resolving.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/group.h"
#include "project-file/project/target.h"

#include <algorithm>
#include <limits>

namespace loomfile {

using detail::referenceOf;
using detail::referencesOf;
using detail::resolveAll;

namespace {

constexpr std::string_view kTargetAttributes = "TargetAttributes";

/// A signed decimal number with an optional sign, digits only, within 64 bits; 0 for anything else.
std::int64_t parseSignedDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return 0;
    // Accumulate as a negative number so that the smallest value fits.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        const int digit = c - '0';
        if (value < (min + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == min)
        return 0;
    return -value;
}

std::vector<ProjectReference> decodeProjectReferences(const ObjectDecoder& d) {
    std::vector<ProjectReference> out;
    if (!d.contains("projectReferences"))
        return out;
    coding::UnkeyedDecoder list = d.nestedUnkeyedContainer("projectReferences");
    out.reserve(list.count());
    while (!list.isAtEnd()) {
        coding::KeyedDecoder element = list.nestedContainer();
        ProjectReference references;
        for (const auto& entry : element.dictionary())
            references.emplace(entry.first, d.referenceFor(element.decodeString(entry.first)));
        out.push_back(std::move(references));
    }
    return out;
}

std::vector<std::string> decodeProjectRoots(const ObjectDecoder& d) {
    if (auto roots = d.decodeStringArrayIfPresent("projectRoots"))
        return std::move(*roots);
    if (auto root = d.decodeStringIfPresent("projectRoot"))
        return {std::move(*root)};
    return {};
}

/// Whether every value of a dictionary is itself a dictionary.
bool holdsOnlyDictionaries(const plist::Dictionary& dictionary) {
    return std::all_of(dictionary.begin(), dictionary.end(),
                       [](const plist::Dictionary::Entry& entry) { return entry.second.isDictionary(); });
}

} // namespace

// ---- Equality of the special fields ----

bool fieldEqual(const std::vector<ProjectReference>& a, const std::vector<ProjectReference>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].size() != b[i].size())
            return false;
        auto left = a[i].begin();
        for (auto right = b[i].begin(); right != b[i].end(); ++left, ++right)
            if (left->first != right->first || !fieldEqual(left->second, right->second))
                return false;
    }
    return true;
}

bool fieldEqual(const TargetAttributeReferences& a, const TargetAttributeReferences& b) {
    if (a.size() != b.size())
        return false;
    // Keys are unique on each side, so finding every left key on the right suffices.
    return std::all_of(a.begin(), a.end(), [&b](const auto& left) {
        auto right = std::find_if(b.begin(), b.end(), [&left](const auto& candidate) {
            return fieldEqual(candidate.first, left.first);
        });
        return right != b.end() && right->second == left.second;
    });
}

// ---- Construction ----

PBXProject::PBXProject(std::string projectName, const XCConfigurationList& buildConfigurationList,
                       std::string projectCompatibilityVersion, const PBXGroup& mainGroup,
                       std::optional<std::string> projectDevelopmentRegion, std::int64_t scannedForEncodings,
                       std::vector<std::string> regions, const PBXGroup* productsGroup, std::string dirPath,
                       const std::vector<std::map<std::string, PBXFileElement*>>& projects,
                       std::vector<std::string> roots, const std::vector<PBXTarget*>& targets,
                       const std::vector<XCRemoteSwiftPackageReference*>& packages,
                       plist::Dictionary projectAttributes,
                       const std::vector<std::pair<PBXTarget*, plist::Dictionary>>& targetAttributes)
    : PBXObject(ObjectKind::PBXProject), name(std::move(projectName)),
      buildConfigurationListReference(buildConfigurationList.reference()),
      compatibilityVersion(std::move(projectCompatibilityVersion)),
      developmentRegion(std::move(projectDevelopmentRegion)), hasScannedForEncodings(scannedForEncodings),
      knownRegions(std::move(regions)), mainGroupReference(mainGroup.reference()),
      productsGroupReference(referenceOf(productsGroup)), projectDirPath(std::move(dirPath)),
      projectRoots(std::move(roots)), targetReferences(referencesOf(targets)),
      attributes(std::move(projectAttributes)), packageReferences(referencesOf(packages)) {
    setProjects(projects);
    setTargetAttributes(targetAttributes);
}

PBXProject::PBXProject(ObjectDecoder& d)
    : PBXObject(ObjectKind::PBXProject, d), name(d.decodeStringIfPresent("name").value_or(std::string())),
      buildConfigurationListReference(d.decodeReference("buildConfigurationList")),
      compatibilityVersion(d.decodeStringIfPresent("compatibilityVersion")),
      developmentRegion(d.decodeStringIfPresent("developmentRegion")),
      hasScannedForEncodings(
          parseSignedDecimal(d.decodeStringIfPresent("hasScannedForEncodings").value_or(""))),
      knownRegions(d.decodeStringArrayIfPresent("knownRegions").value_or(std::vector<std::string>{})),
      mainGroupReference(d.decodeReference("mainGroup")),
      productsGroupReference(d.decodeReferenceIfPresent("productRefGroup")),
      projectDirPath(d.decodeStringIfPresent("projectDirPath").value_or(std::string())),
      projectReferences(decodeProjectReferences(d)), projectRoots(decodeProjectRoots(d)),
      targetReferences(d.decodeReferencesIfPresent("targets").value_or(std::vector<ReferencePtr>{})),
      attributes(d.decodeDictionaryIfPresent("attributes").value_or(plist::Dictionary{})),
      packageReferences(
          d.decodeReferencesIfPresent("packageReferences").value_or(std::vector<ReferencePtr>{})) {
    // A well-formed "TargetAttributes" (a dictionary of dictionaries) is split out by target;
    // anything else stays among the attributes as read.
    const plist::Value* targetAttributesValue = attributes.find(kTargetAttributes);
    if (!targetAttributesValue)
        return;
    const plist::Dictionary* byTarget = targetAttributesValue->asDictionary();
    if (!byTarget || !holdsOnlyDictionaries(*byTarget))
        return;
    targetAttributeReferences.reserve(byTarget->size());
    for (const auto& [identifier, value] : *byTarget)
        targetAttributeReferences.emplace_back(d.referenceFor(identifier), *value.asDictionary());
    attributes.erase(kTargetAttributes);
}

// ---- Resolving views ----

XCConfigurationList* PBXProject::buildConfigurationList() const {
    return buildConfigurationListReference
               ? buildConfigurationListReference->resolvedExactly<XCConfigurationList>()
               : nullptr;
}
void PBXProject::setBuildConfigurationList(const XCConfigurationList& list) {
    buildConfigurationListReference = list.reference();
}

PBXGroup* PBXProject::mainGroup() const {
    return mainGroupReference ? mainGroupReference->resolvedObject<PBXGroup>() : nullptr;
}
void PBXProject::setMainGroup(const PBXGroup& group) {
    mainGroupReference = group.reference();
}

PBXGroup* PBXProject::productsGroup() const {
    return productsGroupReference ? productsGroupReference->resolvedObject<PBXGroup>() : nullptr;
}
void PBXProject::setProductsGroup(const PBXGroup* group) {
    productsGroupReference = referenceOf(group);
}

std::vector<std::map<std::string, PBXFileElement*>> PBXProject::projects() const {
    std::vector<std::map<std::string, PBXFileElement*>> out;
    out.reserve(projectReferences.size());
    for (const ProjectReference& references : projectReferences) {
        std::map<std::string, PBXFileElement*> elements;
        for (const auto& [key, reference] : references)
            elements.emplace(key, &reference->requireObject<PBXFileElement>());
        out.push_back(std::move(elements));
    }
    return out;
}

void PBXProject::setProjects(const std::vector<std::map<std::string, PBXFileElement*>>& projects) {
    std::vector<ProjectReference> references;
    references.reserve(projects.size());
    for (const auto& elements : projects) {
        ProjectReference project;
        for (const auto& [key, element] : elements)
            if (element)
                project.emplace(key, element->reference());
        references.push_back(std::move(project));
    }
    projectReferences = std::move(references);
}

std::vector<PBXTarget*> PBXProject::targets() const {
    return resolveAll<PBXTarget>(targetReferences);
}
void PBXProject::setTargets(const std::vector<PBXTarget*>& targets) {
    targetReferences = referencesOf(targets);
}

std::vector<XCRemoteSwiftPackageReference*> PBXProject::packages() const {
    if (!packageReferences)
        return {};
    return resolveAll<XCRemoteSwiftPackageReference>(*packageReferences);
}
void PBXProject::setPackages(const std::vector<XCRemoteSwiftPackageReference*>& packages) {
    packageReferences = referencesOf(packages);
}

std::vector<std::pair<PBXTarget*, plist::Dictionary>> PBXProject::targetAttributes() const {
    std::vector<std::pair<PBXTarget*, plist::Dictionary>> out;
    out.reserve(targetAttributeReferences.size());
    for (const auto& [reference, targetAttributes] : targetAttributeReferences)
        if (PBXTarget* target = reference->resolvedObject<PBXTarget>())
            out.emplace_back(target, targetAttributes);
    return out;
}

void PBXProject::setTargetAttributes(
    const std::vector<std::pair<PBXTarget*, plist::Dictionary>>& targetAttributes) {
    targetAttributeReferences.clear();
    for (const auto& [target, targetAttributesValue] : targetAttributes)
        if (target)
            setTargetAttributes(targetAttributesValue, *target);
}

// ---- Entry ----

PlistEntry PBXProject::plistKeyAndValue(const std::string& reference) const {
    PlistDictionary dictionary;
    dictionary.reserve(16);
    dictionary.appendUnchecked("isa", PlistValue(isa));
    // Both references are required; a caller that cleared one gets an entry without the key.
    if (buildConfigurationListReference)
        dictionary.appendUnchecked("buildConfigurationList",
                                   PlistValue(CommentedString(buildConfigurationListReference->value(),
                                                              XCConfigurationList::comment(isa, name))));
    if (compatibilityVersion)
        dictionary.appendUnchecked("compatibilityVersion", PlistValue(*compatibilityVersion));
    if (developmentRegion)
        dictionary.appendUnchecked("developmentRegion", PlistValue(*developmentRegion));
    dictionary.appendUnchecked("hasScannedForEncodings", PlistValue(std::to_string(hasScannedForEncodings)));
    if (!knownRegions.empty())
        dictionary.appendUnchecked("knownRegions", plistValue(knownRegions));
    if (mainGroupReference)
        dictionary.appendUnchecked("mainGroup", PlistValue(CommentedString(mainGroupReference->value(),
                                                                           detail::nameOrPath(mainGroup()))));
    if (productsGroupReference)
        dictionary.appendUnchecked("productRefGroup",
                                   PlistValue(CommentedString(productsGroupReference->value(),
                                                              detail::nameOrPath(productsGroup()))));
    dictionary.appendUnchecked("projectDirPath", PlistValue(projectDirPath));
    if (projectRoots.size() < 2)
        dictionary.appendUnchecked("projectRoot",
                                   PlistValue(projectRoots.empty() ? std::string() : projectRoots.front()));
    else
        dictionary.appendUnchecked("projectRoots", plistValue(projectRoots));

    if (!projectReferences.empty()) {
        PlistValue::Array projectsArray;
        projectsArray.reserve(projectReferences.size());
        for (const ProjectReference& project : projectReferences) {
            auto productGroup = project.find("ProductGroup");
            auto projectRef = project.find("ProjectRef");
            if (productGroup == project.end() || projectRef == project.end())
                continue;
            PlistDictionary element;
            const ReferencePtr& group = productGroup->second;
            const ReferencePtr& file = projectRef->second;
            element.appendUnchecked(
                "ProductGroup", PlistValue(CommentedString(
                                    group->value(), detail::nameOrPath(group->resolvedObject<PBXGroup>()))));
            element.appendUnchecked(
                "ProjectRef",
                PlistValue(CommentedString(file->value(),
                                           detail::nameOrPath(file->resolvedObject<PBXFileElement>()))));
            projectsArray.emplace_back(std::move(element));
        }
        dictionary.appendUnchecked("projectReferences", PlistValue(std::move(projectsArray)));
    }

    PlistValue::Array targetsArray;
    targetsArray.reserve(targetReferences.size());
    for (const ReferencePtr& target : targetReferences) {
        const PBXTarget* resolved = target->resolvedObject<PBXTarget>();
        targetsArray.emplace_back(CommentedString(
            target->value(), resolved ? std::optional<std::string>(resolved->name) : std::nullopt));
    }
    dictionary.appendUnchecked("targets", PlistValue(std::move(targetsArray)));

    auto resolvedPackages = packages();
    if (!resolvedPackages.empty()) {
        PlistValue::Array packagesArray;
        packagesArray.reserve(resolvedPackages.size());
        for (const XCRemoteSwiftPackageReference* package : resolvedPackages)
            packagesArray.emplace_back(CommentedString(package->uuid(), detail::packageComment(*package)));
        dictionary.appendUnchecked("packageReferences", PlistValue(std::move(packagesArray)));
    }

    plist::Dictionary byTarget;
    byTarget.reserve(targetAttributeReferences.size());
    for (const auto& [target, targetAttributes] : targetAttributeReferences)
        byTarget.set(target->value(), targetAttributes);
    plist::Dictionary allAttributes = attributes;
    allAttributes.set(std::string(kTargetAttributes), std::move(byTarget));
    dictionary.appendUnchecked("attributes", plistValue(allAttributes));

    return {CommentedString(reference, std::string("Project object")), PlistValue(std::move(dictionary))};
}

} // namespace loomfile
