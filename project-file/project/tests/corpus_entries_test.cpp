// Real project files: project, target, dependency and package entries come out as the files have them.
#include "platform/plist/reader.h"
#include "project-file/core/objects.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/project_text.h"
#include "project-file/objects/build_configuration.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/build_rule.h"
#include "project-file/objects/configuration_list.h"
#include "project-file/objects/container_item_proxy.h"
#include "project-file/objects/copy_files_build_phase.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/objects/shell_script_build_phase.h"
#include "project-file/project/native_target.h"
#include "project-file/project/project.h"
#include "project-file/project/reference_proxy.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target_dependency.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace loomfile;
namespace fs = std::filesystem;

namespace {

// ORVANTA_CORPUS_DIR comes from the build. A missing directory yields an empty list, and both
// tests then skip instead of failing.
std::vector<fs::path> corpusProjects() {
    std::vector<fs::path> out;
    const fs::path root(ORVANTA_CORPUS_DIR);
    if (!fs::exists(root))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".pbxproj")
            out.push_back(entry.path());
    // Sorting fixes the order so that failures appear in the same sequence on every run.
    std::sort(out.begin(), out.end());
    return out;
}

/// The multi-line entry of `identifier` as the file holds it, or "" when there is none.
std::string fileEntry(const std::string& text, const std::string& identifier) {
    // A newline, two tabs, the identifier and a space match a key at object-entry indentation;
    // each further find starts just past the previous hit.
    const std::string start = "\n\t\t" + identifier + " ";
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        std::size_t lineEnd = text.find('\n', at + 1);
        // A definition line ends in "= {". A hit on a line ending some other way is the identifier
        // mentioned inside another entry's list, so the search continues.
        if (text.compare(lineEnd - 3, 3, "= {") != 0)
            continue; // a mention inside a list
        // The substring runs from just after the leading newline through the closing "\t\t};\n".
        // The + 6 spans the six characters of "\n\t\t};\n", so the entry ends with its own
        // newline.
        std::size_t end = text.find("\n\t\t};\n", at);
        return text.substr(at + 1, end + 6 - (at + 1));
    }
    // "" also comes back for an object written on a single line, because such a line never ends
    // with "= {".
    return "";
}

/// Removes what the files hold and the model, by design, does not reproduce: the package name in
/// comments (the IDE names a package after its manifest, not its URL), empty package product lists
/// (written only when not empty), the empty "TargetAttributes" (always written) and project keys the
/// model does not keep.
std::string withoutKnownDifferences(std::string entry) {
    // The patterns are static, so each one is compiled once across all entries and files.
    static const std::regex packageName("XCRemoteSwiftPackageReference \"[^\"]*\"");
    static const std::regex emptyPackageProducts("\t+packageProductDependencies = \\(\n\t+\\);\n");
    static const std::regex emptyTargetAttributes("\t+TargetAttributes = \\{\n\t+\\};\n");
    static const std::regex unknownProjectKeys(
        "\t+(minimizedProjectReferenceProxies|preferredProjectObjectVersion) = [^;]*;\n");
    // The package name is blanked rather than removed, so the rest of the comment still has to
    // match exactly.
    entry = std::regex_replace(entry, packageName, "XCRemoteSwiftPackageReference \"\"");
    entry = std::regex_replace(entry, emptyPackageProducts, "");
    entry = std::regex_replace(entry, emptyTargetAttributes, "");
    return std::regex_replace(entry, unknownProjectKeys, "");
}

} // namespace

