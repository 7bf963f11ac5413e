// Tests of build phases: common decoding and entry, files and adding files, the copy-files,
// shell-script and simple phases, and the store's build-phase queries.
#include "project-file/objects/tests/builds_support.h"

#include <gtest/gtest.h>

using namespace loomfile;
using loomfile::testing::decodeOne;
using loomfile::testing::errorOf;
using loomfile::testing::field;
using loomfile::testing::ObjectSet;
using loomfile::testing::text;

namespace {
// The message expected whenever a flag key holds a number other than 0 or 1.
const std::string kFlagError = "Expected to decode Bool but found a number that is not 0 or 1";
}

// A missing key, non-numeric text or a negative value falls back to the default mask, 2147483647.
// A leading plus is accepted, so "+12" gives 12.
TEST(PBXBuildPhase, BuildActionMaskDefaultsWhenMissingOrNotDecimal) {
    const std::pair<const char*, std::uint64_t> cases[] = {
        {"{}", 2147483647},
        {"{buildActionMask = 8;}", 8},
        {"{buildActionMask = \"+12\";}", 12},
        {"{buildActionMask = eight;}", 2147483647},
        {"{buildActionMask = \"-1\";}", 2147483647},
    };
    for (const auto& [dictionary, mask] : cases) {
        auto phase = decodeOne<PBXSourcesBuildPhase>(dictionary);
        EXPECT_EQ(phase->buildActionMask, mask) << dictionary;
        // The mask is always written as its decimal text, so a default mask is written out even
        // when the key was absent.
        EXPECT_EQ(text(field(phase->plistEntry("ID"), "buildActionMask")), std::to_string(mask));
    }
    EXPECT_EQ(PBXBuildPhase::defaultBuildActionMask, 0x7FFFFFFFu);
    // A list where a string is expected is a decoding error, whereas a bad string only falls back
    // to the default.
    EXPECT_THROW(decodeOne<PBXSourcesBuildPhase>("{buildActionMask = (1);}"), coding::DecodingError);
}

// An absent key or non-numeric text gives false. The numbers 0 and 1 decode as themselves, and any
// other number fails.
TEST(PBXBuildPhase, DeploymentFlagTakesOnlyZeroOrOne) {
    const std::pair<const char*, bool> cases[] = {
        {"{}", false},
        {"{runOnlyForDeploymentPostprocessing = 0;}", false},
        {"{runOnlyForDeploymentPostprocessing = 1;}", true},
        {"{runOnlyForDeploymentPostprocessing = yes;}", false},
    };
    for (const auto& [dictionary, flag] : cases) {
        auto phase = decodeOne<PBXHeadersBuildPhase>(dictionary);
        EXPECT_EQ(phase->runOnlyForDeploymentPostprocessing, flag) << dictionary;
        // The flag is always written, as "1" or "0".
        EXPECT_EQ(text(field(phase->plistEntry("ID"), "runOnlyForDeploymentPostprocessing")),
                  flag ? "1" : "0");
    }
    for (const char* number : {"2", "7"}) {
        std::string dictionary = std::string("{runOnlyForDeploymentPostprocessing = ") + number + ";}";
        // `decodeOne` decodes under the identifier "ID", so the error path reads
        // "ID.runOnlyForDeploymentPostprocessing".
        EXPECT_EQ(errorOf([&] { decodeOne<PBXHeadersBuildPhase>(dictionary); }),
                  "dataCorrupted at ID.runOnlyForDeploymentPostprocessing: " + kFlagError);
    }
}

TEST(PBXBuildPhase, MalformedListsFailTheDecoding) {
    // Each list key fails when it holds a scalar or a list of dictionaries, and `comments` fails
    // when it holds a list instead of a string.
    for (const char* dictionary : {"{files = F1;}", "{files = ({a = b;});}", "{inputFileListPaths = x;}",
                                   "{outputFileListPaths = {a = b;};}", "{comments = (a);}"}) {
        EXPECT_THROW(decodeOne<PBXResourcesBuildPhase>(dictionary), coding::DecodingError) << dictionary;
    }
}

