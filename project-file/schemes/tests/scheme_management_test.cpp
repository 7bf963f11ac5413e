// Tests of the per-user scheme list: keys with the shared suffix, order, empty and absent fields,
// writing, and the errors of bad files.
#include "support.h"

#include "platform/coding/decoder.h"
#include "platform/plist/reader.h"
#include "project-file/schemes/scheme_management.h"

namespace {

using namespace schemes_test;
using loomfile::XCSchemeManagement;
using Entry = XCSchemeManagement::UserStateScheme;

// Wraps the body in a plist header and one root dictionary, with no DOCTYPE line, so each test's
// snippet becomes the top-level keys that the decoder sees.
std::string plistWith(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
           "</dict>\n</plist>\n";
}

// Parse and decode errors both reach the caller unwrapped, which lets errorOf compare their
// messages.
XCSchemeManagement decode(const std::string& body) {
    return XCSchemeManagement::decode(plist::parse(plistWith(body)));
}

TEST(SchemeManagement, KeysCarryTheNameAndTheSharedFlagInKeyOrder) {
    // The keys cover each case. The suffix is removed wherever it stands, so "x_^#shared#^_y"
    // gives "xy". A "shared" field marks "own" shared even though its key has no suffix. A "name"
    // field inside B does not replace the key. A value that is not a dictionary ("text") is
    // dropped without an error.
    const XCSchemeManagement list = decode("<key>SchemeUserState</key><dict>"
                                           "<key>b</key><dict><key>orderHint</key><integer>2</integer></dict>"
                                           "<key>a_^#shared#^_</key><dict><key>isShown</key><true/></dict>"
                                           "<key>B</key><dict><key>name</key><string>ignored</string></dict>"
                                           "<key>x_^#shared#^_y</key><dict/>"
                                           "<key>own</key><dict><key>shared</key><true/></dict>"
                                           "<key>text</key><string>dropped</string>"
                                           "</dict>");
    ASSERT_TRUE(list.schemeUserState.has_value());
    // Entries come out in byte order of their names, so "B" sorts before "a". The Entry arguments
    // are name, shared flag, orderHint and isShown.
    EXPECT_EQ(*list.schemeUserState,
              (std::vector<Entry>{Entry("B", false, std::nullopt, std::nullopt),
                                  Entry("a", true, std::nullopt, true), Entry("b", false, 2, std::nullopt),
                                  Entry("own", true, std::nullopt, std::nullopt),
                                  Entry("xy", true, std::nullopt, std::nullopt)}));
    EXPECT_EQ(list.suppressBuildableAutocreation, std::nullopt);

    // On writing, a shared entry always gets the suffix at the end of its key: "own" becomes
    // "own_^#shared#^_" and "xy" becomes "xy_^#shared#^_".
    const plist::Value written = list.encode();
    const plist::Dictionary& states = *written.asDictionary()->find("SchemeUserState")->asDictionary();
    std::vector<std::string> keys;
    for (const auto& [key, value] : states)
        keys.push_back(key);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"B", "a_^#shared#^_", "b", "own_^#shared#^_", "xy_^#shared#^_"}));
    // An entry with no orderHint or isShown is written as an empty dictionary, not as default
    // values.
    EXPECT_EQ(*states.find("B"), plist::Value(plist::Dictionary{}));
    // Decoding the written value gives back an equal list, even though the keys differ from the
    // input.
    EXPECT_EQ(XCSchemeManagement::decode(written), list);
}

