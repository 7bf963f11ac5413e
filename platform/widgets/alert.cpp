// Alerts over QMessageBox, run window-modally in a local event loop.
#include "platform/widgets/alert.h"

#include "platform/defaults/defaults.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace widgets {

namespace {

defaults::UserDefaults& defaultsOf(const Alert& alert) {
    return alert.defaults != nullptr ? *alert.defaults : defaults::UserDefaults::standard();
}

} // namespace

bool Alert::isSuppressed() const {
    return !suppressionKey.empty() && defaultsOf(*this).boolForKey(suppressionKey);
}

int Alert::runModal(QWidget* window) {
    QMessageBox box(window);
    box.setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.setIcon(QMessageBox::Warning);
    // Texts from tag names and the like are shown as they are, never as markup. The box's format
    // reaches only its main text: the informative text's label (made by its first text) is set
    // by itself.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(messageText));
    box.setInformativeText(QString::fromStdString(informativeText));
    if (auto* informative = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);

    const std::vector<std::string> titles = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
    std::vector<QAbstractButton*> made;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const QString title = QString::fromStdString(titles[i]);
        // Roles fix the order the platform's layout gives them; the first is the default.
        const auto role = i == 0                           ? QMessageBox::AcceptRole
                          : title == QLatin1String("Cancel") ? QMessageBox::RejectRole
                                                           : QMessageBox::ActionRole;
        QPushButton* button = box.addButton(title, role);
        if (i == 0)
            box.setDefaultButton(button);
        if (role == QMessageBox::RejectRole)
            box.setEscapeButton(button);
        made.push_back(button);
    }
    auto* suppression = showsSuppressionButton ? new QCheckBox(QString::fromLatin1(suppressionTitle)) : nullptr;
    if (suppression != nullptr)
        box.setCheckBox(suppression);

    QEventLoop loop;
    QObject::connect(&box, &QMessageBox::finished, &loop, &QEventLoop::quit);
    box.open();
    if (box.isVisible())
        loop.exec();

    suppressionChecked_ = suppression != nullptr && suppression->isChecked();
    if (suppressionChecked_ && !suppressionKey.empty())
        defaultsOf(*this).set(suppressionKey, plist::Value(true));
    const auto found = std::find(made.begin(), made.end(), box.clickedButton());
    return found == made.end() ? -1 : static_cast<int>(found - made.begin());
}

} // namespace widgets
