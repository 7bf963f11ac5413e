// The reasons, taken from the formats' rules, why a written workspace data file or breakpoint list may
// differ from the file it was read from; the corpus tests name each difference by one of them.
#pragma once

#include "platform/xml/document.h"
#include "project-file/core/xml_layout.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile::testing {

/// One text per rule that makes writing `original` back differ from it; empty when nothing should.
inline std::vector<std::string> workspaceDifferences(std::string_view original) {
    // A std::set keeps each reason once and returns them sorted.
    std::set<std::string> reasons;
    const xml::Document document = xml::Document::parse(original);
    const xml::Element root = document.root();
    // A root with any other name is one reason; the children below it are still walked.
    if (root.name() != "Workspace")
        reasons.insert("the root element is always written as Workspace");
    // Any attribute other than version="1.0" adds the reason, including a version with another
    // value; a root with only version="1.0", or with no attributes, adds none.
    for (const auto& attribute : root.attributes()) {
        if (std::string_view(attribute.name()) != "version" || std::string_view(attribute.value()) != "1.0")
            reasons.insert("the root's attributes are not read; it is written with version 1.0 alone");
    }
    // An explicit stack walks the tree. Only Group elements are pushed, so the inside of any other
    // member is checked only for having children and is not walked.
    std::vector<xml::Element> pending{root};
    while (!pending.empty()) {
        const xml::Element element = pending.back();
        pending.pop_back();
        // Raw node types are checked for the root and each Group, so comments, processing
        // instructions and text found anywhere in the walked tree each add their reason.
        for (pugi::xml_node node = element.node().first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_comment || node.type() == pugi::node_pi)
                reasons.insert("comments and processing instructions are not kept");
            else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
                reasons.insert("text content is not kept");
        }
        for (const xml::Element child : element.children()) {
            // A Group may keep name and location; any other member keeps only location. For
            // example, <FileRef location="a" name="b"/> gives "the attribute name of FileRef is
            // not modelled".
            const bool group = child.name() == "Group";
            for (const auto& attribute : child.attributes()) {
                const std::string_view name = attribute.name();
                if (name != "location" && !(group && name == "name"))
                    reasons.insert("the attribute " + std::string(name) + " of " + std::string(child.name()) +
                                   " is not modelled");
            }
            if (group)
                pending.push_back(child);
            else if (!child.children().empty())
                reasons.insert("the children of a FileRef are ignored");
        }
    }
    // Returns the reasons sorted and without duplicates; the vector is empty when writing back
    // should give the same content.
    return {reasons.begin(), reasons.end()};
}

/// The name of the first member element that is neither "FileRef" nor "Group", at any depth; reading
/// such a file fails as a whole. Empty when there is none.
inline std::string unknownWorkspaceMember(std::string_view original) {
    const xml::Document document = xml::Document::parse(original);
    std::vector<xml::Element> pending{document.root()};
    while (!pending.empty()) {
        const xml::Element element = pending.back();
        // Takes the last element, like pop_back, so nested Groups are visited last-pushed first,
        // while the children of one element are checked in order.
        pending.erase(pending.end() - 1);
        for (const xml::Element child : element.children()) {
            if (child.name() == "Group")
                pending.push_back(child);
            else if (child.name() != "FileRef")
                return std::string(child.name());
        }
    }
    // An empty string when every member at every depth is FileRef or Group; the root's own name is
    // never checked.
    return {};
}

/// A breakpoint list as the format's rules leave it after a read and a write, with the rules that
/// changed something. Works on the XML alone, apart from the reader and writer under test.
struct NormalisedBreakpoints {
    // The text the writer is expected to produce.
    std::string text;
    // The rules that changed something, sorted and each listed once.
    std::vector<std::string> reasons;
};

