// Breakpoint lists ("Breakpoints_v2.xcbkptlist"): breakpoints with their settings, actions and locations.
#pragma once

#include "platform/fs/path.h"
#include "platform/xml/document.h"
#include "project-file/core/pbxproj.h"

#include <optional>
#include <string>
#include <vector>

namespace loomfile {

/// One breakpoint list file. Reading keeps only what the tables below name: other attributes are
/// dropped, and locations keep nothing but their number.
class XCBreakpointList : public Writable {
public:
    class BreakpointProxy;

    XCBreakpointList(std::optional<std::string> type, std::optional<std::string> version,
                     std::vector<BreakpointProxy> breakpoints);
    /// Reads a list. Throws XCBreakpointListError::notFound when nothing is at the path,
    /// std::system_error when it cannot be read, xml::ParseError when it is not XML, and
    /// XCBreakpointListError::missing for a breakpoint or action whose kind is absent or unknown.
    /// A file without "Bucket" or "Breakpoints" reads as an empty list.
    explicit XCBreakpointList(const Path& path);
    XCBreakpointList(const XCBreakpointList&);
    XCBreakpointList& operator=(const XCBreakpointList&);
    // Out of line: the breakpoints' type is complete only below.
    ~XCBreakpointList() override;
    /// Reads a list from the bytes of a file; throws as the path form does after the file is read.
    static XCBreakpointList fromBytes(std::string_view bytes);

    std::vector<BreakpointProxy> breakpoints;
    std::optional<std::string> type;
    std::optional<std::string> version;

    /// A new list with this list's type, version and breakpoints and then `breakpointProxy`.
    XCBreakpointList add(const BreakpointProxy& breakpointProxy) const;
    /// The folder joined with "Breakpoints_v2.xcbkptlist".
    static Path path(const Path& folder);

    /// The file's whole text.
    std::string xmlText() const;
    /// Writes the text through a temporary file beside the target, so a failed write leaves the old
    /// file whole; a folder standing at the path makes the write fail and stays. Throws
    /// std::system_error.
    void write(const Path& path, bool override) override;
    using Writable::write;

    friend bool operator==(const XCBreakpointList& a, const XCBreakpointList& b);
};

class XCBreakpointList::BreakpointProxy {
public:
    /// The kinds of breakpoint, by their "BreakpointExtensionID" texts ("Xcode.Breakpoint.FileBreakpoint",
    /// ...).
    enum class BreakpointExtensionID {
        file,
        exception,
        swiftError,
        openGLError,
        symbolic,
        ideConstraintError,
        ideTestFailure
    };

    /// What a breakpoint does; its flags are written "Yes"/"No" and read as true only for "Yes".
    class BreakpointContent {
    public:
        class BreakpointActionProxy {
        public:
            /// The kinds of action, by their "ActionExtensionID" texts ("Xcode.BreakpointAction.Log", ...).
            enum class ActionExtensionID {
                debuggerCommand,
                log,
                shellCommand,
                graphicsTrace,
                appleScript,
                sound,
                openGLError
            };

            /// An action's settings; `waitUntilDone` is written "YES"/"NO" and read as true only for "YES".
            class ActionContent {
            public:
                ActionContent() = default;
                ActionContent(std::optional<std::string> consoleCommand, std::optional<std::string> message,
                              std::optional<std::string> conveyanceType, std::optional<std::string> command,
                              std::optional<std::string> arguments, std::optional<bool> waitUntilDone,
                              std::optional<std::string> script, std::optional<std::string> soundName);
                explicit ActionContent(const xml::Element& xmlElement);

                std::optional<std::string> consoleCommand;
                std::optional<std::string> message;
                std::optional<std::string> conveyanceType;
                std::optional<std::string> command;
                std::optional<std::string> arguments;
                std::optional<bool> waitUntilDone;
                std::optional<std::string> script;
                std::optional<std::string> soundName;

                xml::Element makeElement(const xml::Element& parent) const;
                friend bool operator==(const ActionContent&, const ActionContent&) = default;
            };

            BreakpointActionProxy(ActionExtensionID actionExtensionID_, ActionContent actionContent_)
                : actionExtensionID(actionExtensionID_), actionContent(std::move(actionContent_)) {}

            ActionExtensionID actionExtensionID;
            ActionContent actionContent;

            friend bool operator==(const BreakpointActionProxy&, const BreakpointActionProxy&) = default;
        };

        /// A location carries nothing: every location equals every other, and each is written empty.
        class BreakpointLocationProxy {
        public:
            friend bool operator==(const BreakpointLocationProxy&, const BreakpointLocationProxy&) {
                return true;
            }
        };

        /// The content a missing "BreakpointContent" element reads as: disabled, ignore count "0".
        BreakpointContent() = default;
        BreakpointContent(bool enabled, std::string ignoreCount, bool continueAfterRunningActions,
                          std::optional<std::string> filePath, std::optional<std::string> timestamp,
                          std::optional<std::string> startingColumn, std::optional<std::string> endingColumn,
                          std::optional<std::string> startingLine, std::optional<std::string> endingLine,
                          std::optional<std::string> breakpointStackSelectionBehavior,
                          std::optional<std::string> symbol, std::optional<std::string> module,
                          std::optional<std::string> scope, std::optional<std::string> stopOnStyle,
                          std::optional<std::string> condition, std::vector<BreakpointActionProxy> actions,
                          std::vector<BreakpointLocationProxy> locations);
        /// Throws XCBreakpointListError::missing("ActionExtensionID") for an action of no known kind.
        explicit BreakpointContent(const xml::Element& xmlElement);

        bool enabled = false;
        std::string ignoreCount = "0";
        bool continueAfterRunningActions = false;
        std::optional<std::string> filePath;
        std::optional<std::string> timestamp;
        std::optional<std::string> startingColumn;
        std::optional<std::string> endingColumn;
        std::optional<std::string> startingLine;
        std::optional<std::string> endingLine;
        std::optional<std::string> breakpointStackSelectionBehavior;
        std::optional<std::string> symbol;
        std::optional<std::string> module;
        std::optional<std::string> scope;
        std::optional<std::string> stopOnStyle;
        std::optional<std::string> condition;
        std::vector<BreakpointActionProxy> actions;
        std::vector<BreakpointLocationProxy> locations;

        xml::Element makeElement(const xml::Element& parent) const;
        friend bool operator==(const BreakpointContent&, const BreakpointContent&) = default;
    };

    BreakpointProxy(BreakpointExtensionID breakpointExtensionID_, BreakpointContent breakpointContent_)
        : breakpointExtensionID(breakpointExtensionID_), breakpointContent(std::move(breakpointContent_)) {}

    BreakpointExtensionID breakpointExtensionID;
    BreakpointContent breakpointContent;

    friend bool operator==(const BreakpointProxy&, const BreakpointProxy&) = default;
};

using BreakpointExtensionID = XCBreakpointList::BreakpointProxy::BreakpointExtensionID;
using ActionExtensionID =
    XCBreakpointList::BreakpointProxy::BreakpointContent::BreakpointActionProxy::ActionExtensionID;

/// The raw texts of the kinds, and the kinds of exact raw texts.
std::string_view rawValue(BreakpointExtensionID kind);
std::string_view rawValue(ActionExtensionID kind);
std::optional<BreakpointExtensionID> breakpointExtensionIDFromRawValue(std::string_view text);
std::optional<ActionExtensionID> actionExtensionIDFromRawValue(std::string_view text);

} // namespace loomfile
