// Tests of the manifest reader: real manifests, the pattern rules, string literals, URLs and bad input.
#include "index/manifest/swift_package_decoder.h"
#include "platform/fs/testing/folder_fixture.h"
#include "platform/fs/testing/unreadable_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <system_error>

namespace {

using orvanta::SwiftPackageDecoder;
using Package = SwiftPackageDecoder::Package;
using Strings = std::vector<std::string>;

const std::filesystem::path kManifests = std::filesystem::path(ORVANTA_CORPUS_DIR) / "package-swift";

Package decode(const std::string& text) {
    return SwiftPackageDecoder::decodeBytes(text);
}

void expectNoPackage(const std::string& text) {
    try {
        const Package p = decode(text);
        ADD_FAILURE() << "read a package named \"" << p.name << "\" from: " << text;
    } catch (const SwiftPackageDecoder::Error& e) {
        EXPECT_EQ(e, SwiftPackageDecoder::Error(SwiftPackageDecoder::Error::noPackage));
        EXPECT_STREQ(e.what(), "noPackage");
    }
}

TEST(SwiftPackageDecoderCorpus, EveryManifestGivesItsNameDependenciesAndTargets) {
    if (!std::filesystem::is_directory(kManifests))
        GTEST_SKIP() << "no corpus at " << kManifests;
    // Checked by hand against the manifests: product calls inside a target's dependencies count
    // as targets, ahead of the target holding them; arguments given by variables give nothing.
    const std::map<std::string, Package> expected = {
        {"AFNetworking__AFNetworking__Package.swift", {"AFNetworking", {}, {"AFNetworking"}}},
        {"Alamofire__Alamofire__Package.swift", {"Alamofire", {}, {"Alamofire", "AlamofireTests"}}},
        {"CocoaLumberjack__CocoaLumberjack__Package.swift",
         {"CocoaLumberjack",
          {"https://github.com/apple/swift-log"},
          {"CocoaLumberjack", "CocoaLumberjackSwiftSupport", "CocoaLumberjackSwift", "Logging",
           "CocoaLumberjackSwiftLogBackend", "CocoaLumberjackTests", "CocoaLumberjackSwiftTests",
           "CocoaLumberjackSwiftLogBackendTests"}}},
        {"HeroTransitions__Hero__Package.swift", {"Hero", {}, {"Hero", "Hero", "HeroTests"}}},
        {"ReactiveCocoa__ReactiveSwift__Package.swift",
         {"ReactiveSwift",
          {"https://github.com/Quick/Quick.git", "https://github.com/Quick/Nimble.git"},
          {"ReactiveSwift", "ReactiveSwiftTests"}}},
        {"SnapKit__SnapKit__Package.swift", {"SnapKit", {}, {"SnapKit", "SnapKitTests"}}},
        {"home-assistant__iOS__BuildTools__Package.swift",
         {"BuildTools",
          {"https://github.com/nicklockwood/SwiftFormat", "https://github.com/SwiftGen/SwiftGen",
           "https://github.com/kylef/Stencil.git", "https://github.com/SwiftGen/StencilSwiftKit.git"},
          {"SwiftLintBinary", "BuildTools"}}},
        {"brave__brave-ios__ThirdParty__JitsiMeet__Package.swift",
         {"JitsiMeet", {"https://github.com/jitsi/webrtc"}, {"WebRTC", "JitsiMeet", "JitsiMeetSDK"}}},
        {"gnachman__iTerm2__it2cli__Package.swift",
         {"it2cli",
          {"https://github.com/apple/swift-argument-parser.git", "https://github.com/jpsim/Yams.git"},
          {"ProtobufRuntime", "ArgumentParser", "Yams", "it2core", "it2", "it2coreTests"}}},
        {"groue__GRDB.swift__Package.swift", {"GRDB", {}, {"GRDBSQLite", "GRDB", "GRDBTests"}}},
        {"getsentry__sentry-cocoa__Samples__SPM-Dynamic__Package.swift",
         {"SPM-Dynamic", {}, {"Sentry-Dynamic", "SPM-Dynamic"}}},
        {"apple__swift-collections__Package.swift", {"swift-collections", {}, {}}},
        {"getsentry__sentry-cocoa__Package.swift", {"Sentry", {}, {}}},
        {"kodecocodes__swift-algorithm-club__DiningPhilosophers__Package.swift",
         {"DiningPhilosophers", {}, {}}},
    };
    std::size_t checked = 0, files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kManifests)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++files;
        const Package package = SwiftPackageDecoder::decode(files::Path(entry.path()));
        std::cout << "[ manifest ] " << name << ": \"" << package.name << "\", "
                  << package.dependencies.size() << " dependencies, " << package.targets.size()
                  << " targets\n";
        EXPECT_FALSE(package.name.empty());
        for (const std::string& url : package.dependencies)
            EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
        for (const std::string& target : package.targets)
            EXPECT_FALSE(target.empty());
        if (const auto it = expected.find(name); it != expected.end()) {
            EXPECT_EQ(package, it->second);
            ++checked;
        }
    }
    EXPECT_EQ(checked, expected.size());
    EXPECT_EQ(files, 36u);
}

