// The six actions of a scheme: build, test, launch, profile, analyze and archive.
//
// Each action is a value whose default constructor gives what an absent element reads as; the
// reader constructor takes its element (an absent one included) and throws XCSchemeError.
#pragma once

#include "project-file/schemes/elements.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loomfile::scheme {

struct BuildAction : SerialAction {
    struct Entry {
        enum class BuildFor { running, testing, profiling, archiving, analyzing };
        /// Running, testing, archiving and analyzing (no profiling); `default` is a keyword here.
        static std::vector<BuildFor>& defaultBuildFor();
        /// Testing, analyzing and archiving.
        static std::vector<BuildFor>& indexing();
        /// Testing and analyzing.
        static std::vector<BuildFor>& testOnly();

        Entry() = default;
        Entry(std::optional<BuildableReference> buildableReference, std::vector<BuildFor> buildFor);
        /// Reads the five build-for attributes (absent or "YES": built for that action) and the
        /// buildable reference, which is required unless the entry holds the IDE's automatically
        /// created test plan or a reference to a test-plan file instead.
        explicit Entry(const xml::Element& xmlElement);

        /// Absent only for an entry of an automatically created test plan or of a test-plan file.
        std::optional<BuildableReference> buildableReference;
        /// In the order read: testing, running, profiling, archiving, analyzing.
        std::vector<BuildFor> buildFor;
        /// The entry stands for the test plan the IDE creates by itself ("AutocreatedTestPlanReference").
        bool autocreatedTestPlanReference = false;
        /// The test-plan file the entry stands for, as recent IDEs write it in place of a buildable
        /// ("TestPlanReference", its "reference" required as in a test action's plans).
        std::optional<TestPlanReference> testPlanReference;

        xml::Element makeElement(const xml::Element& parent) const;
        /// `buildFor` compares as a list: order matters.
        friend bool operator==(const Entry& a, const Entry& b);
    };

    BuildAction() = default;
    BuildAction(std::vector<Entry> buildActionEntries, std::vector<ExecutionAction> preActions = {},
                std::vector<ExecutionAction> postActions = {}, bool parallelizeBuild = true,
                bool buildImplicitDependencies = true, std::optional<bool> runPostActionsOnFailure = {});
    explicit BuildAction(const xml::Element& xmlElement);

    std::vector<Entry> buildActionEntries;
    bool parallelizeBuild = true;
    bool buildImplicitDependencies = true;
    std::optional<bool> runPostActionsOnFailure;

    /// A new build action with the entries and one more, this one's `parallelizeBuild`, no
    /// implicit dependencies, no serial actions and no post-action rule.
    BuildAction add(Entry buildActionEntry) const;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const BuildAction& a, const BuildAction& b);
};

struct TestAction : SerialAction {
    enum class AttachmentLifetime { keepAlways, keepNever };

    TestAction() = default;
    /// Member-wise, in the order of the IDE's own initialiser (not the storage order); what is
    /// left out takes the value an absent attribute or child reads as.
    TestAction(std::string buildConfiguration, std::optional<BuildableReference> macroExpansion,
               std::vector<TestableReference> testables = {},
               std::optional<std::vector<TestPlanReference>> testPlans = {},
               std::vector<ExecutionAction> preActions = {}, std::vector<ExecutionAction> postActions = {},
               std::string selectedDebuggerIdentifier = std::string(kDefaultDebugger),
               std::string selectedLauncherIdentifier = std::string(kDefaultLauncher),
               bool shouldUseLaunchSchemeArgsEnv = true, bool codeCoverageEnabled = false,
               std::vector<BuildableReference> codeCoverageTargets = {},
               std::optional<bool> onlyGenerateCoverageForSpecifiedTargets = {},
               bool enableAddressSanitizer = false, bool enableASanStackUseAfterReturn = false,
               bool enableThreadSanitizer = false, bool enableUBSanitizer = false,
               bool disableMainThreadChecker = false, std::vector<AdditionalOption> additionalOptions = {},
               std::optional<CommandLineArguments> commandlineArguments = {},
               std::optional<std::vector<EnvironmentVariable>> environmentVariables = {},
               std::optional<std::string> language = {}, std::optional<std::string> region = {},
               std::optional<AttachmentLifetime> systemAttachmentLifetime = {},
               std::optional<AttachmentLifetime> userAttachmentLifetime = {},
               std::optional<std::string> customLLDBInitFile = {});
    explicit TestAction(const xml::Element& xmlElement);

