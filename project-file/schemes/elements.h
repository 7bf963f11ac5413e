// The small elements of a scheme: buildable references, execution actions, runnables, launch
// arguments, test items and references; and the serial-action base of the actions.
//
// Every element class is a value: a default constructor with the values an absent element reads
// as, a reader constructor from its element (`init(xmlElement:)`), `makeElement(parent)` that
// appends its element to a parent and returns it, and ==. Readers throw XCSchemeError.
#pragma once

#include "platform/xml/document.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace loomfile {

class PBXObject;
class PBXObjectReference;

namespace scheme {

/// The debugger and launcher identifiers a test or launch action reads when it names none.
inline constexpr std::string_view kDefaultDebugger = "Xcode.DebuggerFoundation.Debugger.LLDB";
inline constexpr std::string_view kDefaultLauncher = "Xcode.DebuggerFoundation.Launcher.LLDB";

/// Where a scheme points into a project: the container, the blueprint (an object of that project
/// file) and the names of the buildable and the blueprint.
class BuildableReference {
public:
    /// Empty texts and no blueprint.
    BuildableReference() = default;
    /// The blueprint is the object's own reference, so it follows the object if its identifier is fixed
    /// later.
    BuildableReference(std::string referencedContainer, const PBXObject* blueprint, std::string buildableName,
                       std::optional<std::string> blueprintName, std::string buildableIdentifier = "primary");
    BuildableReference(std::string referencedContainer, std::optional<std::string> blueprintIdentifier,
                       std::string buildableName, std::optional<std::string> blueprintName,
                       std::string buildableIdentifier = "primary");
    /// Reads "BuildableIdentifier", "BuildableName" and "ReferencedContainer" (required, in that
    /// order), "BlueprintName" and "BlueprintIdentifier" (optional).
    explicit BuildableReference(const xml::Element& xmlElement);

    std::string referencedContainer;
    std::string buildableName;
    std::string buildableIdentifier;
    /// Absent in some references the IDE writes (watch-app schemes); absent stays absent.
    std::optional<std::string> blueprintName;

    /// The blueprint's identifier text; nothing when there is no blueprint.
    std::optional<std::string> blueprintIdentifier() const;
    void setBlueprint(const PBXObject& object);

    xml::Element makeElement(const xml::Element& parent) const;

    /// Compares the container, the blueprint identifier, the buildable name, the blueprints
    /// (a text blueprint never equals one made from an object) and the blueprint name; the
    /// buildable identifier takes no part.
    friend bool operator==(const BuildableReference& a, const BuildableReference& b);
    std::size_t hash() const;

private:
    // Unset, a text read from a file, or the reference of a project-file object.
    std::optional<std::string> blueprintText_;
    std::shared_ptr<PBXObjectReference> blueprintReference_;

    friend struct BuildableReferenceRows;
};

/// The identifier of an execution action that runs a shell script.
inline constexpr std::string_view kShellScriptActionType =
    "Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.ShellScriptAction";

/// One pre- or post-action of a serial action.
struct ExecutionAction {
    ExecutionAction() = default;
    ExecutionAction(std::string scriptText, std::string title, std::optional<std::string> shellToInvoke = {},
                    std::optional<BuildableReference> environmentBuildable = {});
    /// Never fails, except for an environment buildable that is present and lacks a required attribute.
    explicit ExecutionAction(const xml::Element& xmlElement);

    std::string title = "Run Script";
    std::string scriptText;
    std::optional<std::string> shellToInvoke;
    std::optional<BuildableReference> environmentBuildable;
    /// "ActionType" as read (the IDE also writes e-mail actions); a shell script unless read otherwise.
    std::string actionType = std::string(kShellScriptActionType);
    /// For an action that is not a shell script: every attribute of its "ActionContent", by name,
    /// as read; written back unchanged and alone.
    std::map<std::string, std::string> content;

    xml::Element makeElement(const xml::Element& parent) const;
    /// `shellToInvoke` takes no part.
    friend bool operator==(const ExecutionAction& a, const ExecutionAction& b);
};

/// The pre-actions and post-actions of the build, test, launch, profile and archive actions.
struct SerialAction {
    std::vector<ExecutionAction> preActions;
    std::vector<ExecutionAction> postActions;

    /// Reads the "ExecutionAction" children of "PreActions" and "PostActions".
    void readSerialActions(const xml::Element& xmlElement);
    /// Appends "PreActions" and "PostActions", each only when its list is not empty.
    void appendSerialActions(const xml::Element& element) const;
    friend bool operator==(const SerialAction&, const SerialAction&) = default;
};

/// What a launch or profile action runs. One class for the three kinds of the file, so that a
/// runnable is held by value; `BuildableProductRunnable` and `RemoteRunnable` construct the other
/// two kinds, and `bundleIdentifier` and `remotePath` belong to a remote runnable only.
class Runnable {
public:
    enum class Kind { runnable, buildableProduct, remote };

    Runnable() = default;
    Runnable(BuildableReference buildableReference, std::string runnableDebuggingMode = "0");
    /// Reads a "Runnable" or "BuildableProductRunnable" element (the kind is the caller's).
    explicit Runnable(const xml::Element& xmlElement, Kind kind = Kind::runnable);

    Kind kind() const { return kind_; }

    std::string runnableDebuggingMode = "0";
    std::optional<BuildableReference> buildableReference;
    std::string bundleIdentifier;
    std::optional<std::string> remotePath;

    /// "Runnable", "BuildableProductRunnable" or "RemoteRunnable", by kind.
    xml::Element makeElement(const xml::Element& parent) const;

