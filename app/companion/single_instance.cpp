// The socket lives in a folder of the user's own (mode 0700), so no other user can stand in for a
// running Orvanta; a lock file keeps two launches at the same moment from both listening.
#include "app/companion/single_instance.h"

#include "app/companion/companion_presence.h"
#include "platform/defaults/defaults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

namespace orvanta {

namespace {

constexpr QByteArrayView kActivate = "activate\n";
constexpr int kTimeoutMs = 1000;

// The peer of a connected local socket runs as this user.
bool peerIsUs(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &length) == 0 &&
           credentials.uid == ::geteuid();
}

} // namespace

SingleInstance::SingleInstance(QString folder, QString key, QObject* parent)
    : QObject(parent), folder_(std::move(folder)), key_(std::move(key)) {}

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(defaultFolder(), defaultKey(), parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultFolder() {
    return QFile::decodeName(QByteArray::fromStdString(runtimeFolder().string()));
}

QString SingleInstance::defaultKey() {
    const QByteArray profile = QByteArray::fromStdString(defaults::preferencesDirectory().string());
    const QByteArray digest = QCryptographicHash::hash(profile, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("orvanta-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(digest));
}

QString SingleInstance::socketPath() const {
    return folder_ + QLatin1Char('/') + key_;
}

bool SingleInstance::folderIsSafe() const {
    return isPrivateFolder(files::Path(QFile::encodeName(folder_).toStdString()));
}

SingleInstance::Claim SingleInstance::claim() {
    if (server_ != nullptr && server_->isListening())
        return Claim::first;
    if (!folderIsSafe())
        return Claim::unavailable;
    QLockFile lock(socketPath() + QStringLiteral(".lock"));
    lock.setStaleLockTime(5000);
    const bool locked = lock.tryLock(3 * kTimeoutMs);
    if (forwardToRunning())
        return Claim::forwarded;
    if (!locked)
        return Claim::unavailable;
    // Nobody answers: a socket left there is from an instance that ended without removing it.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (!server_->listen(socketPath())) {
        delete server_;
        server_ = nullptr;
        return Claim::unavailable;
    }
    return Claim::first;
}

bool SingleInstance::forwardToRunning() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(kTimeoutMs) || !peerIsUs(socket))
        return false;
    socket.write(kActivate.data(), kActivate.size());
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

void SingleInstance::acceptConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; wait for all of it, and take nothing longer.
            if (socket->bytesAvailable() < kActivate.size() && !socket->peek(kActivate.size()).contains('\n'))
                return;
            const QByteArray line = socket->read(kActivate.size());
            socket->disconnectFromServer();
            if (line == kActivate)
                emit activationRequested();
        });
    }
}

void bringToFront(QWidget* window) {
    if (window == nullptr)
        return;
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace orvanta
