// Workspaces: the ".xcworkspace" folder and its "contents.xcworkspacedata" list of members.
#pragma once

#include "platform/fs/path.h"
#include "platform/xml/document.h"
#include "project-file/bundle/errors.h"
#include "project-file/core/pbxproj.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace loomfile {

/// Where a workspace member's path is meant to be relative to: a schema, a colon and the path.
class XCWorkspaceDataElementLocationType {
public:
    enum class Kind { absolute, container, developer, group, current, other };
    using Error = XCWorkspaceDataElementLocationTypeError;

    static XCWorkspaceDataElementLocationType absolute(std::string path) {
        return {Kind::absolute, {}, std::move(path)};
    }
    static XCWorkspaceDataElementLocationType container(std::string path) {
        return {Kind::container, {}, std::move(path)};
    }
    static XCWorkspaceDataElementLocationType developer(std::string path) {
        return {Kind::developer, {}, std::move(path)};
    }
    static XCWorkspaceDataElementLocationType group(std::string path) {
        return {Kind::group, {}, std::move(path)};
    }
    /// Written with the schema "self".
    static XCWorkspaceDataElementLocationType current(std::string path) {
        return {Kind::current, {}, std::move(path)};
    }
    static XCWorkspaceDataElementLocationType other(std::string schema, std::string path) {
        return {Kind::other, std::move(schema), std::move(path)};
    }

    /// Parses a location: the schema is the text before the first colon, the path everything after
    /// it; a text without a colon is both. An unknown schema (in any other letter case too) gives
    /// `other`. Accepts every text.
    explicit XCWorkspaceDataElementLocationType(std::string_view string);

    Kind kind() const { return kind_; }
    std::string_view schema() const;
    const std::string& path() const { return path_; }
    /// The schema, a colon and the path: the text written to the file.
    std::string description() const;

    friend bool operator==(const XCWorkspaceDataElementLocationType&,
                           const XCWorkspaceDataElementLocationType&) = default;

private:
    XCWorkspaceDataElementLocationType(Kind kind, std::string schema, std::string path)
        : kind_(kind), schema_(std::move(schema)), path_(std::move(path)) {}
    Kind kind_;
    std::string schema_; // only for `other`
    std::string path_;
};

class XCWorkspaceDataElement;

/// A member that is one file or folder (often a project bundle).
class XCWorkspaceDataFileRef {
public:
    using Error = XCWorkspaceDataFileRefError;

    explicit XCWorkspaceDataFileRef(XCWorkspaceDataElementLocationType location);
    /// Reads a "FileRef" element; its children are ignored. Throws Error::wrongElementName for another
    /// element, Error::missingLocationAttribute without "location".
    explicit XCWorkspaceDataFileRef(const xml::Element& xmlElement);

    XCWorkspaceDataElementLocationType location;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const XCWorkspaceDataFileRef&, const XCWorkspaceDataFileRef&) = default;
};

/// A member that holds further members.
class XCWorkspaceDataGroup {
public:
    using Error = XCWorkspaceDataGroupError;

    XCWorkspaceDataGroup(XCWorkspaceDataElementLocationType location, std::optional<std::string> name,
                         std::vector<XCWorkspaceDataElement> children);
    /// Reads a "Group" element with its members at any depth (up to kMaxWorkspaceGroupDepth). Throws
    /// Error::wrongElementName, Error::missingLocationAttribute, or the failure of a member.
    explicit XCWorkspaceDataGroup(const xml::Element& xmlElement);

    XCWorkspaceDataElementLocationType location;
    std::optional<std::string> name;
    std::vector<XCWorkspaceDataElement> children;

    /// Appends the group's element with all its members to `parent`.
    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const XCWorkspaceDataGroup& a, const XCWorkspaceDataGroup& b);

private:
    XCWorkspaceDataGroup(const xml::Element& xmlElement, std::size_t depth);
    friend class XCWorkspaceDataElement;
};

/// How deep groups may nest in a file that is read; deeper ones fail the read.
inline constexpr std::size_t kMaxWorkspaceGroupDepth = 256;

/// One member: a file reference or a group.
class XCWorkspaceDataElement {
public:
    using Error = XCWorkspaceDataElementError;

    XCWorkspaceDataElement(XCWorkspaceDataFileRef file) : value_(std::move(file)) {}
    XCWorkspaceDataElement(XCWorkspaceDataGroup group) : value_(std::move(group)) {}
    /// Reads a "FileRef" or "Group" element; any other name throws Error::unknownName.
    explicit XCWorkspaceDataElement(const xml::Element& xmlElement) : XCWorkspaceDataElement(xmlElement, 0) {}

    /// The file reference, or null for a group.
    const XCWorkspaceDataFileRef* file() const { return std::get_if<XCWorkspaceDataFileRef>(&value_); }
    XCWorkspaceDataFileRef* file() { return std::get_if<XCWorkspaceDataFileRef>(&value_); }
    /// The group, or null for a file reference.
    const XCWorkspaceDataGroup* group() const { return std::get_if<XCWorkspaceDataGroup>(&value_); }
    XCWorkspaceDataGroup* group() { return std::get_if<XCWorkspaceDataGroup>(&value_); }
    const XCWorkspaceDataElementLocationType& location() const;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const XCWorkspaceDataElement& a, const XCWorkspaceDataElement& b) {
        return a.value_ == b.value_;
    }

private:
    XCWorkspaceDataElement(const xml::Element& xmlElement, std::size_t depth);
    friend class XCWorkspaceDataGroup;
    friend class XCWorkspaceData;
    std::variant<XCWorkspaceDataFileRef, XCWorkspaceDataGroup> value_;
};

/// The contents of "contents.xcworkspacedata".
class XCWorkspaceData : public Writable {
public:
    explicit XCWorkspaceData(std::vector<XCWorkspaceDataElement> children);
    /// Reads a data file. Throws XCWorkspaceDataError when nothing is there, std::system_error when it
    /// cannot be read or looked at (in a folder that may not be entered), xml::ParseError when it is
    /// not XML, and the member readers' errors; the root element's name and attributes are not looked
    /// at.
    explicit XCWorkspaceData(const Path& path);
    /// Reads data from the bytes of a data file; throws as the path form does after the file is read.
    static XCWorkspaceData fromBytes(std::string_view bytes);

    std::vector<XCWorkspaceDataElement> children;

    /// The complete file text for the current members.
    std::string xmlText() const;
    /// Writes the file through a temporary file beside the target; a folder standing at the path
    /// makes the write fail and stays. Throws std::system_error.
    void write(const Path& path, bool override) override;
    using Writable::write;

    friend bool operator==(const XCWorkspaceData&, const XCWorkspaceData&);
};

/// A ".xcworkspace" folder.
class XCWorkspace : public Writable {
public:
    /// One file reference to the workspace itself ("self:").
    XCWorkspace();
    explicit XCWorkspace(XCWorkspaceData data);
    /// Opens a workspace folder (a text path converts unchanged). Throws XCWorkspaceError when nothing
    /// is at the path and the data file's read errors; a folder without a data file, or a plain file,
    /// opens as the default workspace.
    explicit XCWorkspace(const Path& path);

    XCWorkspaceData data;

    /// Writes "contents.xcworkspacedata" into the folder at `path`, creating the folder. With
    /// `override`, a data file that already holds the same text is left untouched. The old file is
    /// replaced only once the new one is complete; a folder standing at the file's place makes the
    /// write fail and stays.
    void write(const Path& path, bool override) override;
    using Writable::write;

    friend bool operator==(const XCWorkspace& a, const XCWorkspace& b) { return a.data == b.data; }
};

} // namespace loomfile
