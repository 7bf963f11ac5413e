// Every scheme file and per-user scheme list of the corpus reads, and writes back to its bytes or
// differs only where the scheme rules differ from the IDE on purpose; each difference is named.
#include "platform/plist/reader.h"
#include "project-file/core/xml_layout.h"
#include "project-file/schemes/rules.h"
#include "project-file/schemes/scheme.h"
#include "project-file/schemes/scheme_management.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using loomfile::XCScheme;
using loomfile::XCSchemeManagement;

// Walks the corpus directory recursively and keeps each regular file the predicate accepts. A
// directory that does not exist gives an empty list, which both tests below turn into a skip.
// Sorting by path puts the files, and the lines printed for them, in the same order on every run.
std::vector<fs::path> corpusFiles(const std::function<bool(const fs::path&)>& wanted) {
    std::vector<fs::path> files;
    const fs::path root(ORVANTA_CORPUS_DIR);
    if (!fs::is_directory(root))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && wanted(entry.path()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// The element structure the scheme rules keep: which children each element is read with, which
// the writer always adds, and which containers it leaves out when they hold no item.
const std::map<std::string, std::set<std::string>, std::less<>> kModelledChildren = {
    {"Scheme",
     {"BuildAction", "TestAction", "LaunchAction", "ProfileAction", "AnalyzeAction", "ArchiveAction"}},
    {"BuildAction", {"PreActions", "PostActions", "BuildActionEntries"}},
    {"BuildActionEntries", {"BuildActionEntry"}},
    {"BuildActionEntry", {"BuildableReference", "AutocreatedTestPlanReference", "TestPlanReference"}},
    {"PreActions", {"ExecutionAction"}},
    {"PostActions", {"ExecutionAction"}},
    {"ExecutionAction", {"ActionContent"}},
    {"ActionContent", {"EnvironmentBuildable"}},
    {"EnvironmentBuildable", {"BuildableReference"}},
    {"TestAction",
     {"PreActions", "PostActions", "TestPlans", "MacroExpansion", "Testables", "CommandLineArguments",
      "EnvironmentVariables", "AdditionalOptions", "CodeCoverageTargets"}},
    {"TestPlans", {"TestPlanReference"}},
    {"Testables", {"TestableReference"}},
    {"TestableReference",
     {"BuildableReference", "LocationScenarioReference", "SkippedTests", "SelectedTests"}},
    {"SkippedTests", {"Test"}},
    {"SelectedTests", {"Test"}},
    {"MacroExpansion", {"BuildableReference"}},
    {"CodeCoverageTargets", {"BuildableReference"}},
    {"CommandLineArguments", {"CommandLineArgument"}},
    {"EnvironmentVariables", {"EnvironmentVariable"}},
    {"AdditionalOptions", {"AdditionalOption"}},
    {"LaunchAction",
     {"PreActions", "PostActions", "BuildableProductRunnable", "RemoteRunnable", "PathRunnable",
      "LocationScenarioReference", "MacroExpansion", "CommandLineArguments", "EnvironmentVariables",
      "StoreKitConfigurationFileReference", "AdditionalOptions"}},
    {"ProfileAction",
     {"PreActions", "PostActions", "BuildableProductRunnable", "RemoteRunnable", "CommandLineArguments",
      "EnvironmentVariables", "MacroExpansion"}},
    {"ArchiveAction", {"PreActions", "PostActions"}},
    {"BuildableProductRunnable", {"BuildableReference"}},
    {"RemoteRunnable", {"BuildableReference"}},
};
// Consulted only for written children that have no partner in the file. Such an element counts as
// explained only when its parent lists it here, as with Scheme/AnalyzeAction or
// TestAction/Testables.
const std::map<std::string, std::set<std::string>, std::less<>> kAlwaysWritten = {
    {"Scheme",
     {"BuildAction", "TestAction", "LaunchAction", "ProfileAction", "AnalyzeAction", "ArchiveAction"}},
    {"BuildAction", {"BuildActionEntries"}},
    {"TestAction", {"Testables"}},
};
// Checked only for modelled children the writer dropped, and only when the dropped element had no
// child elements. A non-empty PreActions that vanished still ends up unexplained.
const std::set<std::string, std::less<>> kLeftOutWhenEmpty = {
    "PreActions", "PostActions",  "AdditionalOptions", "CodeCoverageTargets",
    "TestPlans",  "SkippedTests", "SelectedTests"};

// The outer map's transparent comparator lets the parent be looked up as a string_view. The inner
// sets use the default comparator, so the child is turned into a std::string before counting. An
// unknown parent gives false.
bool contains(const std::map<std::string, std::set<std::string>, std::less<>>& table, std::string_view parent,
              std::string_view child) {
    const auto it = table.find(parent);
    return it != table.end() && it->second.count(std::string(child)) > 0;
}

// Compares the file's tree with the written one and names the reason of every difference; a
// difference no rule explains is named "UNEXPLAINED ...".
class Differences {
public:
    // Attributes first, then children. compareChildren calls back here for each matched pair, so
    // the whole tree is walked depth first. The path grows by one "/name" step per level, e.g.
    // Scheme/LaunchAction/BuildableProductRunnable.
    void compare(const xml::Element& original, const xml::Element& written, const std::string& path) {
        compareAttributes(original, written, path);
        compareChildren(original, written, path);
    }
    // Reasons are kept in a set, so a difference that repeats across elements is named once. An
    // example is the same attribute order in many BuildableReferences.
    void add(std::string reason) { reasons_.insert(std::move(reason)); }
    const std::set<std::string>& reasons() const { return reasons_; }
    // True when no reason carries the UNEXPLAINED prefix; reasons that a rule explains do not
    // count against it.
    bool explained() const {
        return std::none_of(reasons_.begin(), reasons_.end(),
                            [](const std::string& r) { return r.starts_with("UNEXPLAINED"); });
    }

private:
    // Walks the union of both elements' attribute names. For each one, the scheme rules say
    // whether it is modelled and what the writer should produce from the original value. Only two
    // cases are unexplained: a written value that departs from that prediction, or an unmodelled
    // attribute that still appears. Explained reasons use element@name without the path, so equal
    // causes in different places merge. Unexplained ones carry the full path so they can be found.
    void compareAttributes(const xml::Element& original, const xml::Element& written,
                           const std::string& path) {
        std::vector<std::string> originalOrder, writtenOrder;
        for (const pugi::xml_attribute attribute : original.attributes())
            originalOrder.emplace_back(attribute.name());
        for (const pugi::xml_attribute attribute : written.attributes())
            writtenOrder.emplace_back(attribute.name());
        std::set<std::string> names(originalOrder.begin(), originalOrder.end());
        names.insert(writtenOrder.begin(), writtenOrder.end());
        const std::string element(original.name());
        for (const std::string& name : names) {
            const std::optional<std::string_view> before = original.attribute(name);
            const std::optional<std::string_view> after = written.attribute(name);
            const loomfile::scheme::AttributeOutcome outcome =
                loomfile::scheme::attributeOutcome(element, name, before);
            const std::string where = element + "@" + name;
            if (!outcome.modelled) {
                reasons_.insert(after ? "UNEXPLAINED unmodelled attribute written: " + path + "@" + name
                                      : "unmodelled attribute dropped: " + where);
                continue;
            }
            // The prediction is checked first; the later branches only classify an expected
            // outcome as a value left out, a default added or text changed. For example, before
            // "yes" and after "YES" on attribute a of E gives "value normalised: E@a yes -> YES".
            if (after != outcome.written) {
                reasons_.insert("UNEXPLAINED value of " + path + "@" + name);
            } else if (before && !after) {
                reasons_.insert("value not written (default, false or unset): " + where + "=" +
                                std::string(*before));
            } else if (!before && after) {
                reasons_.insert("default attribute added: " + where + "=" + std::string(*after));
            } else if (before != after) {
                reasons_.insert("value normalised: " + where + " " + std::string(*before) + " -> " +
                                std::string(*after));
            }
        }
        // The attributes both have, in each file's order.
        std::erase_if(originalOrder, [&](const std::string& n) { return !written.hasAttribute(n); });
        // Attributes present on only one side were already reported above. Dropping them leaves
        // two lists of the same names, so any inequality is a pure reordering. Example: original
        // a,b,c and written c,a (b dropped) give a,c against c,a, an order difference.
        std::erase_if(writtenOrder, [&](const std::string& n) { return !original.hasAttribute(n); });
        if (originalOrder != writtenOrder)
            reasons_.insert("attribute order of " + element);
    }

    // Pairs children by name and occurrence: the n-th original child called X is matched with the
    // n-th written child called X, whatever their positions. Example: original A,B,A and written
    // B,A,A pair the first A with written position 1, B with 0 and the second A with 2. That gives
    // positions 1,0,2, which are unsorted, so an order difference is reported.
    void compareChildren(const xml::Element& original, const xml::Element& written, const std::string& path) {
        std::map<std::string, std::vector<xml::Element>> writtenByName;
        std::vector<xml::Element> writtenChildren;
        for (const xml::Element child : written.children()) {
            writtenByName[std::string(child.name())].push_back(child);
            writtenChildren.push_back(child);
        }
        std::map<std::string, std::size_t> used;
        std::vector<std::size_t> positions;
        const std::string parent(original.name());
        for (const xml::Element child : original.children()) {
            const std::string name(child.name());
            std::vector<xml::Element>& candidates = writtenByName[name];
            // used[name] counts the written children of that name taken so far; its value before
            // the increment is this child's occurrence index.
            const std::size_t index = used[name]++;
            if (index < candidates.size()) {
                const xml::Element match = candidates[index];
                positions.push_back(static_cast<std::size_t>(
                    std::find(writtenChildren.begin(), writtenChildren.end(), match) -
                    writtenChildren.begin()));
                compare(child, match, path + "/" + name);
            } else {
                dropped(parent, child, written, path);
            }
        }
        // Starting at used[name] skips the written children already paired. operator[] gives 0 for
        // names the original never had, so every such written child counts as added.
        for (const auto& [name, candidates] : writtenByName) {
            for (std::size_t i = used[name]; i < candidates.size(); ++i) {
                reasons_.insert(contains(kAlwaysWritten, parent, name)
                                    ? "always-written element added: " + parent + "/" + name
                                    : "UNEXPLAINED element added: " + path + "/" + name);
            }
        }
        // Positions are indices into the written children, taken in the original's order, so any
        // descent means the writer moved an element.
        if (!std::is_sorted(positions.begin(), positions.end()))
            reasons_.insert("element order in " + parent);
    }

    // Tries the rules in order: an element the model does not read, then an empty container from
    // kLeftOutWhenEmpty, then the test list the selection rule leaves out. Anything else is
    // unexplained.
    void dropped(const std::string& parent, const xml::Element& child, const xml::Element& written,
                 const std::string& path) {
        const std::string name(child.name());
        if (!contains(kModelledChildren, parent, name)) {
            reasons_.insert("unmodelled element dropped: " + parent + "/" + name);
        } else if (kLeftOutWhenEmpty.count(name) && child.children().empty()) {
            reasons_.insert("empty container not written: " + parent + "/" + name);
        } else if ((name == "SelectedTests") != (written.attribute("useTestSelectionWhitelist") == "YES") &&
                   (name == "SelectedTests" || name == "SkippedTests")) {
            // Reached for SelectedTests when the written parent's useTestSelectionWhitelist is not
            // "YES", and for SkippedTests when it is. Only the list matching the flag is written.
            reasons_.insert("test list the selection rule does not write: " + name);
        } else {
            reasons_.insert("UNEXPLAINED element dropped: " + path + "/" + name);
        }
    }

    std::set<std::string> reasons_;
};

// The text with the attribute lines of each element in ascending order, so that two layouts can
// be compared whatever order their attributes stand in.
std::string withSortedAttributes(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // An attribute line is non-blank, does not start with '<' after its indentation, and contains
    // ' = "'. That is the shape each attribute has in the layouts the tests show.
    const auto isAttribute = [](const std::string& line) {
        const std::size_t start = line.find_first_not_of(' ');
        return start != std::string::npos && line[start] != '<' && line.find(" = \"") != std::string::npos;
    };
    std::string out;
    for (std::size_t i = 0; i < lines.size();) {
        if (!isAttribute(lines[i])) {
            out += lines[i++] + "\n";
            continue;
        }
        // A run ends at the next line that is not an attribute, such as the following '<' line, so
        // attributes of different elements never mix.
        std::vector<std::string> run;
        while (i < lines.size() && isAttribute(lines[i]))
            run.push_back(lines[i++]);
        // The last attribute of a start tag carries the closing '>'. It is taken off before
        // sorting and put back on whichever line sorts last, so the same attributes give the same
        // text in any order. Example: 'b = "1"' then 'a = "2">' become 'a = "2"' then 'b = "1">'.
        const bool closes = run.back().ends_with(">");
        if (closes)
            run.back().pop_back();
        std::sort(run.begin(), run.end());
        if (closes)
            run.back() += ">";
        for (const std::string& line : run)
            out += line + "\n";
    }
    return out;
}

// The text with every character reference to a character beyond ASCII replaced by its UTF-8 bytes:
// the IDE writes such characters as references, the layout writer escapes only the characters
// that XML needs escaped (and line breaks and tabs).
std::string withCharactersUnescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hex = text.compare(i, 3, "&#x") == 0;
        const std::size_t end = text.find(';', i);
        // Only hexadecimal references whose ';' lies within ten characters are decoded. Anything
        // else, including decimal references such as &#10;, is copied one character at a time.
        if (!hex || end == std::string::npos || end - i > 10) {
            out.push_back(text[i]);
            continue;
        }
        const unsigned long code = std::stoul(text.substr(i + 3, end - i - 3), nullptr, 16);
        // References below 0x80 stay as written. Only the '&' is copied here, and the rest of the
        // reference follows unchanged on the next passes.
        if (code < 0x80) {
            out.push_back(text[i]);
            continue;
        }
        // UTF-8 encoding: a lead byte with the length marker, then six bits per continuation byte,
        // the last of which is added below. Example: &#xE9; gives code 0xE9, which is below 0x800,
        // so the output is 0xC0|3 = 0xC3 then 0x80|0x29 = 0xA9.
        if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        } else if (code < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (code >> 18)));
            out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        }
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        // Moving to the ';' lets the loop's increment step past the whole reference.
        i = end;
    }
    return out;
}

