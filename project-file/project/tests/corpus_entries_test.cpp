// Real project files: project, target, dependency and package entries come out as the files have them.
#include "platform/plist/reader.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/project_text.h"
#include "project-file/project/native_target.h"
#include "project-file/project/project.h"
#include "project-file/project/swift_package.h"
#include "project-file/project/target_dependency.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>

using namespace loomfile;
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> corpusProjects() {
    std::vector<fs::path> out;
    const fs::path root(ORVANTA_CORPUS_DIR);
    if (!fs::exists(root))
        return out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".pbxproj")
            out.push_back(entry.path());
    std::sort(out.begin(), out.end());
    return out;
}

/// The multi-line entry of `identifier` as the file holds it, or "" when there is none.
std::string fileEntry(const std::string& text, const std::string& identifier) {
    const std::string start = "\n\t\t" + identifier + " ";
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        std::size_t lineEnd = text.find('\n', at + 1);
        if (text.compare(lineEnd - 3, 3, "= {") != 0)
            continue; // a mention inside a list
        std::size_t end = text.find("\n\t\t};\n", at);
        return text.substr(at + 1, end + 6 - (at + 1));
    }
    return "";
}

/// Removes what the files hold and the model, by design, does not reproduce: the package name in
/// comments (the IDE names a package after its manifest, not its URL), empty package product lists
/// (written only when not empty), the empty "TargetAttributes" (always written) and project keys the
/// model does not keep.
std::string withoutKnownDifferences(std::string entry) {
    static const std::regex packageName("XCRemoteSwiftPackageReference \"[^\"]*\"");
    static const std::regex emptyPackageProducts("\t+packageProductDependencies = \\(\n\t+\\);\n");
    static const std::regex emptyTargetAttributes("\t+TargetAttributes = \\{\n\t+\\};\n");
    static const std::regex unknownProjectKeys(
        "\t+(minimizedProjectReferenceProxies|preferredProjectObjectVersion) = [^;]*;\n");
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
            proj = PBXProj::fromBytes(text, Path(path.string()));
        } catch (const std::exception&) {
            continue; // files the reader refuses are the reading tests' concern
        }
        for (ObjectKind kind :
             {ObjectKind::PBXProject, ObjectKind::PBXNativeTarget, ObjectKind::PBXAggregateTarget,
              ObjectKind::PBXLegacyTarget, ObjectKind::PBXTargetDependency,
              ObjectKind::XCRemoteSwiftPackageReference, ObjectKind::XCSwiftPackageProductDependency}) {
            for (const auto& object : proj->objects()->objects(kind)) {
                const std::string original = fileEntry(text, object->uuid());
                if (original.empty())
                    continue;
                // Outside a project bundle the reader cannot name the project; take the file's name.
                if (auto* project = dynCast<PBXProject>(object.get())) {
                    const std::string marker = "Build configuration list for PBXProject \"";
                    std::size_t at = original.find(marker);
                    if (at != std::string::npos) {
                        at += marker.size();
                        project->name = original.substr(at, original.find('"', at) - at);
                    }
                }
                PlistEntry entry = object->plistKeyAndValue(object->uuid());
                std::string written;
                appendObjectEntry(written, entry.key, entry.value, true);
                ++checked;
                EXPECT_EQ(withoutKnownDifferences(written), withoutKnownDifferences(original))
                    << path.filename() << " " << object->uuid();
            }
        }
    }
    EXPECT_GT(checked, 500u);
}
