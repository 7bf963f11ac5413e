// How Orvanta tells the companion of its own profile from another profile's: a running companion
// holds a lock on a file named after its profile in the user's runtime folder, and the lock names
// its process. Two profiles of one user (their own XDG folders) thus each keep their own companion.
#pragma once

#include "platform/fs/path.h"

#include <optional>
#include <string>
#include <sys/types.h>

namespace orvanta {

/// The user's folder for Orvanta's sockets and locks: "$XDG_RUNTIME_DIR/orvanta" when that is an
/// existing absolute folder, else "orvanta-UID" in the temporary folder. Not made here.
files::Path runtimeFolder();

/// Makes `folder` with mode 0700 when it is missing; true when it is then a folder (not a link)
/// that belongs to this user and that nobody else may enter.
bool isPrivateFolder(const files::Path& folder);

/// Names the profile the calling process runs in, that is its preferences and its store: a digest
/// of its preferences folder and of its store's group container, as the XDG folders of its
/// environment place them (links in the existing part of each resolved).
std::string profileDigest();

/// One process's claim to be its profile's running companion, held until it is destroyed (or the
/// process ends, whatever way). The file is made when missing and never removed: an unlocked file
/// says that no companion runs.
class CompanionPresence {
public:
    /// The presence file of the calling process's profile, in `runtimeFolder()`.
    static files::Path fileOfThisProfile();

    /// Claims `file`, which must lie in a private folder (see `isPrivateFolder`).
    explicit CompanionPresence(const files::Path& file = fileOfThisProfile());
    ~CompanionPresence();
    CompanionPresence(const CompanionPresence&) = delete;
    CompanionPresence& operator=(const CompanionPresence&) = delete;

    /// Whether this process now holds the claim.
    bool isHeld() const { return descriptor_ >= 0; }
    /// The process that held the claim already; none when this one holds it or the claim failed
    /// for another reason.
    std::optional<pid_t> otherHolder() const { return otherHolder_; }
    /// Why the claim could not be made, when no other process holds it.
    const std::string& failure() const { return failure_; }

    /// The process that holds the claim on `file` now; none when no process does or the file is
    /// missing. For the other processes only: the holder's own look would drop its claim.
    static std::optional<pid_t> holderOf(const files::Path& file);

private:
    int descriptor_ = -1;
    std::optional<pid_t> otherHolder_;
    std::string failure_;
};

} // namespace orvanta
