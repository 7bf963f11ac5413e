// Tests of the IDE's XML layout: declaration, indentation, attribute order, escaping, corpus files.
#include "project-file/core/xml_layout.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// Builds a document that holds only a declaration with a lower-case "utf-8" and standalone="no",
// so the tests can see that the writer upper-cases the encoding and drops standalone.
pugi::xml_document documentWithDeclaration() {
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    declaration.append_attribute("standalone") = "no";
    return document;
}

// The header the writer is expected to produce for documentWithDeclaration: "utf-8" becomes
// "UTF-8" and the standalone attribute is gone.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Binary mode keeps the file's bytes, line endings included, unchanged, which the byte-for-byte
// workspace comparison below depends on.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream buffer;
    buffer << file.rdbuf();
    return buffer.str();
}

} // namespace

// Checks indentation at three spaces per level: each attribute goes on its own line one level
// deeper than its tag, so Group (depth 1, 3 spaces) has its location at 6 spaces. Elements without
// children, like Empty, still get a separate closing tag on its own line, and "/>" is never used.
TEST(XcodeLayoutXML, WritesDeclarationIndentationAndClosingTags) {
    pugi::xml_document document = documentWithDeclaration();
    pugi::xml_node root = document.append_child("Workspace");
    root.append_attribute("version") = "1.0";
    pugi::xml_node group = root.append_child("Group");
    group.append_attribute("location") = "container:";
    group.append_child("FileRef").append_attribute("location") = "group:A.xcodeproj";
    group.append_child("Empty");
    root.append_child("FileRef");

    EXPECT_EQ(loomfile::xcodeLayoutXML(document), std::string(kDeclaration) +
                                                      "<Workspace\n"
                                                      "   version = \"1.0\">\n"
                                                      "   <Group\n"
                                                      "      location = \"container:\">\n"
                                                      "      <FileRef\n"
                                                      "         location = \"group:A.xcodeproj\">\n"
                                                      "      </FileRef>\n"
                                                      "      <Empty>\n"
                                                      "      </Empty>\n"
                                                      "   </Group>\n"
                                                      "   <FileRef>\n"
                                                      "   </FileRef>\n"
                                                      "</Workspace>\n");
}

