// The root project: its special keys, resolving views, equality helpers and its part in a read.
#include "project-file/project/project.h"

#include "project-file/core/decoding.h"
#include "project-file/core/pbxproj.h"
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

// Key inside the attributes dictionary whose value is split out by target on read and put back on
// write.
constexpr std::string_view kTargetAttributes = "TargetAttributes";

/// A signed decimal number with an optional sign, digits only, within 64 bits; 0 for anything else.
std::int64_t parseSignedDecimal(std::string_view text) {
    // Examples: "12" gives 12, "-7" gives -7, "+7" gives 7, "1.5" and "12a" give 0.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // An empty text or a lone sign leaves no digits to read and gives 0.
    if (text.empty())
        return 0;
    // Accumulate as a negative number so that the smallest value fits.
    std::int64_t value = 0;
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        const int digit = c - '0';
        // Rejects a digit that would take value*10 - digit below the minimum. The division
        // truncates toward zero, rounding the negative bound up, so the test is exact. For
        // "-9223372036854775808", the last step has value -922337203685477580 and digit 8, the
        // bound is the same number, and the result is exactly the minimum.
        if (value < (min + digit) / 10)
            return 0;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    // The minimum has no positive counterpart, so "9223372036854775808" reaches it and gives 0.
    if (value == min)
        return 0;
    return -value;
}

std::vector<ProjectReference> decodeProjectReferences(const ObjectDecoder& d) {
    std::vector<ProjectReference> out;
    // A missing key gives an empty list.
    if (!d.contains("projectReferences"))
        return out;
    const std::size_t count = d.arrayCount("projectReferences");
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ObjectDecoder element = d.elementDecoder("projectReferences", i);
        ProjectReference references;
        // Every entry of an element becomes a reference, whatever its key. Its value is read as a
        // string identifier and resolved through the outer decoder.
        for (const plist::Node::Entry& entry : element.node().entries())
            references.emplace(std::string(entry.key.text()), d.referenceFor(element.decodeString(entry.key.text())));
        out.push_back(std::move(references));
    }
    return out;
}

std::vector<std::string> decodeProjectRoots(const ObjectDecoder& d) {
    // The plural key wins when both are present, and a single projectRoot becomes a one-element
    // list.
    if (auto roots = d.decodeStringArrayIfPresent("projectRoots"))
        return std::move(*roots);
    if (auto root = d.decodeStringIfPresent("projectRoot"))
        return {std::move(*root)};
    return {};
}

