// Breakpoint lists: reading defaults and flags, failures, the written layout, and the corpus.
#include "project-file/bundle/breakpoint_list.h"
#include "project-file/bundle/tests/corpus_differences.h"
#include "project-file/bundle/tests/temp_folder.h"
#include "project-file/core/errors.h"

#include <map>

using namespace loomfile;
using files::Path;
using loomfile::testing::errorOf;
using BreakpointProxy = XCBreakpointList::BreakpointProxy;
using BreakpointContent = BreakpointProxy::BreakpointContent;
using BreakpointActionProxy = BreakpointContent::BreakpointActionProxy;
using ActionContent = BreakpointActionProxy::ActionContent;
using BreakpointLocationProxy = BreakpointContent::BreakpointLocationProxy;

namespace {

class BreakpointListTest : public loomfile::testing::TempFolder {
protected:
    // Writes the body after an XML declaration line into Breakpoints_v2.xcbkptlist with put, then
    // builds the list from the returned path, so every test goes through file reading and not only
    // through parsing.
    XCBreakpointList readText(const std::string& body) {
        return XCBreakpointList(
            put("Breakpoints_v2.xcbkptlist", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body));
    }
    // Wraps the given BreakpointProxy elements in a Bucket with type "1" and version "2.0" and a
    // Breakpoints element, the structure under which breakpoints are read.
    static std::string bucket(const std::string& breakpoints) {
        return "<Bucket type = \"1\" version = \"2.0\"><Breakpoints>" + breakpoints +
               "</Breakpoints></Bucket>";
    }
};

// One full file breakpoint and one bare exception breakpoint: what is read from each, and the
// exact text written back.
TEST_F(BreakpointListTest, ReadsContentsActionsAndLocations) {
    const XCBreakpointList list = readText(
        bucket("<BreakpointProxy BreakpointExtensionID = \"Xcode.Breakpoint.FileBreakpoint\">"
               "  <BreakpointContent uuid = \"U\" shouldBeEnabled = \"Yes\" ignoreCount = \"2\""
               "     continueAfterRunningActions = \"YES\" filePath = \"A.swift\" timestampString = \"1.5\""
               "     startingColumnNumber = \"9\" endingColumnNumber = \"10\" startingLineNumber = \"3\""
               "     endingLineNumber = \"4\" landmarkName = \"f()\" condition = \"x &gt; 1\">"
               "    <Actions>"
               "      <BreakpointActionProxy ActionExtensionID = \"Xcode.BreakpointAction.Log\">"
               "        <ActionContent message = \"hit\" conveyanceType = \"0\" waitUntilDone = \"Yes\"/>"
               "      </BreakpointActionProxy>"
               "      <BreakpointActionProxy ActionExtensionID = \"Xcode.BreakpointAction.ShellCommand\">"
               "        <ActionContent command = \"/bin/echo\" waitUntilDone = \"YES\"/>"
               "      </BreakpointActionProxy>"
               "    </Actions>"
               "    <Locations><BreakpointLocationProxy><Location uuid = \"L\"/></BreakpointLocationProxy>"
               "      <BreakpointLocationProxy/></Locations>"
               "  </BreakpointContent>"
               "</BreakpointProxy>"
               "<BreakpointProxy BreakpointExtensionID = \"Xcode.Breakpoint.ExceptionBreakpoint\"/>"));
    // The Bucket's type and version are kept as optional strings, not as numbers.
    EXPECT_EQ(list.type, std::optional<std::string>("1"));
    EXPECT_EQ(list.version, std::optional<std::string>("2.0"));
    ASSERT_EQ(list.breakpoints.size(), 2u);
    const BreakpointContent& content = list.breakpoints[0].breakpointContent;
    EXPECT_EQ(list.breakpoints[0].breakpointExtensionID, BreakpointExtensionID::file);
    EXPECT_TRUE(content.enabled);
    // ignoreCount stays the string "2"; it is not converted to a number.
    EXPECT_EQ(content.ignoreCount, "2");
    EXPECT_FALSE(content.continueAfterRunningActions); // only "Yes" is true here
    // The entity "&gt;" is unescaped to ">" on read, and the expected text below shows it escaped
    // again on write.
    EXPECT_EQ(content.condition, std::optional<std::string>("x > 1"));
    ASSERT_EQ(content.actions.size(), 2u);
    // The Log action has waitUntilDone = "Yes", which does not match the capitalised word this
    // flag needs, so it reads false; the expected text shows it written back as "NO".
    EXPECT_EQ(content.actions[0].actionContent.waitUntilDone,
              std::optional<bool>(false)); // only "YES" is true here
    EXPECT_EQ(content.actions[1].actionContent.waitUntilDone, std::optional<bool>(true));
    // Both location proxies are counted, the one holding a Location child and the empty one; the
    // expected text shows that neither keeps any content.
    EXPECT_EQ(content.locations.size(), 2u);
    // No "BreakpointContent": a disabled breakpoint with ignore count "0" and nothing else.
    EXPECT_EQ(list.breakpoints[1].breakpointContent, BreakpointContent());
    // The default ignore count is "0" even though no BreakpointContent element was present.
    EXPECT_EQ(list.breakpoints[1].breakpointContent.ignoreCount, "0");

    // Each attribute goes on its own line, three more spaces per level. BreakpointContent writes
    // shouldBeEnabled, ignoreCount and continueAfterRunningActions first and the rest by name, so
    // condition comes before endingColumnNumber. uuid, landmarkName and the Location child are
    // dropped. The ActionContent rows follow the same rule (message, conveyanceType, then
    // waitUntilDone). Empty Actions and Locations are still written for the bare breakpoint, along
    // with its three defaulted attributes.
    EXPECT_EQ(list.xmlText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Bucket\n   type = \"1\"\n   version = \"2.0\">\n"
              "   <Breakpoints>\n"
              "      <BreakpointProxy\n"
              "         BreakpointExtensionID = \"Xcode.Breakpoint.FileBreakpoint\">\n"
              "         <BreakpointContent\n"
              "            shouldBeEnabled = \"Yes\"\n"
              "            ignoreCount = \"2\"\n"
              "            continueAfterRunningActions = \"No\"\n"
              "            condition = \"x &gt; 1\"\n"
              "            endingColumnNumber = \"10\"\n"
              "            endingLineNumber = \"4\"\n"
              "            filePath = \"A.swift\"\n"
              "            startingColumnNumber = \"9\"\n"
              "            startingLineNumber = \"3\"\n"
              "            timestampString = \"1.5\">\n"
              "            <Actions>\n"
              "               <BreakpointActionProxy\n"
              "                  ActionExtensionID = \"Xcode.BreakpointAction.Log\">\n"
              "                  <ActionContent\n"
              "                     message = \"hit\"\n"
              "                     conveyanceType = \"0\"\n"
              "                     waitUntilDone = \"NO\">\n"
              "                  </ActionContent>\n"
              "               </BreakpointActionProxy>\n"
              "               <BreakpointActionProxy\n"
              "                  ActionExtensionID = \"Xcode.BreakpointAction.ShellCommand\">\n"
              "                  <ActionContent\n"
              "                     command = \"/bin/echo\"\n"
              "                     waitUntilDone = \"YES\">\n"
              "                  </ActionContent>\n"
              "               </BreakpointActionProxy>\n"
              "            </Actions>\n"
              "            <Locations>\n"
              "               <BreakpointLocationProxy>\n"
              "               </BreakpointLocationProxy>\n"
              "               <BreakpointLocationProxy>\n"
              "               </BreakpointLocationProxy>\n"
              "            </Locations>\n"
              "         </BreakpointContent>\n"
              "      </BreakpointProxy>\n"
              "      <BreakpointProxy\n"
              "         BreakpointExtensionID = \"Xcode.Breakpoint.ExceptionBreakpoint\">\n"
              "         <BreakpointContent\n"
              "            shouldBeEnabled = \"No\"\n"
              "            ignoreCount = \"0\"\n"
              "            continueAfterRunningActions = \"No\">\n"
              "            <Actions>\n"
              "            </Actions>\n"
              "            <Locations>\n"
              "            </Locations>\n"
              "         </BreakpointContent>\n"
              "      </BreakpointProxy>\n"
              "   </Breakpoints>\n"
              "</Bucket>\n");
}

// An unknown root, a Bucket without Breakpoints, and an empty Breakpoints each read as an empty
// list with no type instead of failing.
TEST_F(BreakpointListTest, MissingStructureReadsAsAnEmptyList) {
    for (const char* body : {"<Other/>", "<Bucket/>", "<Bucket><Breakpoints/></Bucket>"}) {
        SCOPED_TRACE(body);
        const XCBreakpointList list = readText(body);
        EXPECT_TRUE(list.breakpoints.empty());
        EXPECT_EQ(list.type, std::nullopt);
    }
    // With no type and no version, the Bucket is written with no attributes but still holds an
    // empty Breakpoints element.
    EXPECT_EQ(XCBreakpointList(std::nullopt, std::nullopt, {}).xmlText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Bucket>\n   <Breakpoints>\n   "
              "</Breakpoints>\n</Bucket>\n");
}

TEST_F(BreakpointListTest, KindsMustBeExactOrTheWholeReadFails) {
    const std::string good =
        "<BreakpointProxy BreakpointExtensionID = \"Xcode.Breakpoint.SymbolicBreakpoint\"/>";
    // Each case pairs breakpoint XML with the exact message expected from reading it; the valid
    // symbolic breakpoint placed first shows that one bad proxy fails the whole read.
    struct Case {
        std::string breakpoints;
        const char* message;
    } cases[] = {
        {good + "<BreakpointProxy BreakpointExtensionID = \"xcode.breakpoint.FileBreakpoint\"/>",
         "Property BreakpointExtensionID missing"},
        {good + "<BreakpointProxy/>", "Property BreakpointExtensionID missing"},
        {good + "<BreakpointProxy other = \"x\"/>", "Property BreakpointExtensionID missing"},
        {"<BreakpointProxy BreakpointExtensionID = "
         "\"Xcode.Breakpoint.FileBreakpoint\"><BreakpointContent><Actions>"
         "<BreakpointActionProxy ActionExtensionID = \"Xcode.BreakpointAction.Beep\"/></Actions>"
         "</BreakpointContent></BreakpointProxy>",
         "Property ActionExtensionID missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.breakpoints);
        EXPECT_EQ(errorOf([&] { readText(bucket(c.breakpoints)); }), c.message);
    }
    // A missing file gives a message that names the file and the path, not a parse error.
    EXPECT_EQ(errorOf([&] { XCBreakpointList(root / "none"); }),
              "Breakpoints_v2.xcbkptlist couldn't be found at path " + (root / "none").string());
    // Malformed XML reaches the caller as the XML parser's own exception type.
    EXPECT_THROW(readText("<Bucket"), xml::ParseError);
    // Converting a kind to its raw text and back gives the same kind.
    for (BreakpointExtensionID kind : {BreakpointExtensionID::file, BreakpointExtensionID::ideTestFailure})
        EXPECT_EQ(breakpointExtensionIDFromRawValue(rawValue(kind)), kind);
    // Action kinds from raw text are case-sensitive too: lower-case "sound" gives nullopt.
    EXPECT_EQ(actionExtensionIDFromRawValue("Xcode.BreakpointAction.Sound"), ActionExtensionID::sound);
    EXPECT_EQ(actionExtensionIDFromRawValue("Xcode.BreakpointAction.sound"), std::nullopt);
}

TEST_F(BreakpointListTest, AddingCopiesAndWritingReadsBackEqual) {
    // A list with type "1", no version and no breakpoints; it is const, so add must return a new
    // list.
    const XCBreakpointList list("1", std::nullopt, {});
    // A symbolic breakpoint with one debugger-command action and two empty locations; the
    // constructor's arguments are positional.
    const BreakpointProxy breakpoint(
        BreakpointExtensionID::symbolic,
        BreakpointContent(
            true, "0", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            std::nullopt, "1", "objc_exception_throw", "libobjc", "0", "0", "a == b",
            {BreakpointActionProxy(ActionExtensionID::debuggerCommand,
                                   ActionContent("po self", std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, std::nullopt, std::nullopt, std::nullopt))},
            {BreakpointLocationProxy(), BreakpointLocationProxy()}));
    // add leaves list unchanged and returns a copy with the breakpoint appended and the same type.
    const XCBreakpointList added = list.add(breakpoint);
    EXPECT_TRUE(list.breakpoints.empty());
    ASSERT_EQ(added.breakpoints.size(), 1u);
    EXPECT_EQ(added.breakpoints.back(), breakpoint);
    EXPECT_EQ(added.type, list.type);

    // path only joins the folder with the fixed file name and creates nothing, so the parent
    // folder is made before the write.
    const Path file = XCBreakpointList::path(root / "xcdebugger");
    EXPECT_EQ(file.string(), (root / "xcdebugger" / "Breakpoints_v2.xcbkptlist").string());
    file.parent().mkpath();
    // Reading the written file back gives a list equal to the one in memory.
    XCBreakpointList(added).write(file, true);
    EXPECT_EQ(XCBreakpointList(file), added);

    // Contents that differ in one field, or in the number of locations, are unequal.
    BreakpointProxy other = breakpoint;
    // Resetting only the module makes the lists unequal, so equality looks at each optional field.
    other.breakpointContent.module.reset();
    EXPECT_NE(list.add(other), added);
    other = breakpoint;
    // Dropping one of two empty locations also breaks equality, so the number of locations counts
    // even though locations carry no data.
    other.breakpointContent.locations.pop_back();
    EXPECT_NE(list.add(other), added);

    // A failed write leaves the old file whole; a folder in the file's place stays.
    EXPECT_THROW(XCBreakpointList(list).write(root / "missing" / "x.xcbkptlist", true), std::system_error);
    // A folder standing where the file should go makes the write throw, and the folder and its
    // content survive.
    put("folder.xcbkptlist/keep", "x");
    EXPECT_THROW(XCBreakpointList(list).write(root / "folder.xcbkptlist", true), std::system_error);
    EXPECT_TRUE((root / "folder.xcbkptlist" / "keep").exists());
    // The file written earlier is unchanged by the two failed writes.
    EXPECT_EQ(XCBreakpointList(file), added);
}

// Every breakpoint list of the corpus reads; written back, it gives what the format's rules leave of
// the original, and each difference from the original bytes is named by its rule.
TEST_F(BreakpointListTest, CorpusListsWriteBackByTheRules) {
    // Collects every .xcbkptlist file of the breakpoints corpus; with none the test is skipped,
    // not failed.
    const std::vector<Path> files = loomfile::testing::corpusFiles("breakpoints", ".xcbkptlist");
    if (files.empty())
        GTEST_SKIP() << "corpus not present";
    // Counts per verdict; std::map keeps the printed summary sorted by verdict text.
    std::map<std::string, std::size_t> verdicts;
    for (const Path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string original = file.read();
        const XCBreakpointList list(file);
        const std::string written = list.xmlText();
        // The expected text is built from the original XML alone by normalisedBreakpointList,
        // apart from the reader and writer under test.
        const loomfile::testing::NormalisedBreakpoints expected =
            loomfile::testing::normalisedBreakpointList(original);
        EXPECT_EQ(written, expected.text);
        // The output matches the original bytes exactly when the normaliser found no rule that
        // changes them, so every difference must be explained by a named reason.
        EXPECT_EQ(written == original, expected.reasons.empty());
        if (written == original)
            ++verdicts["identical"];
        // One file may add to several reason counts; a file that differs never counts as
        // identical.
        for (const std::string& reason : expected.reasons)
            ++verdicts["differs: " + reason];
        // Reading the written text back gives an equal list, so a second round trip changes
        // nothing.
        EXPECT_EQ(XCBreakpointList(put("again.xcbkptlist", written)), list);
    }
    // Prints each verdict with its count, right-aligned in three columns.
    for (const auto& [verdict, count] : verdicts)
        std::printf("  %3zu  %s\n", count, verdict.c_str());
}

} // namespace
