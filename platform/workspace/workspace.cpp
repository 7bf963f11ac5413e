// The desktop's workspace services on a freedesktop system: applications are desktop entries and
// executables, files and addresses open through the desktop's launchers, started without a shell,
// and the file manager is asked over the session bus to show a file.
#include "platform/workspace/workspace.h"

#include "platform/handover/handover.h"
#include "platform/log/log.h"
#include "platform/notifications/center.h"
#include "platform/process/process.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace workspace {

namespace {

// A file argument that cannot be read as an option by the program it is handed to.
std::string argumentFor(const files::Path& file) {
    const std::string& text = file.string();
    return !text.empty() && text.front() == '-' ? "./" + text : text;
}

// The desktop's openers.
constexpr const char* kOpener = "xdg-open";
constexpr const char* kLauncher = "gio";

std::string notInstalled(const char* opener) {
    return std::string("\"") + opener + "\" was not found in PATH";
}

bool endedWell(int status) {
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Reports a started program that ends with a failure, from the thread that reaps it.
process::ExitHandler reportFailedEnd(std::string what) {
    return [what = std::move(what)](int status) {
        if (!endedWell(status))
            systemlog::writeAndPrint(what + " " + process::describeExit(status));
    };
}

// What the desktop opener's exit statuses mean, in the words of its manual.
std::string_view openerStatusMeaning(int code) {
    switch (code) {
    case 1:
        return "error in command line syntax";
    case 2:
        return "one of the files passed on the command line did not exist";
    case 3:
        return "a required tool could not be found";
    case 4:
        return "the action failed";
    default:
        return {};
    }
}

// How an opener ended, as the reason of a sentence that already names what it was asked.
std::string describeEnd(const std::string& program, int status) {
    std::string text = "\"" + program + "\" " + process::describeExit(status);
    if (program == kOpener && WIFEXITED(status))
        if (const std::string_view meaning = openerStatusMeaning(WEXITSTATUS(status)); !meaning.empty())
            text += " (" + std::string(meaning) + ")";
    return text;
}

// An opener that ends with a failure once it runs: told to `failedLater` on the application's
// thread, where the request came from; logged as `what` and how it ended when nobody asked to be
// told or there is no application to tell it on.
process::ExitHandler tellFailedEnd(std::string program, std::string what, FailedLater failedLater) {
    if (!failedLater)
        return reportFailedEnd(std::move(what));
    return [program = std::move(program), what = std::move(what),
            failedLater = std::move(failedLater)](int status) mutable {
        if (endedWell(status))
            return;
        std::string reason = describeEnd(program, status);
        if (!handover::onApplicationThread(
                [failedLater = std::move(failedLater), reason = std::move(reason)] { failedLater(reason); }))
            systemlog::writeAndPrint(what + " " + process::describeExit(status));
    };
}

// Starts the program with these arguments and returns at once; the child is reaped in the
// background so that it leaves no zombie, and `onExit` is told how it ended. On failure, the
// reason: the system's words for the error.
std::optional<std::string> spawn(const std::vector<std::string>& arguments, process::ExitHandler onExit) {
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (const int error = ::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0)
        return std::string(std::strerror(error));
    process::reapInBackground(pid, std::move(onExit));
    return std::nullopt;
}

std::vector<files::Path> split(const char* list, std::string_view fallback) {
    const std::string_view text = list != nullptr && *list != '\0' ? std::string_view(list) : fallback;
    std::vector<files::Path> folders;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view folder = text.substr(start, end - start);
        // Relative entries are ignored, as the XDG rules say.
        if (!folder.empty() && folder.front() == '/')
            folders.emplace_back(folder);
        start = end + 1;
    }
    return folders;
}

class DesktopServices final : public Services {
public:
    // Processes here carry no bundle identifier, so no running application can be matched by one.
    std::vector<RunningApplication> runningApplications() const override { return {}; }

    std::optional<files::Path> urlForApplication(std::string_view bundleIdentifier) const override {
        return desktopEntry(bundleIdentifier);
    }

