// The package's error types for bundles, workspaces, editing, writing, breakpoints, configs and projects.
#pragma once

#include "platform/fs/path.h"
#include "project-file/core/error.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace loomfile {

/// Opening a project bundle.
class LoomfileError : public Error {
public:
    // All three cases carry one path, so a single path_ member serves each of them and the case
    // alone picks the message.
    enum class Case { notFound, pbxprojNotFound, xcworkspaceNotFound };
    // The constructor is private, so these static factories are the only way to make a value; each
    // moves the path into the error.
    static LoomfileError notFound(files::Path path) { return {Case::notFound, std::move(path)}; }
    static LoomfileError pbxprojNotFound(files::Path path) {
        return {Case::pbxprojNotFound, std::move(path)};
    }
    static LoomfileError xcworkspaceNotFound(files::Path path) {
        return {Case::xcworkspaceNotFound, std::move(path)};
    }

    Case kind() const { return case_; }
    const files::Path& path() const { return path_; }
    // The base class's what() builds its text from this override on its first call and keeps that
    // text afterwards.
    std::string description() const override;

private:
    LoomfileError(Case c, files::Path path) : case_(c), path_(std::move(path)) {}
    Case case_;
    files::Path path_;
};

/// Reading a bundle's shared data.
class XCSharedDataError : public Error {
public:
    enum class Case { notFound };
    // With one case there is no stored case: kind() always answers notFound and only the path is
    // kept.
    static XCSharedDataError notFound(files::Path path) { return XCSharedDataError(std::move(path)); }

    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    // Explicit so that a bare path does not convert into this error.
    explicit XCSharedDataError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// Reading a bundle's per-user data.
class XCUserDataError : public Error {
public:
    enum class Case { notFound };
    static XCUserDataError notFound(files::Path path) { return XCUserDataError(std::move(path)); }

    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    explicit XCUserDataError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// Opening a workspace.
class XCWorkspaceError : public Error {
public:
    enum class Case { notFound };
    static XCWorkspaceError notFound(files::Path path) { return XCWorkspaceError(std::move(path)); }

    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    explicit XCWorkspaceError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// Reading workspace data.
class XCWorkspaceDataError : public Error {
public:
    enum class Case { notFound };
    static XCWorkspaceDataError notFound(files::Path path) { return XCWorkspaceDataError(std::move(path)); }

    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    explicit XCWorkspaceDataError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// Adding a file to a group when its presence is validated.
class LoomfileEditingError : public Error {
public:
    enum class Case { unexistingFile };
    // The path is kept as given; the message says the file at that path does not exist.
    static LoomfileEditingError unexistingFile(files::Path path) {
        return LoomfileEditingError(std::move(path));
    }