// Absent list keys stay nullopt and are not written. Present keys, even empty ones, are written
// back, including an empty `comments` string.
TEST(PBXBuildPhase, AbsentAndEmptyFileListsStayApart) {
    auto absent = decodeOne<PBXSourcesBuildPhase>("{}");
    EXPECT_EQ(absent->fileReferences, std::nullopt);
    EXPECT_EQ(absent->files(), std::nullopt);
    PlistEntry absentEntry = absent->plistEntry("ID");
    EXPECT_EQ(field(absentEntry, "files"), nullptr);
    EXPECT_EQ(field(absentEntry, "inputFileListPaths"), nullptr);
    EXPECT_EQ(field(absentEntry, "outputFileListPaths"), nullptr);
    EXPECT_EQ(field(absentEntry, "comments"), nullptr);

    auto empty = decodeOne<PBXSourcesBuildPhase>(
        "{files = (); inputFileListPaths = (); outputFileListPaths = (a.xcfilelist); comments = \"\";}");
    ASSERT_TRUE(empty->fileReferences);
    EXPECT_TRUE(empty->fileReferences->empty());
    EXPECT_EQ(empty->files(), std::vector<PBXBuildFile*>{});
    PlistEntry entry = empty->plistEntry("ID");
    EXPECT_EQ(*field(entry, "files"), PlistValue(PlistValue::Array{}));
    EXPECT_EQ(*field(entry, "inputFileListPaths"), PlistValue(PlistValue::Array{}));
    EXPECT_EQ(*field(entry, "outputFileListPaths"),
              PlistValue(PlistValue::Array{PlistValue("a.xcfilelist")}));
    EXPECT_EQ(*field(entry, "comments"), PlistValue(""));
}

// `files()` keeps only identifiers that resolve to a build file, so GONE (no object) and G (a
// group) are dropped. The entry still writes all three, giving the unresolved ones "(null)"
// comments.
TEST(PBXBuildPhase, FilesLeaveOutWhatDoesNotResolveWhileTheEntryWritesIt) {
    ObjectSet set(R"({
        F = {isa = PBXFileReference; path = main.m; sourceTree = "<group>"; };
        G = {isa = PBXGroup; children = (); sourceTree = "<group>"; };
        B1 = {isa = PBXBuildFile; fileRef = F; };
        S = {isa = PBXSourcesBuildPhase; buildActionMask = 2147483647; files = (GONE, B1, G); runOnlyForDeploymentPostprocessing = 0; };
    })");
    auto phase = set.get<PBXSourcesBuildPhase>("S");
    auto files = phase->files();
    ASSERT_TRUE(files);
    EXPECT_EQ(*files, std::vector<PBXBuildFile*>{set.get<PBXBuildFile>("B1").get()});

    PlistEntry entry = set.entry("S");
    // The key comment is the phase name, "Sources".
    EXPECT_EQ(entry.key, CommentedString("S", "Sources"));
    EXPECT_EQ(text(field(entry, "isa")), "PBXSourcesBuildPhase");
    EXPECT_EQ(*field(entry, "files"), PlistValue(PlistValue::Array{
                                          PlistValue(CommentedString("GONE", "(null) in Sources")),
                                          PlistValue(CommentedString("B1", "main.m in Sources")),
                                          PlistValue(CommentedString("G", "(null) in Sources")),
                                      }));
    // Four keys means only isa, buildActionMask, files and the deployment flag are written; absent
    // keys add nothing.
    EXPECT_EQ(entry.value.asDictionary()->size(), 4u);
}

// `setFiles` stores the build files' references in the given order and links each file back to the
// phase. `lock` finds the phase only because a shared_ptr owns it.
TEST(PBXBuildPhase, SettingFilesLinksTheBuildFilesAndNoListMakesItAbsent) {
    auto phase = std::make_shared<PBXFrameworksBuildPhase>();
    PBXBuildFile a, b;
    phase->setFiles(std::vector<PBXBuildFile*>{&b, &a});
    ASSERT_TRUE(phase->fileReferences);
    EXPECT_EQ(phase->fileReferences->at(0), b.reference());
    EXPECT_EQ(phase->fileReferences->at(1), a.reference());
    EXPECT_EQ(a.buildPhase.lock(), phase);
    // Passing nullopt makes the list absent rather than empty.
    phase->setFiles(std::nullopt);
    EXPECT_EQ(phase->fileReferences, std::nullopt);
    // The links of the files listed before are left as they were.
    EXPECT_EQ(b.buildPhase.lock(), phase);
}