TEST(SwiftPackageDecoder, ReadsTheTypicalManifest) {
    const Package p = decode(R"(// swift-tools-version:5.9
import PackageDescription

let package = Package(
    name: "Kit",
    dependencies: [
        .package(url: "https://example.com/a/repo.git", .upToNextMajor(from: "1.0.0")),
        .package(url: "git@example.com:b/tool.git", from: "2.0.0"),
    ],
    targets: [
        .target(name: "Core"),
        .testTarget(name: "CoreTests", dependencies: ["Core"]),
    ]
)
)");
    EXPECT_EQ(p, (Package{"Kit",
                          {"https://example.com/a/repo.git", "git@example.com:b/tool.git"},
                          {"Core", "CoreTests"}}));
}

TEST(SwiftPackageDecoder, FollowsThePatternRulesOfArgumentLists) {
    // A product inside a target's dependencies comes first; a dependency whose first argument is
    // not "url", or that is a local path, gives nothing.
    EXPECT_EQ(decode(R"(let p = Package(name: "P",
        dependencies: [.package(name: "N", url: "https://x/n.git", from: "1.0"), .package(path: "../Local"),
                       .package(url: "https://x/y.git", from: "1.0")],
        targets: [.target(name: "App", dependencies: [.product(name: "Lib", package: "y")])]))"),
              (Package{"P", {"https://x/y.git"}, {"Lib", "App"}}));
    // Without "dependencies" or "targets": empty lists. Unlabelled elements before "name" are passed over.
    EXPECT_EQ(decode(R"(Package(1, name: "Only"))"), (Package{"Only", {}, {}}));
    // The first "name" counts; later ones do not.
    EXPECT_EQ(decode(R"(Package(name: "First", name: "Second"))").name, "First");
}

TEST(SwiftPackageDecoder, UsesTheLastPackageCallAndOnlyCalleesStartingWithPackage) {
    EXPECT_EQ(decode(R"(
#if os(Linux)
let package = Package(name: "Linux")
#else
let package = Package(name: "Other")
#endif
)")
                  .name,
              "Other");
    // Nested calls: the outer one wins.
    EXPECT_EQ(decode(R"(let p = Package(name: "Outer", targets: [Package(name: "Inner")]))").name, "Outer");
    EXPECT_EQ(decode(R"(let p = Package.init(name: "Explicit"))").name, "Explicit");
    expectNoPackage(R"(let p = PackageDescription.Package(name: "Qualified"))");
    expectNoPackage(R"(let p: Package = .init(name: "Dot"))");
    expectNoPackage(R"(let p = Packages(name: "Plural"))");
    expectNoPackage(R"(let p = Package[name: "Subscript"])");
    expectNoPackage(R"(let p = Package { name })");
}

TEST(SwiftPackageDecoder, TakesTheNameAsWritten) {
    struct Case {
        const char* argument;
        const char* name;
    };
    for (const Case& c : {
             Case{R"("Plain")", "Plain"},
             Case{R"("")", ""},
             Case{R"(packageName)", "packageName"},
             Case{R"("Pre\(suffix)Post")", "Pre"},
             Case{R"("\(suffix)Post")", ""},
             Case{R"("Esc\"aped\n")", "Esc\\\"aped\\n"},
             Case{R"("Emoji 📦 ok")", "Emoji 📦 ok"},
             Case{R"(/* note */ "Commented")", "Commented"},
             // Multi-line and raw literals give their text without the delimiters.
             Case{"\"\"\"\n    Multi\n    Line\n    \"\"\"", "Multi\nLine"},
             Case{"\"\"\"\n  Quoted \"x\" \\(y) tail\n  \"\"\"", "Quoted \"x\" "},
             Case{R"(#"Raw "quoted" \n"#)", R"(Raw "quoted" \n)"},
             Case{R"(##"Raw"#Pound"##)", R"(Raw"#Pound)"},
             Case{R"(#"Raw \#(x) tail"#)", "Raw "},
             Case{"#\"\"\"\n    Raw multi\n    \"\"\"#", "Raw multi"},
         }) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(decode(std::string("let p = Package(name: ") + c.argument + ")").name, c.name);
    }
}