    std::vector<TestableReference> testables;
    std::optional<std::vector<TestPlanReference>> testPlans;
    std::vector<BuildableReference> codeCoverageTargets;
    std::string buildConfiguration = "Debug";
    std::string selectedDebuggerIdentifier = std::string(kDefaultDebugger);
    std::string selectedLauncherIdentifier = std::string(kDefaultLauncher);
    bool shouldUseLaunchSchemeArgsEnv = true;
    bool codeCoverageEnabled = false;
    std::optional<bool> onlyGenerateCoverageForSpecifiedTargets;
    bool enableAddressSanitizer = false;
    bool enableASanStackUseAfterReturn = false;
    bool enableThreadSanitizer = false;
    bool enableUBSanitizer = false;
    bool disableMainThreadChecker = false;
    std::optional<BuildableReference> macroExpansion;
    std::vector<AdditionalOption> additionalOptions;
    std::optional<CommandLineArguments> commandlineArguments;
    std::optional<std::vector<EnvironmentVariable>> environmentVariables;
    std::optional<std::string> language;
    std::optional<std::string> region;
    std::optional<AttachmentLifetime> systemAttachmentLifetime;
    /// Written only when it is keepAlways.
    std::optional<AttachmentLifetime> userAttachmentLifetime;
    std::optional<std::string> customLLDBInitFile;

    xml::Element makeElement(const xml::Element& parent) const;
    /// The serial actions and `onlyGenerateCoverageForSpecifiedTargets` take no part.
    friend bool operator==(const TestAction& a, const TestAction& b);
};

struct LaunchAction : SerialAction {
    enum class Style { automatic, wait, custom }; ///< "0", "1", "2" (the file's `auto` is a keyword here)
    enum class GPUFrameCaptureMode { autoEnabled, metal, openGL, disabled };
    enum class GPUValidationMode { enabled, disabled, extended };
    static constexpr std::string_view defaultDebugServiceExtension = "internal";
    static constexpr GPUFrameCaptureMode defaultGPUFrameCaptureMode = GPUFrameCaptureMode::autoEnabled;
    static constexpr GPUValidationMode defaultGPUValidationMode = GPUValidationMode::enabled;

