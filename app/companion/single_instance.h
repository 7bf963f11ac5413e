// One Orvanta per user and profile: the first launch listens on a local socket in a folder only the
// user can enter; a later launch finds it there, asks it to come forward, and ends.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QWidget;

namespace orvanta {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    /// `folder`: where the socket and its lock live; it is made with mode 0700 when missing and
    /// must belong to the user and be closed to others. `key` names the socket in it.
    SingleInstance(QString folder, QString key, QObject* parent = nullptr);
    /// In "$XDG_RUNTIME_DIR/orvanta" (else a folder of the user's own under the temporary
    /// folder), keyed by the user and the profile's preferences folder, so that a launch in a
    /// profile of its own is an instance of its own.
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Claim {
        /// This process is the one instance and now listens for later launches.
        first,
        /// Another instance runs and was asked to come forward; this process should end.
        forwarded,
        /// The folder is not safe to use; this process runs without the check.
        unavailable,
    };
    Claim claim();

    QString socketPath() const;

    /// The default key: the user's number and a digest of the preferences folder.
    static QString defaultKey();
    static QString defaultFolder();

signals:
    /// A later launch asked this instance to come forward.
    void activationRequested();

private:
    bool folderIsSafe() const;
    bool forwardToRunning() const;
    void acceptConnection();

    QString folder_;
    QString key_;
    QLocalServer* server_ = nullptr;
};

/// Brings the window to the front: shown, restored from minimised, raised and activated.
void bringToFront(QWidget* window);

} // namespace orvanta
