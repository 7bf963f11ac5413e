// Tests of the scheme document: reading from a path, names, the root's attributes, writing,
// scheme folders with sub-folders, and bad input.
#include "support.h"

#include <fstream>
#include <sys/stat.h>

namespace {

using namespace schemes_test;
using loomfile::XCScheme;
using loomfile::XCSchemeError;

class SchemeFile : public TempFolder {
protected:
    // Creates any missing parent folders first, so names with "/" such as ".git/C.xcscheme" become
    // files in sub-folders.
    files::Path put(const std::string& name, const std::string& text) {
        const files::Path path = folder_ / name;
        path.parent().mkpath();
        path.write(text);
        return path;
    }
};

// A Scheme root with no attributes and no children.
const std::string kEmptyScheme = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scheme>\n</Scheme>\n";

TEST_F(SchemeFile, EmptyRootReadsSixDefaultActionsAndWritesThemAll) {
    // The name is the file name without its extension.
    const XCScheme scheme(put("App.xcscheme", kEmptyScheme));
    EXPECT_EQ(scheme.name, "App");
    EXPECT_EQ(scheme.lastUpgradeVersion, std::nullopt);
    EXPECT_EQ(scheme.wasCreatedForAppExtension, std::nullopt);
    ASSERT_TRUE(scheme.testAction && scheme.archiveAction && scheme.analyzeAction);
    // Actions absent from the file take defaults: Debug for testing and Release for archiving.
    EXPECT_EQ(scheme.testAction->buildConfiguration, "Debug");
    EXPECT_EQ(scheme.archiveAction->buildConfiguration, "Release");
    const std::string text = scheme.fileText();
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scheme>\n   <BuildAction\n"));
    std::size_t at = 0;
    for (const char* action : {"<BuildAction", "<TestAction", "<LaunchAction", "<ProfileAction",
                               "<AnalyzeAction", "<ArchiveAction"}) {
        // Each search starts where the last action was found, which checks the order. The "\n   "
        // prefix pins every action one level under Scheme. After a miss, `at` is npos, so every
        // later search also misses.
        const std::size_t found = text.find(std::string("\n   ") + action, at);
        EXPECT_NE(found, std::string::npos) << action;
        at = found;
    }
    EXPECT_TRUE(text.ends_with("   </ArchiveAction>\n</Scheme>\n"));
}

TEST_F(SchemeFile, RootAttributesReadAsTheirRulesAndWriteInTheRowOrder) {
    // Spaces around "=" are accepted, and the lowercase "yes" reads as false.
    const XCScheme scheme(put("A.xcscheme", "<Scheme version = \"1.7\" wasCreatedForAppExtension = \"yes\" "
                                            "LastUpgradeVersion = \"1500\"/>"));
    EXPECT_EQ(scheme.wasCreatedForAppExtension, false);
    const std::string text = scheme.fileText();
    // The attributes are written in a fixed order whatever their order in the input, and false is
    // written as "NO".
    EXPECT_NE(text.find("<Scheme\n   LastUpgradeVersion = \"1500\"\n   wasCreatedForAppExtension = \"NO\"\n"
                        "   version = \"1.7\">\n"),
              std::string::npos);
}

TEST_F(SchemeFile, NamesComeFromTheFileName) {
    // Only the last extension is removed, and it need not be ".xcscheme".
    EXPECT_EQ(XCScheme(put("My.App.xcscheme", kEmptyScheme)).name, "My.App");
    EXPECT_EQ(XCScheme(put("Build.xml", kEmptyScheme)).name, "Build");
    const files::Path missing = folder_ / "Gone.xcscheme";
    EXPECT_EQ(errorOf([&] { XCScheme{missing}; }), ".xcscheme couldn't be found at path " + missing.string());
}

TEST_F(SchemeFile, BadInputFailsWithAClearError) {
    // BuildAction is never closed, so the parser reports the mismatch at the closing Scheme tag.
    const files::Path notXML = put("Broken.xcscheme", "<Scheme>\n   <BuildAction>\n</Scheme>\n");
    EXPECT_EQ(errorOf([&] { XCScheme{notXML}; }),
              "The XML document is not well formed: Start-end tags mismatch at line 3, column 3");
    const files::Path other =
        put("Other.xcscheme", "<?xml version=\"1.0\"?>\n<Workspace version = \"1.0\"/>\n");
    EXPECT_EQ(errorOf([&] { XCScheme{other}; }), ".xcscheme at path " + other.string() +
                                                     " is not a scheme: its root element is \"Workspace\", "
                                                     "not \"Scheme\"");
    const files::Path missing =
        put("Missing.xcscheme", "<Scheme><TestAction><Testables><TestableReference>"
                                "<BuildableReference BuildableIdentifier='p' BuildableName='n'/>"
                                "</TestableReference></Testables></TestAction></Scheme>");
    // A try block is used instead of errorOf so the typed error value can be compared, not only
    // its text.
    try {
        XCScheme{missing};
        FAIL() << "read";
    } catch (const XCSchemeError& error) {
        EXPECT_EQ(error, XCSchemeError::missing("ReferencedContainer"));
        EXPECT_EQ(error.description(), "Property ReferencedContainer missing");
    }
}

TEST_F(SchemeFile, WritingReplacesTheFileWholeAndAFailedWriteLeavesWhatWasThere) {
    // The old content is not a scheme; the write must replace it all, not merge with it.
    const files::Path path = put("App.xcscheme", "old content");
    // The arguments are name, LastUpgradeVersion, version, the six actions in file order, and
    // wasCreatedForAppExtension.
    XCScheme scheme("App", "1500", "1.3", XCScheme::BuildAction(), XCScheme::TestAction(),
                    XCScheme::LaunchAction(), XCScheme::ProfileAction(), XCScheme::AnalyzeAction(),
                    XCScheme::ArchiveAction(), true);
    scheme.write(path, /*override=*/false);
    EXPECT_EQ(path.read(), scheme.fileText());
    EXPECT_EQ(XCScheme(path), scheme);

    // A folder stands where the file should go: the write fails and the folder keeps its content.
    const files::Path folder = folder_ / "Folder.xcscheme";
    put("Folder.xcscheme/keep", "kept");
    // A folder in the way makes the write fail, and its content stays.
    EXPECT_THROW(scheme.write(folder, /*override=*/true), std::system_error);
    EXPECT_EQ((folder / "keep").read(), "kept");
    // Missing parent folders are not created, so the write fails.
    EXPECT_THROW(scheme.write(folder_ / "no" / "such" / "App.xcscheme", true), std::system_error);
    // No temporary file stays behind.
    for (const files::Path& child : folder_.children())
        EXPECT_FALSE(child.lastComponent().starts_with(".")) << child.string();
}

// A scheme whose name holds "/" sits in a sub-folder of its schemes folder.
TEST_F(SchemeFile, SchemesInSubFoldersKeepTheirNamesAndGoBackWhereTheyCame) {
    put("B.xcscheme", kEmptyScheme);
    // The "/" makes put create a folder "Lumberjack (OS X" holding " iOS 8+).xcscheme".
    put("Lumberjack (OS X/ iOS 8+).xcscheme", kEmptyScheme);
    put("A.xcscheme", kEmptyScheme);
    // The hidden file, the scheme under ".git" and the plist are not listed.
    put(".Hidden.xcscheme", kEmptyScheme);
    put(".git/C.xcscheme", kEmptyScheme);
    put("xcschememanagement.plist", "<plist/>");
    const std::vector<files::Path> paths = XCScheme::schemePaths(folder_);
    std::vector<std::string> names;
    for (const files::Path& path : paths)
        names.push_back(XCScheme(path, folder_).name);
    // The paths come back in name order, and the nested scheme is listed with the top-level ones.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Lumberjack (OS X/ iOS 8+)"}));
    // A missing folder gives an empty list, not an error.
    EXPECT_TRUE(XCScheme::schemePaths(folder_ / "absent").empty());

    const files::Path copy = folder_ / "copy";
    // Index 2 relies on the name order checked above.
    const XCScheme nested(paths[2], folder_);
    // The sub-folder is recreated under the target folder.
    nested.writeInFolder(copy, /*override=*/true);
    EXPECT_EQ((copy / "Lumberjack (OS X" / " iOS 8+).xcscheme").read(), nested.fileText());
    EXPECT_EQ(XCScheme(nested.path(copy), copy), nested);

    // Names that are empty or absolute, or that have empty, "." or ".." components, cannot map to
    // a path inside the folder, so path() throws.
    for (const std::string name : {"", "../Up", "/abs", "a//b", "a/./b", "dir/"}) {
        const XCScheme bad(name, {}, {});
        EXPECT_THROW(bad.path(copy), std::invalid_argument) << name;
    }
}

TEST(Scheme, EqualityComparesEveryProperty) {
    XCScheme a("A", {}, {}), b("A", {}, {});
    EXPECT_EQ(a, b);
    b.name = "B";
    EXPECT_NE(a, b);
    b.name = "A";
    // A changed action alone makes two schemes unequal.
    b.analyzeAction = XCScheme::AnalyzeAction("Release");
    EXPECT_NE(a, b);
    a.analyzeAction = XCScheme::AnalyzeAction("Release");
    EXPECT_EQ(a, b);
    // false and absent count as different values.
    a.wasCreatedForAppExtension = false;
    EXPECT_NE(a, b);
}

} // namespace
