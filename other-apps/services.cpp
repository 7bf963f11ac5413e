// The shared services: Qt's desktop services for opening, the URL session for reading.
#include "other-apps/services.h"

#include "platform/handover/handover.h"
#include "platform/net/url_session.h"

#include <QDesktopServices>
#include <QString>


namespace kithbay {

namespace {

// Returns what Qt's desktop services report, so `false` reaches the caller when no handler took
// the address.
class DesktopWorkspace final : public Workspace {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

class SessionContentsReader final : public ContentsReader {
public:
    void read(const QUrl& url, Done done) override {
        net::URLRequest request;
        // The fully encoded form hands the session percent-escaped text, not the human-readable
        // rendering of the address.
        request.url = url.toString(QUrl::FullyEncoded).toStdString();
        net::URLSession::shared().dataTask(
            std::move(request), [done = std::move(done)](std::optional<std::string> data, auto, auto error) {
                // The response argument is ignored, so an error status with a body is still
                // delivered as contents; only a transfer error or a missing body becomes nothing.
                if (error || !data)
                    return done(std::nullopt);
                // The explicit size keeps every byte of the body, zero bytes included.
                done(QByteArray(data->data(), static_cast<qsizetype>(data->size())));
            });
    }
};

} // namespace

// A function-local static is built on the first call and lives until the program ends; every
// caller gets the same instance.
Workspace& Workspace::shared() {
    static DesktopWorkspace workspace;
    return workspace;
}

ContentsReader& ContentsReader::shared() {
    static SessionContentsReader reader;
    return reader;
}

void onMainThread(std::function<void()> work) {
    (void)handover::onApplicationThread(std::move(work));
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
