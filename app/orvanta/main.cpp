// Orvanta: one main window over the index of the granted folder. A second launch brings the
// running window forward and ends.
//
//   orvanta [--grant-folder FOLDER] [--screenshot FILE.png]
//
// --grant-folder grants the folder as the permission screen does (its bookmark is stored in the
// profile) before the window opens. --screenshot waits for the first indexing run to end, saves
// the window as a PNG and quits, for machines where nobody looks at the screen.
#include "app/companion/app_delegate.h"
#include "app/companion/single_instance.h"
#include "app/lists/content_view_controller.h"
#include "app/main_window/coordinator_view_controller.h"
#include "app/main_window/main_window_controller.h"
#include "index/controller/projects_controller.h"
#include "index/identifiers.h"
#include "platform/defaults/defaults.h"
#include "platform/log/log.h"
#include "platform/widgets/array_controller.h"
#include "platform/widgets/main_queue.h"
#include "platform/widgets/messages.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: orvanta [--grant-folder FOLDER] [--screenshot FILE.png]\n";
// A screenshot run that never sees its indexing run end still saves what it shows by then.
constexpr auto kScreenshotLimit = std::chrono::seconds(120);

struct Options {
    std::optional<QString> grantFolder;
    std::optional<QString> screenshot;
};

// Read before the application is made, so that a wrong argument is told without a display.
std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--grant-folder" && hasValue)
            options.grantFolder = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--screenshot" && hasValue)
            options.screenshot = QString::fromLocal8Bit(argv[++i]);
        else
            return std::nullopt;
    }
    return options;
}

// A path as it may be printed: its control characters escaped.
std::string printable(const QString& path) {
    return systemlog::escapingControlCharacters(path.toLocal8Bit().toStdString());
}

/// Saves the window once the first run has ended and the shown list has settled, then quits.
void saveWhenIndexed(orvanta::main_window::MainWindowController& window, const QString& file) {
    auto* timer = new QTimer(&window);
    const auto started = std::chrono::steady_clock::now();
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &window, [timer, &window, file, started] {
        orvanta::main_window::CoordinatorViewController* coordinator = window.coordinator();
        const bool timedOut = std::chrono::steady_clock::now() - started > kScreenshotLimit;
        const bool settled = coordinator && !coordinator->isLoadingInProgress() &&
                             !coordinator->isIndexingPending() &&
                             std::chrono::steady_clock::now() - started > std::chrono::milliseconds(1500);
        if (!settled && !timedOut)
            return;
        timer->stop();
        if (coordinator && coordinator->contentViewController()) {
            // The first item shows in the details.
            auto& list = coordinator->contentViewController()->contentController(
                coordinator->contentViewController()->content());
            if (list.arrayController().arrangedObjects().size() > 0)
                list.arrayController().setSelectionIndexes({0});
        }
        // Let the selection reach the details and the rows paint.
        QTimer::singleShot(800, &window, [&window, file] {
            const bool saved = window.grab().save(file, "PNG");
            if (saved)
                std::printf("%s\n", printable(QFileInfo(file).absoluteFilePath()).c_str());
            else
                std::fprintf(stderr, "orvanta: cannot write %s\n", printable(file).c_str());
            QCoreApplication::exit(saved ? 0 : 1);
        });
    });
    timer->start();
}

} // namespace

int main(int argc, char** argv) {
    // Named, not taken from the program's file name: the indexing command reads the granted folder
    // in this domain.
    defaults::setStandardDomainName(std::string(orvanta::kOrvantaDefaultsDomain));
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options->grantFolder && !QFileInfo(*options->grantFolder).isDir()) {
        std::fprintf(stderr, "orvanta: %s is not a folder\n", printable(*options->grantFolder).c_str());
        return 2;
    }
    widgets::printQtMessagesEscaped();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    QApplication::setDesktopFileName(QStringLiteral("com.dunmorrow.Orvanta"));
    widgets::runMainQueueInEventLoop(&application);

    orvanta::SingleInstance instance;
    // A picture is taken by a process of its own, whatever else runs.
    if (!options->screenshot && instance.claim() == orvanta::SingleInstance::Claim::forwarded)
        return 0;

    orvanta::ProjectsController& projects = orvanta::ProjectsController::shared();
    if (options->grantFolder) {
        projects.setRootURL(files::Path(QDir(*options->grantFolder).absolutePath().toStdString()));
        // Waits for the bookmark to be stored, as a read of the provider does.
        (void)projects.rootURLProvider().url();
    }

    orvanta::AppDelegate delegate;
    delegate.attach(application);

    auto* coordinator = new orvanta::main_window::CoordinatorViewController();
    orvanta::main_window::MainWindowController window(coordinator);
    QObject::connect(&instance, &orvanta::SingleInstance::activationRequested, &window,
                     [&window] { orvanta::bringToFront(&window); });
    window.show();

    if (options->screenshot)
        saveWhenIndexed(window, *options->screenshot);
    else
        delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
