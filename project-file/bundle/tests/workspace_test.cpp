// Workspaces: locations, members, reading and its failures, the written text, folders, the corpus.
#include "project-file/bundle/tests/corpus_differences.h"
#include "project-file/bundle/tests/temp_folder.h"
#include "project-file/bundle/workspace.h"
#include "project-file/core/errors.h"
#include "platform/fs/testing/folder_fixture.h"

#include <map>
#include <system_error>
#include <sys/stat.h>

using namespace loomfile;
using files::Path;
using loomfile::testing::errorOf;
using Location = XCWorkspaceDataElementLocationType;

namespace {

// The helper prepends only the XML declaration, so each test supplies the root element itself
// under whatever name it chooses.
class WorkspaceTest : public loomfile::testing::TempFolder {
protected:
    XCWorkspaceData readData(const std::string& body) {
        return XCWorkspaceData(
            put("contents.xcworkspacedata", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body));
    }
};

// Text before the first colon is the schema and the rest is the path, so "developer:a:b" keeps
// "a:b"; without a colon the whole text is both schema and path, so "group" writes back as
// "group:group" and the empty text as ":".
TEST(WorkspaceLocation, ParsesSchemaAndPathAndWritesThemBack) {
    struct Case {
        const char* text;
        Location::Kind kind;
        const char* schema;
        const char* path;
        const char* written;
    } cases[] = {
        {"group:App/App", Location::Kind::group, "group", "App/App", "group:App/App"},
        {"container:", Location::Kind::container, "container", "", "container:"},
        {"self:", Location::Kind::current, "self", "", "self:"},
        {"absolute:/x", Location::Kind::absolute, "absolute", "/x", "absolute:/x"},
        {"developer:a:b", Location::Kind::developer, "developer", "a:b", "developer:a:b"},
        {"Self:x", Location::Kind::other, "Self", "x", "Self:x"},
        {"group", Location::Kind::group, "group", "group", "group:group"},
        {"App.proj", Location::Kind::other, "App.proj", "App.proj", "App.proj:App.proj"},
        {"", Location::Kind::other, "", "", ":"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Location location(c.text);
        EXPECT_EQ(location.kind(), c.kind);
        EXPECT_EQ(location.schema(), c.schema);
        EXPECT_EQ(location.path(), c.path);
        EXPECT_EQ(location.description(), c.written);
    }
    // Parsed "self:" text and the current() factory give the same kind and path, so they compare
    // equal.
    EXPECT_EQ(Location("self:x"), Location::current("x"));
    // "Self" with a capital letter is of kind other, so it differs from current() with the same
    // path.
    EXPECT_NE(Location("Self:x"), Location::current("x"));
    // Two locations of kind other with the same schema still differ when their paths differ.
    EXPECT_NE(Location::other("a", "b"), Location::other("a", "c"));
}

// The root element's name and attributes are ignored; comments, unknown attributes and the child
// elements of a FileRef are dropped, and groups nest.
TEST_F(WorkspaceTest, ReadsMembersAtAnyDepthFromAnyRoot) {
    const XCWorkspaceData data =
        readData("<Root ignored=\"1\">\n"
                 "  <!-- a comment -->\n"
                 "  <FileRef location=\"group:A.xcodeproj\" extra=\"dropped\"><Child/></FileRef>\n"
                 "  <Group location=\"container:\" name=\"\">\n"
                 "    <Group location=\"group:Inner\">\n"
                 "      <FileRef location=\"absolute:/B.xcodeproj\"/>\n"
                 "    </Group>\n"
                 "  </Group>\n"
                 "</Root>\n");
    // The comment does not count, so only the FileRef and the outer Group remain as members.
    ASSERT_EQ(data.children.size(), 2u);
    ASSERT_NE(data.children[0].file(), nullptr);
    EXPECT_EQ(data.children[0].location(), Location::group("A.xcodeproj"));
    const XCWorkspaceDataGroup* outer = data.children[1].group();
    ASSERT_NE(outer, nullptr);
    // An empty name attribute is kept as an empty string, distinct from an absent one, and is
    // written back as name = "".
    EXPECT_EQ(outer->name, std::optional<std::string>(""));
    const XCWorkspaceDataGroup* inner = outer->children.at(0).group();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->name, std::nullopt);
    EXPECT_EQ(inner->children.at(0).location().path(), "/B.xcodeproj");

    // The written form names the root Workspace with version 1.0, indents three spaces per level,
    // puts each attribute on its own line as name = "value", and closes every element with an end
    // tag, even a FileRef without children.
    EXPECT_EQ(data.xmlText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Workspace\n"
                              "   version = \"1.0\">\n"
                              "   <FileRef\n"
                              "      location = \"group:A.xcodeproj\">\n"
                              "   </FileRef>\n"
                              "   <Group\n"
                              "      location = \"container:\"\n"
                              "      name = \"\">\n"
                              "      <Group\n"
                              "         location = \"group:Inner\">\n"
                              "         <FileRef\n"
                              "            location = \"absolute:/B.xcodeproj\">\n"
                              "         </FileRef>\n"
                              "      </Group>\n"
                              "   </Group>\n"
                              "</Workspace>\n");
    // A self-closing root reads as a workspace with no members.
    EXPECT_TRUE(readData("<Workspace/>").children.empty());
    // With no members, only the root element's opening and closing lines are written.
    EXPECT_EQ(
        XCWorkspaceData(std::vector<XCWorkspaceDataElement>{}).xmlText(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace\n   version = \"1.0\">\n</Workspace>\n");
}

TEST_F(WorkspaceTest, ReadFailuresNameTheirCause) {
    // A missing data file and a missing workspace folder give different messages, each ending in
    // the path.
    EXPECT_EQ(errorOf([&] { XCWorkspaceData(root / "none"); }),
              "Workspace not found at " + (root / "none").string());
    EXPECT_EQ(errorOf([&] { XCWorkspace(root / "none.xcworkspace"); }),
              "The project cannot be found at " + (root / "none.xcworkspace").string());
    try {
        // The first member is valid, yet an element named neither FileRef nor Group fails the
        // whole read.
        readData("<Workspace><FileRef location=\"self:\"/><Other/></Workspace>");
        FAIL() << "no error";
    } catch (const XCWorkspaceDataElement::Error& e) {
        EXPECT_EQ(e, XCWorkspaceDataElement::Error::unknownName("Other"));
    }
    // An unknown element name fails even when it is nested two groups deep.
    EXPECT_THROW(
        readData(
            "<Workspace><Group location=\"a:\"><Group location=\"b:\"><Link/></Group></Group></Workspace>"),
        XCWorkspaceDataElement::Error);
    // A FileRef without a location raises the FileRef's own error type, even inside a group.
    EXPECT_THROW(readData("<Workspace><Group location=\"a:\"><FileRef/></Group></Workspace>"),
                 XCWorkspaceDataFileRef::Error);
    // A Group without a location raises the group's error type, even when it has a name.
    EXPECT_THROW(readData("<Workspace><Group name=\"a\"/></Workspace>"), XCWorkspaceDataGroup::Error);
    // Truncated text and empty input fail in the XML parser before any element is examined.
    EXPECT_THROW(readData("<Workspace><FileRef"), xml::ParseError);
    EXPECT_THROW(readData(""), xml::ParseError);

    xml::Document document;
    const xml::Element group = document.appendRoot("Group");
    // A FileRef built from an element named Group reports the wrong element name.
    try {
        XCWorkspaceDataFileRef{group};
        FAIL() << "no error";
    } catch (const XCWorkspaceDataFileRef::Error& e) {
        EXPECT_EQ(e, XCWorkspaceDataFileRef::Error::wrongElementName());
    }
    // The same Group element has the right name for a group, so it fails on its missing location
    // instead.
    try {
        XCWorkspaceDataGroup{group};
        FAIL() << "no error";
    } catch (const XCWorkspaceDataGroup::Error& e) {
        EXPECT_EQ(e, XCWorkspaceDataGroup::Error::missingLocationAttribute());
    }
}

// 100000 nested groups go past kMaxWorkspaceGroupDepth and fail with a message naming 256 as the
// limit.
TEST_F(WorkspaceTest, DeeplyNestedGroupsFailInsteadOfExhaustingTheStack) {
    std::string body = "<Workspace>";
    for (int i = 0; i < 100000; ++i)
        body += "<Group location=\"g:\">";
    for (int i = 0; i < 100000; ++i)
        body += "</Group>";
    body += "</Workspace>";
    EXPECT_EQ(errorOf([&] { readData(body); }), "Workspace groups nest deeper than 256 levels");
    // A nesting the limit allows reads.
    std::string allowed = "<Workspace>";
    // Exactly kMaxWorkspaceGroupDepth nested groups still read, leaving the outermost group as the
    // only top-level member.
    for (std::size_t i = 0; i < kMaxWorkspaceGroupDepth; ++i)
        allowed += "<Group location=\"g:\">";
    for (std::size_t i = 0; i < kMaxWorkspaceGroupDepth; ++i)
        allowed += "</Group>";
    EXPECT_EQ(readData(allowed + "</Workspace>").children.size(), 1u);
}

// A folder that is there but cannot be listed is a failure, not a workspace without data: read as
// the default one, a re-index would store the workspace without its projects. One that lists its
// data file but may not be entered (mode 400, as its non-root owner) fails with why, not as a data
// file that is not there.
TEST_F(WorkspaceTest, AFolderThatCannotBeListedOrEnteredFailsWithWhy) {
    struct Case {
        const char* name;
        mode_t mode;
        bool ownedByNobody;
    };
    // Mode 0311 gives the owner write and search but not read, so the folder cannot be listed;
    // 0400 gives read but not search, so its entries can be listed but not opened.
    for (const Case& c :
         {Case{"Unlisted.xcworkspace", 0311, false}, Case{"Unentered.xcworkspace", 0400, true}}) {
        SCOPED_TRACE(c.name);
        const Path folder = root / c.name;
        folder.mkpath();
        (folder / "contents.xcworkspacedata")
            .write(std::string_view(
                "<?xml version=\"1.0\"?>\n<Workspace><FileRef location=\"group:A.xcodeproj\"/></Workspace>"));
        // When the effective user id is 0, the folder's owner and group are changed before its
        // mode is set, and the test stops if that change does not succeed.
        if (c.ownedByNobody && ::geteuid() == 0) {
            ASSERT_EQ(::chown(folder.string().c_str(), 65534, 65534), 0);
        }
        ASSERT_EQ(::chmod(folder.string().c_str(), c.mode), 0);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        files::testing::asUnprivileged([&] {
            try {
                // Reading without an error is itself the failure, reported with the member count
                // that was read.
                XCWorkspace workspace(folder);
                ADD_FAILURE() << "read as " << workspace.data.children.size() << " member(s)";
            } catch (const std::system_error& error) {
                // Only a system error with permission_denied passes; any other exception is
                // reported with its message.
                EXPECT_EQ(error.code(), std::errc::permission_denied);
            } catch (const std::exception& error) {
                ADD_FAILURE() << error.what();
            }
        });
        ::chmod(folder.string().c_str(), 0755);
    }
}

// A folder without a data file reads as the default workspace, whose single member is a "self:"
// reference with an empty path.
TEST_F(WorkspaceTest, FolderWithoutDataIsTheDefaultWorkspace) {
    const Path folder = root / "Empty.xcworkspace";
    folder.mkpath();
    const XCWorkspace workspace(folder);
    EXPECT_EQ(workspace, XCWorkspace());
    ASSERT_EQ(workspace.data.children.size(), 1u);
    EXPECT_EQ(workspace.data.children[0].location(), Location::current(""));
    // A path that is a plain file also reads as the default workspace rather than failing.
    EXPECT_EQ(XCWorkspace(put("plain", "x")), XCWorkspace());

    // Written to a new folder, it creates the folder and a data file of one "self:" reference.
    const Path written = root / "new" / "App [old].xcworkspace";
    // The parent folder "new" does not exist yet and the name holds a space and brackets, so the
    // write must create folders and take the name as it is.
    XCWorkspace(workspace).write(written, false);
    EXPECT_EQ((written / "contents.xcworkspacedata").read(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Workspace\n   version = \"1.0\">\n"
              "   <FileRef\n      location = \"self:\">\n   </FileRef>\n</Workspace>\n");
    // Reading the written folder back gives the default workspace again.
    EXPECT_EQ(XCWorkspace(written), workspace);
}

TEST_F(WorkspaceTest, WritingKeepsAnUnchangedFileAndNeverDeletesAFolder) {
    const Path folder = root / "W.xcworkspace";
    XCWorkspace workspace(XCWorkspaceData({XCWorkspaceDataFileRef(Location::container("A.xcodeproj"))}));
    workspace.write(folder, true);
    const Path file = folder / "contents.xcworkspacedata";
    // The inode and a read-only mode are checked together: writing the same text into a 0400 file
    // would fail, and replacing the file would give a new inode, so an equal inode shows the file
    // was left alone.
    struct stat before {};
    ::stat(file.string().c_str(), &before);
    ::chmod(file.string().c_str(), 0400);
    workspace.write(folder, true); // the same text: nothing is written, so even a read-only file stays
    struct stat after {};
    ::stat(file.string().c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    ::chmod(file.string().c_str(), 0644);

    // Adding a member changes the text, so this write does replace the file, and it reads back
    // equal.
    workspace.data.children.push_back(XCWorkspaceDataFileRef(Location::group("B.xcodeproj")));
    workspace.write(folder, true);
    EXPECT_EQ(XCWorkspace(folder), workspace);

    // A folder standing where the data file belongs stays, with its content.
    const Path blocked = root / "Blocked.xcworkspace";
    // A folder stands where the data file belongs; both the workspace write and the data write
    // fail with a system error, and the folder keeps its content.
    put("Blocked.xcworkspace/contents.xcworkspacedata/keep", "x");
    EXPECT_THROW(workspace.write(blocked, true), std::system_error);
    EXPECT_EQ((blocked / "contents.xcworkspacedata" / "keep").read(), "x");
    EXPECT_THROW(workspace.data.write(blocked / "contents.xcworkspacedata", true), std::system_error);
    EXPECT_TRUE((blocked / "contents.xcworkspacedata" / "keep").exists());
}

// Equality tells a file from a group with the same location, an absent name from an empty one, and
// depends on the order of members.
TEST(WorkspaceEquality, ComparesMembersInOrder) {
    const XCWorkspaceDataElement file = XCWorkspaceDataFileRef(Location::group("A"));
    const XCWorkspaceDataElement group = XCWorkspaceDataGroup(Location::group("A"), std::nullopt, {});
    EXPECT_NE(file, group);
    EXPECT_NE(XCWorkspaceDataGroup(Location::group("A"), std::nullopt, {}),
              XCWorkspaceDataGroup(Location::group("A"), "", {}));
    EXPECT_NE(XCWorkspaceData({file, group}), XCWorkspaceData({group, file}));
    EXPECT_EQ(XCWorkspace(XCWorkspaceData({file, group})), XCWorkspace(XCWorkspaceData({file, group})));
}

// Every workspace data file of the corpus reads and writes back to its bytes, except where the rules
// of the format make the written text differ, each difference named by its rule; a file holding a
// member of another kind fails as a whole, as the format says.
TEST_F(WorkspaceTest, CorpusDataFilesWriteBackToTheirBytes) {
    // Gathers the standalone workspace files and every contents.xcworkspacedata found inside the
    // corpus bundles.
    const std::vector<Path> files = loomfile::testing::corpusFiles("workspaces", "contents.xcworkspacedata");
    if (files.empty())
        GTEST_SKIP() << "corpus not present";
    std::map<std::string, std::size_t> verdicts;
    for (const Path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string original = file.read();
        // A non-empty result names a member of another kind; such a file must fail with the text
        // unknownName("Name") and is counted, not compared.
        if (const std::string unknown = loomfile::testing::unknownWorkspaceMember(original);
            !unknown.empty()) {
            EXPECT_EQ(errorOf([&] { XCWorkspaceData{file}; }), "unknownName(\"" + unknown + "\")");
            ++verdicts["fails: a member element " + unknown + " is neither FileRef nor Group"];
            continue;
        }
        const XCWorkspaceData data(file);
        const std::string written = data.xmlText();
        // The rules that predict a difference are computed before comparing, so each branch can
        // check that they agree with the actual result.
        const std::vector<std::string> reasons = loomfile::testing::workspaceDifferences(original);
        if (written == original) {
            // The message streams only when the check fails, which is exactly when reasons is
            // non-empty.
            EXPECT_TRUE(reasons.empty()) << reasons.front();
            ++verdicts["identical"];
        } else {
            EXPECT_FALSE(reasons.empty()) << "differs without a rule:\n" << written;
            for (const std::string& reason : reasons)
                ++verdicts["differs: " + reason];
        }
        // Whether or not the bytes matched, the written text must read back to equal data.
        EXPECT_EQ(XCWorkspaceData(put("again.xcworkspacedata", written)), data);
    }
    // The tally is printed, one line per verdict, so the effect of each rule on the corpus can be
    // seen.
    for (const auto& [verdict, count] : verdicts)
        std::printf("  %3zu  %s\n", count, verdict.c_str());
    // At least one corpus file must write back byte for byte.
    EXPECT_GT(verdicts["identical"], 0u);
}

} // namespace