// Joins the reasons with "; " in the set's sorted order, for failure messages and the per-file
// report.
std::string describe(const std::set<std::string>& reasons) {
    std::string out;
    for (const std::string& reason : reasons)
        out += (out.empty() ? "" : "; ") + reason;
    return out;
}

// Each scheme file is checked three ways. First, the layout writer reproduces the file's own text
// up to attribute order and hexadecimal references. Second, the scheme's written text equals the
// bytes or differs only by named rule differences. Third, reading the written text gives the same
// scheme. Each file's outcome and a count of identical files are printed.
TEST(SchemeCorpus, EverySchemeReadsAndWritesBackItsBytesOrNamedRuleDifferences) {
    const std::vector<fs::path> files =
        corpusFiles([](const fs::path& p) { return p.extension() == ".xcscheme"; });
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    std::size_t identical = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string bytes = plist::readFile(file);
        std::optional<XCScheme> scheme;
        // ASSERT_NO_THROW returns from the whole test on failure, so a file that cannot be read
        // ends the run without checking the later files.
        ASSERT_NO_THROW(scheme.emplace(files::Path(file)));
        const std::string written = scheme->fileText();
        // The file's layout is the writer's: laid out again, it differs at most in attribute order
        // and in characters the IDE wrote as references.
        const xml::Document original = xml::Document::parse(bytes);
        const std::string laidOut = loomfile::xcodeLayoutXML(original.pugi());
        const std::string unescaped = withCharactersUnescaped(bytes);
        // Both sides are normalised the same way: the file's own tree laid out again by the
        // writer, against the file with its non-ASCII references decoded.
        EXPECT_EQ(withSortedAttributes(laidOut), withSortedAttributes(unescaped));

        const std::string relative = fs::relative(file, ORVANTA_CORPUS_DIR).string();
        // Byte-identical output needs no tree comparison; only the count and the report line are
        // kept.
        if (written == bytes) {
            ++identical;
            std::cout << relative << ": identical\n";
            continue;
        }
        Differences differences;
        // The path starts at "Scheme". The character rule is added separately because the parsed
        // trees hold decoded values, so the tree comparison cannot see how the bytes spelled a
        // character.
        differences.compare(original.root(), xml::Document::parse(written).root(), "Scheme");
        if (unescaped != bytes)
            differences.add("character beyond ASCII written as UTF-8, not as a character reference");
        EXPECT_TRUE(differences.explained()) << describe(differences.reasons());
        // The bytes differ at this point, so at least one reason must exist; an empty set would
        // mean a difference the comparison cannot see.
        EXPECT_FALSE(differences.reasons().empty()) << "bytes differ without a named difference";
        // Without a difference in content, the written text is the file laid out again.
        if (std::all_of(differences.reasons().begin(), differences.reasons().end(),
                        [](const std::string& r) { return r.starts_with("attribute order"); })) {
            EXPECT_EQ(written, laidOut);
        }
        std::cout << relative << ": " << describe(differences.reasons()) << "\n";

        // What was read is what is read back from the written text.
        EXPECT_EQ(XCScheme::fromBytes(written, scheme->name), *scheme);
    }
    std::cout << identical << " of " << files.size() << " scheme files write back identical\n";
}

// Each per-user scheme list is read and written. Decoding the written plist must give an equal
// list, and the written bytes must match the file.
TEST(SchemeCorpus, EverySchemeListReadsAndWritesBackAnEqualList) {
    const std::vector<fs::path> files =
        corpusFiles([](const fs::path& p) { return p.filename() == "xcschememanagement.plist"; });
    if (files.empty())
        GTEST_SKIP() << "no corpus at " << ORVANTA_CORPUS_DIR;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const XCSchemeManagement list{files::Path(file)};
        // Every list in the corpus is expected to carry a scheme user state section.
        EXPECT_TRUE(list.schemeUserState.has_value());
        const std::string written = list.fileText();
        EXPECT_EQ(XCSchemeManagement::decode(plist::parse(written)), list);
        // The IDE writes these lists with sorted keys, as the writer does: the bytes come back too.
        EXPECT_EQ(written, plist::readFile(file));
    }
}

} // namespace
