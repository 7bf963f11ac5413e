// Tests of the small scheme elements: buildable references, execution actions, serial actions,
// runnables and launch arguments.
#include "support.h"

#include "project-file/objects/build_rule.h"

namespace {

using namespace schemes_test;
using loomfile::XCScheme;
using BuildableReference = XCScheme::BuildableReference;
using ExecutionAction = XCScheme::ExecutionAction;
using Runnable = XCScheme::Runnable;

// A project-file object of the core alone: only its reference matters to a scheme.
struct Blueprint : loomfile::PBXObject {
    // Builds the core object as a native target; the test below uses only its uuid, which a
    // reference exposes as the blueprint identifier.
    Blueprint() : PBXObject(loomfile::ObjectKind::PBXNativeTarget) {}
};

// The attributes are given in shuffled order. The layout writes them in a fixed order, each on its
// own line indented three spaces, and closes even a childless element with a separate end tag.
TEST(BuildableReference, ReadsAndWritesItsAttributesInTheLayoutOrder) {
    const BuildableReference read = schemes_test::read<BuildableReference>(
        "<BuildableReference ReferencedContainer = \"container:A.xcodeproj\" BlueprintName = \"A\" "
        "BuildableName = \"A.app\" BlueprintIdentifier = \"1234\" BuildableIdentifier = \"primary\"/>");
    EXPECT_EQ(read.blueprintIdentifier(), "1234");
    EXPECT_EQ(layout(read), "<BuildableReference\n"
                            "   BuildableIdentifier = \"primary\"\n"
                            "   BlueprintIdentifier = \"1234\"\n"
                            "   BuildableName = \"A.app\"\n"
                            "   BlueprintName = \"A\"\n"
                            "   ReferencedContainer = \"container:A.xcodeproj\">\n"
                            "</BuildableReference>\n");
}

// Each case lacks a different required attribute. The first missing one in the order
// BuildableIdentifier, BuildableName, ReferencedContainer is the one reported.
TEST(BuildableReference, ReportsTheFirstMissingRequiredAttribute) {
    struct Case {
        std::string attributes, message;
    };
    const std::vector<Case> cases = {
        {"", "Property BuildableIdentifier missing"},
        {"BuildableIdentifier='p' ReferencedContainer='c'", "Property BuildableName missing"},
        {"BuildableIdentifier='p' BuildableName='n' BlueprintName='b'",
         "Property ReferencedContainer missing"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { read<BuildableReference>("<BuildableReference " + c.attributes + "/>"); }),
                  c.message)
            << c.attributes;
    }
}

// The IDE leaves "BlueprintName" out of some references (watch-app schemes): absent stays absent.
TEST(BuildableReference, ReadsWithoutBlueprintNameAndWritesNone) {
    // Neither BlueprintName nor BlueprintIdentifier is given, so both read as empty optionals and
    // the layout writes only the three attributes that were present.
    const BuildableReference read = schemes_test::read<BuildableReference>(
        "<BuildableReference BuildableIdentifier='primary' BuildableName='W.app' ReferencedContainer='c'/>");
    EXPECT_EQ(read.blueprintName, std::nullopt);
    EXPECT_EQ(read.blueprintIdentifier(), std::nullopt);
    EXPECT_EQ(layout(read), "<BuildableReference\n"
                            "   BuildableIdentifier = \"primary\"\n"
                            "   BuildableName = \"W.app\"\n"
                            "   ReferencedContainer = \"c\">\n"
                            "</BuildableReference>\n");
}

// References that differ only in buildableIdentifier compare equal and hash alike, as equal values
// must for hashed containers. An absent blueprintName does make them unequal.
TEST(BuildableReference, EqualityLeavesOutTheBuildableIdentifierAndKeepsBlueprintKinds) {
    BuildableReference a = reference();
    BuildableReference b = reference();
    b.buildableIdentifier = "other";
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<BuildableReference>()(a), std::hash<BuildableReference>()(b));
    b.blueprintName = std::nullopt;
    EXPECT_NE(a, b);

    // A blueprint taken from an object never equals a text blueprint with the same identifier.
    const Blueprint object;
    // fromObject is built from a pointer to the object, fromText from its uuid as text. Equality
    // tells the two kinds apart although both lay out identically, and setBlueprint turns a text
    // blueprint into the object kind.
    const BuildableReference fromObject("container:App.xcodeproj", &object, "App.app", "App");
    const BuildableReference fromText("container:App.xcodeproj", std::optional<std::string>(object.uuid()),
                                      "App.app", "App");
    EXPECT_EQ(fromObject.blueprintIdentifier(), object.uuid());
    EXPECT_NE(fromObject, fromText);
    EXPECT_EQ(layout(fromObject), layout(fromText));
    BuildableReference set = fromText;
    set.setBlueprint(object);
    EXPECT_EQ(set, fromObject);
}

