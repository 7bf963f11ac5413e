// Tests of the write orders: the stable merge sort, name orders, and sorting by output settings.
#include "platform/fs/path.h"
#include "project-file/core/pbxproj.h"
#include "project-file/objects/build_file.h"
#include "project-file/objects/build_phase.h"
#include "project-file/objects/group.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/sorting.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace loomfile {
namespace {

// Equal keys must keep their input order: a fixed seed draws 1000 keys in 0..49, and each pair's
// second member is its input index, so std::stable_sort gives the reference answer.
TEST(MergeSort, IsStableAndAgreesWithStableSortOnStrictOrders) {
    std::mt19937 random(7);
    std::vector<std::pair<int, int>> items;
    for (int i = 0; i < 1000; ++i)
        items.emplace_back(static_cast<int>(random() % 50), i);
    auto expected = items;
    // Compares keys only, so two pairs with the same key but different indices count as equal and
    // must not be swapped.
    auto byKey = [](const auto& a, const auto& b) { return a.first < b.first; };
    std::stable_sort(expected.begin(), expected.end(), byKey);
    mergeSort(items, byKey);
    // Comparing whole pairs also checks that the indices still rise within each key.
    EXPECT_EQ(items, expected);
}

// The relation is not a strict weak order, so no order can be checked: only that the output holds
// the same multiset of elements as the input.
TEST(MergeSort, EndsWithAPermutationForOrdersWithCycles) {
    // Rock, paper, scissors: every element is before another; std::sort's behaviour is undefined here.
    std::vector<int> items;
    // Cycling 0, 1, 2 over 5000 items gives 1667 zeros (0, 3, …, 4998), 1667 ones (1, …, 4999) and
    // 1666 twos (2, …, 4997).
    for (int i = 0; i < 5000; ++i)
        items.push_back(i % 3);
    // a is before b when b is a + 1 modulo 3, so 0 is before 1, 1 is before 2, and 2 is before 0.
    auto beats = [](int a, int b) { return (a + 1) % 3 == b; };
    mergeSort(items, beats);
    // The counts must match the input's counts, so sorting neither lost nor duplicated elements.
    EXPECT_EQ(std::count(items.begin(), items.end(), 0), 1667);
    EXPECT_EQ(std::count(items.begin(), items.end(), 1), 1667);
    EXPECT_EQ(std::count(items.begin(), items.end(), 2), 1666);
}

// One group "G2" with children of every kind the orders tell apart, and phases with build files.
constexpr std::string_view kProject = R"PBX(// !$*UTF8*$!
{ archiveVersion = 1; classes = { }; objectVersion = 46; rootObject = P1;
objects = {
P1 = { isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = "Xcode 14.0"; mainGroup = G1; targets = ( ); };
L1 = { isa = XCConfigurationList; buildConfigurations = ( ); };
G1 = { isa = PBXGroup; children = ( G2, G3 ); sourceTree = "<group>"; };
G2 = { isa = PBXGroup; sourceTree = "<group>"; children = ( F1, F2, F3, F4, F5, F6, F7, F8, V1, G4, DANGLING ); };
G3 = { isa = PBXGroup; sourceTree = "<group>"; children = ( F9, F0 ); };
G4 = { isa = PBXGroup; name = Resources; sourceTree = "<group>"; children = ( ); };
V1 = { isa = PBXVariantGroup; name = Main.storyboard; sourceTree = "<group>"; children = ( ); };
F1 = { isa = PBXFileReference; path = b.swift; sourceTree = "<group>"; };
F2 = { isa = PBXFileReference; path = A.swift; sourceTree = "<group>"; };
F3 = { isa = PBXFileReference; path = a.swift; sourceTree = "<group>"; };
F4 = { isa = PBXFileReference; path = file2.swift; sourceTree = "<group>"; };
F5 = { isa = PBXFileReference; path = file10.swift; sourceTree = "<group>"; };
F6 = { isa = PBXFileReference; name = Zeta; path = a.txt; sourceTree = "<group>"; };
F8 = { isa = PBXFileReference; name = Info.plist; path = z/Info.plist; sourceTree = "<group>"; };
F7 = { isa = PBXFileReference; name = Info.plist; path = a/Info.plist; sourceTree = "<group>"; };
F9 = { isa = PBXFileReference; sourceTree = "<group>"; };
F0 = { isa = PBXFileReference; path = zzz.swift; sourceTree = "<group>"; };
B1 = { isa = PBXBuildFile; fileRef = F1; };
B2 = { isa = PBXBuildFile; fileRef = F3; };
B3 = { isa = PBXBuildFile; productRef = X1; };
B4 = { isa = PBXBuildFile; productRef = X2; };
S1 = { isa = PBXSourcesBuildPhase; files = ( B1, B2, NOTABUILDFILE ); };
S2 = { isa = PBXFrameworksBuildPhase; files = ( B4, B3 ); };
S3 = { isa = PBXResourcesBuildPhase; };
S4 = { isa = PBXHeadersBuildPhase; files = ( ); };
S5 = { isa = PBXShellScriptBuildPhase; files = ( B2, B1 ); shellPath = /bin/sh; };
}; })PBX";