// `add` first looks for a listed build file whose reference is the element. If there is one, it is
// returned unchanged. Otherwise a new build file is made, put in the store, linked to the phase
// and appended. Appending also drops list entries that do not resolve.
TEST(PBXBuildPhase, AddReusesTheBuildFileOfAnElementAndDropsUnresolvableEntries) {
    ObjectSet set(R"({
        F = {isa = PBXFileReference; path = a.m; sourceTree = "<group>"; };
        F2 = {isa = PBXFileReference; path = b.m; sourceTree = "<group>"; };
        B1 = {isa = PBXBuildFile; fileRef = F; };
        S = {isa = PBXSourcesBuildPhase; files = (GONE, B1); };
    })");
    auto phase = set.get<PBXSourcesBuildPhase>("S");
    const std::size_t before = set.store()->size();

    EXPECT_EQ(&phase->add(*set.get<PBXFileElement>("F")), set.get<PBXBuildFile>("B1").get());
    // Reusing B1 creates no object, so the store size is unchanged.
    EXPECT_EQ(set.store()->size(), before);
    // GONE is still listed here because nothing was appended.
    EXPECT_EQ(phase->fileReferences->size(), 2u) << "finding an existing build file changes nothing";

    PBXBuildFile& added = phase->add(*set.get<PBXFileElement>("F2"));
    // The second add for F2 finds the build file made by the first, so it returns the same object.
    EXPECT_EQ(&phase->add(*set.get<PBXFileElement>("F2")), &added);
    // Two adds for F2 created only one object.
    EXPECT_EQ(set.store()->size(), before + 1);
    EXPECT_EQ(set.store()->get(added.uuid()).get(), &added);
    EXPECT_EQ(added.fileReference->value(), "F2");
    EXPECT_EQ(added.buildPhase.lock(), phase);
    // The list went from (GONE, B1) to (B1, added): GONE was dropped when the new file was
    // appended.
    ASSERT_EQ(phase->fileReferences->size(), 2u);
    EXPECT_EQ(phase->fileReferences->at(0)->value(), "B1");
    EXPECT_EQ(phase->fileReferences->at(1), added.reference());
}

// A phase with no `files` key gets a list holding just the new build file, and the pairing now
// includes that file.
TEST(PBXBuildPhase, AddToAPhaseWithoutFileListStartsOne) {
    ObjectSet set(R"({
        F = {isa = PBXFileReference; path = a.png; sourceTree = "<group>"; };
        R = {isa = PBXResourcesBuildPhase; };
    })");
    auto phase = set.get<PBXResourcesBuildPhase>("R");
    PBXBuildFile& added = phase->add(*set.get<PBXFileElement>("F"));
    ASSERT_TRUE(phase->fileReferences);
    EXPECT_EQ(*phase->fileReferences, std::vector<ReferencePtr>{added.reference()});
    EXPECT_EQ(buildPhaseFileByBuildFile(*set.store()).count(added.uuid()), 1u);
}

// A phase outside any store cannot register a new build file, so `add` throws. The phase's file
// list is left present and empty.
TEST(PBXBuildPhase, AddOutsideAStoreIsOrphaned) {
    auto file = std::make_shared<PBXFileReference>();
    auto phase = std::make_shared<PBXSourcesBuildPhase>();
    EXPECT_EQ(errorOf([&] { phase->add(*file); }),
              "Trying to use object PBXSourcesBuildPhase with reference '" + phase->uuid() +
                  "' before being added to any project");
    EXPECT_TRUE(phase->fileReferences->empty());
}

