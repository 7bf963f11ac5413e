// The errors of bundles, workspaces, workspace settings and configuration files, kept side by side.
#pragma once

#include "platform/fs/path.h"
#include "project-file/core/error.h"

#include <cstddef>
#include <functional>
#include <string>

namespace loomfile {

/// A workspace member element named neither "FileRef" nor "Group".
class XCWorkspaceDataElementError : public Error {
public:
    enum class Case { unknownName };
    static XCWorkspaceDataElementError unknownName(std::string name) {
        return XCWorkspaceDataElementError(std::move(name));
    }
    Case kind() const { return Case::unknownName; }
    const std::string& name() const { return name_; }
    std::string description() const override;
    friend bool operator==(const XCWorkspaceDataElementError& a, const XCWorkspaceDataElementError& b) {
        return a.name_ == b.name_;
    }

private:
    explicit XCWorkspaceDataElementError(std::string name) : name_(std::move(name)) {}
    std::string name_;
};

/// Reading one workspace member of a known name: the file reference's and the group's errors.
template <int Which> class XCWorkspaceDataMemberError : public Error {
public:
    enum class Case { wrongElementName, missingLocationAttribute };
    static XCWorkspaceDataMemberError wrongElementName() {
        return XCWorkspaceDataMemberError(Case::wrongElementName);
    }
    static XCWorkspaceDataMemberError missingLocationAttribute() {
        return XCWorkspaceDataMemberError(Case::missingLocationAttribute);
    }
    Case kind() const { return case_; }
    std::string description() const override {
        return case_ == Case::wrongElementName ? "wrongElementName" : "missingLocationAttribute";
    }
    friend bool operator==(const XCWorkspaceDataMemberError& a, const XCWorkspaceDataMemberError& b) {
        return a.case_ == b.case_;
    }

private:
    explicit XCWorkspaceDataMemberError(Case c) : case_(c) {}
    Case case_;
};
using XCWorkspaceDataFileRefError = XCWorkspaceDataMemberError<0>;
using XCWorkspaceDataGroupError = XCWorkspaceDataMemberError<1>;

/// Parsing a location that yields no piece at all.
class XCWorkspaceDataElementLocationTypeError : public Error {
public:
    enum class Case { missingSchema };
    static XCWorkspaceDataElementLocationTypeError missingSchema() { return {}; }
    Case kind() const { return Case::missingSchema; }
    std::string description() const override { return "missingSchema"; }
    friend bool operator==(const XCWorkspaceDataElementLocationTypeError&,
                           const XCWorkspaceDataElementLocationTypeError&) {
        return true;
    }
};

/// Workspace groups nested deeper than a reader follows; the read stops instead of exhausting the stack.
class XCWorkspaceDataNestingError : public Error {
public:
    explicit XCWorkspaceDataNestingError(std::size_t limit) : limit_(limit) {}
    std::size_t limit() const { return limit_; }
    std::string description() const override;

private:
    std::size_t limit_;
};

/// Reading a workspace settings file that is not there.
class WorkspaceSettingsError : public Error {
public:
    enum class Case { notFound };
    static WorkspaceSettingsError notFound(files::Path path) {
        return WorkspaceSettingsError(std::move(path));
    }
    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    explicit WorkspaceSettingsError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// A line of a configuration file that the setting or include pattern could not decide on within the
/// engine's limits (an extremely long, pathological line); the read stops rather than drop it.
class XCConfigLineError : public Error {
public:
    XCConfigLineError(files::Path path, std::size_t line, std::string reason)
        : path_(std::move(path)), line_(line), reason_(std::move(reason)) {}
    const files::Path& path() const { return path_; }
    std::size_t line() const { return line_; }
    std::string description() const override;

private:
    files::Path path_;
    std::size_t line_;
    std::string reason_;
};

} // namespace loomfile

template <int Which> struct std::hash<loomfile::XCWorkspaceDataMemberError<Which>> {
    std::size_t operator()(const loomfile::XCWorkspaceDataMemberError<Which>& error) const noexcept {
        return static_cast<std::size_t>(error.kind());
    }
};
template <> struct std::hash<loomfile::XCWorkspaceDataElementLocationTypeError> {
    std::size_t operator()(const loomfile::XCWorkspaceDataElementLocationTypeError&) const noexcept {
        return 0;
    }
};
