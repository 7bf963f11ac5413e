// The file-path value type: text operations, file access, atomic writes and glob(3).
#include "platform/fs/path.h"

#include "platform/fs/open_folder.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <memory>
#include <pwd.h>
#include <random>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace files {

namespace {

// Implements Path's text operations on its string alone and its file-system operations through
// POSIX calls, turning errno into std::system_error that names the path. Reading goes through
// openRegularFile, which refuses anything but a regular file within the limit before read grows
// its buffer toward that limit; readText adds a UTF-8 check. Writing either truncates the target
// in place or writes, syncs and renames a temporary file beside it. Folder listings all go through
// entryNames, which opens the folder with openFolderKeepingAccessTime; children sorts the names,
// entriesMatching filters them with fnmatch, and glob instead hands glob(3) a pattern whose folder
// part is escaped.
[[noreturn]] void throwErrno(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// The text without trailing separators (the root keeps its one "/").
std::string_view withoutTrailingSlashes(std::string_view s) {
    // The size check keeps the root: "///" becomes "/", while "a//" becomes "a".
    while (s.size() > 1 && s.back() == '/')
        s.remove_suffix(1);
    return s;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop advances by n and repeats; an
        // interrupted call is retried.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throwErrno(errno, path);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Escapes the characters that glob(3) would read as pattern syntax.
std::string escapeForGlob(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        switch (c) {
        case '[':
        case ']':
        case '*':
        case '?':
        case '{':
        case '}':
        case '~':
        case '\\':
            // The backslash makes glob match the next character literally, and a backslash is
            // itself escaped: "a[1]" becomes "a\[1\]".
            out.push_back('\\');
            break;
        default:
            break;
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

bool isValidUTF8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char c = *p;
        std::size_t n;
        std::uint32_t min;
        // The lead byte sets the sequence length and the smallest code point that length may
        // carry; C0, C1 and F5 to FF are refused outright, since they could only start overlong or
        // out-of-range forms.
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 2, min = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3, min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4, min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the input is refused.
        if (static_cast<std::size_t>(end - p) < n)
            return false;
        // 0x7F >> n keeps the lead byte's payload bits; for E2 82 AC it gives 0x2, then 0x82, then
        // 0x20AC, which is at least 0x800 and so accepted.
        std::uint32_t cp = c & (0x7F >> n);
        for (std::size_t i = 1; i < n; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i] & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and F4 90 80 80,
        // which decodes to 0x110000.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n;
    }
    return true;
}

Path Path::operator/(const Path& rhs) const {
    // "a" / "" gives "a", "" / "b" gives "b" and "a" / "/b" gives "/b".
    if (rhs.text_.empty())
        return *this;
    if (rhs.isAbsolute() || text_.empty())
        return rhs;
    std::string joined = text_;
    // Adds a separator only when one is missing: "a/" / "b" gives "a/b".
    if (joined.back() != '/')
        joined.push_back('/');
    joined += rhs.text_;
    return Path(std::move(joined));
}

Path Path::parent() const {
    const std::string_view s = withoutTrailingSlashes(text_);
    if (s == "/")
        return Path("/");
    const std::size_t slash = s.rfind('/');
    // A bare name such as "a" has the current folder as its parent.
    if (slash == std::string_view::npos)
        return Path(".");
    // A slash at index 0 keeps "/" as the head, so "/a" gives "/"; "a//b" cuts to "a/", stripped
    // to "a".
    const std::string_view head = withoutTrailingSlashes(s.substr(0, slash == 0 ? 1 : slash));
    return Path(head);
}

std::vector<std::string> Path::components() const {
    std::vector<std::string> out;
    if (isAbsolute())
        out.emplace_back("/");
    std::size_t i = 0;
    while (i < text_.size()) {
        std::size_t j = text_.find('/', i);
        if (j == std::string::npos)
            j = text_.size();
        // Empty pieces (from a leading or doubled "/") and "." are skipped, so "/a/./b/" gives
        // "/", "a", "b"; ".." is kept.
        if (j > i && !(j - i == 1 && text_[i] == '.'))
            out.emplace_back(text_.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

std::string Path::lastComponent() const {
    std::vector<std::string> parts = components();
    return parts.empty() ? std::string() : std::move(parts.back());
}

std::string Path::lastComponentWithoutExtension() const {
    const std::string last = lastComponent();
    const std::string ext = extension();
    // Drops the extension and its dot: "a.tar.gz" gives "a.tar".
    return ext.empty() ? last : last.substr(0, last.size() - ext.size() - 1);
}

std::string Path::extension() const {
    const std::string last = lastComponent();
    const std::size_t dot = last.rfind('.');
    // A dot at index 0 starts no extension, nor does "..".
    if (dot == std::string::npos || dot == 0 || last == "..")
        return std::string();
    return last.substr(dot + 1);
}

Path Path::absolute() const {
    std::error_code ec;
    std::filesystem::path p =
        std::filesystem::absolute(text_.empty() ? std::filesystem::path(".") : native(), ec);
    if (ec)
        throwErrno(ec.value(), text_);
    // lexically_normal folds "." and ".." by text alone, without looking at links, and "/a/b/.."
    // becomes "/a/" before its trailing slash is stripped.
    const std::string normal = p.lexically_normal().string();
    return Path(withoutTrailingSlashes(normal));
}

Path Path::resolvingLinks() const {
    const Path whole = absolute();
    // With a null buffer realpath allocates its result, which unique_ptr hands to free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(whole.text_.c_str(), nullptr), &std::free);
    if (!real)
        return whole;
    return Path(std::string(real.get()));
}

Path Path::relative(const Path& base) const {
    const std::vector<std::string> mine = absolute().components();
    const std::vector<std::string> theirs = base.absolute().components();
    // For "/a/b/c" against "/a/d" the components share "/" and "a", so common is 2 and the result
    // is "../b/c".
    std::size_t common = 0;
    while (common < mine.size() && common < theirs.size() && mine[common] == theirs[common])
        ++common;
    std::string out;
    auto add = [&out](std::string_view part) {
        if (!out.empty())
            out.push_back('/');
        out += part;
    };
    for (std::size_t i = common; i < theirs.size(); ++i)
        add("..");
    for (std::size_t i = common; i < mine.size(); ++i)
        add(mine[i]);
    return Path(std::move(out));
}

bool Path::exists() const {
    struct stat st {};
    // stat follows links, so a link that leads nowhere counts as missing.
    return !text_.empty() && ::stat(text_.c_str(), &st) == 0;
}

bool Path::isDirectory() const {
    struct stat st {};
    return !text_.empty() && ::stat(text_.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string sizeText(std::size_t bytes) {
    static constexpr const char* kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Divides only while the count stays exact: 256 << 20 gives "256 MiB", while 1536 stays "1536
    // bytes".
    while (unit + 1 < std::size(kUnits) && bytes >= 1024 && bytes % 1024 == 0) {
        bytes /= 1024;
        ++unit;
    }
    return std::to_string(bytes) + " " + kUnits[unit];
}

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "of an unknown kind";
}

} // namespace

FileRefused::FileRefused(int code, const std::string& path, const std::string& reason)
    : std::system_error(code, std::generic_category(), path), text_(path + ": " + reason) {}

void refuseLargerThan(const std::string& path, std::size_t limit) {
    throw FileRefused(EFBIG, path, "larger than " + sizeText(limit));
}

int openRegularFile(const std::string& path, std::size_t limit, std::size_t& size) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throwErrno(errno, path);
    struct stat st {};
    // errno is saved before close, which may overwrite it.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        throwErrno(error, path);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder gives a plain EISDIR error; other non-regular files give FileRefused with
        // EINVAL and their kind.
        if (S_ISDIR(st.st_mode))
            throwErrno(EISDIR, path);
        throw FileRefused(EINVAL, path, std::string("not a regular file but ") + kindOf(st.st_mode));
    }
    // The size is a hint only: the file may change while it is read, and those of /proc report zero.
    size = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    if (size > limit) {
        ::close(fd);
        refuseLargerThan(path, limit);
    }
    return fd;
}

std::string Path::read(std::size_t limit) const {
    std::size_t size = 0;
    const int fd = openRegularFile(text_, limit, size);
    std::string out;
    // The buffer starts at the reported size, which is zero for /proc files.
    out.resize(size);
    std::size_t used = 0;
    for (;;) {
        // When the buffer is full it grows by 4096 while small, else doubles, capped at limit + 1;
        // with limit 10000 and size 0 it goes 4096, 8192, 10001.
        if (used == out.size()) {
            // Only a buffer grown to limit + 1 and filled can exceed the limit, which proves the
            // file holds more than allowed.
            if (used > limit) {
                ::close(fd);
                refuseLargerThan(text_, limit);
            }
            // One byte past the bound is enough to tell a file that goes on.
            out.resize(std::min(out.size() < 4096 ? used + 4096 : out.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            ::close(fd);
            throwErrno(error, text_);
        }
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (used > limit)
        refuseLargerThan(text_, limit);
    out.resize(used);
    return out;
}

std::string Path::readText(std::size_t limit) const {
    std::string text = read(limit);
    // The whole file is read before it is checked, so invalid text fails with EILSEQ only after
    // the read.
    if (!isValidUTF8(text))
        throwErrno(EILSEQ, text_);
    return text;
}

void Path::write(const std::vector<std::uint8_t>& bytes, bool atomic) const {
    write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), atomic);
}

void Path::write(std::string_view bytes, bool atomic) const {
    if (!atomic) {
        // Truncation happens at open, so a failure while writing leaves a shortened file.
        const int fd = ::open(text_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            throwErrno(errno, text_);
        try {
            writeAll(fd, bytes.data(), bytes.size(), text_);
        } catch (...) {
            ::close(fd);
            throw;
        }
        // close can report a write failure the earlier calls did not.
        if (::close(fd) != 0)
            throwErrno(errno, text_);
        return;
    }

    // A unique temporary name beside the target, so that the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    // The name joins the process id, a process-wide counter and a per-thread random number; O_EXCL
    // makes a clash fail with EEXIST, and up to 100 names are tried.
    thread_local std::mt19937 random{std::random_device{}()};
    const std::string dir = parent().string();
    const std::string name = lastComponent();
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + name + ".tmp-" + std::to_string(::getpid()) + "-" +
               std::to_string(counter.fetch_add(1)) + "-" + std::to_string(random() % 1000000);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Any error other than a name clash ends the attempts at once.
        if (fd < 0 && errno != EEXIST)
            throwErrno(errno, text_);
    }
    if (fd < 0)
        throwErrno(EEXIST, text_);
    try {
        // Keep the permissions of the file being replaced.
        struct stat old {};
        // When no target exists, the mode stays 0666 less the umask; a failing fchmod is ignored.
        if (::stat(text_.c_str(), &old) == 0)
            (void)::fchmod(fd, old.st_mode & 07777);
        writeAll(fd, bytes.data(), bytes.size(), text_);
        // fsync puts the data on disk before the rename makes the name point at it.
        if (::fsync(fd) != 0)
            throwErrno(errno, text_);
        const int closed = ::close(fd);
        // fd is cleared before the check so the handler below does not close it a second time.
        fd = -1;
        if (closed != 0)
            throwErrno(errno, text_);
        if (::rename(temp.c_str(), text_.c_str()) != 0)
            throwErrno(errno, text_);
    } catch (...) {
        // On any failure the temporary is removed and the target is left as it was.
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
}

void Path::mkpath() const {
    std::error_code ec;
    std::filesystem::create_directories(native(), ec);
    if (ec)
        throwErrno(ec.value(), text_);
}

void Path::remove() const {
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(native(), ec);
    if (ec)
        throwErrno(ec.value(), text_);
    // remove_all reports how many entries it removed; zero means nothing was there.
    if (removed == 0)
        throwErrno(ENOENT, text_);
}

std::vector<Path> Path::children() const {
    std::vector<std::string> names = entryNames(*this);
    // entryNames gives the file system's order; sorting gives ascending byte order.
    std::sort(names.begin(), names.end());
    std::vector<Path> out;
    out.reserve(names.size());
    for (const std::string& name : names)
        out.push_back(*this / name);
    return out;
}

std::vector<Path> glob(const Path& directory, std::string_view pattern) {
    // Only the pattern may hold pattern syntax; the folder is matched literally.
    const Path patternPath(pattern);
    // An absolute pattern or an empty folder uses the pattern alone; otherwise the escaped folder
    // text is joined before it.
    const std::string full = patternPath.isAbsolute() || directory.empty()
                                 ? std::string(pattern)
                                 : (Path(escapeForGlob(directory.string())) / patternPath).string();
    glob_t result{};
    // GLOB_MARK appends "/" to folders; on no match or an error the list stays empty, and globfree
    // still runs on the zeroed result.
    const int status = ::glob(full.c_str(), GLOB_TILDE | GLOB_BRACE | GLOB_MARK, nullptr, &result);
    std::vector<Path> out;
    if (status == 0) {
        out.reserve(result.gl_pathc);
        for (std::size_t i = 0; i < result.gl_pathc; ++i) {
            const std::string_view match(result.gl_pathv[i]);
            if (isValidUTF8(match))
                out.emplace_back(match);
        }
    }
    ::globfree(&result);
    return out;
}

namespace {

std::vector<Path> matching(const Path& directory, std::vector<std::string> names, std::string_view namePattern) {
    const std::string pattern(namePattern);
    std::erase_if(names, [&](const std::string& name) {
        // FNM_PERIOD lets a leading period match only a literal period; names that fail to match
        // are erased.
        return ::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) != 0;
    });
    std::sort(names.begin(), names.end());
    std::vector<Path> out;
    out.reserve(names.size());
    for (const std::string& name : names)
        out.push_back(directory / name);
    return out;
}

} // namespace

std::vector<Path> entriesMatching(const Path& directory, std::string_view namePattern) {
    try {
        // Any listing error gives an empty list.
        return matching(directory, entryNames(directory), namePattern);
    } catch (const std::system_error&) {
        return {};
    }
}

std::vector<Path> entriesMatchingOrThrow(const Path& directory, std::string_view namePattern) {
    try {
        return matching(directory, entryNames(directory), namePattern);
    } catch (const std::system_error& error) {
        // Only a missing folder or a plain file counts as no entries; any other error is rethrown.
        if (error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory)
            return {};
        throw;
    }
}

int openFolderKeepingAccessTime(int parent, const char* path, int extraFlags) {
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags;
    for (;;) {
        // EPERM from O_NOATIME means the folder is not ours, so it is opened again without it.
        int fd = ::openat(parent, path, flags | O_NOATIME);
        if (fd < 0 && errno == EPERM)
            fd = ::openat(parent, path, flags);
        // An interrupted open starts over, O_NOATIME attempt included.
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

std::vector<std::string> entryNames(const Path& directory) {
    const int fd = openFolderKeepingAccessTime(AT_FDCWD, directory.string().c_str());
    if (fd < 0)
        throwErrno(errno, directory.string());
    // On success the DIR owns the descriptor and closedir closes it; on failure the descriptor is
    // still closed here.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(fd);
        throwErrno(error, directory.string());
    }
    std::vector<std::string> names;
    for (;;) {
        // readdir returns null both at the end and on error; only errno, cleared before each call,
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    // errno is saved before closedir may change it.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throwErrno(error, directory.string());
    return names;
}

Path homeDirectory() {
    // An unset or empty HOME falls through to the user database.
    if (const char* home = std::getenv("HOME"); home && *home)
        return Path(home);
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return Path(pw->pw_dir);
    return Path("/");
}

Path xdgDirectory(const char* variable, std::string_view fallbackUnderHome) {
    if (const char* value = std::getenv(variable); value && value[0] == '/')
        return Path(value);
    return homeDirectory() / fallbackUnderHome;
}

// The NUL check matters because a string_view can hold a NUL that C path calls would cut the name
// at.
bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace files