// No title attribute is given, so the title reads as "Run Script". Equality ignores shellToInvoke
// but compares title.
TEST(ExecutionAction, ReadsDefaultsAndComparesWithoutTheShell) {
    const ExecutionAction action = read<ExecutionAction>(
        "<ExecutionAction ActionType = "
        "\"Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.ShellScriptAction\">"
        "<ActionContent scriptText = \"echo\" shellToInvoke = \"/bin/zsh\"/></ExecutionAction>");
    EXPECT_EQ(action.title, "Run Script");
    EXPECT_EQ(action.scriptText, "echo");
    EXPECT_EQ(action.shellToInvoke, "/bin/zsh");
    EXPECT_EQ(action.environmentBuildable, std::nullopt);
    ExecutionAction other = action;
    other.shellToInvoke = std::nullopt;
    EXPECT_EQ(action, other);
    other.title = "Other";
    EXPECT_NE(action, other);
}

TEST(ExecutionAction, WritesTheShellScriptTypeAndItsContent) {
    // The arguments are script text, title, shell and environment reference. The layout writes
    // title, scriptText and shellToInvoke in that order and escapes quotes and ampersands as
    // entity references. The reference sits three elements deep, the depth passed to
    // referenceLayout.
    const ExecutionAction action("echo \"$A\" && exit 1", "Check", "/bin/sh", reference());
    EXPECT_EQ(
        layout(action),
        "<ExecutionAction\n"
        "   ActionType = \"Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.ShellScriptAction\">\n"
        "   <ActionContent\n"
        "      title = \"Check\"\n"
        "      scriptText = \"echo &quot;$A&quot; &amp;&amp; exit 1\"\n"
        "      shellToInvoke = \"/bin/sh\">\n"
        "      <EnvironmentBuildable>\n" +
            referenceLayout(3) +
            "      </EnvironmentBuildable>\n"
            "   </ActionContent>\n"
            "</ExecutionAction>\n");
}

// Other action types (the IDE also writes e-mail actions) keep their type and content, and gain no
// script attributes.
TEST(ExecutionAction, KeepsTheTypeAndContentOfOtherActions) {
    // Reading, writing and reading again gives an equal action. The written content puts title
    // first and the other attributes in ascending name order rather than the order they were read
    // in. Changing only the type makes the actions unequal, so the type takes part in equality.
    const ExecutionAction action =
        read<ExecutionAction>("<ExecutionAction ActionType = \"Xcode.IDEStandardExecutionActionsCore."
                              "ExecutionActionType.SendEmailAction\"><ActionContent title = \"Send Email\" "
                              "emailRecipient = \"a@b.c\" emailSubject = \"Done\" attachLogToEmail = \"NO\"/>"
                              "</ExecutionAction>");
    EXPECT_EQ(action.actionType, "Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.SendEmailAction");
    EXPECT_EQ(read<ExecutionAction>(layout(action)), action);
    EXPECT_EQ(
        layout(action),
        "<ExecutionAction\n"
        "   ActionType = \"Xcode.IDEStandardExecutionActionsCore.ExecutionActionType.SendEmailAction\">\n"
        "   <ActionContent\n"
        "      title = \"Send Email\"\n"
        "      attachLogToEmail = \"NO\"\n"
        "      emailRecipient = \"a@b.c\"\n"
        "      emailSubject = \"Done\">\n"
        "   </ActionContent>\n"
        "</ExecutionAction>\n");
    ExecutionAction shell = action;
    shell.actionType = std::string(loomfile::scheme::kShellScriptActionType);
    EXPECT_NE(shell, action);
}

// A reference dropped on reading would vanish from the written file: one that is present is read,
// and its faults are reported.
TEST(ExecutionAction, ReportsAPresentEnvironmentBuildableThatCannotBeRead) {
    // The first input has an environment reference lacking BuildableName, and its error must
    // surface. The second shows that an EnvironmentBuildable with no reference inside reads as
    // absent, without error, and that no ActionType attribute is needed.
    EXPECT_EQ(errorOf([] {
                  read<ExecutionAction>(
                      "<ExecutionAction><ActionContent><EnvironmentBuildable><BuildableReference "
                      "BuildableIdentifier='p' ReferencedContainer='c'/></EnvironmentBuildable>"
                      "</ActionContent></ExecutionAction>");
              }),
              "Property BuildableName missing");
    EXPECT_EQ(read<ExecutionAction>("<ExecutionAction><ActionContent><EnvironmentBuildable/></ActionContent>"
                                    "</ExecutionAction>")
                  .environmentBuildable,
              std::nullopt);
}

