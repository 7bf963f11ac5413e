// The store's writer lock over flock(2), and the real path of a store file.
#include "index/storage/store_lock.h"

#include "platform/persistence/container.h"
#include "platform/persistence/error.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orvanta {

namespace {

/// The absolute spelling of a path, without folding ".." (which a link before it would make wrong).
std::string absoluteText(const std::string& path) {
    if (!path.empty() && path.front() == '/')
        return path;
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    return cwd ? std::string(cwd.get()) + "/" + path : path;
}

std::optional<std::string> realPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

} // namespace

files::Path realStoreFile(const files::Path& path) {
    std::string text = absoluteText(path.string());
    // The file's own links first: a link may name a store that is not made yet, which realpath
    // would not resolve. The bound is the system's own for a chain of links.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(text.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(text.c_str(), target.data(), target.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
            break;
        target.resize(static_cast<std::size_t>(length));
        text = target.front() == '/' ? target : text.substr(0, text.rfind('/') + 1) + target;
    }
    if (std::optional<std::string> real = realPath(text))
        return files::Path(*real);
    // Not there yet: the deepest folder on the way that is there, by its real path, and the names
    // after it, which name folders still to be made. A folder made is no link, so "." and ".." among
    // those names fold as they will once it is made.
    for (std::size_t slash = text.rfind('/'); slash != std::string::npos && slash > 0;
         slash = text.rfind('/', slash - 1))
        if (std::optional<std::string> folder = realPath(text.substr(0, slash)))
            return files::Path(*folder + text.substr(slash)).absolute();
    return files::Path(text).absolute();
}

namespace {

/// Makes the missing folders of `folder` one name at a time, each where the path names it: a link on
/// the way leads into a folder that is there, and none is made for a link that leads nowhere.
void makeNamedFolder(const std::string& folder, const std::string& store) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string prefix = folder.substr(0, end);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                throw StorageError::unreachable(store, prefix, std::strerror(ENOTDIR));
        } else if (errno != ENOENT) {
            throw StorageError::unreachable(store, prefix, std::strerror(errno));
        } else if (::lstat(prefix.c_str(), &st) == 0) {
            throw StorageError::unreachable(store, prefix, "it is a link to nothing");
        } else if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            throw StorageError::unreachable(store, prefix, std::strerror(errno));
        }
        if (end == std::string::npos)
            return;
    }
}

} // namespace

files::Path settleStoreFile(const files::Path& path) {
    const std::string text = absoluteText(path.string());
    const std::size_t slash = text.rfind('/');
    if (const std::string_view name = std::string_view(text).substr(slash + 1);
        name.empty() || name == "." || name == "..")
        throw StorageError::folderName(text);
    if (slash != 0)
        makeNamedFolder(text.substr(0, slash), text);
    const files::Path real = realStoreFile(files::Path(text));
    // The store is a link: its target's folder is reached only through the link, which names no
    // folder to make.
    struct stat st {};
    const std::string folder = real.parent().string();
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw StorageError::linkIntoNothing(text, real.string());
    // Refused before the run makes its lock file beside it, in the words opening the store would use.
    try {
        persistence::refuseStoreFilesThatAreNotRegular(real.string());
    } catch (const persistence::Error& e) {
        throw StorageError(e.what(), e.reason());
    }
    return real;
}

bool isSameStoreFile(const files::Path& a, const files::Path& b) {
    namespace fs = std::filesystem;
    std::error_code error;
    if (fs::exists(a.native(), error) || fs::exists(b.native(), error))
        return fs::equivalent(a.native(), b.native(), error);
    return (a.lastComponent() == b.lastComponent() &&
            fs::equivalent(a.parent().native(), b.parent().native(), error)) ||
           realStoreFile(a) == realStoreFile(b);
}

std::optional<StorageError> unwritableStore(const files::Path& storeFile) {
    const std::string folder = storeFile.parent().string();
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return StorageError::readOnlyFolder(folder);
    if (::faccessat(AT_FDCWD, storeFile.string().c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return StorageError::readOnlyFile(storeFile.string());
    return std::nullopt;
}

StoreWriterLock::StoreWriterLock(files::Path store, std::chrono::milliseconds patience,
                                 const std::function<void()>& waiting)
    : store_(std::move(store)) {
    const std::string path = store_.string() + ".lock";
    descriptor_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (descriptor_ < 0)
        throw StorageError::lockFile(path, errno);
    const auto started = std::chrono::steady_clock::now();
    bool announced = false;
    while (::flock(descriptor_, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (error != EWOULDBLOCK || waited >= patience) {
            ::close(descriptor_);
            if (error != EWOULDBLOCK)
                throw StorageError::lockFile(path, error);
            throw StorageError::busy(store_.string(), waited);
        }
        if (!announced && waiting) {
            announced = true;
            waiting();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool StoreWriterLock::isOf(const files::Path& store) const {
    struct stat mine {};
    struct stat theirs {};
    return ::fstat(descriptor_, &mine) == 0 && ::stat((store.string() + ".lock").c_str(), &theirs) == 0 &&
           mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

StoreWriterLock::~StoreWriterLock() {
    ::close(descriptor_);
}

} // namespace orvanta
