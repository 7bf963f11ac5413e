// The IDE's XML layout: attribute order table, escaping and indentation.
#include "project-file/core/xml_layout.h"

#include "platform/xml/document.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace loomfile {

namespace {

// One table row: an element name and the attribute names written first for it, in that order.
struct AttributeOrder {
    std::string_view element;
    std::initializer_list<std::string_view> first;
};

// Attributes that the IDE writes first, in this order, for its well-known elements.
const std::array<AttributeOrder, 12> kAttributeOrder = {{
    {"BuildAction", {"parallelizeBuildables", "buildImplicitDependencies", "runPostActionsOnFailure"}},
    {"BuildActionEntry",
     {"buildForTesting", "buildForRunning", "buildForProfiling", "buildForArchiving", "buildForAnalyzing"}},
    {"BuildableReference",
     {"BuildableIdentifier", "BlueprintIdentifier", "BuildableName", "BlueprintName", "ReferencedContainer"}},
    {"TestAction",
     {"buildConfiguration", "selectedDebuggerIdentifier", "selectedLauncherIdentifier", "customLLDBInitFile",
      "language", "shouldUseLaunchSchemeArgsEnv", "disableMainThreadChecker", "region", "codeCoverageEnabled",
      "onlyGenerateCoverageForSpecifiedTargets"}},
    {"LaunchAction",
     {"buildConfiguration", "selectedDebuggerIdentifier", "selectedLauncherIdentifier", "customLLDBInitFile",
      "disableMainThreadChecker", "disablePerformanceAntipatternChecker", "language", "region", "launchStyle",
      "askForAppToLaunch", "useCustomWorkingDirectory", "customWorkingDirectory",
      "ignoresPersistentStateOnLaunch", "debugDocumentVersioning", "debugServiceExtension",
      "enableGPUFrameCaptureMode", "enableGPUValidationMode", "allowLocationSimulation",
      "storeKitConfigurationFileReference"}},
    {"ProfileAction",
     {"buildConfiguration", "shouldUseLaunchSchemeArgsEnv", "savedToolIdentifier",
      "useCustomWorkingDirectory", "customWorkingDirectory", "ignoresPersistentStateOnLaunch",
      "debugDocumentVersioning", "enableTestabilityWhenProfilingTests"}},
    {"ActionContent", {"title", "scriptText", "message", "conveyanceType"}},
    {"EnvironmentVariable", {"key", "value", "isEnabled"}},
    {"TestableReference", {"skipped", "parallelizable", "testExecutionOrdering"}},
    {"BreakpointContent",
     {"shouldBeEnabled", "ignoreCount", "continueAfterRunningActions", "breakpointStackSelectionBehavior",
      "scope", "stopOnStyle", "symbolName", "moduleName"}},
    {"RemoteRunnable", {"runnableDebuggingMode", "BundleIdentifier", "RemotePath"}},
    {"Scheme", {"LastUpgradeVersion", "wasCreatedForAppExtension", "version"}},
}};

// A linear scan over the twelve rows that returns the first match. Null means the element has no
// row, and all of its attributes are then sorted by name.
const AttributeOrder* attributeOrderFor(std::string_view element) {
    for (const AttributeOrder& order : kAttributeOrder) {
        if (order.element == element)
            return &order;
    }
    return nullptr;
}

// Three spaces per level, so depth 2 gives six spaces.
void indent(std::string& out, std::size_t depth) {
    out.append(3 * depth, ' ');
}

// The decimal text of a floating-point version as the IDE's platform prints it: shortest form,
// with ".0" for whole numbers. A text that is not a number is kept as it is.
std::string versionText(std::string_view text) {
    double value = 0;
    // The whole text must be consumed: "1.10" parses to 1.1 and prints "1.1", while a partial
    // number such as "1.0beta" is kept as it is.
    const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) {
        return std::string(text);
    }
    char buffer[64];
    const auto printed = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string result(buffer, printed.ptr);
    // The shortest form of a whole number has no point, so 1 prints "1" and becomes "1.0". The
    // suffix is skipped when the text already has a point, an exponent (1e20 prints "1e+20") or is
    // inf/nan, since each of these contains one of '.', 'e', 'n' or 'i'.
    if (result.find_first_of(".eni") == std::string::npos)
        result += ".0";
    return result;
}

// Each attribute starts on a new line one level deeper than its tag, written as name = "value"
// with spaces around the equals sign and the value escaped for an attribute.
void appendAttribute(std::string& out, std::string_view name, std::string_view value, std::size_t depth) {
    out.push_back('\n');
    indent(out, depth + 1);
    out.append(name);
    out.append(" = \"", 4);
    xml::appendEscaped(out, value, xml::Escaping::attribute);
    out.push_back('"');
}