// The version passes through number normalization: "1" becomes "1.0" and "1.10" becomes "1.1". The
// encoding is upper-cased, so "Utf-16" becomes "UTF-16". A missing attribute, or a missing
// declaration node, falls back to 1.0 and UTF-8, and standalone="yes" never appears.
TEST(XcodeLayoutXML, DeclarationComesFromTheDocumentOrDefaults) {
    struct Case {
        const char* version;  // null: no attribute
        const char* encoding; // null: no attribute
        // False means the document gets no declaration node at all, not just an empty one.
        bool declaration;
        std::string expected;
    };
    const Case cases[] = {
        {"1.0", "utf-8", true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {"1", "Utf-16", true, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"},
        {"1.10", "utf-8", true, "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n"},
        {nullptr, nullptr, true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
        {nullptr, nullptr, false, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
    };
    // Each case builds a fresh document, so one case's declaration cannot leak into the next.
    for (const Case& c : cases) {
        pugi::xml_document document;
        if (c.declaration) {
            pugi::xml_node declaration = document.append_child(pugi::node_declaration);
            if (c.version)
                declaration.append_attribute("version") = c.version;
            if (c.encoding)
                declaration.append_attribute("encoding") = c.encoding;
            declaration.append_attribute("standalone") = "yes";
        }
        // The root has no attributes and no children, so after the header the writer emits just
        // "<R>\n</R>\n".
        document.append_child("R");
        EXPECT_EQ(loomfile::xcodeLayoutXML(document), c.expected + "<R>\n</R>\n");
    }
}

// Scheme's table row puts LastUpgradeVersion, wasCreatedForAppExtension and version first. The
// leftover names are then sorted by byte value, so "Zeta" comes before "zeta". Unknown has no row
// at all, so every one of its attributes is sorted: "B" < "a" < "b" < "key". The table row that
// lists "key" for EnvironmentVariable has no effect here.
TEST(XcodeLayoutXML, OrdersKnownAttributesByTableThenTheRestByName) {
    pugi::xml_document document = documentWithDeclaration();
    pugi::xml_node root = document.append_child("Scheme");
    for (const char* name : {"version", "zeta", "LastUpgradeVersion", "Zeta", "wasCreatedForAppExtension"}) {
        root.append_attribute(name) = "v";
    }
    pugi::xml_node reference = root.append_child("BuildableReference");
    for (const char* name : {"a", "ReferencedContainer", "BlueprintName", "BuildableName",
                             "BlueprintIdentifier", "BuildableIdentifier"}) {
        // Each value equals its name, so the expected text shows at a glance which attribute
        // landed where.
        reference.append_attribute(name) = name;
    }
    // Appended in the order isEnabled, value, key, and expected back in the table's order: key,
    // value, isEnabled.
    pugi::xml_node variable = root.append_child("EnvironmentVariable");
    variable.append_attribute("isEnabled") = "YES";
    variable.append_attribute("value") = "1";
    variable.append_attribute("key") = "K";
    pugi::xml_node unknown = root.append_child("Unknown");
    for (const char* name : {"key", "b", "B", "a"})
        unknown.append_attribute(name) = "x";

    EXPECT_EQ(loomfile::xcodeLayoutXML(document), std::string(kDeclaration) +
                                                      "<Scheme\n"
                                                      "   LastUpgradeVersion = \"v\"\n"
                                                      "   wasCreatedForAppExtension = \"v\"\n"
                                                      "   version = \"v\"\n"
                                                      "   Zeta = \"v\"\n"
                                                      "   zeta = \"v\">\n"
                                                      "   <BuildableReference\n"
                                                      "      BuildableIdentifier = \"BuildableIdentifier\"\n"
                                                      "      BlueprintIdentifier = \"BlueprintIdentifier\"\n"
                                                      "      BuildableName = \"BuildableName\"\n"
                                                      "      BlueprintName = \"BlueprintName\"\n"
                                                      "      ReferencedContainer = \"ReferencedContainer\"\n"
                                                      "      a = \"a\">\n"
                                                      "   </BuildableReference>\n"
                                                      "   <EnvironmentVariable\n"
                                                      "      key = \"K\"\n"
                                                      "      value = \"1\"\n"
                                                      "      isEnabled = \"YES\">\n"
                                                      "   </EnvironmentVariable>\n"
                                                      "   <Unknown\n"
                                                      "      B = \"x\"\n"
                                                      "      a = \"x\"\n"
                                                      "      b = \"x\"\n"
                                                      "      key = \"x\">\n"
                                                      "   </Unknown>\n"
                                                      "</Scheme>\n");
}

// The characters & < > ' " become named entities, while newline, tab and carriage return become
// numeric references. The existing "&amp;" is escaped again to "&amp;amp;", since the value is not
// treated as already escaped.
TEST(XcodeLayoutXML, EscapesAttributeValuesOnceAndSurvivesARead) {
    const std::string value = "a&b <c> 'd' \"e\"\nline\ttab\r\nend &amp;";
    pugi::xml_document document = documentWithDeclaration();
    pugi::xml_node root = document.append_child("ActionContent");
    root.append_attribute("scriptText") = value.c_str();
    const std::string text = loomfile::xcodeLayoutXML(document);
    EXPECT_EQ(text,
              std::string(kDeclaration) +
                  "<ActionContent\n"
                  "   scriptText = \"a&amp;b &lt;c&gt; &apos;d&apos; &quot;e&quot;&#10;line&#9;tab&#13;&#10;"
                  "end &amp;amp;\">\n"
                  "</ActionContent>\n");

    // Numeric references are needed for the read to give back the exact value: XML attribute-value
    // normalization turns literal newlines and tabs into spaces, but keeps characters written as
    // references.
    pugi::xml_document reread;
    // ASSERT stops the test here, so a failed parse does not go on to read an attribute of an
    // empty document.
    ASSERT_TRUE(reread.load_string(text.c_str()));
    EXPECT_EQ(std::string(reread.document_element().attribute("scriptText").value()), value);
}

// Text content is written one level deeper than the tag, on its own line, using the same escaping
// as attributes: "<" becomes "&lt;" and the trailing newline becomes "&#10;". A real newline
// follows it.
TEST(XcodeLayoutXML, WritesATextValueOnALineOfItsOwn) {
    pugi::xml_document document = documentWithDeclaration();
    pugi::xml_node root = document.append_child("Root");
    pugi::xml_node note = root.append_child("Note");
    note.append_attribute("kind") = "k";
    note.append_child(pugi::node_pcdata).set_value("x < y\n");
    EXPECT_EQ(loomfile::xcodeLayoutXML(document), std::string(kDeclaration) + "<Root>\n"
                                                                              "   <Note\n"
                                                                              "      kind = \"k\">\n"
                                                                              "      x &lt; y&#10;\n"
                                                                              "   </Note>\n"
                                                                              "</Root>\n");
}

// A document that holds only a declaration has no document element. The catch block checks the
// exact message and then rethrows, so EXPECT_THROW still sees the std::invalid_argument type.
TEST(XcodeLayoutXML, RejectsADocumentWithoutRootElement) {
    pugi::xml_document document = documentWithDeclaration();
    EXPECT_THROW(
        {
            try {
                loomfile::xcodeLayoutXML(document);
            } catch (const std::invalid_argument& error) {
                EXPECT_STREQ(error.what(), "The XML document has no root element");
                throw;
            }
        },
        std::invalid_argument);
}

// Workspace data has no attribute whose order the IDE and the table could disagree on, so the
// IDE's files come back byte for byte; for schemes and breakpoint lists, whose order the table
// only partly fixes, a written file must read back to the same elements and attributes.
TEST(XcodeLayoutXML, CorpusFilesRoundTrip) {
    // The corpus location comes from the ORVANTA_CORPUS_DIR macro; without that folder the whole
    // test is skipped instead of failing.
    const std::filesystem::path corpus = ORVANTA_CORPUS_DIR;
    if (!std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "corpus folder not present: " << corpus;

    std::size_t checked = 0;
    // Each subfolder may be missing on its own, but the final check still needs at least one file
    // from any of them.
    for (const char* folder : {"workspaces", "schemes", "breakpoints"}) {
        if (!std::filesystem::is_directory(corpus / folder))
            continue;
        for (const auto& file : std::filesystem::recursive_directory_iterator(corpus / folder)) {
            if (!file.is_regular_file())
                continue;
            const std::string original = readFile(file.path());
            pugi::xml_document document;
            // parse_declaration keeps the declaration node; without it the writer would fall back
            // to 1.0/UTF-8 and the workspace bytes could differ from the file.
            ASSERT_TRUE(document.load_buffer(original.data(), original.size(),
                                             pugi::parse_default | pugi::parse_declaration))
                << file.path();
            const std::string written = loomfile::xcodeLayoutXML(document);
            // Schemes and breakpoint lists skip the byte comparison and are checked only by the
            // structural comparisons that follow.
            if (std::string_view(folder) == "workspaces") {
                EXPECT_EQ(written, original) << file.path();
            }

            pugi::xml_document reread;
            ASSERT_TRUE(reread.load_buffer(written.data(), written.size(),
                                           pugi::parse_default | pugi::parse_declaration))
                << file.path();
            // Writing the reread document must reproduce the same text, so the layout is a fixed
            // point and a second pass changes nothing.
            EXPECT_EQ(loomfile::xcodeLayoutXML(reread), written) << file.path();
            // Same tree: compare canonical dumps with attributes sorted per element.
            const auto canonical = [](pugi::xml_node root) {
                std::string out;
                struct Walker : pugi::xml_tree_walker {
                    std::string* out;
                    bool for_each(pugi::xml_node& node) override {
                        if (node.type() != pugi::node_element)
                            return true;
                        std::vector<std::string> attributes;
                        for (const auto& a : node.attributes())
                            attributes.push_back(std::string(a.name()) + "=" + a.value());
                        std::sort(attributes.begin(), attributes.end());
                        *out += std::to_string(depth()) + node.name();
                        for (const auto& a : attributes)
                            *out += "|" + a;
                        *out += "\n";
                        return true;
                    }
                } walker;
                // The local Walker struct cannot capture the lambda's variables, so the output
                // string is handed over through this pointer before the traversal.
                walker.out = &out;
                root.traverse(walker);
                return out;
            };
            // The reread tree is compared against the tree parsed from the original file, not
            // against the first written text.
            EXPECT_EQ(canonical(reread), canonical(document)) << file.path();
            ++checked;
        }
    }
    // Guards against the test passing because the folders existed but held no regular files.
    EXPECT_GT(checked, 0u);
}