TEST(SchemeManagement, AbsentAndEmptyFieldsStayApart) {
    // An empty root dictionary leaves every field absent, and encoding writes no keys for them.
    const XCSchemeManagement none = decode("");
    EXPECT_EQ(none.schemeUserState, std::nullopt);
    EXPECT_TRUE(none.encode().asDictionary()->empty());
    const XCSchemeManagement empty = decode("<key>SchemeUserState</key><dict/>");
    // An empty SchemeUserState dictionary gives an empty vector, not nullopt.
    EXPECT_EQ(empty.schemeUserState, std::vector<Entry>{});
    // fileText adds the DOCTYPE line, indents with tabs and writes an empty dictionary as a
    // self-closing tag.
    EXPECT_EQ(empty.fileText(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                "<plist version=\"1.0\">\n"
                                "<dict>\n"
                                "\t<key>SchemeUserState</key>\n"
                                "\t<dict/>\n"
                                "</dict>\n"
                                "</plist>\n");
    // Equality tells an absent list from an empty one.
    EXPECT_NE(none, empty);
}

TEST(SchemeManagement, EntriesWithOneKeyCollapseAndTheLaterWins) {
    // The first and third entries both encode to "App_^#shared#^_", so the third replaces the
    // first. The second keeps the plain key "App" and sorts ahead of it.
    const XCSchemeManagement list(
        std::vector{Entry("App", true, 1, true), Entry("App", false, 2, std::nullopt),
                    Entry("App", true, 3, false)},
        std::map<std::string, XCSchemeManagement::AutocreationBuildable>{{"ABC", {true}}, {"DEF", {false}}});
    // The round trip goes through the written text, not through a plist::Value.
    const XCSchemeManagement back = XCSchemeManagement::decode(plist::parse(list.fileText()));
    EXPECT_EQ(*back.schemeUserState,
              (std::vector<Entry>{Entry("App", false, 2, std::nullopt), Entry("App", true, 3, false)}));
    EXPECT_EQ(back.suppressBuildableAutocreation, list.suppressBuildableAutocreation);
}

TEST(SchemeManagement, BadListsFailWithTheDecodersError) {
    struct Case {
        std::string body, message;
    };
    // Values are not converted: a numeric string is rejected for orderHint, and integer 1 is
    // rejected for isShown. Error paths join keys with dots.
    const std::vector<Case> cases = {
        {"<key>SchemeUserState</key><string>x</string>",
         "typeMismatch at SchemeUserState: Expected to decode Dictionary<String, Any> but found a string "
         "instead."},
        {"<key>SchemeUserState</key><dict><key>A</key><dict><key>orderHint</key><string>1</string></dict></"
         "dict>",
         "typeMismatch at SchemeUserState.A.orderHint: Expected to decode Int64 but found a string instead."},
        {"<key>SchemeUserState</key><dict><key>A</key><dict><key>isShown</key><integer>1</integer></dict></"
         "dict>",
         "typeMismatch at SchemeUserState.A.isShown: Expected to decode Bool but found a number instead."},
        {"<key>SuppressBuildableAutocreation</key><dict><key>ABC</key><dict/></dict>",
         "keyNotFound at SuppressBuildableAutocreation.ABC: No value associated with key \"primary\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { decode(c.body); }), c.message) << c.body;
    // A root that is not a dictionary is reported at "<root>".
    EXPECT_EQ(
        errorOf([] { XCSchemeManagement::decode(plist::Value(plist::Array{})); }),
        "typeMismatch at <root>: Expected to decode Dictionary<String, Any> but found an array instead.");
}

// Each test gets a fresh temporary folder, which is removed afterwards.
class SchemeManagementFile : public TempFolder {};

TEST_F(SchemeManagementFile, ReadsWritesAndReportsAMissingFile) {
    const files::Path path = folder_ / "xcschememanagement.plist";
    EXPECT_EQ(errorOf([&] { XCSchemeManagement{path}; }),
              "Couldn't initialize XCSchemeManagement because the file at path " + path.string() +
                  " was not found.");
    EXPECT_EQ(loomfile::XCSchemeManagementError::notFound(path),
              loomfile::XCSchemeManagementError::notFound(path));

    path.write("not a property list <");
    // An existing file that is not a property list raises the parser's own ParseError, not
    // notFound.
    EXPECT_THROW(XCSchemeManagement{path}, plist::ParseError);

    // An orderHint of 0 reads back as 0 rather than as absent.
    XCSchemeManagement list(std::vector{Entry("App", false, 0, true)}, std::nullopt);
    // Even with override set to false, the unparsable file from the step above is replaced,
    // because reading it back gives the list.
    list.write(path, /*override=*/false);
    EXPECT_EQ(XCSchemeManagement(path), list);
    // A folder cannot be written over, and the failed write leaves it a folder.
    EXPECT_THROW(list.write(folder_, /*override=*/true), std::system_error);
    EXPECT_TRUE(folder_.isDirectory());
}

} // namespace
