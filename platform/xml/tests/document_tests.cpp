// Tests of the XML document model: lookups, absent elements, attributes, building and parse errors.
#include "platform/xml/document.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Collects the names in order, duplicates included, so a test compares the whole sequence at once.
std::vector<std::string> names(const xml::ElementRange& range) {
    std::vector<std::string> out;
    for (const xml::Element element : range)
        out.emplace_back(element.name());
    return out;
}

// The spaces around "=", the comment before the first child and the two differently named Items
// make the lookups skip non-elements and keep document order.
const char* const kSample = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root a = "1" b = "two">
   <!-- a comment -->
   <Item name = "x"/>
   <Other/>
   <Item name = "y">
      <Deep/>
   </Item>
</Root>
)";

TEST(XMLDocument, FindsChildrenByNameInDocumentOrder) {
    const xml::Document document = xml::Document::parse(kSample);
    const xml::Element root = document.root();
    ASSERT_TRUE(root.found());
    EXPECT_EQ(root.name(), "Root");
    // "Scheme" is a valid name that is not the root's, so the lookup gives an absent element.
    EXPECT_EQ(document.child("Root"), root);
    EXPECT_FALSE(document.child("Scheme").found());

    // The comment is not listed, and Other stays between the two Items.
    EXPECT_EQ(names(root.children()), (std::vector<std::string>{"Item", "Other", "Item"}));
    EXPECT_EQ(names(root.children("Item")), (std::vector<std::string>{"Item", "Item"}));
    // child returns the first Item (name "x"), not the later "y".
    EXPECT_EQ(root.child("Item").attribute("name"), "x");
    EXPECT_EQ(root.child("Item").parent(), root);
    EXPECT_FALSE(root.parent().found());
    EXPECT_EQ(root.attribute("b"), "two");
    EXPECT_EQ(root.attribute("c"), std::nullopt);
}

// Every read on an absent element gives an empty result rather than failing, which lets a reader
// fall back to defaults.
TEST(XMLDocument, AbsentElementReadsAsEmpty) {
    const xml::Document document = xml::Document::parse(kSample);
    const xml::Element missing = document.root().child("Missing");
    EXPECT_FALSE(missing.found());
    EXPECT_FALSE(missing.parent().found());
    EXPECT_FALSE(missing.child("Item").found());
    EXPECT_TRUE(missing.children().empty());
    EXPECT_TRUE(missing.children("Item").empty());
    EXPECT_EQ(missing.attribute("a"), std::nullopt);
    EXPECT_EQ(missing.name(), "");
}

TEST(XMLDocument, DropsWhiteSpaceTextAndDecodesReferences) {
    // Character references for line feed, carriage return and tab survive, because only literal
    // white space in attribute values is normalised; the five predefined entities decode as well.
    const xml::Document document =
        xml::Document::parse("<R s = \"a&#10;b&#13;&#9;c &amp; &lt;&gt;&quot;&apos;\">\n   \n   <C/>\n</R>");
    EXPECT_EQ(document.root().attribute("s"), "a\nb\r\tc & <>\"'");
    // Only the element remains below the root: the white-space text between tags is gone.
    const pugi::xml_node root = document.root().node();
    // The first and last child are the same only when exactly one child is left.
    EXPECT_EQ(root.first_child(), root.last_child());
}

// Each case pins the whole message, so the description and the 1-based line and column are checked
// together.
TEST(XMLDocument, ReportsMalformedInputWithPosition) {
    struct Case {
        std::string input;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "The XML document is not well formed: No document element found at line 1, column 1"},
        {"<?xml version=\"1.0\"?>\n",
         "The XML document is not well formed: No document element found at line 2, "
         "column 1"},
        {"<A>\n  <B></A>",
         "The XML document is not well formed: Start-end tags mismatch at line 2, column 8"},
        {"<A x = \"1></A>", "The XML document is not well formed: Error parsing element attribute at line 1, "
                            "column 9"},
        {"not xml", "The XML document is not well formed: No document element found at line 1, column 8"},
    };
    for (const Case& c : cases) {
        try {
            (void)xml::Document::parse(c.input);
            // Reaching this line means parse returned, which is itself the failure; any other
            // exception type escapes and fails the test.
            ADD_FAILURE() << "parsed: " << c.input;
        } catch (const xml::ParseError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.input;
        }
    }
}

TEST(XMLDocument, BuildsElementsAndAttributes) {
    xml::Document document;
    const xml::Element root = document.appendRoot("Scheme");
    // set returns the element, so calls can be chained.
    root.set("version", "1.3").set("LastUpgradeVersion", "1500");
    // Setting version again replaces its text and keeps it first, as the order check below shows.
    root.set("version", "1.7");
    root.add("wasCreatedForAppExtension", "NO");
    const xml::Element child = root.append("BuildAction");
    child.set("x", "1");
    // The attribute is removed before the rename, so TestAction has no x.
    child.remove("x");
    child.rename("TestAction");

    EXPECT_EQ(root.attribute("version"), "1.7");
    std::vector<std::string> attributeNames;
    for (const pugi::xml_attribute attribute : root.attributes())
        attributeNames.emplace_back(attribute.name());
    EXPECT_EQ(attributeNames,
              (std::vector<std::string>{"version", "LastUpgradeVersion", "wasCreatedForAppExtension"}));
    EXPECT_EQ(names(root.children()), (std::vector<std::string>{"TestAction"}));
    EXPECT_FALSE(root.child("TestAction").hasAttribute("x"));

    // The default constructor's declaration is the first child, ahead of the root.
    const pugi::xml_node declaration = document.pugi().first_child();
    EXPECT_EQ(declaration.type(), pugi::node_declaration);
    EXPECT_STREQ(declaration.attribute("encoding").value(), "utf-8");
    EXPECT_STREQ(declaration.attribute("standalone").value(), "no");
}

} // namespace
