// The store's writer lock over flock(2), and the real path of a store file.
#include "index/storage/store_lock.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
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
    const std::size_t slash = text.rfind('/');
    const std::string name = text.substr(slash + 1);
    if (std::optional<std::string> folder = realPath(slash == 0 ? "/" : text.substr(0, slash));
        folder && !name.empty() && name != "." && name != "..")
        return files::Path(*folder) / name;
    return files::Path(text).absolute();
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

StoreWriterLock::~StoreWriterLock() {
    ::close(descriptor_);
}

} // namespace orvanta