TEST(SwiftPackageDecoder, WithoutAPackageNameFailsAsNoPackage) {
    expectNoPackage("");
    expectNoPackage("import PackageDescription\n");
    expectNoPackage(R"(let p = Package(targets: [.target(name: "T")]))");
    expectNoPackage(R"(let p = Package("Unlabelled"))");
    expectNoPackage(R"(let p = Package())");
}

TEST(SwiftPackageDecoder, KeepsOnlyDependencyTextsThatAreURLs) {
    const Package p = decode(R"(Package(name: "U", dependencies: [
        .package(url: "https://ok.example/a.git"), .package(url: "has space"), .package(url: ""),
        .package(url: "../relative/path"), .package(url: "ssh://git@host:22/x.git"),
        .package(url: "https://[::1]:8080/v6.git"), .package(url: "https://bad%zz.example"),
        .package(url: "https://a/b#c#d"), .package(url: "https://ünïcode.example/x"),
        .package(url: "http://x/[y]")]))");
    EXPECT_EQ(p.dependencies, (Strings{"https://ok.example/a.git", "../relative/path",
                                       "ssh://git@host:22/x.git", "https://[::1]:8080/v6.git"}));
}

TEST(SwiftPackageDecoder, BadBytesGiveNoPackageAndUnreadableFilesTheReadingError) {
    // UTF-16 with a byte-order mark is not UTF-8.
    std::string utf16 = "\xFF\xFE";
    for (const char c : std::string(R"(Package(name: "X"))"))
        utf16 += std::string{c, '\0'};
    expectNoPackage(utf16);
    // Without the mark, UTF-16 of ASCII is valid UTF-8 full of NULs, and no Swift.
    expectNoPackage(utf16.substr(2));
    expectNoPackage("Package(name: \"\xC3\x28\")");
    // A UTF-8 byte-order mark is not part of the source.
    EXPECT_EQ(decode("\xEF\xBB\xBFPackage(name: \"Marked\")").name, "Marked");

    try {
        SwiftPackageDecoder::decode(files::Path("/nonexistent/Package.swift"));
        FAIL();
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(e.what()).find("/nonexistent/Package.swift"), std::string::npos);
    }
}

TEST(SwiftPackageDecoder, TruncatedOrBrokenManifestsGiveWhatTheTreeHoldsWithoutFailing) {
    const std::string manifest = R"(// swift-tools-version:5.9
import PackageDescription
let package = Package(
    name: "Cut",
    dependencies: [.package(url: "https://x/y.git", from: "1.0")],
    targets: [.target(name: "A", dependencies: [.product(name: "B", package: "y")]), .testTarget(name: "ATests")]
)
)";
    // Every cut gives a package or noPackage; none gives anything the text does not hold.
    for (std::size_t length = 0; length <= manifest.size(); ++length) {
        try {
            const Package p = decode(manifest.substr(0, length));
            EXPECT_TRUE(p.name == "Cut" || p.name.empty()) << length << ": " << p.name;
            EXPECT_LE(p.targets.size(), 3u);
        } catch (const SwiftPackageDecoder::Error&) {
        }
    }
    EXPECT_EQ(decode(manifest), (Package{"Cut", {"https://x/y.git"}, {"B", "A", "ATests"}}));
    // A stray token inside the call leaves the rest readable.
    const Package p = decode(R"(let package = Package(name: "Stray", targets: [.target(name: "T") ]) ; ])");
    EXPECT_EQ(p.name, "Stray");
}

TEST(SwiftPackageDecoder, LargeAndDeeplyNestedManifestsAreRead) {
    // About 75 KB of dense lines, far beyond real manifests, inside what the parser takes.
    std::string wide = "let package = Package(name: \"Wide\", targets: [\n";
    for (int i = 0; i < 1500; ++i)
        wide += "    .target(name: \"T" + std::to_string(i) + "\", path: \"Sources/T\"),\n";
    wide += "])\n";
    const Package p = decode(wide);
    ASSERT_EQ(p.targets.size(), 1500u);
    EXPECT_EQ(p.targets.back(), "T1499");

    // Deep nesting must not exhaust the stack anywhere: parser, walk or first-token search.
    std::string deep = "let package = Package(name: \"Deep\", targets: ";
    for (int i = 0; i < 10000; ++i)
        deep += "[";
    deep += ".target(name: \"In\")";
    for (int i = 0; i < 10000; ++i)
        deep += "]";
    deep += ")";
    const Package d = decode(deep);
    EXPECT_EQ(d.name, "Deep");
    EXPECT_EQ(d.targets, Strings{"In"});
}

