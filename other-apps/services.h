// The outside services of Kithbay's views: opening a store page and reading an image's bytes.
#pragma once

#include "other-apps/store_applications_loader.h"

#include <QByteArray>
#include <QUrl>

#include <functional>
#include <optional>
#include <string_view>

namespace kithbay {

/// Opens addresses with the desktop's handler (a store page in the browser).
class Workspace {
public:
    virtual ~Workspace() = default;
    /// Whether the address was handed to a handler.
    virtual bool open(const QUrl& url) = 0;
    /// The desktop's own: Qt's desktop services.
    static Workspace& shared();
};

/// Reads the whole contents of an address without blocking the caller.
class ContentsReader {
public:
    using Done = std::function<void(std::optional<QByteArray> contents)>;
    virtual ~ContentsReader() = default;
    /// Calls `done` once, on any thread, with the contents or, when reading failed, with nothing.
    virtual void read(const QUrl& url, Done done) = 0;
    /// Reads through the process's URL session.
    static ContentsReader& shared();
};

/// What the applications window is built with; unset services are the shared ones.
struct Environment {
    StoreApplicationsLoader::Configuration lookup;
    Workspace* workspace = nullptr;
    ContentsReader* contentsReader = nullptr;

    Workspace& workspaceOrShared() const { return workspace ? *workspace : Workspace::shared(); }
    ContentsReader& contentsReaderOrShared() const {
        return contentsReader ? *contentsReader : ContentsReader::shared();
    }
};

/// Runs `work` on the main thread, from its event loop, in the order given; from any thread. The
/// work is handed over under a lock of our own, so that it and what it carries are seen to cross
/// threads in order, also by a thread checker that cannot see inside Qt. Nothing runs when there
/// is no application.
void onMainThread(std::function<void()> work);

/// The address in `text` when it is a valid https address with a host; nothing otherwise. The
/// addresses of a lookup's answer come from outside: only these are opened or fetched.
std::optional<QUrl> secureURL(std::string_view text);

} // namespace kithbay