    LaunchAction() = default;
    /// Member-wise, in the order of the IDE's own initialiser (not the storage order); what is
    /// left out takes the value an absent attribute or child reads as.
    LaunchAction(std::optional<Runnable> runnable, std::string buildConfiguration,
                 std::vector<ExecutionAction> preActions = {}, std::vector<ExecutionAction> postActions = {},
                 std::optional<BuildableReference> macroExpansion = {},
                 std::string selectedDebuggerIdentifier = std::string(kDefaultDebugger),
                 std::string selectedLauncherIdentifier = std::string(kDefaultLauncher),
                 Style launchStyle = Style::automatic, std::optional<bool> askForAppToLaunch = {},
                 std::optional<PathRunnable> pathRunnable = {},
                 std::optional<std::string> customWorkingDirectory = {},
                 bool useCustomWorkingDirectory = false, bool ignoresPersistentStateOnLaunch = false,
                 bool debugDocumentVersioning = true,
                 std::string debugServiceExtension = std::string(defaultDebugServiceExtension),
                 bool allowLocationSimulation = true,
                 std::optional<LocationScenarioReference> locationScenarioReference = {},
                 GPUFrameCaptureMode enableGPUFrameCaptureMode = defaultGPUFrameCaptureMode,
                 GPUValidationMode enableGPUValidationMode = defaultGPUValidationMode,
                 bool enableAddressSanitizer = false, bool enableASanStackUseAfterReturn = false,
                 bool enableThreadSanitizer = false, bool stopOnEveryThreadSanitizerIssue = false,
                 bool enableUBSanitizer = false, bool stopOnEveryUBSanitizerIssue = false,
                 bool disableMainThreadChecker = false, bool disablePerformanceAntipatternChecker = false,
                 bool stopOnEveryMainThreadCheckerIssue = false,
                 std::vector<AdditionalOption> additionalOptions = {},
                 std::optional<CommandLineArguments> commandlineArguments = {},
                 std::optional<std::vector<EnvironmentVariable>> environmentVariables = {},
                 std::optional<std::string> language = {}, std::optional<std::string> region = {},
                 std::optional<std::string> launchAutomaticallySubstyle = {},
                 std::optional<StoreKitConfigurationFileReference> storeKitConfigurationFileReference = {},
                 std::optional<std::string> customLaunchCommand = {},
                 std::optional<std::string> customLLDBInitFile = {});
    explicit LaunchAction(const xml::Element& xmlElement);

    std::optional<Runnable> runnable;
    std::optional<BuildableReference> macroExpansion;
    std::string selectedDebuggerIdentifier = std::string(kDefaultDebugger);
    std::string selectedLauncherIdentifier = std::string(kDefaultLauncher);
    std::string buildConfiguration = "Debug";
    Style launchStyle = Style::automatic;
    /// Also reads "Yes" as true.
    std::optional<bool> askForAppToLaunch;
    std::optional<PathRunnable> pathRunnable;
    std::optional<std::string> customWorkingDirectory;
    bool useCustomWorkingDirectory = false;
    bool ignoresPersistentStateOnLaunch = false;
    bool debugDocumentVersioning = true;
    std::string debugServiceExtension = std::string(defaultDebugServiceExtension);
    bool allowLocationSimulation = true;
    std::optional<LocationScenarioReference> locationScenarioReference;
    GPUFrameCaptureMode enableGPUFrameCaptureMode = defaultGPUFrameCaptureMode;
    GPUValidationMode enableGPUValidationMode = defaultGPUValidationMode;
    bool enableAddressSanitizer = false;
    bool enableASanStackUseAfterReturn = false;
    bool enableThreadSanitizer = false;
    bool stopOnEveryThreadSanitizerIssue = false;
    bool enableUBSanitizer = false;
    bool stopOnEveryUBSanitizerIssue = false;
    bool disableMainThreadChecker = false;
    bool disablePerformanceAntipatternChecker = false;
    bool stopOnEveryMainThreadCheckerIssue = false;
    std::vector<AdditionalOption> additionalOptions;
    std::optional<CommandLineArguments> commandlineArguments;
    std::optional<std::vector<EnvironmentVariable>> environmentVariables;
    std::optional<std::string> language;
    std::optional<std::string> region;
    std::optional<std::string> launchAutomaticallySubstyle;
    std::optional<StoreKitConfigurationFileReference> storeKitConfigurationFileReference;
    std::optional<std::string> customLaunchCommand;
    std::optional<std::string> customLLDBInitFile;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const LaunchAction& a, const LaunchAction& b);
};