// `buildPhase()` and `type()` give the same kind. An unnamed copy-files phase is named "CopyFiles"
// and an unnamed shell-script phase "ShellScript", which differs from the raw value "Run Script".
// The entry's key comment is always that name.
TEST(PBXBuildPhase, KindsAndNamesOfEveryPhaseClass) {
    ObjectSet set(R"({
        S = {isa = PBXSourcesBuildPhase; };
        FW = {isa = PBXFrameworksBuildPhase; };
        R = {isa = PBXResourcesBuildPhase; };
        H = {isa = PBXHeadersBuildPhase; };
        REZ = {isa = PBXRezBuildPhase; };
        C = {isa = PBXCopyFilesBuildPhase; };
        CN = {isa = PBXCopyFilesBuildPhase; name = "Embed App Extensions"; };
        SH = {isa = PBXShellScriptBuildPhase; };
        SHN = {isa = PBXShellScriptBuildPhase; name = "Lint"; };
    })");
    struct Case {
        const char* identifier;
        BuildPhase kind;
        const char* name;
    };
    const Case cases[] = {
        {"S", BuildPhase::sources, "Sources"},
        {"FW", BuildPhase::frameworks, "Frameworks"},
        {"R", BuildPhase::resources, "Resources"},
        {"H", BuildPhase::headers, "Headers"},
        {"REZ", BuildPhase::carbonResources, "Rez"},
        {"C", BuildPhase::copyFiles, "CopyFiles"},
        {"CN", BuildPhase::copyFiles, "Embed App Extensions"},
        {"SH", BuildPhase::runScript, "ShellScript"},
        {"SHN", BuildPhase::runScript, "Lint"},
    };
    for (const Case& c : cases) {
        auto phase = set.get<PBXBuildPhase>(c.identifier);
        ASSERT_TRUE(phase) << c.identifier;
        EXPECT_EQ(phase->buildPhase(), c.kind) << c.identifier;
        EXPECT_EQ(phase->type(), c.kind) << c.identifier;
        EXPECT_EQ(phase->name(), c.name) << c.identifier;
        PlistEntry entry = set.entry(c.identifier);
        EXPECT_EQ(entry.key, CommentedString(c.identifier, c.name));
        EXPECT_EQ(text(field(entry, "isa")), phase->isaName());
    }
}

// Equality needs the same class and the same fields: another list, an extra comment, a missing
// list or another class all differ. B1 and B2 are never defined, so the lists are compared by
// identifier, not by what they resolve to.
TEST(PBXBuildPhase, EqualityFollowsClassAndFieldsNotIdentifiers) {
    ObjectSet set(R"({
        R1 = {isa = PBXResourcesBuildPhase; files = (B1); };
        R2 = {isa = PBXResourcesBuildPhase; files = (B1); };
        R3 = {isa = PBXResourcesBuildPhase; files = (B2); };
        R4 = {isa = PBXResourcesBuildPhase; files = (B1); comments = note; };
        R5 = {isa = PBXResourcesBuildPhase; };
        S1 = {isa = PBXSourcesBuildPhase; files = (B1); };
    })");
    auto r1 = set.get<PBXObject>("R1");
    EXPECT_TRUE(*r1 == *set.get<PBXObject>("R2"));
    EXPECT_FALSE(*r1 == *set.get<PBXObject>("R3"));
    EXPECT_FALSE(*r1 == *set.get<PBXObject>("R4"));
    EXPECT_FALSE(*r1 == *set.get<PBXObject>("R5"));
    EXPECT_FALSE(*r1 == *set.get<PBXObject>("S1"));
    // The class check is made in both directions, so neither side may accept the other.
    EXPECT_FALSE(*set.get<PBXObject>("S1") == *r1);
}

// Only the listed codes decode to a SubFolder. Other codes, and text that is not a number, give
// nullopt and are not written back. A recognised code is written back as the same text.
TEST(PBXCopyFilesBuildPhase, DestinationCodesDecodeAndWriteBack) {
    const std::pair<const char*, std::optional<PBXCopyFilesBuildPhase::SubFolder>> cases[] = {
        {"0", PBXCopyFilesBuildPhase::SubFolder::absolutePath},
        {"1", PBXCopyFilesBuildPhase::SubFolder::wrapper},
        {"10", PBXCopyFilesBuildPhase::SubFolder::frameworks},
        {"13", PBXCopyFilesBuildPhase::SubFolder::plugins},
        {"16", PBXCopyFilesBuildPhase::SubFolder::productsDirectory},
        {"2", std::nullopt},
        {"9", std::nullopt},
        {"17", std::nullopt},
        {"ten", std::nullopt},
    };
    for (const auto& [code, folder] : cases) {
        auto phase = decodeOne<PBXCopyFilesBuildPhase>(std::string("{dstSubfolderSpec = \"") + code + "\";}");
        EXPECT_EQ(phase->dstSubfolderSpec, folder) << code;
        const PlistEntry entry = phase->plistEntry("ID");
        const PlistValue* written = field(entry, "dstSubfolderSpec");
        // "absent" marks a key that was not written, so one comparison covers both the written and
        // the unwritten cases.
        EXPECT_EQ(written ? text(written) : "absent", folder ? code : "absent");
    }
    // A list where the code should be is a decoding error, not an unknown code.
    EXPECT_THROW(decodeOne<PBXCopyFilesBuildPhase>("{dstSubfolderSpec = (10);}"), coding::DecodingError);
}