void appendAttributes(std::string& out, const pugi::xml_node& element, std::size_t depth) {
    // Each name is measured once; the row's names are then found by comparing lengths first.
    struct Item {
        std::string_view name, value;
        bool written = false;
    };
    // The vector is reused across calls on the same thread so its capacity is kept. The views it
    // holds point into the element's own strings and are used only during this call.
    thread_local std::vector<Item> items;
    items.clear();
    for (const pugi::xml_attribute& attribute : element.attributes())
        items.push_back({attribute.name(), attribute.value()});
    if (items.empty())
        return;
    // For each table name in order, the whole list is scanned without stopping at the first match,
    // so every attribute of that name is written there and duplicates stay together.
    if (const AttributeOrder* order = attributeOrderFor(element.name())) {
        for (std::string_view name : order->first) {
            for (Item& item : items) {
                if (!item.written && item.name == name) {
                    appendAttribute(out, item.name, item.value, depth);
                    item.written = true;
                }
            }
        }
    }
    // Attributes already written are dropped and the rest are sorted by byte order, which puts
    // upper-case letters first. The sort is stable, so equal names keep their document order.
    std::erase_if(items, [](const Item& item) { return item.written; });
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.name < b.name; });
    for (const Item& item : items)
        appendAttribute(out, item.name, item.value, depth);
}

// Text, comments and other non-element nodes are skipped; only elements are walked as children.
pugi::xml_node firstElementChild(const pugi::xml_node& node) {
    pugi::xml_node child = node.first_child();
    while (child && child.type() != pugi::node_element)
        child = child.next_sibling();
    return child;
}

pugi::xml_node nextElementSibling(const pugi::xml_node& node) {
    pugi::xml_node sibling = node.next_sibling();
    while (sibling && sibling.type() != pugi::node_element)
        sibling = sibling.next_sibling();
    return sibling;
}

// The opening tag, its attributes and (rare) its text value on a line of its own.
void appendOpening(std::string& out, const pugi::xml_node& element, std::size_t depth) {
    indent(out, depth);
    out.push_back('<');
    out.append(element.name());
    appendAttributes(out, element, depth);
    out.append(">\n", 2);
    bool hasText = false;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
            continue;
        if (!hasText)
            indent(out, depth + 1);
        hasText = true;
        xml::appendEscaped(out, child.value(), xml::Escaping::attribute);
    }
    if (hasText)
        out.push_back('\n');
}

// No newline is written here; the caller adds it after popping the element.
void appendClosing(std::string& out, const pugi::xml_node& element, std::size_t depth) {
    indent(out, depth);
    out.append("</", 2);
    out.append(element.name());
    out.push_back('>');
}

} // namespace

std::string xcodeLayoutXML(const pugi::xml_document& document) {
    const pugi::xml_node root = document.document_element();
    if (!root)
        throw std::invalid_argument("The XML document has no root element");

    std::string version = "1.0";
    std::string encoding = "UTF-8";
    // Only the first declaration node among the top-level children is used; the loop stops there.
    for (pugi::xml_node child = document.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_declaration)
            continue;
        if (pugi::xml_attribute attribute = child.attribute("version"))
            version = versionText(attribute.value());
        if (pugi::xml_attribute attribute = child.attribute("encoding")) {
            encoding = attribute.value();
            for (char& ch : encoding)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        }
        break;
    }

    std::string out;
    // Standalone and any other declaration attributes are never written.
    out.append("<?xml version=\"").append(version).append("\" encoding=\"").append(encoding).append("\"?>\n");

    // An explicit stack instead of recursion, so that deep documents cannot exhaust the call stack.
    struct Frame {
        pugi::xml_node element;
        pugi::xml_node nextChild;
    };
    // Each frame holds an element whose opening tag is already written, together with its next
    // element child still to visit. The closing tag is written when the frame is popped.
    std::vector<Frame> stack;
    appendOpening(out, root, 0);
    stack.push_back({root, firstElementChild(root)});
    while (!stack.empty()) {
        // top is updated before push_back, which may reallocate the vector and invalidate top. The
        // loop then continues and reads back() again.
        Frame& top = stack.back();
        if (pugi::xml_node child = top.nextChild) {
            top.nextChild = nextElementSibling(child);
            // The child's depth equals the stack size before the push: the root's children are
            // written while only the root's frame is on the stack, so they get depth 1.
            appendOpening(out, child, stack.size());
            stack.push_back({child, firstElementChild(child)});
            continue;
        }
        // Every closing tag is followed by a newline, so the root's closing line ends the text
        // with one.
        appendClosing(out, top.element, stack.size() - 1);
        stack.pop_back();
        out.push_back('\n');
    }
    return out;
}

} // namespace loomfile
