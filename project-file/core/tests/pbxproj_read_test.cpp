// Reading whole project files: small documents for each rule, and every real file of the corpus.
#include "platform/plist/reader.h"
#include "project-file/core/decoding.h"
#include "project-file/core/pbxproj.h"
#include "project-file/core/tests/test_support.h"
#include "project-file/objects/file_reference.h"
#include "project-file/objects/group.h"
#include "project-file/project/product_type.h"
#include "project-file/project/project.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

using namespace loomfile;
namespace fs = std::filesystem;

namespace {

/// A minimal project file: a project, its main group with the given children, and more objects.
std::string projectText(const std::string& versions, const std::string& children,
                        const std::string& more = "") {
    // The versions text is spliced in verbatim before classes, so callers pass whole key-value
    // pairs with their semicolons, or nothing. With an empty `more`, the document holds exactly
    // three objects: P1, L1 and G1. Each entry in `more` adds one more object, and `children` must
    // name those entries for them to hang under G1.
    return "// !$*UTF8*$!\n{\n" + versions +
           "classes = {};\n"
           "objects = {\n"
           "  P1 = {isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = \"Xcode 3.2\"; "
           "mainGroup = G1; targets = (); hasScannedForEncodings = 0; projectDirPath = \"\"; projectRoot = "
           "\"\"; "
           "developmentRegion = en; knownRegions = (en); attributes = {}; };\n"
           "  L1 = {isa = XCConfigurationList; buildConfigurations = (); defaultConfigurationIsVisible = 0; "
           "};\n"
           "  G1 = {isa = PBXGroup; children = (" +
           children + "); sourceTree = \"<group>\"; };\n" + more +
           "};\n"
           "rootObject = P1;\n}\n";
}

// The path and thread count are passed straight to fromBytes through ReadOptions. Each call
// returns a separately owned document, so tests never share state.
std::unique_ptr<PBXProj> read(const std::string& text, const std::string& path = "",
                              std::size_t threads = 0) {
    return PBXProj::fromBytes(text, Path(path), ReadOptions{threads});
}

using loomfile::testing::errorOf;

} // namespace

// The expected values are traced case by case. No version keys gives archive 1 and object 0.
// Decimal texts are taken as written, giving 1 and 56. The non-decimal "x" and "5 6" fall back to
// the same 1 and 0 as missing keys.
TEST(PBXProjRead, VersionsDefaultWhenMissingOrNotDecimal) {
    struct Case {
        std::string versions;
        std::uint64_t archive, object;
    } cases[] = {
        {"", 1, 0},
        {"archiveVersion = 1; objectVersion = 56;", 1, 56},
        {"archiveVersion = x; objectVersion = \"5 6\";", 1, 0},
    };
    // Streaming the versions text into each expectation names the failing case in the test output.
    for (const auto& c : cases) {
        auto document = read(projectText(c.versions, ""));
        EXPECT_EQ(document->archiveVersion, c.archive) << c.versions;
        EXPECT_EQ(document->objectVersion, c.object) << c.versions;
    }
}

TEST(PBXProjRead, ResolvesTheRootAndAssignsParents) {
    // F1 is the only file reference and the only child of G1, so fileReferences().at(0) is F1.
    auto document = read(projectText(
        "", "F1", "  F1 = {isa = PBXFileReference; path = a.swift; sourceTree = \"<group>\"; };\n"));
    ASSERT_NE(document->rootObject(), nullptr);
    EXPECT_EQ(document->rootObject()->uuid(), "P1");
    // The document's root reference is the instance every object's pointer to the project shares.
    EXPECT_EQ(document->rootObjectReference, document->rootObject()->reference());
    auto* group = document->rootGroup();
    ASSERT_NE(group, nullptr);
    auto file = document->fileReferences().at(0);
    // The parent link is weak and must be locked. It still resolves here because the document owns
    // the group.
    EXPECT_EQ(file->parent.lock().get(), group);
    // Four objects: P1, L1, G1 and F1.
    EXPECT_EQ(document->objects()->size(), 4u);
}

