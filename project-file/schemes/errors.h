// The errors of reading scheme files and per-user scheme lists.
#pragma once

#include "platform/fs/path.h"
#include "project-file/core/error.h"

#include <string>

namespace loomfile {

/// Reading a scheme file.
class XCSchemeError : public Error {
public:
    enum class Case { notFound, missing, notAScheme };
    /// Nothing at the path: ".xcscheme couldn't be found at path " and the path.
    static XCSchemeError notFound(files::Path path) { return {Case::notFound, std::move(path), {}}; }
    /// A required attribute is absent: "Property " + name + " missing".
    static XCSchemeError missing(std::string property) { return {Case::missing, {}, std::move(property)}; }
    /// The document's root element is not "Scheme" (`property()` holds the root's name).
    static XCSchemeError notAScheme(files::Path path, std::string rootName) {
        return {Case::notAScheme, std::move(path), std::move(rootName)};
    }

    Case kind() const { return case_; }
    /// The path of notFound and notAScheme.
    const files::Path& path() const { return path_; }
    /// The attribute name of missing; the root element's name of notAScheme.
    const std::string& property() const { return text_; }
    std::string description() const override;

    friend bool operator==(const XCSchemeError& a, const XCSchemeError& b) {
        return a.case_ == b.case_ && a.path_ == b.path_ && a.text_ == b.text_;
    }

private:
    XCSchemeError(Case c, files::Path path, std::string text)
        : case_(c), path_(std::move(path)), text_(std::move(text)) {}
    Case case_;
    files::Path path_;
    std::string text_;
};

/// Reading a per-user scheme list. Equal when the paths' texts are equal.
class XCSchemeManagementError : public Error {
public:
    enum class Case { notFound };
    static XCSchemeManagementError notFound(files::Path path) {
        return XCSchemeManagementError(std::move(path));
    }

    Case kind() const { return Case::notFound; }
    const files::Path& path() const { return path_; }
    std::string description() const override;

    friend bool operator==(const XCSchemeManagementError& a, const XCSchemeManagementError& b) {
        return a.path_ == b.path_;
    }

private:
    explicit XCSchemeManagementError(files::Path path) : path_(std::move(path)) {}
    files::Path path_;
};

} // namespace loomfile
