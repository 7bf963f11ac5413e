// Test support: answering the modal dialogs of a flow from a timer, as a user would.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace orvanta::testing {

/// Calls `answer` with the next dialog of type D that shows as the active modal window.
template <class D> void whenModalOpens(std::function<void(D&)> answer) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        answer(*dialog);
    });
    timer->start();
}

/// What an alert showed, and how it was answered.
struct AlertSeen {
    QString text;
    QString informativeText;
    QStringList buttons;
    bool hadSuppressionBox = false;
};

/// Answers the next alert: ticks its suppression box when asked and presses the named button.
inline void answerAlert(AlertSeen* seen, const QString& button, bool suppress) {
    whenModalOpens<QMessageBox>([seen, button, suppress](QMessageBox& box) {
        if (seen) {
            seen->text = box.text();
            seen->informativeText = box.informativeText();
            for (QAbstractButton* b : box.buttons())
                seen->buttons << b->text();
            seen->hadSuppressionBox = box.checkBox() != nullptr;
        }
        if (suppress && box.checkBox())
            box.checkBox()->setChecked(true);
        for (QAbstractButton* b : box.buttons())
            if (b->text() == button) {
                b->click();
                return;
            }
        box.reject();
    });
}

/// Answers the next folder panel: chooses the folder, or cancels without one. The folder is chosen
/// as a user does it whatever the dialog has listed yet: by going into it and accepting with nothing
/// selected. (Selecting it by name in its parent depends on whether the parent's listing is already
/// loaded: a second panel over the same parent would give the parent itself.)
inline void answerFolderPanel(const std::optional<std::string>& folder, QString* prompt = nullptr) {
    whenModalOpens<QFileDialog>([folder, prompt](QFileDialog& dialog) {
        if (prompt)
            *prompt = dialog.labelText(QFileDialog::Accept);
        if (!folder) {
            dialog.reject();
            return;
        }
        dialog.setDirectory(QString::fromStdString(*folder));
        static_cast<QDialog&>(dialog).accept();
    });
}

} // namespace orvanta::testing
