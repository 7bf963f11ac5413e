// Configuration files: setting lines, includes and their resolution, flattening, writing, the corpus.
#include "platform/fs/testing/unreadable_files.h"
#include "project-file/bundle/errors.h"
#include "project-file/bundle/tests/temp_folder.h"
#include "project-file/bundle/xcconfig.h"
#include "project-file/core/errors.h"

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>

using namespace loomfile;
using files::Path;
using loomfile::testing::errorOf;

namespace {

class XCConfigTest : public loomfile::testing::TempFolder {
protected:
    XCConfig read(const std::string& name, std::optional<Path> projectPath = std::nullopt) {
        return XCConfig(root / name, projectPath);
    }
    static std::vector<std::string> keys(const plist::Dictionary& d) {
        std::vector<std::string> out;
        for (const auto& entry : d)
            out.push_back(entry.first);
        return out;
    }
    static std::string valueOf(const plist::Dictionary& d, const std::string& key) {
        const plist::Value* v = d.find(key);
        return v && v->asString() ? *v->asString() : "<none>";
    }
};

TEST_F(XCConfigTest, SettingLinesFollowTheLinePattern) {
    struct Case {
        const char* line;
        const char* key; // null: the line sets nothing
        const char* value;
    } cases[] = {
        {"A = \"quoted value\"", "A", "\"quoted value\""},
        {"A = value;", "A", "value"},
        {"A = value ;  ", "A", "value"},
        {"A = value // comment", "A", "value"},
        {"URL = https://example.com/x", "URL", "https:"},
        {"A=", "A", ""},
        {"A = x\r", "A", "x"},
        {"OTHER[sdk=iphoneos*][arch=*] = -ObjC", "OTHER[sdk=iphoneos*][arch=*]", "-ObjC"},
        {"A=B=C", "A=B", "C"},
        {"A = $(inherited) -DX", "A", "$(inherited) -DX"},
        {"  A = indented", nullptr, nullptr},
        {"// A = commented", nullptr, nullptr},
        {"A-B = dash", nullptr, nullptr},
        {"no equals sign", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        put("a.xcconfig", std::string(c.line) + "\n");
        const XCConfig config = read("a.xcconfig");
        if (!c.key) {
            EXPECT_TRUE(config.buildSettings.empty());
            continue;
        }
        ASSERT_EQ(config.buildSettings.size(), 1u);
        EXPECT_EQ(keys(config.buildSettings).front(), c.key);
        EXPECT_EQ(valueOf(config.buildSettings, c.key), c.value);
    }
}

TEST_F(XCConfigTest, LaterLineWinsAndKeysKeepTheirFirstPlace) {
    put("a.xcconfig", "B = 1\nA = 2\nB = 3\n");
    const XCConfig config = read("a.xcconfig");
    EXPECT_EQ(keys(config.buildSettings), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(valueOf(config.buildSettings, "B"), "3");
    // The same file always writes the same bytes, in first-appearance order.
    EXPECT_EQ(config.text(), "\n\nB = 3\nA = 2\n\n");
}

TEST_F(XCConfigTest, TrailingBackslashContinuesASetting) {
    put("a.xcconfig", "FLAGS = $(inherited) \\\r\n  -one \\\n  -two\nNEXT = x\n// c \\\nLOST = no\n"
                      "WIN = C:\\\nAFTER = y \\");
    const XCConfig config = read("a.xcconfig");
    EXPECT_EQ(valueOf(config.buildSettings, "FLAGS"), "$(inherited)   -one   -two");
    EXPECT_EQ(valueOf(config.buildSettings, "NEXT"), "x");
    // A comment's trailing backslash continues nothing, nor does one without white space before it.
    EXPECT_EQ(valueOf(config.buildSettings, "LOST"), "no");
    EXPECT_EQ(valueOf(config.buildSettings, "WIN"), "C:\\");
    // On the last line the mark has nothing to join.
    EXPECT_EQ(valueOf(config.buildSettings, "AFTER"), "y");
}

TEST_F(XCConfigTest, EverySettingWrittenReadsBackAsItself) {
    // Values that end in a semicolon or a backslash get the ending semicolon that reading drops.
    put("a.xcconfig", "SEMI = x;;\nMARK = y \\ // comment\nWIN = C:\\\nPLAIN = z\n"
                      "INCLUDES = a #include \"Other.xcconfig\"\n");
    put("Other.xcconfig", "OTHER = 1\n");
    XCConfig config = read("a.xcconfig");
    EXPECT_EQ(valueOf(config.buildSettings, "SEMI"), "x;");
    EXPECT_EQ(valueOf(config.buildSettings, "MARK"), "y \\");
    // A setting line is no include line, whatever its value holds.
    EXPECT_TRUE(config.includes.empty());
    EXPECT_TRUE(config.keptIncludeLines.empty());
    EXPECT_EQ(config.text(), "\n\nSEMI = x;;\nMARK = y \\;\nWIN = C:\\;\nPLAIN = z\n"
                             "INCLUDES = a #include \"Other.xcconfig\"\n\n");
    config.write(root / "b.xcconfig", true);
    const XCConfig again = read("b.xcconfig");
    EXPECT_EQ(again, config);
    EXPECT_EQ(again.text(), config.text());
}

TEST_F(XCConfigTest, IncludesResolveBesideTheFileThenBesideTheProject) {
    put("configs/Base.xcconfig", "BASE = 1\n");
    put("project/Shared.xcconfig", "SHARED = 2\n");
    put("configs/App.xcconfig", "#include \"Base.xcconfig\"\n"
                                "#INCLUDE \"Shared.xcconfig\" // found through the project\n"
                                "#include \"Missing.xcconfig\"\n"
                                "OWN = 3\n");
    const XCConfig config = read("configs/App.xcconfig", root / "project" / "App.xcodeproj");
    ASSERT_EQ(config.includes.size(), 2u);
    EXPECT_EQ(config.includes[0].include.string(), "Base.xcconfig");
    EXPECT_EQ(config.includes[1].include.string(), "Shared.xcconfig"); // the name as written
    EXPECT_EQ(valueOf(config.includes[1].config->buildSettings, "SHARED"), "2");
    EXPECT_EQ(valueOf(config.buildSettings, "OWN"), "3");

    // Without a project path the second include is not found either; the rest still loads.
    const XCConfig alone = read("configs/App.xcconfig");
    ASSERT_EQ(alone.includes.size(), 1u);
    EXPECT_EQ(valueOf(alone.buildSettings, "OWN"), "3");
}

TEST_F(XCConfigTest, EveryIncludeLineIsWrittenBackInPlace) {
    put("Base.xcconfig", "BASE = 1\n");
    put("Local.xcconfig", "LOCAL = 1\n");
    put("Commented.xcconfig", "COMMENTED = 1\n");
    put("App.xcconfig", "#include? \"Optional-Missing.xcconfig\"\n"
                        "#include \"Base.xcconfig\"\n"
                        "#include \"$(SRCROOT)/Variable.xcconfig\"\n"
                        "// #include \"Commented.xcconfig\"\n"
                        "#include? \"Local.xcconfig\"\n"
                        "#include \"<DEVELOPER_DIR>/Makefiles/BSD.xcconfig\"\n"
                        "A = 1\n");
    XCConfig config = read("App.xcconfig");
    ASSERT_EQ(config.includes.size(), 2u);
    EXPECT_FALSE(config.includes[0].optional);
    EXPECT_TRUE(config.includes[1].optional);
    // A commented-out include is not followed: nothing of it reaches the settings.
    EXPECT_EQ(config.flattenedBuildSettings().find("COMMENTED"), nullptr);
    EXPECT_EQ(valueOf(config.flattenedBuildSettings(), "LOCAL"), "1");
    const std::string expected = "#include? \"Optional-Missing.xcconfig\"\n"
                                 "#include \"Base.xcconfig\"\n"
                                 "#include \"$(SRCROOT)/Variable.xcconfig\"\n"
                                 "// #include \"Commented.xcconfig\"\n"
                                 "#include? \"Local.xcconfig\"\n"
                                 "#include \"<DEVELOPER_DIR>/Makefiles/BSD.xcconfig\"\n"
                                 "\n\nA = 1\n\n";
    EXPECT_EQ(config.text(), expected);
    config.write(root / "Written.xcconfig", true);
    EXPECT_EQ((root / "Written.xcconfig").read(), expected);
    EXPECT_EQ(read("Written.xcconfig"), config);
}

TEST_F(XCConfigTest, AnAbsoluteIncludeIsUsedAsItIs) {
    const Path elsewhere = put("elsewhere/Abs.xcconfig", "ABS = 1\n");
    put("dir/App.xcconfig", "#include \"" + elsewhere.string() + "\"\n");
    const XCConfig config = read("dir/App.xcconfig");
    ASSERT_EQ(config.includes.size(), 1u);
    EXPECT_EQ(config.includes[0].include, elsewhere);
}

TEST_F(XCConfigTest, IncludeCyclesStopAtTheFileAlreadyBeingRead) {
    put("Self.xcconfig", "#include \"Self.xcconfig\"\nS = 1\n");
    const XCConfig self = read("Self.xcconfig");
    EXPECT_TRUE(self.includes.empty());
    ASSERT_EQ(self.keptIncludeLines.size(), 1u);

    put("A.xcconfig", "#include \"B.xcconfig\"\nA = a\n");
    put("B.xcconfig", "#include \"sub/../A.xcconfig\"\nB = b\n");
    std::filesystem::create_directory((root / "sub").native());
    const XCConfig a = read("A.xcconfig");
    ASSERT_EQ(a.includes.size(), 1u);
    EXPECT_TRUE(a.includes[0].config->includes.empty()); // B's way back to A is not followed
    EXPECT_EQ(a.includes[0].config->keptIncludeLines.size(), 1u);
    EXPECT_EQ(keys(a.flattenedBuildSettings()), (std::vector<std::string>{"A", "B"}));

    // The same file included twice side by side is no cycle.
    put("Twice.xcconfig", "#include \"Leaf.xcconfig\"\n#include \"Leaf.xcconfig\"\n");
    put("Leaf.xcconfig", "L = 1\n");
    EXPECT_EQ(read("Twice.xcconfig").includes.size(), 2u);
}

/// A configuration tree as text: its own settings, then each include's name and tree, then the number
/// of include lines not followed.
std::string treeText(const XCConfig& config) {
    std::string out = "{";
    for (const auto& [key, value] : config.buildSettings)
        out += key + "=" + (value.asString() ? *value.asString() : "?") + ";";
    for (const XCConfig::Include& include : config.includes)
        out += include.include.string() + ":" + (include.config ? treeText(*include.config) : "none");
    return out + "kept" + std::to_string(config.keptIncludeLines.size()) + "}";
}

// A file included several times in one read is parsed once, and what the read gives is what reading
// each include anew gives: small random include graphs with repeats, cycles, files named by two
// spellings and missing files are read and checked against a plain model of that reading.
TEST_F(XCConfigTest, AFileIncludedAgainGivesWhatReadingItAnewGives) {
    std::filesystem::create_directory((root / "sub").native());
    std::mt19937 random(20);
    for (int graph = 0; graph < 300; ++graph) {
        const int count = 1 + static_cast<int>(random() % 5);
        std::vector<std::vector<int>> includes(count); // -1: a missing file
        std::vector<std::vector<bool>> spelledAround(count);
        for (int file = 0; file < count; ++file) {
            const int lines = static_cast<int>(random() % 4);
            std::string text;
            for (int line = 0; line < lines; ++line) {
                const int target = static_cast<int>(random() % (count + 1)) - 1;
                const bool around = random() % 3 == 0;
                includes[file].push_back(target);
                spelledAround[file].push_back(around);
                text += std::string("#include \"") + (around ? "sub/../" : "") +
                        (target < 0 ? std::string("Missing") : "F" + std::to_string(target)) +
                        ".xcconfig\"\n";
            }
            text += "K = " + std::to_string(file) + "\nK" + std::to_string(file) + " = " +
                    std::to_string(graph) + "\n";
            put("F" + std::to_string(file) + ".xcconfig", text);
        }
        // The model: each include read anew, cut where it leads to a file being read.
        std::function<std::string(int, std::vector<int>&)> model = [&](int file, std::vector<int>& open) {
            std::string out = "{K=" + std::to_string(file) + ";K" + std::to_string(file) + "=" +
                              std::to_string(graph) + ";";
            std::size_t kept = 0;
            for (std::size_t i = 0; i < includes[file].size(); ++i) {
                const int target = includes[file][i];
                if (target < 0 || std::find(open.begin(), open.end(), target) != open.end()) {
                    ++kept;
                    continue;
                }
                open.push_back(target);
                out += std::string(spelledAround[file][i] ? "sub/../" : "") + "F" + std::to_string(target) +
                       ".xcconfig:" + model(target, open);
                open.pop_back();
            }
            return out + "kept" + std::to_string(kept) + "}";
        };
        std::vector<int> open{0};
        SCOPED_TRACE("graph " + std::to_string(graph));
        const XCConfig config = read("F0.xcconfig");
        ASSERT_EQ(treeText(config), model(0, open));
        EXPECT_EQ(config, read("F0.xcconfig"));
    }
}

// Each file includes the next one twice, 30 deep: read anew each time, that is 2^30 reads.
TEST_F(XCConfigTest, FilesEachIncludingTheNextTwiceReadAtOnce) {
    constexpr int kDepth = 30;
    for (int level = 0; level < kDepth; ++level) {
        const std::string next = "L" + std::to_string(level + 1) + ".xcconfig";
        put("L" + std::to_string(level) + ".xcconfig",
            level + 1 < kDepth ? "#include \"" + next + "\"\n#include \"" + next + "\"\nK" +
                                     std::to_string(level) + " = " + std::to_string(level) + "\n"
                               : "K" + std::to_string(level) + " = last\n");
    }
    files::testing::finishesWithin(std::chrono::seconds(20), "reading 30 levels", [&] {
        const XCConfig config = read("L0.xcconfig");
        const plist::Dictionary flat = config.flattenedBuildSettings();
        EXPECT_EQ(flat.size(), static_cast<std::size_t>(kDepth));
        EXPECT_EQ(valueOf(flat, "K29"), "last");
        EXPECT_EQ(config, read("L0.xcconfig"));
        EXPECT_EQ(config.includes[0].config, config.includes[1].config);
    });
}

// An include that is a FIFO, a link to a device or past the bound is not followed, at once; as the
// file read it fails the read with the reason.
TEST_F(XCConfigTest, IncludesThatAreNoRegularFileOrTooLargeAreNotFollowed) {
    put("Top.xcconfig", "#include \"Odd.xcconfig\"\nTOP = 1\n");
    for (const auto& [name, kind] : files::testing::kUnreadableCases) {
        SCOPED_TRACE(name);
        files::testing::placeUnreadable(root / "Odd.xcconfig", kind, XCConfig::kReadLimit, '\n');
        files::testing::finishesWithin(std::chrono::seconds(10), name, [&, kind = kind] {
            const XCConfig top = read("Top.xcconfig");
            EXPECT_TRUE(top.includes.empty());
            EXPECT_EQ(top.keptIncludeLines.size(), 1u);
            EXPECT_EQ(valueOf(top.buildSettings, "TOP"), "1");
            const std::string odd = (root / "Odd.xcconfig").string();
            EXPECT_EQ(errorOf([&] { read("Odd.xcconfig"); }),
                      kind == files::testing::Unreadable::PastBound
                          ? odd + ": larger than 4 MiB"
                          : odd + ": not a regular file but a " +
                                (kind == files::testing::Unreadable::FIFO ? "FIFO" : "character device"));
        });
    }
}

TEST_F(XCConfigTest, FlatteningGivesOwnSettingsThenLaterIncludesPrecedence) {
    put("A1.xcconfig", "K = A1\nA1 = 1\n");
    put("A.xcconfig", "#include \"A1.xcconfig\"\nK = A\n");
    put("B1.xcconfig", "K = B1\nB1 = 1\n");
    put("B2.xcconfig", "K = B2\nB2 = 1\nX = B2\n");
    put("B.xcconfig", "#include \"B1.xcconfig\"\n#include \"B2.xcconfig\"\nX = B\n");
    put("Top.xcconfig", "#include \"A.xcconfig\"\n#include \"B.xcconfig\"\nOWN = 1\n");
    const plist::Dictionary flat = read("Top.xcconfig").flattenedBuildSettings();
    // Precedence: own, B, B2, B1, A, A1.
    EXPECT_EQ(keys(flat), (std::vector<std::string>{"OWN", "X", "K", "B2", "B1", "A1"}));
    EXPECT_EQ(valueOf(flat, "K"), "B2");
    EXPECT_EQ(valueOf(flat, "X"), "B");
    put("Own.xcconfig", "#include \"A.xcconfig\"\nK = own\n");
    EXPECT_EQ(valueOf(read("Own.xcconfig").flattenedBuildSettings(), "K"), "own");
}

TEST_F(XCConfigTest, WritesItsOwnTextOnly) {
    XCConfig empty(std::vector<XCConfig::Include>{}, plist::Dictionary{});
    empty.write(root / "empty.xcconfig", false);
    EXPECT_EQ((root / "empty.xcconfig").read(), "\n\n\n");

    auto leaf = std::make_shared<XCConfig>(std::vector<XCConfig::Include>{}, plist::Dictionary{{"L", "1"}});
    XCConfig built({{Path("Leaf.xcconfig"), leaf}},
                   plist::Dictionary{{"TEXT", "\"q\""}, {"NUMBER", 3}, {"FLAG", true}});
    built.write(root / "built.xcconfig", true);
    EXPECT_EQ((root / "built.xcconfig").read(),
              "#include \"Leaf.xcconfig\"\n\n\nTEXT = \"q\"\nNUMBER = 3\nFLAG = YES\n\n");
    EXPECT_FALSE((root / "Leaf.xcconfig").exists());
}

TEST_F(XCConfigTest, ReadAndWriteFailures) {
    EXPECT_EQ(errorOf([&] { read("missing.xcconfig"); }),
              ".xcconfig file not found at " + (root / "missing.xcconfig").string());
    put("bad.xcconfig", "A = \xFF\n");
    EXPECT_THROW(read("bad.xcconfig"), std::system_error);

    // A folder where the file should go stays, and so does everything in it.
    put("folder.xcconfig/keep", "x");
    XCConfig config(std::vector<XCConfig::Include>{}, plist::Dictionary{{"A", "1"}});
    EXPECT_THROW(config.write(root / "folder.xcconfig", true), std::system_error);
    EXPECT_EQ((root / "folder.xcconfig" / "keep").read(), "x");
    // A failed write leaves the old file whole.
    put("old.xcconfig", "OLD = 1\n");
    EXPECT_THROW(config.write(root / "nofolder" / "x.xcconfig", true), std::system_error);
    EXPECT_EQ((root / "old.xcconfig").read(), "OLD = 1\n");
}

TEST_F(XCConfigTest, LongLinesReadWithoutExhaustingTheStack) {
    std::string text = "LONG = ";
    text.append(200000, 'x');
    text += " // tail\n";
    text += "#include \"";
    text.append(100000, 'y');
    text += ".xcconfig\"\n";
    put("long.xcconfig", text);
    const XCConfig config = read("long.xcconfig");
    EXPECT_EQ(valueOf(config.buildSettings, "LONG").size(), 200000u);
    EXPECT_EQ(config.keptIncludeLines.size(), 1u);
}

TEST_F(XCConfigTest, ALineBeyondThePatternsLimitsFailsTheReadByName) {
    // A value with a long run of white space inside costs the lazy setting pattern quadratic time;
    // past the engine's limit the read stops with the line rather than drop the setting.
    put("spaces.xcconfig", "B = 1\nA = x" + std::string(20000, ' ') + "y\n");
    EXPECT_EQ(errorOf([&] { read("spaces.xcconfig"); }),
              "Line 2 of " + (root / "spaces.xcconfig").string() + " cannot be read: match limit exceeded");
}

TEST_F(XCConfigTest, EqualityComparesIncludesAndSettings) {
    auto leaf = std::make_shared<XCConfig>(std::vector<XCConfig::Include>{}, plist::Dictionary{{"L", "1"}});
    auto other = std::make_shared<XCConfig>(std::vector<XCConfig::Include>{}, plist::Dictionary{{"L", "2"}});
    const XCConfig a({{Path("x.xcconfig"), leaf}}, {{"A", "1"}, {"B", "2"}});
    EXPECT_EQ(a, XCConfig({{Path("x.xcconfig"), leaf}}, {{"B", "2"}, {"A", "1"}}));
    EXPECT_NE(a, XCConfig({{Path("y.xcconfig"), leaf}}, {{"A", "1"}, {"B", "2"}}));
    EXPECT_NE(a, XCConfig({{Path("x.xcconfig"), other}}, {{"A", "1"}, {"B", "2"}}));
    EXPECT_NE(a, XCConfig(std::vector<XCConfig::Include>{}, {{"A", "1"}, {"B", "2"}}));
}

// The corpus keeps each configuration file under a flattened name; laid out again at their places
// in their repositories, the includes between them resolve as they do there.
TEST_F(XCConfigTest, CorpusFilesResolveTheirIncludes) {
    const Path corpus = loomfile::testing::corpus("xcconfig");
    if (corpus.empty())
        GTEST_SKIP() << "corpus not present";
    std::ifstream provenance((corpus.parent() / "PROVENANCE.tsv").string());
    std::map<std::string, Path> placed; // corpus file name to its laid-out path
    for (std::string line; std::getline(provenance, line);) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 4 || fields[0] != "xcconfig")
            continue;
        const Path source = corpus.parent() / fields[1];
        placed[source.lastComponent()] = put(fields[2] + "/" + fields[3], source.read());
    }
    ASSERT_FALSE(placed.empty());
    std::size_t resolved = 0, kept = 0;
    for (const auto& [name, path] : placed) {
        SCOPED_TRACE(name);
        const XCConfig config(path, std::nullopt);
        // Each include line resolves exactly when its file is beside the including one (and is not
        // commented out); every other include line is kept for writing.
        std::size_t includeLines = 0, expectedResolved = 0;
        std::istringstream lines(path.read());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t at = line.find("#include");
            const std::size_t open = line.find('"', at);
            const std::size_t close = line.rfind(".xcconfig\"");
            if (at == std::string::npos || open == std::string::npos || close == std::string::npos ||
                close < open)
                continue;
            ++includeLines;
            const std::string included = line.substr(open + 1, close + 9 - open - 1);
            if (line.substr(0, at).find("//") == std::string::npos && (path.parent() / included).exists())
                ++expectedResolved;
        }
        EXPECT_EQ(config.includes.size(), expectedResolved);
        EXPECT_EQ(config.includes.size() + config.keptIncludeLines.size(), includeLines);
        resolved += config.includes.size();
        kept += config.keptIncludeLines.size();

        // Written back and read again beside the original, the configuration is the same.
        const Path copy = path.parent() / ("roundtrip-" + path.lastComponent());
        XCConfig(config).write(copy, true);
        const XCConfig again(copy, std::nullopt);
        EXPECT_EQ(again, config);
        EXPECT_EQ(again.keptIncludeLines, config.keptIncludeLines);
        EXPECT_EQ(again.text(), config.text());
        copy.remove();
    }
    EXPECT_GT(resolved, 0u);
    EXPECT_GT(kept, 0u);
}

} // namespace