// A non-dictionary entry is not reported under its own key. It surfaces as the root P1 not being
// found.
TEST(PBXProjRead, FailuresCarryTheirErrors) {
    struct Case {
        std::string name, text, message;
    } cases[] = {
        {"unknown isa", projectText("", "", "  X1 = {isa = PBXFileElement; };\n"),
         "The element PBXFileElement is not supported."},
        {"missing isa", projectText("", "", "  X1 = {name = a; };\n"), "Isa property is missing."},
        {"object not a dictionary", projectText("", "", "  X1 = text;\n"),
         "PBXObject with reference \"P1\" not found."},
        {"root missing", "{ objects = {}; rootObject = P9; }", "PBXObject with reference \"P9\" not found."},
        {"main group dangling",
         "{ objects = { P1 = {isa = PBXProject; buildConfigurationList = L1; compatibilityVersion = a; "
         "mainGroup = G9; "
         "targets = (); hasScannedForEncodings = 0; projectDirPath = \"\"; projectRoot = \"\"; attributes = "
         "{}; }; "
         "L1 = {isa = XCConfigurationList; buildConfigurations = (); defaultConfigurationIsVisible = 0; }; "
         "}; rootObject = P1; }",
         "PBXObject with reference \"G9\" not found."},
    };
    // errorOf turns the throw into its message. The case name labels any mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(errorOf([&] { read(c.text); }), c.message) << c.name;

    // Without a rootObject key, only the mention of that key in the message is checked, not its
    // full wording.
    EXPECT_NE(errorOf([] { read("{ objects = {}; }"); }).find("rootObject"), std::string::npos);
    // The two stages throw different types. Text that parses but is not a dictionary gives
    // DecodingError, while truncated text fails in the plist parser with ParseError.
    EXPECT_THROW(read("( a, b )"), coding::DecodingError);
    EXPECT_THROW(read("{ a = "), plist::ParseError);
}

TEST(PBXProjRead, DanglingChildIsLeftOutAndResolvesToReleased) {
    // NOPE names no object. The group keeps both references, but children() resolves only F1.
    auto document = read(projectText(
        "", "F1, NOPE", "  F1 = {isa = PBXFileReference; path = a; sourceTree = \"<group>\"; };\n"));
    auto* group = document->rootGroup();
    ASSERT_EQ(group->childrenReferences.size(), 2u);
    EXPECT_EQ(group->children().size(), 1u);
    const auto& dangling = group->childrenReferences[1];
    // A reference whose key was never found reports the same error as one whose object was
    // released.
    EXPECT_EQ(errorOf([&] { dangling->requireObject<PBXFileElement>(); }),
              "The PBXObjects instance has been released before saving.");
}

// The name is the bundle folder with its .xcodeproj ending removed. Only that last ending goes, so
// "My.App.xcodeproj" gives "My.App". A parent folder without that ending gives an empty name.
TEST(PBXProjRead, ProjectNameComesFromTheBundleFolder) {
    auto text = projectText("", "");
    EXPECT_EQ(read(text, "/tmp/App.xcodeproj/project.pbxproj")->rootObject()->name, "App");
    EXPECT_EQ(read(text, "/tmp/My.App.xcodeproj/project.pbxproj")->rootObject()->name, "My.App");
    EXPECT_EQ(read(text, "/tmp/Other.folder/project.pbxproj")->rootObject()->name, "");
}

// The object's own reference = ZZ key does not change its identifier. The key under which it sits
// in objects, F1, does.
TEST(PBXProjRead, OwnReferenceKeyOfAnObjectDoesNotWin) {
    auto document = read(projectText(
        "", "F1",
        "  F1 = {isa = PBXFileReference; reference = ZZ; path = a; sourceTree = \"<group>\"; };\n"));
    EXPECT_EQ(document->fileReferences().at(0)->uuid(), "F1");
}

// ---- The corpus ----

namespace {
fs::path corpus() {
    // The corpus folder comes from the ORVANTA_CORPUS_DIR build macro joined with "pbxproj".
    return fs::path(ORVANTA_CORPUS_DIR) / "pbxproj";
}

/// The isa values of a project file that no class of ours takes.
std::set<std::string> unknownClasses(const plist::Dictionary& objects) {
    // Entries that are not dictionaries, or whose isa is missing or not a string, are passed over
    // rather than reported. The set lists each rejected name once, in sorted order.
    std::set<std::string> unknown;
    for (const auto& [id, object] : objects) {
        if (const auto* dictionary = object.asDictionary())
            if (const auto* isa = dictionary->find("isa");
                isa && isa->isString() && !objectKind(*isa->asString()))
                unknown.insert(*isa->asString());
    }
    return unknown;
}

/// The product types of a project file that the package cannot represent.
std::set<std::string> unknownProductTypes(const plist::Dictionary& objects) {
    // Every object is scanned, not only targets, and any string productType that
    // productTypeFromRawValue rejects is collected.
    std::set<std::string> unknown;
    for (const auto& [id, object] : objects) {
        if (const auto* dictionary = object.asDictionary())
            if (const auto* type = dictionary->find("productType");
                type && type->isString() && !productTypeFromRawValue(*type->asString()))
                unknown.insert(*type->asString());
    }
    return unknown;
}

/// Every identifier-shaped text inside an object that names an entry of "objects".
void collectReferences(const plist::Value& value, const plist::Dictionary& objects,
                       std::vector<std::string>& out) {
    // Only strings of exactly 24 characters that are also keys of objects count. Short keys such
    // as P1 are never collected, and dictionary keys are not examined, only their values.
    if (const auto* text = value.asString()) {
        if (text->size() == 24 && objects.contains(*text))
            out.push_back(*text);
    } else if (const auto* array = value.asArray()) {
        for (const auto& element : *array)
            collectReferences(element, objects, out);
    } else if (const auto* dictionary = value.asDictionary()) {
        for (const auto& [key, element] : *dictionary)
            collectReferences(element, objects, out);
    }
}
} // namespace