// Builds the expected output document next to the input and records a reason wherever the two
// differ.
inline NormalisedBreakpoints normalisedBreakpointList(std::string_view original) {
    std::set<std::string> reasons;
    const xml::Document in = xml::Document::parse(original);
    xml::Document out;

    // Copies the attributes a table keeps; the others are dropped.
    struct Kept {
        std::string_view name;
        std::string_view absent = {};   // written when the attribute is absent; empty: not written
        std::string_view trueWord = {}; // for flags: the one word that reads as true
        // For flags, the word written for any value other than trueWord.
        std::string_view falseWord = {};
    };
    // The layout writer's rows: these attributes first, in this order, then the others by name.
    constexpr std::string_view kContentRow[] = {"shouldBeEnabled",
                                                "ignoreCount",
                                                "continueAfterRunningActions",
                                                "breakpointStackSelectionBehavior",
                                                "scope",
                                                "stopOnStyle",
                                                "symbolName",
                                                "moduleName"};
    // The same ordering rule for ActionContent: these four first, in this order, then the rest by
    // name.
    constexpr std::string_view kActionRow[] = {"title", "scriptText", "message", "conveyanceType"};
    // Elements with no row, such as Bucket and the proxies, get an empty row, so all their kept
    // attributes are sorted by name.
    auto rowOf = [&](std::string_view element) -> std::vector<std::string_view> {
        if (element == "BreakpointContent")
            return {std::begin(kContentRow), std::end(kContentRow)};
        if (element == "ActionContent")
            return {std::begin(kActionRow), std::end(kActionRow)};
        return {};
    };
    // Keeps only the attributes in kept and reports the others. It also detects whether the layout
    // order differs from the source order, then copies values with defaults and flag words
    // applied.
    auto copy = [&](const xml::Element& from, const xml::Element& to, std::initializer_list<Kept> kept) {
        // The kept attributes in source order, which is compared with the layout order below.
        std::vector<std::string_view> keptInOrder;
        for (const auto& attribute : from.attributes()) {
            const std::string_view name = attribute.name();
            if (std::none_of(kept.begin(), kept.end(), [&](const Kept& k) { return k.name == name; }))
                reasons.insert("the attribute " + std::string(name) + " of " + std::string(from.name()) +
                               " is not modelled");
            else
                keptInOrder.push_back(name);
        }
        const std::vector<std::string_view> row = rowOf(to.name());
        std::vector<std::string_view> layoutOrder = keptInOrder;
        // Position in the row decides, and an unlisted name sorts after every listed one; two
        // unlisted names compare by name. For example, source order filePath, shouldBeEnabled
        // becomes shouldBeEnabled, filePath, because shouldBeEnabled is at row index 0.
        std::stable_sort(layoutOrder.begin(), layoutOrder.end(), [&](std::string_view x, std::string_view y) {
            const auto rx = std::find(row.begin(), row.end(), x), ry = std::find(row.begin(), row.end(), y);
            if (rx != ry)
                return rx < ry;
            return rx == row.end() && x < y;
        });
        // The reason is added only when reordering actually moves an attribute.
        if (layoutOrder != keptInOrder)
            reasons.insert("the attributes of " + std::string(to.name()) +
                           " are written in the layout writer's order (its row, then by name)");
        // Values are set in the order of the kept table, not the source; the layout writer decides
        // the final order.
        for (const Kept& k : kept) {
            std::optional<std::string_view> value = from.attribute(k.name);
            // A default is used only for an absent attribute whose default is not empty; here that
            // is shouldBeEnabled ("No"), ignoreCount ("0") and continueAfterRunningActions ("No").
            if (!value && !k.absent.empty()) {
                reasons.insert("an absent " + std::string(k.name) + " is written with its default");
                value = k.absent;
            }
            if (!value)
                continue;
            std::string text(*value);
            // A flag keeps trueWord only on an exact match; any other value becomes falseWord. For
            // example, shouldBeEnabled = "YES" becomes "No" and adds the flag reason, while an
            // absent one becomes "No" with only the default reason, since "No" already equals
            // falseWord.
            if (!k.trueWord.empty()) {
                text = *value == k.trueWord ? k.trueWord : k.falseWord;
                if (text != *value)
                    reasons.insert("the flag " + std::string(k.name) + " is written " +
                                   std::string(k.trueWord) + " or " + std::string(k.falseWord));
            }
            to.set(k.name, text);
        }
    };
    // Only the named children are read; any other goes.
    auto onlyChildren = [&](const xml::Element& from, std::initializer_list<std::string_view> names) {
        for (const xml::Element child : from.children()) {
            if (std::find(names.begin(), names.end(), child.name()) == names.end())
                reasons.insert("the element " + std::string(child.name()) + " inside " +
                               std::string(from.name()) + " is not modelled");
        }
    };
    // Returns the child even when it is missing, adding a reason because the writer always writes
    // the element; the caller appends the empty container regardless.
    auto container = [&](const xml::Element& from, std::string_view name) {
        const xml::Element found = from.child(name);
        if (!found)
            reasons.insert("an empty " + std::string(name) + " element is always written");
        return found;
    };

    // The document's child named Bucket; any other root gives no Bucket, and the list reads as
    // empty.
    const xml::Element bucketIn = in.child("Bucket");
    if (!bucketIn)
        reasons.insert("a root other than Bucket reads as an empty list");
    const xml::Element bucket = out.appendRoot("Bucket");
    // type and version are copied with no default, so an absent one stays absent.
    copy(bucketIn, bucket, {{"type"}, {"version"}});
    onlyChildren(bucketIn, {"Breakpoints"});
    const xml::Element listIn = container(bucketIn, "Breakpoints");
    const xml::Element list = bucket.append("Breakpoints");
    onlyChildren(listIn, {"BreakpointProxy"});
    // Only BreakpointProxy children become breakpoints, in their original order.
    for (const xml::Element proxyIn : listIn.children("BreakpointProxy")) {
        const xml::Element proxy = list.append("BreakpointProxy");
        copy(proxyIn, proxy, {{"BreakpointExtensionID"}});
        onlyChildren(proxyIn, {"BreakpointContent"});
        const xml::Element contentIn = proxyIn.child("BreakpointContent");
        if (!contentIn)
            reasons.insert("a missing BreakpointContent is written with its defaults");
        // BreakpointContent is appended even when missing, and copy then fills in the three
        // defaults. This matches the bare exception breakpoint in the reading test.
        const xml::Element content = proxy.append("BreakpointContent");
        copy(contentIn, content,
             {{"shouldBeEnabled", "No", "Yes", "No"},
              {"ignoreCount", "0"},
              {"continueAfterRunningActions", "No", "Yes", "No"},
              {"filePath"},
              {"timestampString"},
              {"startingColumnNumber"},
              {"endingColumnNumber"},
              {"startingLineNumber"},
              {"endingLineNumber"},
              {"breakpointStackSelectionBehavior"},
              {"symbolName"},
              {"moduleName"},
              {"scope"},
              {"stopOnStyle"},
              {"condition"}});
        onlyChildren(contentIn, {"Actions", "Locations"});
        const xml::Element actionsIn = container(contentIn, "Actions");
        const xml::Element actions = content.append("Actions");
        onlyChildren(actionsIn, {"BreakpointActionProxy"});
        for (const xml::Element actionIn : actionsIn.children("BreakpointActionProxy")) {
            const xml::Element action = actions.append("BreakpointActionProxy");
            copy(actionIn, action, {{"ActionExtensionID"}});
            onlyChildren(actionIn, {"ActionContent"});
            const xml::Element actionContentIn = actionIn.child("ActionContent");
            if (!actionContentIn)
                reasons.insert("a missing ActionContent is written empty");
            // waitUntilDone has no default: an absent one stays absent, and a present one becomes
            // YES or NO.
            copy(actionContentIn, action.append("ActionContent"),
                 {{"consoleCommand"},
                  {"message"},
                  {"conveyanceType"},
                  {"command"},
                  {"arguments"},
                  {"waitUntilDone", {}, "YES", "NO"},
                  {"script"},
                  {"soundName"}});
        }
        const xml::Element locationsIn = container(contentIn, "Locations");
        const xml::Element locations = content.append("Locations");
        onlyChildren(locationsIn, {"BreakpointLocationProxy"});
        // Each location becomes an empty proxy; the reason is added only when a source location
        // had any attribute or child.
        for (const xml::Element locationIn : locationsIn.children("BreakpointLocationProxy")) {
            locations.append("BreakpointLocationProxy");
            if (locationIn.attributes().begin() != locationIn.attributes().end() ||
                !locationIn.children().empty())
                reasons.insert("locations carry nothing and are written empty");
        }
    }

    // The output document is rendered by the same layout writer the package uses.
    NormalisedBreakpoints result{xcodeLayoutXML(out.pugi()), {}};
    // Whatever else differs comes from the layout writer's own text form.
    if (result.text != original && reasons.empty())
        reasons.insert("the layout writer's indentation, escaping or declaration");
    result.reasons.assign(reasons.begin(), reasons.end());
    return result;
}

} // namespace loomfile::testing
