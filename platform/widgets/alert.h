// Alerts: a window-modal message box with its buttons in the given order and an optional
// suppression box whose ticking is remembered in the defaults.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace defaults {
class UserDefaults;
}

namespace widgets {

class Alert {
public:
    std::string messageText;
    std::string informativeText;
    /// Titles from the first to the last; the first is the default button (Return). A button
    /// titled "Cancel" is the one Escape presses. Without any, one "OK" button.
    std::vector<std::string> buttons;
    bool showsSuppressionButton = false;
    /// Where a ticked suppression box is stored as YES when the alert closes (none: not stored).
    std::string suppressionKey;
    /// The defaults of `suppressionKey`; null for the standard defaults.
    defaults::UserDefaults* defaults = nullptr;

    /// The title of the suppression box.
    static constexpr const char* suppressionTitle = "Do not show this message again";

    /// Whether `suppressionKey` holds YES in the defaults: the caller then skips the alert.
    bool isSuppressed() const;

    /// Shows the alert modal to `window` (to the application without one) and waits, running the
    /// event loop, until a button closes it. Returns the position of that button in `buttons`,
    /// or -1 when the alert closed without one.
    int runModal(QWidget* window);
    /// Whether the suppression box was ticked when the alert last closed.
    bool suppressionChecked() const { return suppressionChecked_; }

private:
    bool suppressionChecked_ = false;
};

} // namespace widgets