// Each test parses kProject afresh, because writing reorders the parsed objects in place.
std::unique_ptr<PBXProj> read() {
    return PBXProj::fromBytes(kProject, files::Path("/projects/Demo.xcodeproj/project.pbxproj"));
}

// Reads each reference's identifier, whether or not it resolves, so dangling entries still show in
// the result.
std::vector<std::string> ids(const std::vector<ReferencePtr>& references) {
    std::vector<std::string> out;
    for (const auto& reference : references)
        out.push_back(reference->value());
    return out;
}

// Requires that the identifier exists and resolves to a T, since the result is dereferenced
// unchecked.
template <class T> T& object(PBXProj& document, std::string_view id) {
    return *document.objects()->get(id)->reference()->resolvedObject<T>();
}

// Encoding sorts the document's lists by the settings as a side effect, so tests write first and
// then inspect the objects.
std::string write(PBXProj& document, PBXOutputSettings settings) {
    PBXProjEncoder encoder(settings, std::make_unique<ReferenceGenerator>(settings));
    return encoder.encodeProject(document);
}

PBXOutputSettings settings(PBXFileOrder files, PBXNavigatorFileOrder navigator,
                           PBXBuildPhaseFileOrder phases) {
    PBXOutputSettings s;
    s.projFileListOrder = files;
    s.projNavigatorFileOrder = navigator;
    s.projBuildPhaseFileOrder = phases;
    return s;
}

// With defaults, G2's children and S1's files keep their input order, including the unresolvable
// DANGLING and NOTABUILDFILE.
TEST(Sorting, DefaultSettingsChangeNothing) {
    auto document = read();
    write(*document, PBXOutputSettings());
    EXPECT_EQ(
        ids(object<PBXGroup>(*document, "G2").childrenReferences),
        (std::vector<std::string>{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "V1", "G4", "DANGLING"}));
    EXPECT_EQ(ids(*object<PBXBuildPhase>(*document, "S1").fileReferences),
              (std::vector<std::string>{"B1", "B2", "NOTABUILDFILE"}));
}

// Traced: A.swift, Info.plist (F7, then F8), Main.storyboard, Resources, Zeta (F6's name beats its
// path a.txt), a.swift, b.swift, file10.swift, file2.swift ('1' < '2'); DANGLING is dropped.
TEST(Sorting, ChildrenByFilenameDropUnresolvableOnes) {
    auto document = read();
    write(*document, settings(PBXFileOrder::byUUID, PBXNavigatorFileOrder::byFilename,
                              PBXBuildPhaseFileOrder::unsorted));
    // Upper case before lower case, digits as characters, name before path, equal names by
    // identifier; the variant group sorts among the files by its name.
    EXPECT_EQ(ids(object<PBXGroup>(*document, "G2").childrenReferences),
              (std::vector<std::string>{"F2", "F7", "F8", "V1", "G4", "F6", "F3", "F1", "F5", "F4"}));
    // A child without name or path is placed by identifier.
    EXPECT_EQ(ids(object<PBXGroup>(*document, "G3").childrenReferences),
              (std::vector<std::string>{"F0", "F9"}));
}

