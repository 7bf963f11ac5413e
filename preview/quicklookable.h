// What the preview shows of one file: the three kinds of previewed item (project, workspace,
// playground) and their builder, which picks the kind by the file's type and reads what Orvanta
// stored about it.
#pragma once

#include "index/model/model.h"
#include "index/presentation/source_control.h"
#include "index/support/image.h"
#include "menu-companion/store_client/projects_storage.h"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta::peekwell {

/// A previewed file. Title, icon, dates and branch are read from the disk each time they are asked;
/// the tag and the lists are what the store held when the item was built (its records belong to
/// the store client's reading, so the item lives no longer than that).
class Quicklookable : public SourceContrallable {
public:
    /// The previewed file's path, absolute and without a trailing "/".
    virtual const std::string& url() const = 0;
    /// The file's name, extension included.
    virtual std::string title() const;
    /// The desktop's icon of the file.
    virtual ImageReference icon() const;
    /// The file's dates as text, "Unknown" when one cannot be read.
    std::string lastOpened() const;
    std::string modified() const;
    std::string created() const;
    virtual Tag* tag() const { return nullptr; }
    virtual std::vector<Target*> targets() const { return {}; }
    virtual std::vector<Package*> packages() const { return {}; }
    virtual std::vector<Project*> projects() const { return {}; }

    /// The ".git" beside the file, else in the folder above.
    std::optional<std::string> gitDirectory() const override;
};

struct ProjectItem final : Quicklookable {
    std::string path;
    ImageReference iconImage = ImageReference::fileIcon("");
    Tag* storedTag = nullptr;
    std::vector<Target*> storedTargets;
    std::vector<Package*> storedPackages;

    const std::string& url() const override { return path; }
    ImageReference icon() const override { return iconImage; }
    Tag* tag() const override { return storedTag; }
    std::vector<Target*> targets() const override { return storedTargets; }
    std::vector<Package*> packages() const override { return storedPackages; }
};

struct WorkspaceItem final : Quicklookable {
    std::string path;
    Tag* storedTag = nullptr;
    std::vector<Project*> storedProjects;

    const std::string& url() const override { return path; }
    Tag* tag() const override { return storedTag; }
    std::vector<Project*> projects() const override { return storedProjects; }
};

struct PlaygroundItem final : Quicklookable {
    std::string path;
    Tag* storedTag = nullptr;

    const std::string& url() const override { return path; }
    Tag* tag() const override { return storedTag; }
};

/// The text of a date of the file (a stat field): `dateTimeString`, or "Unknown".
enum class DateKey { contentAccess, contentModification, creation };
std::string dateString(const std::string& path, DateKey key);

/// The image file of a project bundle's app icon, or none (the bundle does not open, has no root
/// object or names no icon).
std::optional<std::string> appIcon(const std::string& projectPath);

/// A project record's title for the projects table: its title, or "Unknown".
std::string coverTitle(const Project& project);
/// A project record's image for the projects table: its app icon, else its file icon; none
/// without a path.
std::optional<ImageReference> coverImage(const Project& project);

/// The path as the store keeps paths: absolute, without "." or ".." components, repeated "/" or a
/// trailing "/" (so that "App.xcodeproj/", as a shell completes a bundle, names the same item).
std::string normalizedPath(const std::string& path);

class QuicklookableItemBuilder {
public:
    /// The file is not a project, workspace or playground (or its type cannot be read).
    class Error : public std::runtime_error {
    public:
        enum class Code { unknownType };
        Error() : std::runtime_error("The file is not an Xcode project, workspace or playground."), code(Code::unknownType) {}
        Code code;
    };

    explicit QuicklookableItemBuilder(storeclient::ProjectsStorage& projectsStorage)
        : projectsStorage_(projectsStorage) {}

    /// The item of the file at `path` (normalised first). Throws Error for any other kind of file.
    std::unique_ptr<Quicklookable> build(const std::string& path);

    /// The type identifier of the item at the path: a folder named "*.xcodeproj", "*.xcworkspace"
    /// or "*.playground"; none for anything else.
    static std::optional<std::string> typeIdentifier(const std::string& path);

private:
    storeclient::ProjectsStorage& projectsStorage_;
};

} // namespace orvanta::peekwell