struct ProfileAction : SerialAction {
    ProfileAction() = default;
    /// Member-wise, in the order of the IDE's own initialiser (not the storage order); what is
    /// left out takes the value an absent attribute or child reads as. A BuildableProductRunnable
    /// given as `runnable` stays of that kind, so this serves for the IDE's initialiser that takes
    /// one as well.
    ProfileAction(std::optional<Runnable> runnable, std::string buildConfiguration,
                  std::vector<ExecutionAction> preActions = {}, std::vector<ExecutionAction> postActions = {},
                  std::optional<BuildableReference> macroExpansion = {},
                  bool shouldUseLaunchSchemeArgsEnv = true, std::string savedToolIdentifier = {},
                  bool ignoresPersistentStateOnLaunch = false,
                  std::optional<std::string> customWorkingDirectory = {},
                  bool useCustomWorkingDirectory = false, bool debugDocumentVersioning = true,
                  std::optional<bool> askForAppToLaunch = {},
                  std::optional<CommandLineArguments> commandlineArguments = {},
                  std::optional<std::vector<EnvironmentVariable>> environmentVariables = {},
                  bool enableTestabilityWhenProfilingTests = true,
                  std::optional<std::string> launchAutomaticallySubstyle = {});
    explicit ProfileAction(const xml::Element& xmlElement);

    std::optional<Runnable> runnable;
    std::string buildConfiguration = "Release";
    bool shouldUseLaunchSchemeArgsEnv = true;
    std::string savedToolIdentifier;
    bool ignoresPersistentStateOnLaunch = false;
    std::optional<std::string> customWorkingDirectory;
    bool useCustomWorkingDirectory = false;
    bool debugDocumentVersioning = true;
    /// Also reads "Yes" as true.
    std::optional<bool> askForAppToLaunch;
    std::optional<CommandLineArguments> commandlineArguments;
    std::optional<std::vector<EnvironmentVariable>> environmentVariables;
    std::optional<BuildableReference> macroExpansion;
    /// Written "No" when false; only exactly "No" reads as false.
    bool enableTestabilityWhenProfilingTests = true;
    std::optional<std::string> launchAutomaticallySubstyle;

    /// The runnable when it is of the buildable-product kind; null otherwise.
    const Runnable* buildableProductRunnable() const;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const ProfileAction& a, const ProfileAction& b);
};

/// The raw texts of the enumerations, as the file writes them ("0", "1", ... and "keepAlways",
/// "keepNever").
std::string_view rawValue(LaunchAction::Style value);
std::string_view rawValue(LaunchAction::GPUFrameCaptureMode value);
std::string_view rawValue(LaunchAction::GPUValidationMode value);
std::string_view rawValue(TestAction::AttachmentLifetime value);

/// The case whose raw text is exactly `rawValue`; nothing for any other text. Given for the four
/// enumerations above.
template <class Enumeration> std::optional<Enumeration> fromRawValue(std::string_view rawValue);
template <> std::optional<LaunchAction::Style> fromRawValue<LaunchAction::Style>(std::string_view rawValue);
template <>
std::optional<LaunchAction::GPUFrameCaptureMode>
fromRawValue<LaunchAction::GPUFrameCaptureMode>(std::string_view rawValue);
template <>
std::optional<LaunchAction::GPUValidationMode>
fromRawValue<LaunchAction::GPUValidationMode>(std::string_view rawValue);
template <>
std::optional<TestAction::AttachmentLifetime>
fromRawValue<TestAction::AttachmentLifetime>(std::string_view rawValue);

struct AnalyzeAction {
    AnalyzeAction() = default;
    explicit AnalyzeAction(std::string buildConfiguration);
    explicit AnalyzeAction(const xml::Element& xmlElement);

    std::string buildConfiguration = "Debug";

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const AnalyzeAction&, const AnalyzeAction&) = default;
};

struct ArchiveAction : SerialAction {
    ArchiveAction() = default;
    ArchiveAction(std::string buildConfiguration, bool revealArchiveInOrganizer,
                  std::optional<std::string> customArchiveName = {},
                  std::vector<ExecutionAction> preActions = {},
                  std::vector<ExecutionAction> postActions = {});
    explicit ArchiveAction(const xml::Element& xmlElement);

    std::string buildConfiguration = "Release";
    bool revealArchiveInOrganizer = true;
    std::optional<std::string> customArchiveName;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const ArchiveAction& a, const ArchiveAction& b);
};

} // namespace loomfile::scheme