// A manifest past what the parser takes whole fails as too large, with the tokens it holds (all of
// them counted: a word, another mark, a line break each), not as one without a package: its tree
// says nothing of what it declares. One at the limit reads as ever.
TEST(SwiftPackageDecoder, TextsBeyondWhatTheParserTakesFailAsTooLargeWithTheirTokenCount) {
    const std::string manifest = "let package = Package(name: \"Big\")\n"; // 12 tokens
    std::string padding;
    for (int i = 0; i < 15993; ++i)
        padding += "a\n";
    EXPECT_EQ(decode(manifest + padding + "\n").name, "Big"); // 32,000 tokens

    // Most of these make one node with more children than the parser runtime can count.
    std::string comments;
    for (int i = 0; i < 70000; ++i)
        comments += "// line\n";
    std::string conditions;
    for (int i = 0; i < 70000; ++i)
        conditions += "a ? ";
    const std::pair<std::string, std::size_t> cases[] = {
        {manifest + padding + "\n\n", 32001},
        {manifest + comments, 280013},
        {comments + manifest, 280013},
        {std::string(70000, '('), 70002},
        {manifest + std::string(70000, '['), 70014},
        {conditions, 140002},
    };
    for (const auto& [text, tokens] : cases) {
        SCOPED_TRACE(tokens);
        try {
            const Package p = decode(text);
            ADD_FAILURE() << "read a package named \"" << p.name << "\"";
        } catch (const SwiftPackageDecoder::Error& e) {
            EXPECT_EQ(e, SwiftPackageDecoder::Error(SwiftPackageDecoder::Error::tooLarge));
            EXPECT_EQ(std::string(e.what()),
                      "too large to parse: " + std::to_string(tokens) + " tokens, at most 32,000");
        }
    }
}

// A manifest whose parse runs past its time limit fails as too complex, naming the limit: its empty
// tree says nothing of what it declares. The same manifest read in time is a package as ever.
TEST(SwiftPackageDecoder, AParseThatRunsPastItsTimeLimitFailsAsTooComplex) {
    using std::chrono::milliseconds;
    const std::pair<std::string, std::string> endless[] = {
        // Found by fuzzing: the parser's error recovery never ends on it.
        {"{l f=   _/pen_rangep sl*p{p\n", "too complex to parse within 50 milliseconds"},
        {"let package = Package(name: \"A\")\n{l f=   _/pen_rangep sl*p{p\n",
         "too complex to parse within 50 milliseconds"},
    };
    for (const auto& [text, message] : endless) {
        SCOPED_TRACE(text);
        try {
            const Package p = SwiftPackageDecoder::decodeBytes(text, milliseconds(50));
            ADD_FAILURE() << "read a package named \"" << p.name << "\"";
        } catch (const SwiftPackageDecoder::Error& e) {
            EXPECT_EQ(e, SwiftPackageDecoder::Error(SwiftPackageDecoder::Error::tooComplex));
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    EXPECT_STREQ(SwiftPackageDecoder::Error::tooComplexToParse(SwiftPackageDecoder::kParseTimeLimit).what(),
                 "too complex to parse within 2 seconds");
    EXPECT_EQ(SwiftPackageDecoder::decodeBytes("let package = Package(name: \"A\")\n", milliseconds(2000)).name,
              "A");
}

// A manifest that is a FIFO, a link to a device or past its bound fails with the reading error, at once.
using SwiftPackageDecoderFiles = files::testing::FolderFixture;

TEST_F(SwiftPackageDecoderFiles, AManifestThatIsNoRegularFileOrTooLargeFailsToRead) {
    const files::Path manifest = root_ / "Package.swift";
    for (const auto& [name, kind] : files::testing::kUnreadableCases) {
        SCOPED_TRACE(name);
        files::testing::placeUnreadable(manifest, kind, SwiftPackageDecoder::kManifestReadLimit);
        files::testing::finishesWithin(std::chrono::seconds(10), name, [&, kind = kind] {
            try {
                SwiftPackageDecoder::decode(manifest);
                ADD_FAILURE() << "no error";
            } catch (const std::system_error& e) {
                EXPECT_EQ(e.code().value(), kind == files::testing::Unreadable::PastBound ? EFBIG : EINVAL);
                EXPECT_EQ(std::string(e.what()).rfind(manifest.string() + ": ", 0), 0u) << e.what();
            }
        });
    }
}

} // namespace