    Outcome open(const std::vector<files::Path>& files, const files::Path& applicationURL,
                 const OpenConfiguration&, FailedLater failedLater) override {
        std::vector<std::string> arguments{kLauncher, "launch", applicationURL.string()};
        for (const files::Path& f : files)
            arguments.push_back(argumentFor(f));
        return run(arguments, std::move(failedLater));
    }

    Outcome openFile(const files::Path& file, std::string_view applicationName,
                     FailedLater failedLater) override {
        const std::optional<files::Path> executable = executableNamed(applicationName);
        if (!executable)
            return {"no program \"" + std::string(applicationName) + "\" was found in PATH"};
        return run({executable->string(), argumentFor(file)}, std::move(failedLater));
    }

    Outcome openFile(const files::Path& file, FailedLater failedLater) override {
        return run({kOpener, argumentFor(file)}, std::move(failedLater));
    }

    Outcome openURL(std::string_view address, FailedLater failedLater) override {
        // An address is one argument and never an option of the opener.
        if (address.empty() || address.front() == '-')
            return {"\"" + std::string(address) + "\" is not an address"};
        return run({kOpener, std::string(address)}, std::move(failedLater));
    }

    Outcome selectFile(const files::Path& file, const files::Path& rootedAt,
                       FailedLater failedLater) override {
        const std::optional<std::string> notShown = showInFileManager(file);
        if (!notShown)
            return {};
        // A folder opener that fails later says why the file manager did not show the file too.
        std::string notOpened = *notShown + ", and its folder could not be opened: ";
        FailedLater folderFailedLater;
        if (failedLater)
            folderFailedLater = [failedLater = std::move(failedLater), notOpened](const std::string& reason) {
                failedLater(notOpened + reason);
            };
        const Outcome opened = openFile(revealFolder(file, rootedAt), std::move(folderFailedLater));
        if (opened)
            return {};
        return {notOpened + opened.failure};
    }

    Launch launchApplication(std::string_view bundleIdentifier) override {
        const std::optional<files::Path> entry = desktopEntry(bundleIdentifier);
        if (!entry)
            return {"no desktop entry \"" + std::string(bundleIdentifier) +
                    ".desktop\" in the applications folders of the data folders"};
        if (!executableNamed(kLauncher))
            return {"no launcher: " + notInstalled(kLauncher)};
        const std::vector<std::string> arguments{kLauncher, "launch", entry->string()};
        if (std::optional<std::string> error =
                spawn(arguments, reportFailedEnd("The launch of " + entry->string())))
            return {std::string("cannot start \"") + kLauncher + "\": " + *error};
        return {};
    }

    Launch launchProgram(const files::Path& executable, const std::vector<std::string>& arguments) override {
        std::string failure;
        if (!process::launchDetached(executable, arguments, &failure, reportFailedEnd(executable.string())))
            return {"cannot start " + executable.string() + ": " + failure};
        return {};
    }

private:
    static constexpr int kFileManagerTimeout = 3000; // milliseconds

    // Starts an opener or program with its arguments (the first is the program, looked for in
    // PATH); one that ends with a failure later is told to `failedLater`, or logged with how it
    // ended.
    static Outcome run(const std::vector<std::string>& arguments, FailedLater failedLater) {
        const std::string& program = arguments.front();
        if (program.find('/') == std::string::npos && !executableNamed(program))
            return {"no opener: " + notInstalled(program.c_str())};
        std::string what = program;
        for (std::size_t i = 1; i < arguments.size(); ++i)
            what += " " + arguments[i];
        if (std::optional<std::string> error =
                spawn(arguments, tellFailedEnd(program, std::move(what), std::move(failedLater))))
            return {"cannot start \"" + program + "\": " + *error};
        return {};
    }