TEST(ExecutionAction, MultiLineScriptsSurviveAWriteAndARead) {
    // Carriage return, line feed and tab are written as numeric references. XML attribute-value
    // normalisation would turn the raw characters into spaces on reading, so only references bring
    // the script back unchanged.
    const ExecutionAction action("set -e\r\n\tcd \"$SRCROOT\"\nexit 0\n", "Run Script");
    const std::string text = layout(action);
    EXPECT_NE(text.find("scriptText = \"set -e&#13;&#10;&#9;cd &quot;$SRCROOT&quot;&#10;exit 0&#10;\""),
              std::string::npos);
    EXPECT_EQ(read<ExecutionAction>(text).scriptText, action.scriptText);
}

TEST(SerialAction, WritesContainersOnlyForNonEmptyLists) {
    // A default ArchiveAction writes buildConfiguration "Release" and revealArchiveInOrganizer
    // "YES", and no PreActions or PostActions container.
    XCScheme::ArchiveAction action;
    EXPECT_EQ(layout(action), "<ArchiveAction\n"
                              "   buildConfiguration = \"Release\"\n"
                              "   revealArchiveInOrganizer = \"YES\">\n"
                              "</ArchiveAction>\n");
    // One pre-action makes PreActions appear one level in, with its ExecutionAction two levels in
    // at three spaces per level. The empty PostActions stays absent, and reading the text back
    // gives an equal action.
    action.preActions.emplace_back("echo", "Run Script");
    const std::string text = layout(action);
    EXPECT_NE(text.find("<PreActions>\n      <ExecutionAction\n         ActionType = \"Xcode."),
              std::string::npos);
    EXPECT_EQ(text.find("PostActions"), std::string::npos);
    EXPECT_EQ(read<XCScheme::ArchiveAction>(text), action);
}

TEST(Runnable, ReadsTheKindsAndComparesAsTheirRulesSay) {
    // A product runnable read from XML equals one built from the same reference, and both report
    // the buildableProduct kind.
    const Runnable product =
        read<XCScheme::BuildableProductRunnable>("<BuildableProductRunnable runnableDebuggingMode = \"0\">" +
                                                 referenceXML() + "</BuildableProductRunnable>");
    const Runnable plain(reference());
    EXPECT_EQ(product.kind(), Runnable::Kind::buildableProduct);
    EXPECT_EQ(product, plain);

    // A remote runnable read with no attributes gets an empty bundle identifier and no remote
    // path. Its layout still writes runnableDebuggingMode "0" and BundleIdentifier "". It is
    // unequal to the product runnable in both directions, so the kind is compared whichever side
    // holds it.
    const Runnable remote =
        read<XCScheme::RemoteRunnable>("<RemoteRunnable>" + referenceXML() + "</RemoteRunnable>");
    EXPECT_EQ(remote.bundleIdentifier, "");
    EXPECT_EQ(remote.remotePath, std::nullopt);
    EXPECT_NE(remote, product);
    EXPECT_NE(product, remote);
    EXPECT_EQ(remote, XCScheme::RemoteRunnable(reference(), ""));
    EXPECT_EQ(layout(remote), "<RemoteRunnable\n"
                              "   runnableDebuggingMode = \"0\"\n"
                              "   BundleIdentifier = \"\">\n" +
                                  referenceLayout(1) + "</RemoteRunnable>\n");
}

// A reference that is present but lacks required attributes raises its error; an absent reference
// reads as an empty optional.
TEST(Runnable, ReportsAPresentReferenceThatCannotBeRead) {
    EXPECT_EQ(errorOf([] {
                  read<XCScheme::BuildableProductRunnable>(
                      "<BuildableProductRunnable><BuildableReference "
                      "BuildableIdentifier='p'/></BuildableProductRunnable>");
              }),
              "Property BuildableName missing");
    EXPECT_EQ(read<XCScheme::BuildableProductRunnable>("<BuildableProductRunnable/>").buildableReference,
              std::nullopt);
}

