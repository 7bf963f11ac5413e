// Reading and writing breakpoint lists; the attributes of contents and actions are tables.
#include "project-file/bundle/breakpoint_list.h"

#include "project-file/core/constants.h"
#include "project-file/core/errors.h"
#include "project-file/core/xml_layout.h"
#include "project-file/schemes/xml_fields.h"

#include <iterator>

namespace loomfile {

using BreakpointContent = XCBreakpointList::BreakpointProxy::BreakpointContent;
using BreakpointActionProxy = BreakpointContent::BreakpointActionProxy;
using ActionContent = BreakpointActionProxy::ActionContent;

namespace xmlfields {
// Reads and writes breakpoint list files as XML. The scalar attributes of a breakpoint's content
// and of an action's content are declared once, as tables of field bindings that xf::read and
// xf::write both walk. fromBytes goes from Bucket to Breakpoints to each BreakpointProxy, taking
// the proxy's kind and then its BreakpointContent, which in turn reads its actions and counts its
// locations. xmlText builds the same tree in the same order and passes it to xcodeLayoutXML. The
// EnumTexts arrays list one text per kind, in the enums' declared order.
template <> struct EnumTexts<BreakpointExtensionID> {
    static constexpr std::string_view texts[] = {
        "Xcode.Breakpoint.FileBreakpoint",           "Xcode.Breakpoint.ExceptionBreakpoint",
        "Xcode.Breakpoint.SwiftErrorBreakpoint",     "Xcode.Breakpoint.OpenGLErrorBreakpoint",
        "Xcode.Breakpoint.SymbolicBreakpoint",       "Xcode.Breakpoint.IDEConstraintErrorBreakpoint",
        "Xcode.Breakpoint.IDETestFailureBreakpoint",
    };
};
template <> struct EnumTexts<ActionExtensionID> {
    static constexpr std::string_view texts[] = {
        "Xcode.BreakpointAction.DebuggerCommand", "Xcode.BreakpointAction.Log",
        "Xcode.BreakpointAction.ShellCommand",    "Xcode.BreakpointAction.GraphicsTrace",
        "Xcode.BreakpointAction.AppleScript",     "Xcode.BreakpointAction.Sound",
        "Xcode.BreakpointAction.OpenGLError",
    };
};
} // namespace xmlfields

namespace {

namespace xf = xmlfields;

// A breakpoint's flags: "Yes" or "No", true exactly for "Yes", false when absent.
constexpr xf::Rule kContentFlag = xf::defaulted("No").withWords({"Yes", "No"});

// The two flags use kContentFlag and ignoreCount falls back to "0", so those three always have a
// value after reading. Every other attribute stays nullopt when it is absent.
constexpr xf::Attribute<BreakpointContent> kContentAttributes[] = {
    xf::field<&BreakpointContent::enabled>("shouldBeEnabled", kContentFlag),
    xf::field<&BreakpointContent::ignoreCount>("ignoreCount", xf::defaulted("0")),
    xf::field<&BreakpointContent::continueAfterRunningActions>("continueAfterRunningActions", kContentFlag),
    xf::field<&BreakpointContent::filePath>("filePath", xf::optional()),
    xf::field<&BreakpointContent::timestamp>("timestampString", xf::optional()),
    xf::field<&BreakpointContent::startingColumn>("startingColumnNumber", xf::optional()),
    xf::field<&BreakpointContent::endingColumn>("endingColumnNumber", xf::optional()),
    xf::field<&BreakpointContent::startingLine>("startingLineNumber", xf::optional()),
    xf::field<&BreakpointContent::endingLine>("endingLineNumber", xf::optional()),
    xf::field<&BreakpointContent::breakpointStackSelectionBehavior>("breakpointStackSelectionBehavior",
                                                                    xf::optional()),
    xf::field<&BreakpointContent::symbol>("symbolName", xf::optional()),
    xf::field<&BreakpointContent::module>("moduleName", xf::optional()),
    xf::field<&BreakpointContent::scope>("scope", xf::optional()),
    xf::field<&BreakpointContent::stopOnStyle>("stopOnStyle", xf::optional()),
    xf::field<&BreakpointContent::condition>("condition", xf::optional()),
};

// "waitUntilDone" keeps the scheme files' words: "YES" or "NO".
constexpr xf::Attribute<ActionContent> kActionAttributes[] = {
    xf::field<&ActionContent::consoleCommand>("consoleCommand", xf::optional()),
    xf::field<&ActionContent::message>("message", xf::optional()),
    xf::field<&ActionContent::conveyanceType>("conveyanceType", xf::optional()),
    xf::field<&ActionContent::command>("command", xf::optional()),
    xf::field<&ActionContent::arguments>("arguments", xf::optional()),
    xf::field<&ActionContent::waitUntilDone>("waitUntilDone", xf::optional()),
    xf::field<&ActionContent::script>("script", xf::optional()),
    xf::field<&ActionContent::soundName>("soundName", xf::optional()),
};

// Every attribute of the tables is optional or has a fallback, so nothing is ever missing.
[[noreturn]] void noRequiredAttribute(std::string_view name) {
    // Passed to xf::read as the handler for an absent required attribute. It turns that case into
    // XCBreakpointListError::missing carrying the attribute's name.
    throw XCBreakpointListError::missing(std::string(name));
}

// Walks the range once to count its elements. The count is used to reserve room for breakpoints
// and to size the locations.
std::size_t countOf(const xml::ElementRange& range) {
    return static_cast<std::size_t>(std::distance(range.begin(), range.end()));
}

// The kind of a proxy element; absent or unknown fails the whole read with the attribute's name.
template <class Kind> Kind kindOf(const xml::Element& element, std::string_view attribute) {
    // Parses with a default Rule. For example, "Xcode.Breakpoint.SymbolicBreakpoint" gives
    // symbolic, while a misspelled text and a missing attribute both throw missing with the
    // attribute's name.
    if (const std::optional<std::string_view> text = element.attribute(attribute)) {
        if (const std::optional<Kind> kind = xf::Codec<Kind>::parse(*text, xf::Rule{}))
            return *kind;
    }
    throw XCBreakpointListError::missing(std::string(attribute));
}

} // namespace

// The rawValue overloads and the FromRawValue functions go through the same codecs with a default
// Rule, so formatting a kind and parsing the result gives the same kind back.
std::string_view rawValue(BreakpointExtensionID kind) {
    return xf::Codec<BreakpointExtensionID>::format(kind, xf::Rule{});
}

std::string_view rawValue(ActionExtensionID kind) {
    return xf::Codec<ActionExtensionID>::format(kind, xf::Rule{});
}

std::optional<BreakpointExtensionID> breakpointExtensionIDFromRawValue(std::string_view text) {
    return xf::Codec<BreakpointExtensionID>::parse(text, xf::Rule{});
}

std::optional<ActionExtensionID> actionExtensionIDFromRawValue(std::string_view text) {
    return xf::Codec<ActionExtensionID>::parse(text, xf::Rule{});
}

ActionContent::ActionContent(std::optional<std::string> consoleCommand_, std::optional<std::string> message_,
                             std::optional<std::string> conveyanceType_, std::optional<std::string> command_,
                             std::optional<std::string> arguments_, std::optional<bool> waitUntilDone_,
                             std::optional<std::string> script_, std::optional<std::string> soundName_)
    : consoleCommand(std::move(consoleCommand_)), message(std::move(message_)),
      conveyanceType(std::move(conveyanceType_)), command(std::move(command_)),
      arguments(std::move(arguments_)), waitUntilDone(waitUntilDone_), script(std::move(script_)),
      soundName(std::move(soundName_)) {}

// Reads only the eight attributes in kActionAttributes. Any attribute the element has that the
// table does not name is not kept.
ActionContent::ActionContent(const xml::Element& xmlElement) {
    xf::read(kActionAttributes, *this, xmlElement, noRequiredAttribute);
}

xml::Element ActionContent::makeElement(const xml::Element& parent) const {
    const xml::Element element = parent.append("ActionContent");
    xf::write(kActionAttributes, *this, element);
    return element;
}

BreakpointContent::BreakpointContent(
    bool enabled_, std::string ignoreCount_, bool continueAfterRunningActions_,
    std::optional<std::string> filePath_, std::optional<std::string> timestamp_,
    std::optional<std::string> startingColumn_, std::optional<std::string> endingColumn_,
    std::optional<std::string> startingLine_, std::optional<std::string> endingLine_,
    std::optional<std::string> breakpointStackSelectionBehavior_, std::optional<std::string> symbol_,
    std::optional<std::string> module_, std::optional<std::string> scope_,
    std::optional<std::string> stopOnStyle_, std::optional<std::string> condition_,
    std::vector<BreakpointActionProxy> actions_, std::vector<BreakpointLocationProxy> locations_)
    : enabled(enabled_), ignoreCount(std::move(ignoreCount_)),
      continueAfterRunningActions(continueAfterRunningActions_), filePath(std::move(filePath_)),
      timestamp(std::move(timestamp_)), startingColumn(std::move(startingColumn_)),
      endingColumn(std::move(endingColumn_)), startingLine(std::move(startingLine_)),
      endingLine(std::move(endingLine_)),
      breakpointStackSelectionBehavior(std::move(breakpointStackSelectionBehavior_)),
      symbol(std::move(symbol_)), module(std::move(module_)), scope(std::move(scope_)),
      stopOnStyle(std::move(stopOnStyle_)), condition(std::move(condition_)), actions(std::move(actions_)),
      locations(std::move(locations_)) {}

// Each action's kind is read before its content, so an unknown kind throws before the content is
// looked at. Actions are kept in document order.
BreakpointContent::BreakpointContent(const xml::Element& xmlElement) {
    xf::read(kContentAttributes, *this, xmlElement, noRequiredAttribute);
    for (const xml::Element action : xmlElement.child("Actions").children("BreakpointActionProxy")) {
        const ActionExtensionID kind = kindOf<ActionExtensionID>(action, "ActionExtensionID");
        actions.emplace_back(kind, ActionContent(action.child("ActionContent")));
    }
    // Locations are only counted. For example, three BreakpointLocationProxy children become three
    // empty locations, and writing them back gives three empty elements.
    locations.resize(countOf(xmlElement.child("Locations").children("BreakpointLocationProxy")));
}

// Writes the attributes, then Actions, then Locations. The Actions and Locations elements are
// written even when they are empty.
xml::Element BreakpointContent::makeElement(const xml::Element& parent) const {
    const xml::Element element = parent.append("BreakpointContent");
    xf::write(kContentAttributes, *this, element);
    const xml::Element actionsElement = element.append("Actions");
    for (const BreakpointActionProxy& action : actions) {
        const xml::Element proxy = actionsElement.append("BreakpointActionProxy");
        // As in reading, the kind goes on the proxy and the content is written as the proxy's
        // child.
        proxy.set("ActionExtensionID", rawValue(action.actionExtensionID));
        action.actionContent.makeElement(proxy);
    }
    const xml::Element locationsElement = element.append("Locations");
    for (std::size_t i = 0; i < locations.size(); ++i)
        locationsElement.append("BreakpointLocationProxy");
    return element;
}

XCBreakpointList::XCBreakpointList(std::optional<std::string> type_, std::optional<std::string> version_,
                                   std::vector<BreakpointProxy> breakpoints_)
    : breakpoints(std::move(breakpoints_)), type(std::move(type_)), version(std::move(version_)) {}

// Checks that something exists at the path before reading it, and reads at most
// ReadLimit::breakpointList.
XCBreakpointList::XCBreakpointList(const Path& path) {
    if (!path.exists())
        throw XCBreakpointListError::notFound(path);
    *this = fromBytes(path.read(ReadLimit::breakpointList));
}

XCBreakpointList::XCBreakpointList(const XCBreakpointList&) = default;
XCBreakpointList& XCBreakpointList::operator=(const XCBreakpointList&) = default;
XCBreakpointList::~XCBreakpointList() = default;

// type and version are set only when they are present, so an absent attribute stays nullopt and
// xmlText leaves it out again.
XCBreakpointList XCBreakpointList::fromBytes(std::string_view bytes) {
    const xml::Document document = xml::Document::parse(bytes);
    const xml::Element bucket = document.child("Bucket");
    XCBreakpointList list(std::nullopt, std::nullopt, {});
    if (const std::optional<std::string_view> text = bucket.attribute("type"))
        list.type = std::string(*text);
    if (const std::optional<std::string_view> text = bucket.attribute("version"))
        list.version = std::string(*text);
    const xml::ElementRange proxies = bucket.child("Breakpoints").children("BreakpointProxy");
    // The proxies are counted first, so filling the vector does not reallocate.
    list.breakpoints.reserve(countOf(proxies));
    for (const xml::Element proxy : proxies) {
        const BreakpointExtensionID kind = kindOf<BreakpointExtensionID>(proxy, "BreakpointExtensionID");
        list.breakpoints.emplace_back(kind, BreakpointContent(proxy.child("BreakpointContent")));
    }
    return list;
}

// Copies this list and appends to the copy, leaving this list unchanged.
XCBreakpointList XCBreakpointList::add(const BreakpointProxy& breakpointProxy) const {
    XCBreakpointList list(type, version, breakpoints);
    list.breakpoints.push_back(breakpointProxy);
    return list;
}

Path XCBreakpointList::path(const Path& folder) {
    return folder / "Breakpoints_v2.xcbkptlist";
}

std::string XCBreakpointList::xmlText() const {
    xml::Document document;
    const xml::Element bucket = document.appendRoot("Bucket");
    if (type)
        bucket.set("type", *type);
    if (version)
        bucket.set("version", *version);
    const xml::Element list = bucket.append("Breakpoints");
    for (const BreakpointProxy& breakpoint : breakpoints) {
        const xml::Element proxy = list.append("BreakpointProxy");
        proxy.set("BreakpointExtensionID", rawValue(breakpoint.breakpointExtensionID));
        breakpoint.breakpointContent.makeElement(proxy);
    }
    return xcodeLayoutXML(document.pugi());
}

void XCBreakpointList::write(const Path& path, bool /*override*/) {
    // Replaced only once the new file is complete, whether or not `override` is set.
    path.write(xmlText(), /*atomic=*/true);
}

// Since every location equals every other, lists that differ only inside their locations compare
// equal. A different number of locations still makes them unequal.
bool operator==(const XCBreakpointList& a, const XCBreakpointList& b) {
    return a.breakpoints == b.breakpoints && a.type == b.type && a.version == b.version;
}

} // namespace loomfile
