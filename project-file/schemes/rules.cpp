// The attribute tables by element name, for telling intended differences from faults.
#include "project-file/schemes/rules.h"

#include "project-file/schemes/tables.h"

namespace loomfile::scheme {

namespace {

// Scans the rows in order for one whose name equals the attribute. The first match marks the
// outcome modelled, sets the written text from `xf::rewritten` for that row and `text`, and
// returns true. No match leaves the outcome untouched and returns false.
template <class Table>
bool outcomeIn(const Table& table, std::string_view attribute, std::optional<std::string_view> text,
               AttributeOutcome& outcome) {
    for (const auto& row : table) {
        if (row.name == attribute) {
            outcome.modelled = true;
            outcome.written = xf::rewritten(row, text);
            return true;
        }
    }
    return false;
}

} // namespace

AttributeOutcome attributeOutcome(std::string_view element, std::string_view attribute,
                                  std::optional<std::string_view> text) {
    AttributeOutcome outcome;
    // Each branch passes only its table, and all of them fill the one `outcome`. For
    // "RemoteRunnable" the `||` searches the remote table only when the shared runnable table
    // lacks the attribute, so a name in both takes the shared row.
    const auto in = [&](const auto& table) { return outcomeIn(table, attribute, text, outcome); };
    if (element == "Scheme")
        in(kSchemeAttributes);
    else if (element == "BuildAction")
        in(kBuildActionAttributes);
    else if (element == "BuildActionEntry")
        in(kBuildActionEntryAttributes);
    else if (element == "BuildableReference")
        in(kBuildableReferenceAttributes);
    else if (element == "ExecutionAction")
        in(kExecutionActionAttributes);
    else if (element == "ActionContent")
        in(kActionContentAttributes);
    else if (element == "TestAction")
        in(kTestActionAttributes);
    else if (element == "TestableReference")
        in(kTestableReferenceAttributes);
    else if (element == "Test")
        in(kTestItemAttributes);
    else if (element == "TestPlanReference")
        in(kTestPlanReferenceAttributes);
    else if (element == "LaunchAction")
        in(kLaunchActionAttributes);
    else if (element == "ProfileAction")
        in(kProfileActionAttributes);
    else if (element == "AnalyzeAction")
        in(kAnalyzeActionAttributes);
    else if (element == "ArchiveAction")
        in(kArchiveActionAttributes);
    else if (element == "BuildableProductRunnable" || element == "Runnable")
        in(kRunnableAttributes);
    else if (element == "RemoteRunnable")
        in(kRunnableAttributes) || in(kRemoteRunnableAttributes);
    else if (element == "PathRunnable")
        in(kPathRunnableAttributes);
    else if (element == "CommandLineArgument")
        in(kCommandLineArgumentAttributes);
    else if (element == "EnvironmentVariable")
        in(kEnvironmentVariableAttributes);
    else if (element == "AdditionalOption")
        in(kAdditionalOptionAttributes);
    else if (element == "LocationScenarioReference")
        in(kLocationScenarioReferenceAttributes);
    else if (element == "StoreKitConfigurationFileReference")
        in(kStoreKitConfigurationAttributes);
    // An unknown element, or an attribute found in no searched table, returns the defaults: not
    // modelled and nothing written.
    return outcome;
}

} // namespace loomfile::scheme