TEST(PathRunnable, ReadsDefaultsAndWritesFilePathFirst) {
    // An empty element reads with runnableDebuggingMode "0" and an empty filePath, and FilePath is
    // written before runnableDebuggingMode.
    const XCScheme::PathRunnable runnable = read<XCScheme::PathRunnable>("<PathRunnable/>");
    EXPECT_EQ(runnable.runnableDebuggingMode, "0");
    EXPECT_EQ(runnable.filePath, "");
    EXPECT_EQ(layout(runnable), "<PathRunnable\n"
                                "   FilePath = \"\"\n"
                                "   runnableDebuggingMode = \"0\">\n"
                                "</PathRunnable>\n");
}

TEST(LaunchArguments, ReadEveryChildAndWriteTheirOwnNames) {
    // Child names are not checked: Other is read like CommandLineArgument and written under that
    // name. isEnabled reads true for "YES" and false for "yes".
    const XCScheme::CommandLineArguments arguments = read<XCScheme::CommandLineArguments>(
        "<CommandLineArguments><Other argument = \"-v\" isEnabled = \"YES\"/>"
        "<CommandLineArgument argument = \"-q\" isEnabled = \"yes\"/></CommandLineArguments>");
    // ASSERT_EQ stops the test before the indexing below if the count is wrong.
    ASSERT_EQ(arguments.arguments.size(), 2u);
    EXPECT_EQ(arguments.arguments[0], XCScheme::CommandLineArguments::CommandLineArgument("-v", true));
    EXPECT_EQ(arguments.arguments[1], XCScheme::CommandLineArguments::CommandLineArgument("-q", false));
    EXPECT_EQ(layout(arguments), "<CommandLineArguments>\n"
                                 "   <CommandLineArgument\n"
                                 "      argument = \"-v\"\n"
                                 "      isEnabled = \"YES\">\n"
                                 "   </CommandLineArgument>\n"
                                 "   <CommandLineArgument\n"
                                 "      argument = \"-q\"\n"
                                 "      isEnabled = \"NO\">\n"
                                 "   </CommandLineArgument>\n"
                                 "</CommandLineArguments>\n");

    // Environment variables and command-line arguments require isEnabled, but an AdditionalOption
    // without it reads as false. Its layout puts isEnabled first, while EnvironmentVariable puts
    // it last.
    const XCScheme::AdditionalOption option =
        read<XCScheme::AdditionalOption>("<AdditionalOption key='k' value='v'/>");
    EXPECT_FALSE(option.isEnabled);
    EXPECT_EQ(layout(option), "<AdditionalOption\n"
                              "   isEnabled = \"NO\"\n"
                              "   key = \"k\"\n"
                              "   value = \"v\">\n"
                              "</AdditionalOption>\n");
    EXPECT_EQ(layout(XCScheme::EnvironmentVariable("K", "V", true)), "<EnvironmentVariable\n"
                                                                     "   key = \"K\"\n"
                                                                     "   value = \"V\"\n"
                                                                     "   isEnabled = \"YES\">\n"
                                                                     "</EnvironmentVariable>\n");
}

TEST(LaunchArguments, ReportMissingRequiredAttributes) {
    struct Case {
        std::function<void()> read;
        std::string message;
    };
    // Each case leaves one required attribute out and expects the error naming it. Element names
    // such as C, X, V and L are arbitrary here; only the attributes matter to the expected
    // messages. The case index labels any failure.
    const std::vector<Case> cases = {
        {[] { read<XCScheme::CommandLineArguments>("<C><X argument='-v'/></C>"); },
         "Property isEnabled missing"},
        {[] { read<XCScheme::CommandLineArguments>("<C><X isEnabled='YES'/></C>"); },
         "Property argument missing"},
        {[] { XCScheme::EnvironmentVariable::list(xml::Document::parse("<E><V value='1'/></E>").root()); },
         "Property key missing"},
        {[] { read<XCScheme::EnvironmentVariable>("<V key='k' value='1'/>"); }, "Property isEnabled missing"},
        {[] { read<XCScheme::AdditionalOption>("<AdditionalOption key='k'/>"); }, "Property value missing"},
        {[] { read<XCScheme::LocationScenarioReference>("<L referenceType='1'/>"); },
         "Property identifier missing"},
        {[] { read<XCScheme::LocationScenarioReference>("<L identifier='x'/>"); },
         "Property referenceType missing"},
        {[] { read<XCScheme::StoreKitConfigurationFileReference>("<S/>"); }, "Property identifier missing"},
        {[] { read<XCScheme::TestItem>("<Test/>"); }, "Property Identifier missing"},
        {[] { read<XCScheme::TestPlanReference>("<TestPlanReference default='YES'/>"); },
         "Property reference missing"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(errorOf(cases[i].read), cases[i].message) << "case " << i;
}

} // namespace
