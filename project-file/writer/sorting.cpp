// Section orders and the in-place sorting of group children and build-phase files.
#include "project-file/writer/sorting.h"

#include "project-file/core/objects.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_element.h"
#include "project-file/objects/group.h"

#include <string_view>

namespace loomfile {

namespace {

// The text a file element is ordered by: its name, else its path; null when it has neither.
const std::string* sortKey(const PBXFileElement& element) {
    // Returns a pointer into the name-or-path text, or null when the element has neither, so each
    // caller can fall back to identifier order instead.
    const auto& text = element.nameOrPath();
    return text ? &*text : nullptr;
}

// PBXGroup has subclasses, so the exact class is a kind test.
bool isPlainGroup(const PBXFileElement& element) {
    return element.kind() == ObjectKind::PBXGroup;
}

} // namespace

// Plain string comparison of identifiers. For example, "B10000000000000000000001" sorts before
// "F10000000000000000000001" because 'B' < 'F'.
bool referenceOrder(const PBXObject& a, const PBXObject& b) {
    return a.uuid() < b.uuid();
}

// The fallbacks make this order inconsistent. Take a named "b" with identifier Z, an unnamed
// element with identifier A, and a named "a" with identifier M. Then "b" comes before A, A comes
// before "a", and "a" comes before "b". That cycle is why the sorts below use mergeSort.
bool fileElementOrder(const PBXFileElement& a, const PBXFileElement& b) {
    const std::string* keyA = sortKey(a);
    if (!keyA)
        return referenceOrder(a, b);
    const std::string* keyB = sortKey(b);
    if (!keyB)
        return referenceOrder(a, b);
    // Equal names are ordered by identifier. Two "App.swift" entries with identifiers F1 and F2
    // come out F1 first.
    if (*keyA == *keyB)
        return referenceOrder(a, b);
    return *keyA < *keyB;
}

// If either reference is missing or does not resolve to a file element, both build files are
// compared by their own identifiers, even when one side did resolve.
bool buildFileOrder(const PBXBuildFile& a, const PBXBuildFile& b) {
    const PBXFileElement* fileA =
        a.fileReference ? a.fileReference->resolvedObject<PBXFileElement>() : nullptr;
    const PBXFileElement* fileB =
        b.fileReference ? b.fileReference->resolvedObject<PBXFileElement>() : nullptr;
    if (fileA && fileB)
        return fileElementOrder(*fileA, *fileB);
    return referenceOrder(a, b);
}

bool groupsFirstOrder(const PBXFileElement& a, const PBXFileElement& b) {
    const bool groupA = isPlainGroup(a);
    const bool groupB = isPlainGroup(b);
    // When exactly one side is a plain group, that side comes first: a group a before a file b
    // gives true, and the reverse gives false. Variant and version groups fail the kind test and
    // are ordered with the files.
    if (groupA != groupB)
        return groupA;
    return fileElementOrder(a, b);
}

// Compares the build files the two entries point at. Both `buildFile` pointers are dereferenced,
// so each entry must carry one.
bool BuildFileSectionOrder::operator()(const PBXBuildPhaseFile& a, const PBXBuildPhaseFile& b) const {
    if (order == PBXFileOrder::byFilename)
        return buildFileOrder(*a.buildFile, *b.buildFile);
    return referenceOrder(*a.buildFile, *b.buildFile);
}

bool FileReferenceSectionOrder::operator()(const PBXFileElement& a, const PBXFileElement& b) const {
    if (order == PBXFileOrder::byFilename)
        return fileElementOrder(a, b);
    return referenceOrder(a, b);
}

// Each group's children are copied, sorted with mergeSort (the name orders are not strict weak
// orders), and written back through setChildren.
void sortGroupChildren(const std::vector<std::shared_ptr<PBXGroup>>& groups, PBXNavigatorFileOrder order) {
    if (order == PBXNavigatorFileOrder::unsorted)
        return;
    const bool groupsFirst = order == PBXNavigatorFileOrder::byFilenameGroupsFirst;
    for (const auto& group : groups) {
        std::vector<PBXFileElement*> children = group->children();
        if (groupsFirst) {
            mergeSort(children, [](const PBXFileElement* a, const PBXFileElement* b) {
                return groupsFirstOrder(*a, *b);
            });
        } else {
            mergeSort(children, [](const PBXFileElement* a, const PBXFileElement* b) {
                return fileElementOrder(*a, *b);
            });
        }
        group->setChildren(children);
    }
}

void sortBuildPhaseFiles(const std::vector<std::shared_ptr<PBXBuildPhase>>& phases) {
    for (const auto& phase : phases) {
        // Phases whose file list is absent are skipped and left untouched.
        auto files = phase->files();
        if (!files)
            continue;
        mergeSort(*files,
                  [](const PBXBuildFile* a, const PBXBuildFile* b) { return buildFileOrder(*a, *b); });
        phase->setFiles(files);
    }
}

// The two settings act independently: build-phase files are sorted only for byFilename, and groups
// are sorted unless the navigator order is unsorted.
void sortDocument(const PBXObjects& objects, const PBXOutputSettings& settings) {
    if (settings.projBuildPhaseFileOrder == PBXBuildPhaseFileOrder::byFilename) {
        // Widens each typed phase list into base-class pointers so that one sortBuildPhaseFiles
        // serves all five kinds.
        auto asPhases = [](auto list) {
            return std::vector<std::shared_ptr<PBXBuildPhase>>(list.begin(), list.end());
        };
        // Shell-script and Rez phases keep their order.
        sortBuildPhaseFiles(asPhases(objects.copyFilesBuildPhases()));
        sortBuildPhaseFiles(asPhases(objects.frameworksBuildPhases()));
        sortBuildPhaseFiles(asPhases(objects.headersBuildPhases()));
        sortBuildPhaseFiles(asPhases(objects.resourcesBuildPhases()));
        sortBuildPhaseFiles(asPhases(objects.sourcesBuildPhases()));
    }
    if (settings.projNavigatorFileOrder == PBXNavigatorFileOrder::unsorted)
        return;
    // Plain groups only: variant and version groups keep their children's order.
    std::vector<std::shared_ptr<PBXGroup>> groups;
    // The store is queried for the exact PBXGroup kind, so the static_pointer_cast matches each
    // object's real class.
    for (const ObjectPtr& group : objects.objects(ObjectKind::PBXGroup))
        groups.push_back(std::static_pointer_cast<PBXGroup>(group));
    sortGroupChildren(groups, settings.projNavigatorFileOrder);
}

} // namespace loomfile