// A bare copy-files phase writes only isa, the default mask and the flag, and its key comment
// falls back to "CopyFiles".
TEST(PBXCopyFilesBuildPhase, EntryWritesOnlyPresentFields) {
    auto bare = decodeOne<PBXCopyFilesBuildPhase>("{}");
    PlistEntry bareEntry = bare->plistEntry("ID");
    EXPECT_EQ(bareEntry.key, CommentedString("ID", "CopyFiles"));
    EXPECT_EQ(*bareEntry.value.asDictionary(),
              (PlistDictionary{{"isa", PlistValue("PBXCopyFilesBuildPhase")},
                               {"buildActionMask", PlistValue("2147483647")},
                               {"runOnlyForDeploymentPostprocessing", PlistValue("0")}}));

    auto full = decodeOne<PBXCopyFilesBuildPhase>(
        "{dstPath = \"\"; name = \"Embed Frameworks\"; dstSubfolderSpec = 10; files = (); }");
    // An empty `dstPath` is present rather than absent, so it is written back as an empty string.
    EXPECT_EQ(full->dstPath, "");
    PlistEntry entry = full->plistEntry("ID");
    EXPECT_EQ(entry.key, CommentedString("ID", "Embed Frameworks"));
    EXPECT_EQ(*field(entry, "dstPath"), PlistValue(""));
    EXPECT_EQ(text(field(entry, "name")), "Embed Frameworks");
    EXPECT_EQ(text(field(entry, "dstSubfolderSpec")), "10");

    EXPECT_THROW(decodeOne<PBXCopyFilesBuildPhase>("{name = (a);}"), coding::DecodingError);
}