/// Whether every value of a dictionary is itself a dictionary.
bool holdsOnlyDictionaries(const plist::Dictionary& dictionary) {
    // An empty dictionary passes, so an empty TargetAttributes is split out to nothing.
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
        // Entries are compared pairwise in iteration order. Besides equal sizes, both sides must
        // list the same keys in the same order, with each pair of references equal by fieldEqual.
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
        // Each left reference is looked up on the right with fieldEqual, so order does not matter.
        // The attribute dictionary found must then compare equal.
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
    : PBXObject(kKinds.first), name(std::move(projectName)),
      buildConfigurationListReference(buildConfigurationList.reference()),
      compatibilityVersion(std::move(projectCompatibilityVersion)),
      developmentRegion(std::move(projectDevelopmentRegion)), hasScannedForEncodings(scannedForEncodings),
      knownRegions(std::move(regions)), mainGroupReference(mainGroup.reference()),
      productsGroupReference(referenceOf(productsGroup)), projectDirPath(std::move(dirPath)),
      projectRoots(std::move(roots)), targetReferences(referencesOf(targets)),
      attributes(std::move(projectAttributes)), packageReferences(referencesOf(packages)) {
    // Projects and target attributes arrive as object pointers and are turned into references by
    // their setters, after every member is initialized.
    setProjects(projects);
    setTargetAttributes(targetAttributes);
}

PBXProject::PBXProject(ObjectDecoder& decoder) : PBXObject(kKinds.first, decoder) {
    readFields(*this, decoder, fieldsOf<PBXProject>);
}

// ---- The special keys ----

void PBXProject::readScannedForEncodings(PBXProject& project, const ObjectDecoder& decoder) {
    // Read as text: a missing key, or anything parseSignedDecimal rejects, gives 0. So "01" is
    // read as 1 and written back as "1".
    project.hasScannedForEncodings =
        parseSignedDecimal(decoder.decodeStringIfPresent("hasScannedForEncodings").value_or(""));
}

void PBXProject::writeScannedForEncodings(const PBXProject& project, PlistDictionary& dictionary) {
    dictionary.appendUnchecked("hasScannedForEncodings",
                               PlistValue(std::to_string(project.hasScannedForEncodings)));
}

void PBXProject::readProjectReferences(PBXProject& project, const ObjectDecoder& decoder) {
    project.projectReferences = decodeProjectReferences(decoder);
}

void PBXProject::writeProjectReferences(const PBXProject& project, PlistDictionary& dictionary) {
    // With no references the key is left out entirely.
    if (project.projectReferences.empty())
        return;
    PlistValue::Array projectsArray;
    projectsArray.reserve(project.projectReferences.size());
    for (const ProjectReference& reference : project.projectReferences) {
        auto productGroup = reference.find("ProductGroup");
        auto projectRef = reference.find("ProjectRef");
        // An entry lacking either key is skipped, and an empty array is still written if all are
        // skipped. Keys other than these two are never written.
        if (productGroup == reference.end() || projectRef == reference.end())
            continue;
        PlistDictionary element;
        const ReferencePtr& group = productGroup->second;
        const ReferencePtr& file = projectRef->second;
        // Each identifier is written with a comment found through the project: the group's comment
        // for ProductGroup, the file element's for ProjectRef.
        element.appendUnchecked(
            "ProductGroup",
            PlistValue(CommentedString(group->value(), PBXGroup::groupComment(project, *group))));
        element.appendUnchecked(
            "ProjectRef",
            PlistValue(CommentedString(file->value(), PBXFileElement::referenceComment(project, *file))));
        projectsArray.emplace_back(std::move(element));
    }
    dictionary.appendUnchecked("projectReferences", PlistValue(std::move(projectsArray)));
}

void PBXProject::readProjectRoots(PBXProject& project, const ObjectDecoder& decoder) {
    project.projectRoots = decodeProjectRoots(decoder);
}

void PBXProject::writeProjectRoots(const PBXProject& project, PlistDictionary& dictionary) {
    const auto& roots = project.projectRoots;
    // Zero or one root is written as projectRoot, an empty string when there is none, and two or
    // more as projectRoots. So a one-element projectRoots array read in comes out as projectRoot.
    if (roots.size() < 2)
        dictionary.appendUnchecked("projectRoot", PlistValue(roots.empty() ? std::string() : roots.front()));
    else
        dictionary.appendUnchecked("projectRoots", plistValue(roots));
}

void PBXProject::readAttributes(PBXProject& project, const ObjectDecoder& decoder) {
    project.attributes = decoder.decodeDictionaryIfPresent("attributes").value_or(plist::Dictionary{});
    // A well-formed "TargetAttributes" (a dictionary of dictionaries) is split out by target;
    // anything else stays among the attributes as read.
    const plist::Value* targetAttributesValue = project.attributes.find(kTargetAttributes);
    if (!targetAttributesValue)
        return;
    const plist::Dictionary* byTarget = targetAttributesValue->asDictionary();
    if (!byTarget || !holdsOnlyDictionaries(*byTarget))
        return;
    project.targetAttributeReferences.reserve(byTarget->size());
    // Each identifier key becomes a reference through the decoder. asDictionary cannot give null
    // here because holdsOnlyDictionaries was checked above.
    for (const auto& [identifier, value] : *byTarget)
        project.targetAttributeReferences.emplace_back(decoder.referenceFor(identifier),
                                                       *value.asDictionary());
    // The key is removed only after the split, so it is not kept twice; writeAttributes adds it
    // back.
    project.attributes.erase(kTargetAttributes);
}

void PBXProject::writeAttributes(const PBXProject& project, PlistDictionary& dictionary) {
    // TargetAttributes is always written, as an empty dictionary when there are none, and
    // "attributes" is written even when the file had none.
    plist::Dictionary byTarget;
    byTarget.reserve(project.targetAttributeReferences.size());
    for (const auto& [target, targetAttributes] : project.targetAttributeReferences)
        byTarget.set(target->value(), targetAttributes);
    // Built on a copy, so the stored attributes keep no TargetAttributes entry.
    plist::Dictionary allAttributes = project.attributes;
    allAttributes.set(std::string(kTargetAttributes), std::move(byTarget));
    dictionary.appendUnchecked("attributes", plistValue(allAttributes));
}

// ---- Resolving views ----

XCConfigurationList* PBXProject::buildConfigurationList() const {
    // Each view resolves its reference on every call and gives null when no reference is set.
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

// Unlike the other views, each element goes through requireObject rather than a nullable
// resolution.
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
        // Null elements are dropped, but each map still yields one entry, so positions in the
        // outer list are kept.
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
    // An unset package list reads as an empty vector, the same as an empty one.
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
    // References that resolve to no target are skipped, so the result can be shorter than the
    // stored list.
    for (const auto& [reference, targetAttributes] : targetAttributeReferences)
        if (PBXTarget* target = reference->resolvedObject<PBXTarget>())
            out.emplace_back(target, targetAttributes);
    return out;
}

void PBXProject::setTargetAttributes(
    const std::vector<std::pair<PBXTarget*, plist::Dictionary>>& targetAttributes) {
    // Replaces the whole list. Null targets are skipped, and each other pair is stored through the
    // per-target overload.
    targetAttributeReferences.clear();
    for (const auto& [target, targetAttributesValue] : targetAttributes)
        if (target)
            setTargetAttributes(targetAttributesValue, *target);
}

// ---- Registration ----

namespace {

std::optional<std::string> keyComment(const PBXProject&) {
    return std::string("Project object");
}

/// What a read (and a document made in memory) does with the root project once every object is
/// in place: its main group must resolve, every element below it learns its parent, and the
/// project takes the bundle's name.
void completeRoot(PBXObject& root, const std::optional<std::string>& name) {
    auto& project = static_cast<PBXProject&>(root);
    // Without a main group reference nothing happens, not even the renaming below.
    if (!project.mainGroupReference)
        return;
    // Parents are assigned from the main group down. The project's name is replaced only
    // afterwards, and only when a name was passed.
    project.mainGroupReference->requireObject<PBXGroup>().assignParentToChildren();
    if (name)
        project.name = *name;
}

// Runs once at static initialization. The root hook is registered before the class, and the flag
// holds only the class registration's result.
const bool registered = [] {
    registerRootProjectHook(&completeRoot);
    return registerObjectClass<PBXProject, &keyComment>();
}();

} // namespace

} // namespace loomfile
