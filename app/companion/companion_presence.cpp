// The claim is a POSIX record lock over the whole file: the kernel drops it when its holder ends,
// however it ends, and tells any other process which process holds it, so nothing written in the
// file has to be trusted or cleaned up. Such a lock is also dropped when its holder closes any
// descriptor of the file, which is why the holder never opens the file a second time.
#include "app/companion/companion_presence.h"

#include "index/identifiers.h"
#include "platform/container/container.h"
#include "platform/crypto/md5.h"
#include "platform/defaults/defaults.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta {

namespace {

// A folder's path with the links in its existing part resolved, so that two spellings of one
// profile's folder name the same profile.
std::string settled(const files::Path& folder) {
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder.native(), error);
    return error ? folder.string() : resolved.string();
}

struct flock wholeFile(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock; // from the start, with length 0: the whole file, however long
}

std::optional<pid_t> holderThrough(int descriptor) {
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(descriptor, F_GETLK, &lock) != 0 || lock.l_type == F_UNLCK || lock.l_pid <= 0)
        return std::nullopt;
    return lock.l_pid;
}

// Opens the presence file without following a link and without waiting on anything that is not a
// plain file; -1 with errno set otherwise.
int openPresence(const files::Path& file, int flags) {
    const int descriptor = ::open(file.string().c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (descriptor < 0)
        return -1;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    return descriptor;
}

} // namespace

files::Path runtimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime != nullptr && runtime[0] == '/' && ::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode))
        return files::Path(runtime) / "orvanta";
    const char* temporary = std::getenv("TMPDIR");
    const files::Path base(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp");
    return base / ("orvanta-" + std::to_string(::geteuid()));
}

bool isPrivateFolder(const files::Path& folder) {
    const std::string& path = folder.string();
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

std::string profileDigest() {
    const std::optional<files::Path> store = container::groupContainerPath(kApplicationGroupIdentifier);
    const std::string profile =
        settled(defaults::preferencesDirectory()) + '\n' + (store ? settled(*store) : std::string());
    return crypto::md5Hex(profile).substr(0, 16);
}

files::Path CompanionPresence::fileOfThisProfile() {
    return runtimeFolder() / ("companion-" + profileDigest() + ".lock");
}

CompanionPresence::CompanionPresence(const files::Path& file) {
    if (!isPrivateFolder(file.parent())) {
        failure_ = file.parent().string() + " is not a folder of this user's own that others cannot enter";
        return;
    }
    const int descriptor = openPresence(file, O_RDWR | O_CREAT);
    if (descriptor < 0) {
        failure_ = file.string() + ": " + (errno == EINVAL ? "not a plain file" : std::strerror(errno));
        return;
    }
    struct flock lock = wholeFile(F_WRLCK);
    if (::fcntl(descriptor, F_SETLK, &lock) == 0) {
        descriptor_ = descriptor;
        return;
    }
    const int error = errno;
    if (error == EACCES || error == EAGAIN)
        otherHolder_ = holderThrough(descriptor);
    // A holder that ended between the two looks leaves the reason of the first.
    if (!otherHolder_)
        failure_ = file.string() + ": " + std::strerror(error);
    ::close(descriptor);
}

CompanionPresence::~CompanionPresence() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

std::optional<pid_t> CompanionPresence::holderOf(const files::Path& file) {
    const int descriptor = openPresence(file, O_RDONLY);
    if (descriptor < 0)
        return std::nullopt;
    const std::optional<pid_t> holder = holderThrough(descriptor);
    ::close(descriptor);
    return holder;
}

} // namespace orvanta