    /// A remote runnable equals only a remote runnable with equal properties; the two other kinds
    /// equal each other when their debugging modes and references are equal.
    friend bool operator==(const Runnable& a, const Runnable& b);

protected:
    Kind kind_ = Kind::runnable;
};

struct BuildableProductRunnable : Runnable {
    BuildableProductRunnable() { kind_ = Kind::buildableProduct; }
    BuildableProductRunnable(BuildableReference buildableReference, std::string runnableDebuggingMode = "0");
    explicit BuildableProductRunnable(const xml::Element& xmlElement);
};

struct RemoteRunnable : Runnable {
    RemoteRunnable() { kind_ = Kind::remote; }
    RemoteRunnable(BuildableReference buildableReference, std::string bundleIdentifier,
                   std::string runnableDebuggingMode = "0", std::optional<std::string> remotePath = {});
    explicit RemoteRunnable(const xml::Element& xmlElement);
};

/// A launch action's run of a file by path.
struct PathRunnable {
    PathRunnable() = default;
    PathRunnable(std::string filePath, std::string runnableDebuggingMode = "0");
    explicit PathRunnable(const xml::Element& xmlElement);

    std::string runnableDebuggingMode = "0";
    std::string filePath;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const PathRunnable&, const PathRunnable&) = default;
};

struct CommandLineArguments {
    struct CommandLineArgument {
        CommandLineArgument() = default;
        CommandLineArgument(std::string name, bool enabled);
        explicit CommandLineArgument(const xml::Element& xmlElement);
        std::string name;
        bool enabled = false;
        xml::Element makeElement(const xml::Element& parent) const;
        friend bool operator==(const CommandLineArgument&, const CommandLineArgument&) = default;
    };

    CommandLineArguments() = default;
    explicit CommandLineArguments(std::vector<CommandLineArgument> arguments);
    /// Every child, whatever its name, is an argument.
    explicit CommandLineArguments(const xml::Element& xmlElement);

    std::vector<CommandLineArgument> arguments;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const CommandLineArguments&, const CommandLineArguments&) = default;
};

struct EnvironmentVariable {
    EnvironmentVariable() = default;
    EnvironmentVariable(std::string variable, std::string value, bool enabled);
    explicit EnvironmentVariable(const xml::Element& xmlElement);

    std::string variable;
    std::string value;
    bool enabled = false;

    /// Every child of an "EnvironmentVariables" element, whatever its name, is a variable.
    static std::vector<EnvironmentVariable> list(const xml::Element& xmlElement);
    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const EnvironmentVariable&, const EnvironmentVariable&) = default;
};

struct AdditionalOption {
    AdditionalOption() = default;
    AdditionalOption(std::string key, std::string value, bool isEnabled);
    explicit AdditionalOption(const xml::Element& xmlElement);

    std::string key;
    std::string value;
    bool isEnabled = false;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const AdditionalOption&, const AdditionalOption&) = default;
};

struct LocationScenarioReference {
    LocationScenarioReference() = default;
    LocationScenarioReference(std::string identifier, std::string referenceType);
    explicit LocationScenarioReference(const xml::Element& xmlElement);

    std::string identifier;
    std::string referenceType;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const LocationScenarioReference&, const LocationScenarioReference&) = default;
};

struct StoreKitConfigurationFileReference {
    StoreKitConfigurationFileReference() = default;
    explicit StoreKitConfigurationFileReference(std::string identifier);
    explicit StoreKitConfigurationFileReference(const xml::Element& xmlElement);

    std::string identifier;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const StoreKitConfigurationFileReference&,
                           const StoreKitConfigurationFileReference&) = default;
};

/// One test of a testable (element "Test").
struct TestItem {
    TestItem() = default;
    explicit TestItem(std::string identifier);
    explicit TestItem(const xml::Element& xmlElement);

    std::string identifier;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const TestItem&, const TestItem&) = default;
};

struct TestPlanReference {
    TestPlanReference() = default;
    TestPlanReference(std::string reference, bool isDefault);
    explicit TestPlanReference(const xml::Element& xmlElement);

    std::string reference;
    /// The file's "default" (a keyword here).
    bool isDefault = false;

    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const TestPlanReference&, const TestPlanReference&) = default;
};

struct TestableReference {
    TestableReference() = default;
    explicit TestableReference(BuildableReference buildableReference, bool skipped = false,
                               bool parallelizable = false, bool randomExecutionOrdering = false,
                               std::optional<LocationScenarioReference> locationScenarioReference = {},
                               std::vector<TestItem> skippedTests = {},
                               std::vector<TestItem> selectedTests = {},
                               std::optional<bool> useTestSelectionWhitelist = {});
    explicit TestableReference(const xml::Element& xmlElement);

    bool skipped = false;
    bool parallelizable = false;
    /// "testExecutionOrdering" = "random".
    bool randomExecutionOrdering = false;
    std::optional<bool> useTestSelectionWhitelist;
    BuildableReference buildableReference;
    std::optional<LocationScenarioReference> locationScenarioReference;
    std::vector<TestItem> skippedTests;
    std::vector<TestItem> selectedTests;

    /// Writes the selected tests when `useTestSelectionWhitelist` is true, else the skipped tests.
    xml::Element makeElement(const xml::Element& parent) const;
    friend bool operator==(const TestableReference& a, const TestableReference& b);
};

} // namespace scheme
} // namespace loomfile

template <> struct std::hash<loomfile::scheme::BuildableReference> {
    std::size_t operator()(const loomfile::scheme::BuildableReference& reference) const noexcept {
        return reference.hash();
    }
};
