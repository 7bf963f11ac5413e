// The shared services: Qt's desktop services for opening, the URL session for reading.
#include "other-apps/services.h"

#include "platform/net/url_session.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QString>

#include <deque>
#include <mutex>

namespace kithbay {

namespace {

class DesktopWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

class SessionContentsReader final : public ContentsReader {
public:
    void read(const QUrl& url, Done done) override {
        net::URLRequest request;
        request.url = url.toString(QUrl::FullyEncoded).toStdString();
        net::URLSession::shared().dataTask(
            std::move(request), [done = std::move(done)](std::optional<std::string> data, auto, auto error) {
                if (error || !data)
                    return done(std::nullopt);
                done(QByteArray(data->data(), static_cast<qsizetype>(data->size())));
            });
    }
};

} // namespace

Workspace& Workspace::shared() {
    static DesktopWorkspace workspace;
    return workspace;
}

ContentsReader& ContentsReader::shared() {
    static SessionContentsReader reader;
    return reader;
}

void onMainThread(std::function<void()> work) {
    static std::mutex pendingMutex;
    static std::deque<std::function<void()>> pending;
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    {
        std::lock_guard lock(pendingMutex);
        pending.push_back(std::move(work));
    }
    // Qt's queue only wakes the main thread; each wake-up runs all that is pending, so later ones
    // may find nothing.
    QMetaObject::invokeMethod(
        application,
        [] {
            std::deque<std::function<void()>> due;
            {
                std::lock_guard lock(pendingMutex);
                due.swap(pending);
            }
            for (std::function<void()>& each : due)
                each();
        },
        Qt::QueuedConnection);
}

std::optional<QUrl> secureURL(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    const QUrl url(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace kithbay