    Case kind() const { return Case::unexistingFile; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    explicit LoomfileEditingError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// The project-file entries of native and legacy targets.
class LoomfileWritingError : public Error {
public:
    enum class Case { invalidType };
    // Both texts are stored as given and only joined when description() is called.
    static LoomfileWritingError invalidType(std::string className, std::string expected) {
        return LoomfileWritingError(std::move(className), std::move(expected));
    }

    Case kind() const { return Case::invalidType; }
    const std::string& className() const { return className_; }
    const std::string& expected() const { return expected_; }
    std::string description() const override;

private:
    LoomfileWritingError(std::string className, std::string expected)
        : className_(std::move(className)), expected_(std::move(expected)) {}
    std::string className_, expected_;
};

/// Reading breakpoint lists.
class XCBreakpointListError : public Error {
public:
    // Each case uses one payload and leaves the other default-constructed: notFound fills path_
    // and leaves property_ empty, missing fills property_ and leaves path_ default.
    enum class Case { notFound, missing };
    static XCBreakpointListError notFound(files::Path path) { return {Case::notFound, std::move(path), {}}; }
    static XCBreakpointListError missing(std::string property) {
        return {Case::missing, {}, std::move(property)};
    }

    Case kind() const { return case_; }
    /// The path of notFound.
    const files::Path& path() const { return path_; }
    /// The property name of missing.
    const std::string& property() const { return property_; }
    std::string description() const override;

private:
    XCBreakpointListError(Case c, files::Path path, std::string property)
        : case_(c), path_(std::move(path)), property_(std::move(property)) {}
    Case case_;
    files::Path path_;
    std::string property_;
};

/// Reading ".xcconfig" files.
class XCConfigError : public Error {
public:
    enum class Case { notFound };
    static XCConfigError notFound(files::Path path) { return XCConfigError(std::move(path)); }

    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

private:
    explicit XCConfigError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

/// The full path of a file element and adding Swift packages to a project. Equal when of the same
/// case with equal payloads.
class PBXProjError : public Error {
public:
    // notFound and pathIsAbsolute carry only a path, invalidGroupPath a source root plus an
    // optional element path, and the other five only a name in text_.
    enum class Case {
        notFound,
        invalidGroupPath,
        targetNotFound,
        frameworksBuildPhaseNotFound,
        sourcesBuildPhaseNotFound,
        pathIsAbsolute,
        multipleLocalPackages,
        multipleRemotePackages,
    };
    static PBXProjError notFound(files::Path path) { return {Case::notFound, std::move(path), {}}; }
    // The source root is stored in path_ and the element path in text_, which may stay empty;
    // name() still answers empty for this case.
    static PBXProjError invalidGroupPath(files::Path sourceRoot, std::optional<std::string> elementPath) {
        return {Case::invalidGroupPath, std::move(sourceRoot), std::move(elementPath)};
    }
    // Name cases leave path_ default-constructed, so equality of two such errors rests on the case
    // and the name alone.
    static PBXProjError targetNotFound(std::string targetName) {
        return {Case::targetNotFound, {}, std::move(targetName)};
    }
    static PBXProjError frameworksBuildPhaseNotFound(std::string targetName) {
        return {Case::frameworksBuildPhaseNotFound, {}, std::move(targetName)};
    }
    static PBXProjError sourcesBuildPhaseNotFound(std::string targetName) {
        return {Case::sourcesBuildPhaseNotFound, {}, std::move(targetName)};
    }
    static PBXProjError pathIsAbsolute(files::Path path) {
        return {Case::pathIsAbsolute, std::move(path), {}};
    }
    static PBXProjError multipleLocalPackages(std::string productName) {
        return {Case::multipleLocalPackages, {}, std::move(productName)};
    }
    static PBXProjError multipleRemotePackages(std::string productName) {
        return {Case::multipleRemotePackages, {}, std::move(productName)};
    }

    // The accessors below read the stored payload whatever the case, so a caller checks kind()
    // first to know which of them is meaningful.
    Case kind() const { return case_; }
    /// The path of notFound and pathIsAbsolute; the source root of invalidGroupPath.
    const files::Path& path() const { return path_; }
    /// The element path of invalidGroupPath (possibly absent).
    const std::optional<std::string>& elementPath() const { return text_; }
    /// The target name or product name of the other cases; empty for the path cases.
    const std::string& name() const;
    std::string description() const override;

    // Every member is compared, which matches the factories because each leaves its unused
    // payloads at their defaults: targetNotFound("App") equals another targetNotFound("App") but
    // not sourcesBuildPhaseNotFound("App"), whose case differs.
    friend bool operator==(const PBXProjError& a, const PBXProjError& b) {
        return a.case_ == b.case_ && a.path_ == b.path_ && a.text_ == b.text_;
    }

private:
    // Private so that only the factories above decide which payload each case fills.
    PBXProjError(Case c, files::Path path, std::optional<std::string> text)
        : case_(c), path_(std::move(path)), text_(std::move(text)) {}
    Case case_;
    files::Path path_;
    std::optional<std::string> text_;
};

/// Writing a project document that has no root object reference. All values are equal and hash alike.
class PBXProjEncoderError : public Error {
public:
    enum class Case { emptyProjectReference };
    // The type holds no state of its own, so every value made here is alike.
    static PBXProjEncoderError emptyProjectReference() { return PBXProjEncoderError(); }

    Case kind() const { return Case::emptyProjectReference; }
    std::string description() const override;

    // With no payload to tell values apart, any two compare equal.
    friend bool operator==(const PBXProjEncoderError&, const PBXProjEncoderError&) { return true; }

private:
    PBXProjEncoderError() = default;
};

} // namespace loomfile

// Returning one constant hash for every value keeps hashing consistent with operator==, under
// which all values are equal; the specialisation sits outside the namespace because it extends
// std::hash.
template <> struct std::hash<loomfile::PBXProjEncoderError> {
    std::size_t operator()(const loomfile::PBXProjEncoderError&) const noexcept { return 0; }
};