    // Asks the file manager that owns (or can be started for) the well-known name on the session
    // bus to show the file selected. None when it did; otherwise why not: no bus, no such file
    // manager, or its error.
    static std::optional<std::string> showInFileManager(const files::Path& file) {
        const QString service = QStringLiteral("org.freedesktop.FileManager1");
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return "there is no session bus";
        QDBusConnectionInterface* names = bus.interface();
        if (names == nullptr)
            return "the session bus does not answer";
        const QDBusReply<bool> owned = names->isServiceRegistered(service);
        if (!(owned.isValid() && owned.value()) && !isActivatable(bus, service))
            return "no file manager answers on the session bus";
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        const QString uri = QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded);
        call << QStringList{uri} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return std::nullopt;
        return "the file manager answered: " + reply.errorMessage().toStdString();
    }

    static bool isActivatable(QDBusConnection& bus, const QString& service) {
        const QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames"));
        const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeout);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().front().toStringList().contains(service);
    }
};

} // namespace

Services& Services::shared() {
    static DesktopServices services;
    return services;
}

void reportFailedRequest(std::string_view sentence) {
    systemlog::writeAndPrint(sentence);
    // The window shows it as the log has it: on one line, a name unable to forge another.
    notifications::Center::defaultCenter().post(
        std::string(kRequestFailedNotificationName), nullptr,
        {{std::string(kFailedRequestSentenceKey), std::any(systemlog::escapingControlCharacters(sentence))}});
}

notifications::Observation observeFailedRequests(std::function<void(const std::string& sentence)> show) {
    notifications::Center& center = notifications::Center::defaultCenter();
    return notifications::Observation(
        center, center.addObserver(std::string(kRequestFailedNotificationName), nullptr, nullptr,
                                   [show = std::move(show)](const notifications::Notification& notification) {
                                       const auto found =
                                           notification.userInfo.find(std::string(kFailedRequestSentenceKey));
                                       if (found == notification.userInfo.end())
                                           return;
                                       if (const auto* sentence = std::any_cast<std::string>(&found->second))
                                           show(*sentence);
                                   }));
}

bool requestOrReport(std::string beginning, const std::function<Outcome(FailedLater)>& request) {
    const Outcome taken =
        request([beginning](const std::string& reason) { reportFailedRequest(beginning + reason); });
    if (!taken)
        reportFailedRequest(beginning + taken.failure);
    return static_cast<bool>(taken);
}

bool openURLOrReport(Services& services, std::string_view address) {
    return requestOrReport("Could not open " + std::string(address) + ": ", [&](FailedLater failedLater) {
        return services.openURL(address, std::move(failedLater));
    });
}

bool selectFileOrReport(Services& services, const files::Path& file, const files::Path& rootedAt) {
    return requestOrReport(
        "Could not show " + file.string() + " in a file manager: ",
        [&](FailedLater failedLater) { return services.selectFile(file, rootedAt, std::move(failedLater)); });
}

std::optional<files::Path> desktopEntry(std::string_view identifier) {
    const std::string name = std::string(identifier) + ".desktop";
    if (identifier.empty() || !files::isPlainName(name))
        return std::nullopt;
    std::vector<files::Path> folders{files::xdgDirectory("XDG_DATA_HOME", ".local/share")};
    for (files::Path& f : split(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share"))
        folders.push_back(std::move(f));
    for (const files::Path& folder : folders) {
        const files::Path entry = folder / "applications" / name;
        struct stat info {};
        if (::stat(entry.string().c_str(), &info) == 0 && S_ISREG(info.st_mode))
            return entry;
    }
    return std::nullopt;
}

files::Path revealFolder(const files::Path& file, const files::Path& rootedAt) {
    return rootedAt.empty() ? file.parent() : rootedAt;
}

std::optional<files::Path> executableNamed(std::string_view name) {
    if (!files::isPlainName(name))
        return std::nullopt;
    for (const files::Path& folder : split(std::getenv("PATH"), "/usr/local/bin:/usr/bin:/bin")) {
        const files::Path candidate = folder / name;
        struct stat info {};
        if (::stat(candidate.string().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            ::access(candidate.string().c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

} // namespace workspace
