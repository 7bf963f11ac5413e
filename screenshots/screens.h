// The screens of the screenshot program: each window's screen registers itself by name, so a new
// screen is one more source file.
#pragma once

#include "platform/persistence/context.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace orvanta::screenshots {

/// What a screen has to work with.
class Shots {
public:
    Shots(QString folder, persistence::ManagedObjectContext* viewContext, std::string storeFile = {})
        : folder_(std::move(folder)), viewContext_(viewContext), storeFile_(std::move(storeFile)) {}

    /// The store's view context, over the indexed example folder; null without a store.
    persistence::ManagedObjectContext* viewContext() const { return viewContext_; }
    /// The store's file, for screens that open it through the index's own controller; empty without.
    const std::string& storeFile() const { return storeFile_; }
    /// Shows the window, lets it lay out and paint, and saves it as NAME.png; false (with a message
    /// on standard error) when the picture cannot be written.
    bool save(QWidget& window, const QString& name);

private:
    QString folder_;
    persistence::ManagedObjectContext* viewContext_;
    std::string storeFile_;
};

struct Screen {
    std::string name;
    std::string description;
    std::function<void(Shots&)> take;
};

std::vector<Screen>& screens();

/// Registers a screen from a source file's static object: `const Registration r{{"name", ...}};`
struct Registration {
    explicit Registration(Screen screen) { screens().push_back(std::move(screen)); }
};

} // namespace orvanta::screenshots