// `showEnvVarsInLog` defaults to true and `alwaysOutOfDate` to false. Non-numeric text keeps the
// default. Each flag is written only when it differs from its default, that is, show as "0" and
// always as "1".
TEST(PBXShellScriptBuildPhase, FlagsDecodeWithTheirOwnDefaultsAndAreWrittenOnlyWhenUnusual) {
    struct Case {
        const char* keys;
        bool showEnvVarsInLog, alwaysOutOfDate;
        const char* writtenShow;   // nullptr: not written
        const char* writtenAlways; // nullptr: not written
    };
    const Case cases[] = {
        {"", true, false, nullptr, nullptr},
        {"showEnvVarsInLog = 0;", false, false, "0", nullptr},
        {"showEnvVarsInLog = 1; alwaysOutOfDate = 0;", true, false, nullptr, nullptr},
        {"alwaysOutOfDate = 1;", true, true, nullptr, "1"},
        {"showEnvVarsInLog = no; alwaysOutOfDate = yes;", true, false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        auto phase = decodeOne<PBXShellScriptBuildPhase>(std::string("{") + c.keys + "}");
        EXPECT_EQ(phase->showEnvVarsInLog, c.showEnvVarsInLog);
        EXPECT_EQ(phase->alwaysOutOfDate, c.alwaysOutOfDate);
        PlistEntry entry = phase->plistEntry("ID");
        const PlistValue* show = field(entry, "showEnvVarsInLog");
        const PlistValue* always = field(entry, "alwaysOutOfDate");
        EXPECT_EQ(show ? text(show) : "absent", c.writtenShow ? c.writtenShow : "absent");
        EXPECT_EQ(always ? text(always) : "absent", c.writtenAlways ? c.writtenAlways : "absent");
    }
    for (const char* key : {"showEnvVarsInLog", "alwaysOutOfDate"}) {
        EXPECT_EQ(errorOf([&] { decodeOne<PBXShellScriptBuildPhase>(std::string("{") + key + " = 2;}"); }),
                  std::string("dataCorrupted at ID.") + key + ": " + kFlagError);
    }
}

// `inputPaths` and `outputPaths` default to empty and are always written, even when empty. An
// absent `shellPath` stays nullopt and is not written.
TEST(PBXShellScriptBuildPhase, PathsDefaultToEmptyListsAndTheEntryAlwaysWritesThem) {
    auto bare = decodeOne<PBXShellScriptBuildPhase>("{}");
    EXPECT_TRUE(bare->inputPaths.empty());
    EXPECT_TRUE(bare->outputPaths.empty());
    EXPECT_EQ(bare->shellPath, std::nullopt);
    PlistEntry entry = bare->plistEntry("ID");
    EXPECT_EQ(entry.key, CommentedString("ID", "ShellScript"));
    EXPECT_EQ(*entry.value.asDictionary(),
              (PlistDictionary{{"isa", PlistValue("PBXShellScriptBuildPhase")},
                               {"buildActionMask", PlistValue("2147483647")},
                               {"inputPaths", PlistValue(PlistValue::Array{})},
                               {"outputPaths", PlistValue(PlistValue::Array{})},
                               {"runOnlyForDeploymentPostprocessing", PlistValue("0")}}));

    auto full = decodeOne<PBXShellScriptBuildPhase>(R"({
        name = "Run Lint"; inputPaths = ("$(SRCROOT)/a"); outputPaths = (b, c); shellPath = /bin/zsh;
        shellScript = "echo \"hi\"\n\tdone\n"; dependencyFile = "$(DERIVED_FILE_DIR)/deps.d";
        inputFileListPaths = (in.xcfilelist);
    })");
    // The escapes in the script are decoded once on reading, and the entry holds the same decoded
    // text.
    EXPECT_EQ(full->shellScript, "echo \"hi\"\n\tdone\n");
    PlistEntry fullEntry = full->plistEntry("ID");
    EXPECT_EQ(fullEntry.key, CommentedString("ID", "Run Lint"));
    EXPECT_EQ(text(field(fullEntry, "name")), "Run Lint");
    EXPECT_EQ(text(field(fullEntry, "shellPath")), "/bin/zsh");
    EXPECT_EQ(text(field(fullEntry, "shellScript")), "echo \"hi\"\n\tdone\n");
    EXPECT_EQ(text(field(fullEntry, "dependencyFile")), "$(DERIVED_FILE_DIR)/deps.d");
    EXPECT_EQ(*field(fullEntry, "inputPaths"), PlistValue(PlistValue::Array{PlistValue("$(SRCROOT)/a")}));
    EXPECT_EQ(*field(fullEntry, "outputPaths"),
              PlistValue(PlistValue::Array{PlistValue("b"), PlistValue("c")}));
    EXPECT_EQ(*field(fullEntry, "inputFileListPaths"),
              PlistValue(PlistValue::Array{PlistValue("in.xcfilelist")}));

    // A scalar where a list is expected, or a list where a string is expected, is a decoding
    // error.
    EXPECT_THROW(decodeOne<PBXShellScriptBuildPhase>("{inputPaths = a;}"), coding::DecodingError);
    EXPECT_THROW(decodeOne<PBXShellScriptBuildPhase>("{shellScript = (a);}"), coding::DecodingError);
}

TEST(PBXShellScriptBuildPhase, ConstructorStoresTheShellPathAndLinksFiles) {
    PBXBuildFile file;
    auto phase = std::make_shared<PBXShellScriptBuildPhase>(
        std::vector<PBXBuildFile*>{&file}, std::string("Gen"), std::vector<std::string>{"in"});
    // The constructor fills in "/bin/sh" as the shell path when none is passed.
    EXPECT_EQ(phase->shellPath, "/bin/sh");
    EXPECT_EQ(phase->name, "Gen");
    EXPECT_EQ(phase->inputFileListPaths, std::nullopt);
    EXPECT_EQ(file.buildPhase.lock().get(), phase.get());
    EXPECT_EQ(phase->comments, std::nullopt);
    // A phase made in code has a temporary reference until its identifier is fixed.
    EXPECT_TRUE(phase->reference()->temporary());
}

