// The screenshot program: draws the chosen screens (all by default) on the current display and
// saves each as a PNG, for people to look at.
#include "screenshots/screens.h"
#include "index/model/model.h"
#include "platform/persistence/container.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <iostream>
#include <optional>

namespace orvanta::screenshots {

// A function-local vector, built on first use, so Registration objects in other source files can
// add to it during static initialisation whatever their order; the language does not fix the order
// of screens across files.
std::vector<Screen>& screens() {
    static std::vector<Screen> all;
    return all;
}

bool Shots::save(QWidget& window, const QString& name) {
    window.show();
    window.raise();
    // A real window manager or X server answers asynchronously: give it a moment to map and paint.
    for (int i = 0; i < 10; ++i) {
        // With the 20 ms sleep, the ten rounds give the window about 200 ms before the grab.
        QApplication::processEvents();
        QThread::msleep(20);
    }
    const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
    // A failed write is reported on standard error; only a written picture has its path printed on
    // standard output.
    if (!window.grab().save(path, "PNG")) {
        std::cerr << "orvanta-screenshots: cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

} // namespace orvanta::screenshots

namespace {

constexpr const char* kUsage =
    "usage: orvanta-screenshots --out FOLDER [--store FILE] [--screen NAME]... [--list]\n"
    "Draws the named screens (all without --screen) and saves each as a PNG in FOLDER; --store\n"
    "gives the screens a store to show (an indexed folder).\n";

} // namespace

int main(int argc, char** argv) {
    using namespace orvanta::screenshots;
    QApplication application(argc, argv);
    std::optional<QString> out;
    std::optional<std::string> store;
    std::vector<std::string> chosen;
    const QStringList arguments = QApplication::arguments();
    // Options that take a value are accepted only when one follows; --out given last without a
    // folder falls to the usage message and exit code 2, as does any unknown argument.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--out") && hasValue)
            out = arguments[++i];
        else if (a == QLatin1String("--store") && hasValue)
            store = arguments[++i].toStdString();
        else if (a == QLatin1String("--screen") && hasValue)
            chosen.push_back(arguments[++i].toStdString());
        else if (a == QLatin1String("--list")) {
            // --list prints each name and description and exits at once, before --out is checked.
            for (const Screen& s : screens())
                std::cout << s.name << "\t" << s.description << "\n";
            return 0;
        } else {
            std::cerr << kUsage;
            return 2;
        }
    }
    if (!out) {
        std::cerr << kUsage;
        return 2;
    }
    // Every chosen name is checked before any drawing, so one unknown name stops the run with
    // nothing saved.
    for (const std::string& name : chosen)
        if (std::none_of(screens().begin(), screens().end(), [&](const Screen& s) { return s.name == name; })) {
            std::cerr << "orvanta-screenshots: no screen named " << name << " (--list names them)\n";
            return 2;
        }
    QDir().mkpath(*out);

    // The container lives until main returns, since Shots keeps a plain pointer to its view
    // context.
    std::unique_ptr<persistence::PersistentContainer> container;
    if (store) {
        container = std::make_unique<persistence::PersistentContainer>(orvanta::kModelName, orvanta::orvantaModel());
        container->setStoreDescription({*store});
        std::string failure;
        // The callback keeps the last error message; a store that did not load ends the run with
        // exit code 1.
        container->loadPersistentStores([&](const auto&, const persistence::Error* error) {
            if (error)
                failure = error->what();
        });
        if (!container->isLoaded()) {
            std::cerr << "orvanta-screenshots: the store cannot be opened: " << failure << "\n";
            return 1;
        }
    }
    Shots shots(*out, container ? &container->viewContext() : nullptr, store.value_or(std::string()));
    // Screens run in registration order and each at most once, however often --screen repeats its
    // name.
    for (const Screen& screen : screens())
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), screen.name) != chosen.end())
            screen.take(shots);
    return 0;
}
