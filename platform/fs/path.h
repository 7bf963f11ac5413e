// The file-path value type of the package, with globbing and relative paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace files {

/// The most a file is read to when its caller names no bound of its own kind: as much as the
/// largest kind of file read (project files) may hold, so that no file, not even one that never
/// ends, can take more memory than that.
inline constexpr std::size_t kReadLimit = std::size_t{256} << 20;

/// A file that was refused for reading: it is not a regular file (after following links), or it holds
/// more than its kind may. The code is EINVAL or EFBIG; `what()` names the path and the reason.
class FileRefused : public std::system_error {
public:
    FileRefused(int code, const std::string& path, const std::string& reason);
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

/// Opens a file for reading without ever blocking: a FIFO or a device opens at once and is refused
/// by the one fstat that follows, as is a folder (EISDIR) and a file larger than `limit`. Gives the
/// descriptor, which the caller closes, and sets `size` to the size the file reports (zero for the
/// files of /proc, which must still be read to their end within `limit`). Throws std::system_error
/// naming the path.
int openRegularFile(const std::string& path, std::size_t limit, std::size_t& size);

/// Throws FileRefused for a file found larger than `limit` while it was read.
[[noreturn]] void refuseLargerThan(const std::string& path, std::size_t limit);

/// A file path held as its text. Cheap to copy; compares and hashes by text. Operations that touch
/// the file system throw std::system_error (naming the path) on failure.
class Path {
public:
    Path() = default;
    Path(std::string text) : text_(std::move(text)) {}
    Path(const char* text) : text_(text) {}
    Path(std::string_view text) : text_(text) {}
    Path(const std::filesystem::path& path) : text_(path.string()) {}

    const std::string& string() const { return text_; }
    std::filesystem::path native() const { return std::filesystem::path(text_); }
    bool empty() const { return text_.empty(); }
    bool isAbsolute() const { return !text_.empty() && text_.front() == '/'; }

    /// Joins a further component; an absolute right side replaces the left, an empty one adds nothing.
    Path operator/(const Path& rhs) const;
    Path operator/(std::string_view rhs) const { return *this / Path(rhs); }
    Path operator/(const std::string& rhs) const { return *this / Path(rhs); }
    Path operator/(const char* rhs) const { return *this / Path(rhs); }

    /// The containing folder ("." for a bare name, "/" for the root).
    Path parent() const;
    /// The components; the first is "/" for an absolute path. Empty and "." components are left out.
    std::vector<std::string> components() const;
    std::string lastComponent() const;
    std::string lastComponentWithoutExtension() const;
    /// The text after the last "." of the last component, without the dot; empty when there is none
    /// (a leading dot, as in ".gitignore", does not start an extension).
    std::string extension() const;

    /// Made absolute against the current folder and normalised ("." and ".." folded, no trailing "/").
    Path absolute() const;
    /// The real path of what is there: absolute, with every symbolic link resolved, so that two
    /// spellings of one folder give one text. A path that cannot be resolved (nothing there, no
    /// permission to look) is given made `absolute()`.
    Path resolvingLinks() const;
    /// This path relative to a base: ".." for each component of the base beyond the common ones,
    /// then this path's remaining components. The base itself gives the empty path.
    Path relative(const Path& base) const;

    bool exists() const;
    bool isDirectory() const;

    /// The whole regular file, of at most `limit` bytes (see openRegularFile).
    std::string read(std::size_t limit = kReadLimit) const;
    /// The whole file as UTF-8 text; bytes that are not valid UTF-8 throw std::system_error
    /// (EILSEQ, naming the path).
    std::string readText(std::size_t limit = kReadLimit) const;
    /// Writes the bytes. With `atomic`, writes a temporary file beside the target and renames it
    /// into place, so the old file stays whole until the new one is complete.
    void write(std::string_view bytes, bool atomic = false) const;
    void write(const std::vector<std::uint8_t>& bytes, bool atomic = false) const;
    /// Creates the folder and any missing parents; an existing folder is fine.
    void mkpath() const;
    /// Removes the file, or the folder with everything in it; throws when nothing is there.
    void remove() const;
    /// The entries of a folder, sorted by name.
    std::vector<Path> children() const;

    friend bool operator==(const Path&, const Path&) = default;

private:
    std::string text_;
};

/// True when the text is one plain file name: not empty, not "." or "..", without "/" or NUL. A
/// name from elsewhere that passes stays inside the folder it is joined to.
bool isPlainName(std::string_view name);

/// The user's home folder: $HOME, else the user database's entry, else "/".
Path homeDirectory();

/// An XDG base folder: the environment variable's value when it is an absolute path (the XDG
/// rules ignore relative ones), else the fallback under the home folder (".config", ".local/share").
Path xdgDirectory(const char* variable, std::string_view fallbackUnderHome);

/// The matches of a glob(3) pattern inside a folder, with tilde and brace expansion and a trailing
/// "/" on folders, in glob's own (sorted) order. Only the pattern is a pattern: the folder's text
/// is escaped, so a folder whose name holds "[", "*", "{" and the like matches only itself.
/// Errors and no match give an empty list; matches that are not valid UTF-8 are left out.
std::vector<Path> glob(const Path& directory, std::string_view pattern);

/// The entries of a folder whose names match a shell pattern (fnmatch(3), so "*.xcscheme"), each
/// joined to the folder, in ascending byte order of name. Names beginning with a period match only
/// a pattern that begins with one. The folder is listed, never read as a pattern, so its own name
/// may hold any character. A folder that is missing or unreadable, or a plain file, gives an empty
/// list.
std::vector<Path> entriesMatching(const Path& directory, std::string_view namePattern);

/// The same, except that a folder which is there but cannot be listed (no permission, no descriptor
/// left) fails with the listing's error: only a missing folder or a plain file gives an empty list.
/// For readers to whom "no match" means something, so that a passing failure is not taken for it.
std::vector<Path> entriesMatchingOrThrow(const Path& directory, std::string_view namePattern);

/// The names of a folder's entries ("." and ".." left out), in the order the file system gives them.
/// Listing leaves the folder's last-access time as it was wherever the kernel allows it (one's own
/// folders, or with the privilege to), since that time stands for the folder's last use. Throws
/// std::system_error naming the folder when it cannot be listed.
std::vector<std::string> entryNames(const Path& directory);

/// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUTF8(std::string_view bytes);

} // namespace files

template <> struct std::hash<files::Path> {
    std::size_t operator()(const files::Path& p) const noexcept {
        return std::hash<std::string>()(p.string());
    }
};