TEST(PBXProjCorpus, EveryFileReadsOrNamesWhatItCannotHold) {
    if (!fs::exists(corpus()))
        GTEST_SKIP() << "no corpus at " << corpus();
    int read = 0, unknown = 0;
    for (const auto& entry : fs::directory_iterator(corpus())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // The file is parsed a second time with the plain plist parser to get the raw objects
        // table. This assumes a top-level dictionary holding an objects dictionary.
        const std::string bytes = plist::readFile(entry.path());
        const plist::Value raw = plist::parse(bytes);
        const auto& objects = *raw.asDictionary()->find("objects")->asDictionary();
        // Both sets are computed before the typed read, so whichever branch runs can check its
        // outcome against them.
        const auto unknownIsas = unknownClasses(objects);
        const auto unknownTypes = unknownProductTypes(objects);
        try {
            auto document = PBXProj::fromBytes(bytes, Path(entry.path().string()));
            // gtest evaluates the streamed message only when the expectation fails. So *begin() is
            // dereferenced only when the set is non-empty.
            EXPECT_TRUE(unknownIsas.empty()) << "read although it holds " << *unknownIsas.begin();
            EXPECT_TRUE(unknownTypes.empty()) << "read although it holds " << *unknownTypes.begin();
            // Equal counts mean every raw entry became exactly one object.
            EXPECT_EQ(document->objects()->size(), objects.size());
            // Every reference an object makes to an entry of the file resolves.
            for (const auto& [id, object] : objects) {
                // Each 24-character reference found in the raw object must resolve in the typed
                // table.
                std::vector<std::string> targets;
                collectReferences(object, objects, targets);
                for (const auto& target : targets)
                    EXPECT_NE(document->objects()->get(target), nullptr) << target;
            }
            ++read;
            std::cout << "  " << name << ": read, " << objects.size() << " objects\n";
        } catch (const PBXObjectError& e) {
            // A class outside the 24 can only be named, not read.
            EXPECT_FALSE(unknownIsas.empty()) << e.what();
            // The error's kind must be unknownElement, and its payload must be one of the isa
            // names found beforehand.
            EXPECT_EQ(e.kind(), PBXObjectError::Case::unknownElement);
            EXPECT_TRUE(unknownIsas.count(e.payload())) << e.what();
            ++unknown;
            std::cout << "  " << name << ": " << e.what() << "\n";
        } catch (const coding::DecodingError& e) {
            // Nor can a product type outside the known set.
            EXPECT_TRUE(unknownIsas.empty() && !unknownTypes.empty()) << e.what();
            EXPECT_EQ(e.kind(), coding::DecodingError::Kind::dataCorrupted);
            if (!unknownTypes.empty()) {
                // The message must contain the first unknown type in sorted order.
                EXPECT_NE(std::string(e.what()).find(*unknownTypes.begin()), std::string::npos) << e.what();
            }
            ++unknown;
            std::cout << "  " << name << ": " << e.what() << "\n";
        }
    }
    // A corpus holding only unreadable files fails here rather than passing vacuously.
    EXPECT_GT(read, 0);
    std::cout << read << " files read, " << unknown << " holding what the package cannot represent\n";
}

TEST(PBXProjCorpus, ParallelReadEqualsOneThreadRead) {
    // The test reads one large corpus file and is skipped when that file is absent.
    const auto file = corpus() / "apple-oss-distributions__WebKit2__WebKit.xcodeproj__project.pbxproj";
    if (!fs::exists(file))
        GTEST_SKIP() << "no corpus file " << file;
    const std::string bytes = plist::readFile(file);
    // The same bytes are read with thread options 1, 0 and 8. The documents and their object
    // tables must compare equal.
    auto serial = PBXProj::fromBytes(bytes, Path(file.string()), ReadOptions{1});
    auto parallel = PBXProj::fromBytes(bytes, Path(file.string()), ReadOptions{0});
    auto again = PBXProj::fromBytes(bytes, Path(file.string()), ReadOptions{8});
    EXPECT_TRUE(*serial == *parallel);
    EXPECT_TRUE(*serial->objects() == *parallel->objects());
    EXPECT_TRUE(*parallel == *again);
    // Distinct root pointers show that each read builds its own object graph. So the equalities
    // above compare values, not shared instances.
    EXPECT_NE(serial->rootObject(), parallel->rootObject()); // no objects shared
}
