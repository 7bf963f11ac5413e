// The reasons, taken from the formats' rules, why a written workspace data file or breakpoint list may
// differ from the file it was read from; the corpus tests name each difference by one of them.
#pragma once

#include "platform/xml/document.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile::testing {

/// One text per rule that makes writing `original` back differ from it; empty when nothing should.
inline std::vector<std::string> workspaceDifferences(std::string_view original) {
    std::set<std::string> reasons;
    const xml::Document document = xml::Document::parse(original);
    const xml::Element root = document.root();
    if (root.name() != "Workspace")
        reasons.insert("the root element is always written as Workspace");
    for (const auto& attribute : root.attributes()) {
        if (std::string_view(attribute.name()) != "version" || std::string_view(attribute.value()) != "1.0")
            reasons.insert("the root's attributes are not read; it is written with version 1.0 alone");
    }
    std::vector<xml::Element> pending{root};
    while (!pending.empty()) {
        const xml::Element element = pending.back();
        pending.pop_back();
        for (pugi::xml_node node = element.node().first_child(); node; node = node.next_sibling()) {
            if (node.type() == pugi::node_comment || node.type() == pugi::node_pi)
                reasons.insert("comments and processing instructions are not kept");
            else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
                reasons.insert("text content is not kept");
        }
        for (const xml::Element child : element.children()) {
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
    return {reasons.begin(), reasons.end()};
}

/// The name of the first member element that is neither "FileRef" nor "Group", at any depth; reading
/// such a file fails as a whole. Empty when there is none.
inline std::string unknownWorkspaceMember(std::string_view original) {
    const xml::Document document = xml::Document::parse(original);
    std::vector<xml::Element> pending{document.root()};
    while (!pending.empty()) {
        const xml::Element element = pending.back();
        pending.erase(pending.end() - 1);
        for (const xml::Element child : element.children()) {
            if (child.name() == "Group")
                pending.push_back(child);
            else if (child.name() != "FileRef")
                return std::string(child.name());
        }
    }
    return {};
}

} // namespace loomfile::testing
