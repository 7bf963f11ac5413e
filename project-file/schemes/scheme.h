// A scheme file (".xcscheme"): read into typed actions and written back in the IDE's layout.
#pragma once

#include "platform/fs/path.h"
#include "platform/xml/document.h"
#include "project-file/core/pbxproj.h"
#include "project-file/schemes/actions.h"
#include "project-file/schemes/errors.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile {

class XCScheme : public Writable {
public:
    // The element types, by the names the scheme's own types have.
    using BuildableReference = scheme::BuildableReference;
    using ExecutionAction = scheme::ExecutionAction;
    using SerialAction = scheme::SerialAction;
    using Runnable = scheme::Runnable;
    using BuildableProductRunnable = scheme::BuildableProductRunnable;
    using RemoteRunnable = scheme::RemoteRunnable;
    using PathRunnable = scheme::PathRunnable;
    using CommandLineArguments = scheme::CommandLineArguments;
    using EnvironmentVariable = scheme::EnvironmentVariable;
    using AdditionalOption = scheme::AdditionalOption;
    using LocationScenarioReference = scheme::LocationScenarioReference;
    using StoreKitConfigurationFileReference = scheme::StoreKitConfigurationFileReference;
    using TestItem = scheme::TestItem;
    using TestPlanReference = scheme::TestPlanReference;
    using TestableReference = scheme::TestableReference;
    using BuildAction = scheme::BuildAction;
    using TestAction = scheme::TestAction;
    using LaunchAction = scheme::LaunchAction;
    using ProfileAction = scheme::ProfileAction;
    using AnalyzeAction = scheme::AnalyzeAction;
    using ArchiveAction = scheme::ArchiveAction;

    static constexpr std::string_view defaultDebugger = scheme::kDefaultDebugger;
    static constexpr std::string_view defaultLauncher = scheme::kDefaultLauncher;

    XCScheme() = default;
    XCScheme(std::string name, std::optional<std::string> lastUpgradeVersion,
             std::optional<std::string> version, std::optional<BuildAction> buildAction = {},
             std::optional<TestAction> testAction = {}, std::optional<LaunchAction> launchAction = {},
             std::optional<ProfileAction> profileAction = {}, std::optional<AnalyzeAction> analyzeAction = {},
             std::optional<ArchiveAction> archiveAction = {},
             std::optional<bool> wasCreatedForAppExtension = {});
    /// Reads the scheme file at `path`; its name is the file name without its last extension.
    /// Throws XCSchemeError::notFound when nothing is there, the file system's error when it cannot
    /// be read, xml::ParseError when it is not well-formed XML, XCSchemeError::notAScheme when its
    /// root element is not "Scheme", and XCSchemeError::missing for an absent required attribute.
    explicit XCScheme(const files::Path& path);
    /// Reads a scheme file that lies in `schemesFolder` or in a folder below it: its name is the
    /// path below the folder without the extension, so a scheme whose name holds "/" keeps it.
    XCScheme(const files::Path& path, const files::Path& schemesFolder);
    /// Reads a scheme from its bytes; `path` is only for the error of a wrong root element.
    static XCScheme fromBytes(std::string_view bytes, std::string name, const files::Path& path = {});

    std::optional<BuildAction> buildAction;
    std::optional<TestAction> testAction;
    std::optional<LaunchAction> launchAction;
    std::optional<ProfileAction> profileAction;
    std::optional<AnalyzeAction> analyzeAction;
    std::optional<ArchiveAction> archiveAction;
    std::optional<std::string> lastUpgradeVersion;
    std::optional<std::string> version;
    std::optional<bool> wasCreatedForAppExtension;
    /// Never stored in the file.
    std::string name;

    /// The XML document of the scheme (version 1.0, encoding "utf-8", standalone "no").
    xml::Document makeDocument() const;
    /// The whole file text `write` writes.
    std::string fileText() const;

    /// Writes the file. The text goes to a temporary file beside the target that is renamed into
    /// place, so the old file stays whole until the new one is complete and a failed write leaves
    /// it as it was; `override` changes nothing beyond that (a file at the path is replaced
    /// either way). Creates no folder. Throws the file system's error.
    void write(const files::Path& path, bool override) override;
    using Writable::write;

    /// The file of this scheme in a schemes folder: the folder, the name and ".xcscheme". Throws
    /// std::invalid_argument for a name that would leave the folder (empty, absolute, or with an
    /// empty, "." or ".." component).
    files::Path path(const files::Path& schemesFolder) const;
    /// Writes the scheme as `path(schemesFolder)`, creating the folders its name needs below the
    /// schemes folder (and the schemes folder itself).
    void writeInFolder(const files::Path& schemesFolder, bool override) const;

    /// Every "*.xcscheme" file in the folder and in the folders below it, in ascending order of the
    /// path below the folder; names that begin with a period are left out. No folder: no files.
    static std::vector<files::Path> schemePaths(const files::Path& schemesFolder);

    friend bool operator==(const XCScheme& a, const XCScheme& b);

private:
    void writeFile(const files::Path& path) const;
};

} // namespace loomfile