// Only G4, a PBXGroup, moves ahead; the variant group V1 keeps its name position among the files.
TEST(Sorting, GroupsFirstPutsOnlyPlainGroupsFirst) {
    auto document = read();
    write(*document, settings(PBXFileOrder::byUUID, PBXNavigatorFileOrder::byFilenameGroupsFirst,
                              PBXBuildPhaseFileOrder::unsorted));
    EXPECT_EQ(ids(object<PBXGroup>(*document, "G2").childrenReferences),
              (std::vector<std::string>{"G4", "F2", "F7", "F8", "V1", "F6", "F3", "F1", "F5", "F4"}));
}

// Build files sort by their files' names: B2 (a.swift) before B1 (b.swift), and NOTABUILDFILE is
// dropped.
TEST(Sorting, BuildPhaseFilesByFilename) {
    auto document = read();
    write(*document, settings(PBXFileOrder::byUUID, PBXNavigatorFileOrder::unsorted,
                              PBXBuildPhaseFileOrder::byFilename));
    auto& sources = object<PBXBuildPhase>(*document, "S1");
    EXPECT_EQ(ids(*sources.fileReferences), (std::vector<std::string>{"B2", "B1"}));
    // A reordered build file still points back, through its weak pointer, to the phase that holds
    // it.
    EXPECT_EQ(object<PBXBuildFile>(*document, "B2").buildPhase.lock().get(), &sources);
    // Package products have no file: by the build files' identifiers.
    EXPECT_EQ(ids(*object<PBXBuildPhase>(*document, "S2").fileReferences),
              (std::vector<std::string>{"B3", "B4"}));
    // A phase without a files list keeps none, and an empty list stays empty, rather than either
    // being turned into the other.
    EXPECT_FALSE(object<PBXBuildPhase>(*document, "S3").fileReferences.has_value());
    EXPECT_TRUE(object<PBXBuildPhase>(*document, "S4").fileReferences->empty());
    // Shell-script phases keep their order.
    EXPECT_EQ(ids(*object<PBXBuildPhase>(*document, "S5").fileReferences),
              (std::vector<std::string>{"B2", "B1"}));
}

// Requires both section markers in the text. Each line's identifier is taken from its third
// character up to the next space, and a line is read as long as it starts before the End marker.
std::vector<std::string> sectionIds(const std::string& text, std::string_view section) {
    const std::string begin = "/* Begin " + std::string(section) + " section */\n";
    const std::string end = "/* End " + std::string(section) + " section */\n";
    std::vector<std::string> out;
    std::size_t at = text.find(begin) + begin.size();
    const std::size_t stop = text.find(end);
    while (at < stop) {
        const std::size_t lineEnd = text.find('\n', at);
        out.push_back(text.substr(at + 2, text.find_first_of(" ", at + 2) - at - 2));
        at = lineEnd + 1;
    }
    return out;
}

// By filename: F0 (zzz.swift) comes after the named files, and F9, which has neither name nor
// path, comes last. Build files with files come first by file name, then the product ones (B3, B4)
// by identifier.
TEST(Sorting, SectionsOfFilesByFilenameOrByIdentifier) {
    auto document = read();
    const std::string byName =
        write(*document, settings(PBXFileOrder::byFilename, PBXNavigatorFileOrder::unsorted,
                                  PBXBuildPhaseFileOrder::unsorted));
    EXPECT_EQ(sectionIds(byName, "PBXFileReference"),
              (std::vector<std::string>{"F2", "F7", "F8", "F6", "F3", "F1", "F5", "F4", "F0", "F9"}));
    EXPECT_EQ(sectionIds(byName, "PBXBuildFile"), (std::vector<std::string>{"B2", "B1", "B3", "B4"}));
    // The same document, written again with defaults, lists file references purely by identifier,
    // whatever order the first write left.
    const std::string byId = write(*document, PBXOutputSettings());
    EXPECT_EQ(sectionIds(byId, "PBXFileReference"),
              (std::vector<std::string>{"F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"}));
}

} // namespace
} // namespace loomfile