// `buildPhases` merges the phase classes into one list and keeps only the first phase seen for
// each identifier. Here copy-files comes before sources, so S is the copy twin. Headers comes
// before frameworks, so H is the headers phase. The file reference is not a phase and is left out.
TEST(PBXObjectsBuildPhases, MergesTheSevenClassesAndKeepsTheFirstOfAnIdentifier) {
    ObjectSet set(R"({
        S = {isa = PBXSourcesBuildPhase; };
        H = {isa = PBXHeadersBuildPhase; };
        REZ = {isa = PBXRezBuildPhase; };
        F = {isa = PBXFileReference; path = a; sourceTree = "<group>"; };
    })");
    // Same identifier in two classes: the copy-files phase comes first in the merge.
    auto copyTwin = std::make_shared<PBXCopyFilesBuildPhase>();
    // `fix` gives the new phase a fixed identifier equal to one already in the store.
    copyTwin->reference()->fix("S");
    set.store()->add(copyTwin);
    auto frameworks = std::make_shared<PBXFrameworksBuildPhase>();
    frameworks->reference()->fix("H");
    set.store()->add(frameworks);

    auto phases = set.store()->buildPhases();
    std::vector<std::string> seen;
    for (const auto& phase : phases)
        seen.push_back(std::string(phase->isaName()) + ":" + phase->uuid());
    EXPECT_EQ(seen, (std::vector<std::string>{"PBXCopyFilesBuildPhase:S", "PBXHeadersBuildPhase:H",
                                              "PBXRezBuildPhase:REZ"}));
}

// Only build files listed by a phase are paired: UNLISTED is not listed anywhere, and F is a file
// reference rather than a build file. A file listed twice is paired once, with the first phase
// found when sections are taken in order and each section is ordered by identifier.
TEST(PBXObjectsBuildPhaseFiles, PairsEachListedBuildFileOnceWithTheFirstPhaseInSectionOrder) {
    ObjectSet set(R"({
        F = {isa = PBXFileReference; name = shared.png; sourceTree = "<group>"; };
        B1 = {isa = PBXBuildFile; fileRef = F; };
        B2 = {isa = PBXBuildFile; fileRef = F; };
        UNLISTED = {isa = PBXBuildFile; fileRef = F; };
        S9 = {isa = PBXSourcesBuildPhase; files = (B1, B1, F); };
        R2 = {isa = PBXResourcesBuildPhase; files = (B1); };
        R1 = {isa = PBXResourcesBuildPhase; files = (B2, B1); };
        X = {isa = PBXShellScriptBuildPhase; };
    })");
    // Run several times: the pairing must not depend on the dictionaries' order.
    for (int run = 0; run < 3; ++run) {
        const auto pairs = buildPhaseFileByBuildFile(*set.store());
        // B1 and B2 give exactly two pairs.
        ASSERT_EQ(pairs.size(), 2u);
        // Resources come before sources; R1 before R2.
        EXPECT_EQ(pairs.at("B1").buildPhase->uuid(), "R1");
        EXPECT_EQ(pairs.at("B2").buildPhase->uuid(), "R1");
        // The pair holds the store's own build-file object.
        EXPECT_EQ(pairs.at("B1").buildFile.get(), set.get<PBXBuildFile>("B1").get());
        EXPECT_EQ(pairs.at("B1").plistEntry("B1").key.comment, "shared.png in Resources");
    }
}

// When the set goes out of scope it releases B1, while `phase` keeps the sources phase alive. The
// new store holds only the phase, so its listed B1 no longer resolves.
TEST(PBXObjectsBuildPhaseFiles, LeavesOutWhatDoesNotResolveAfterTheStoreIsGone) {
    std::shared_ptr<PBXSourcesBuildPhase> phase;
    {
        ObjectSet set(R"({
            B1 = {isa = PBXBuildFile; };
            S = {isa = PBXSourcesBuildPhase; files = (B1); };
        })");
        phase = set.get<PBXSourcesBuildPhase>("S");
    }
    // `PBXObjects::make` builds a store from the given objects.
    auto store = PBXObjects::make({phase});
    EXPECT_TRUE(buildPhaseFileByBuildFile(*store).empty());
    // The list is still present, so `files()` gives an empty vector rather than nullopt.
    EXPECT_EQ(phase->files(), std::vector<PBXBuildFile*>{});
}