TEST(CorpusEntries, ProjectTargetAndPackageEntriesMatchTheFiles) {
    auto paths = corpusProjects();
    if (paths.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    std::size_t checked = 0;
    for (const auto& path : paths) {
        const std::string text = plist::readFile(path);
        std::unique_ptr<PBXProj> proj;
        try {
            // Passing the path lets the reader take what it can from the file's location. The
            // first entry check still needs the project-name patch below.
            proj = PBXProj::fromBytes(text, Path(path.string()));
        } catch (const std::exception&) {
            continue; // files the reader refuses are the reading tests' concern
        }
        for (ObjectKind kind :
             {ObjectKind::PBXProject, ObjectKind::PBXNativeTarget, ObjectKind::PBXAggregateTarget,
              ObjectKind::PBXLegacyTarget, ObjectKind::PBXTargetDependency,
              ObjectKind::XCRemoteSwiftPackageReference, ObjectKind::XCSwiftPackageProductDependency}) {
            // Only these seven kinds are compared, and each object of them is checked against its
            // own entry in the file's text.
            for (const auto& object : proj->objects()->objects(kind)) {
                const std::string original = fileEntry(text, object->uuid());
                // Objects with no multi-line entry in the text have nothing to compare against.
                if (original.empty())
                    continue;
                // Outside a project bundle the reader cannot name the project; take the file's name.
                if (auto* project = dynCast<PBXProject>(object.get())) {
                    const std::string marker = "Build configuration list for PBXProject \"";
                    std::size_t at = original.find(marker);
                    // If the configuration-list comment is missing, the project keeps whatever
                    // name the reader gave it.
                    if (at != std::string::npos) {
                        at += marker.size();
                        project->name = original.substr(at, original.find('"', at) - at);
                    }
                }
                PlistEntry entry = object->plistEntry(object->uuid());
                std::string written;
                // The model's entry is rendered as text, then compared with the file's text after
                // both have been normalized the same way.
                appendObjectEntry(written, entry.key, entry.value, true);
                ++checked;
                EXPECT_EQ(withoutKnownDifferences(written), withoutKnownDifferences(original))
                    << path.filename() << " " << object->uuid();
            }
        }
    }
    // Requiring over 500 checked entries keeps the test from passing vacuously when most files are
    // refused or yield no entries.
    EXPECT_GT(checked, 500u);
}


namespace {

/// The named snapshot holds every object of its class's dictionary and nothing else.
template <class T> void expectSnapshot(const PBXObjects& store, const std::vector<std::shared_ptr<T>>& snapshot) {
    // The count compares against objects of exactly the first kind. The per-object check then
    // rejects anything of another kind, a subclass included, that a snapshot might wrongly pull
    // in.
    EXPECT_EQ(snapshot.size(), store.count(T::kKinds.first)) << T::isa;
    for (const auto& object : snapshot)
        EXPECT_EQ(object->kind(), T::kKinds.first) << T::isa;
}

TEST(PBXObjects, EachNamedSnapshotHoldsItsClassExactly) {
    const auto files = corpusProjects();
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    std::size_t objects = 0;
    for (const fs::path& file : files) {
        std::unique_ptr<PBXProj> document;
        try {
            // No path is passed here; only the object store is examined, so the project name does
            // not matter.
            document = PBXProj::fromBytes(plist::readFile(file));
        } catch (const std::exception&) {
            continue; // classes the package does not know
        }
        SCOPED_TRACE(file.filename().string());
        const PBXObjects& s = *document->objects();
        expectSnapshot(s, s.projects());
        expectSnapshot(s, s.referenceProxies());
        expectSnapshot(s, s.fileReferences());
        expectSnapshot(s, s.versionGroups());
        expectSnapshot(s, s.variantGroups());
        expectSnapshot(s, s.groups());
        expectSnapshot(s, s.buildConfigurations());
        expectSnapshot(s, s.configurationLists());
        expectSnapshot(s, s.legacyTargets());
        expectSnapshot(s, s.aggregateTargets());
        expectSnapshot(s, s.nativeTargets());
        expectSnapshot(s, s.targetDependencies());
        expectSnapshot(s, s.containerItemProxies());
        expectSnapshot(s, s.buildRules());
        expectSnapshot(s, s.buildFiles());
        expectSnapshot(s, s.copyFilesBuildPhases());
        expectSnapshot(s, s.shellScriptBuildPhases());
        expectSnapshot(s, s.resourcesBuildPhases());
        expectSnapshot(s, s.frameworksBuildPhases());
        expectSnapshot(s, s.headersBuildPhases());
        expectSnapshot(s, s.sourcesBuildPhases());
        expectSnapshot(s, s.carbonResourcesBuildPhases());
        expectSnapshot(s, s.remoteSwiftPackageReferences());
        expectSnapshot(s, s.swiftPackageProductDependencies());
        // The total across files only has to be non-zero, which shows at least one file was read
        // and checked.
        objects += s.size();
    }
    EXPECT_GT(objects, 0u);
}

} // namespace
