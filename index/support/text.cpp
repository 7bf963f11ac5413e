// Path components, the home folder as "~", folder display names and the edit distance.
#include "index/support/text.h"

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvanta {

namespace {

// Repeated separators folded into one and a trailing one dropped; the root stays "/".
std::string standardized(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char c : path) {
        // A "/" is dropped only when the output already ends in one, so "/tmp//lock///" first
        // becomes "/tmp/lock/"; empty input stays empty.
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out.push_back(c);
    }
    // The size test keeps a lone "/" as the root, while "/tmp/" becomes "/tmp".
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// Where the last component starts in a standardized path.
std::size_t lastComponentStart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A path without any "/" is a single component starting at 0; for "/" this gives 1, past the
    // end, which is why callers handle the root first.
    return slash == std::string::npos ? 0 : slash + 1;
}

// The position of the extension's dot in the last component, or npos.
std::size_t extensionDot(const std::string& path) {
    if (path == "/")
        return std::string::npos;
    const std::size_t start = lastComponentStart(path);
    const std::size_t dot = path.rfind('.');
    // A dot before the last component belongs to a folder ("/a.b/c"), and a dot at its start marks
    // a hidden name (".hidden"), so neither starts an extension. Since the last dot is taken,
    // "scratch..tiff" gives "tiff" and leaves "scratch.".
    if (dot == std::string::npos || dot < start || dot == start)
        return std::string::npos;
    // For "/a/.." the start is 3 and the last dot is at 4, which passes the test above, so ".." is
    // excluded here as a name with no extension.
    if (path.size() - start == 2 && path.compare(start, 2, "..") == 0)
        return std::string::npos;
    return dot;
}

std::optional<files::Path> homeFromUserDatabase() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when it knows no limit; the buffer then starts at 16384 bytes.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // getpwuid_r answers ERANGE when the entry's strings do not fit, and each retry doubles the
    // buffer (16384, 32768, 65536, ...). Any other answer ends the loop, and found stays null when
    // there is no entry or the call failed.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    // An entry whose home is empty gives none rather than an empty path.
    if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
        return std::nullopt;
    return files::Path(std::string(found->pw_dir));
}

// The user-perceived characters of a text, each in its composed form so that canonically
// equivalent characters compare equal.
std::vector<QString> characters(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<QString> out;
    // The UTF-16 length is an upper bound on the number of clusters.
    out.reserve(static_cast<std::size_t>(s.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype start = 0;
    // The finder starts at position 0, so each call moves to the end of the next cluster and
    // returns -1 once past the end; the cluster is the span since the previous boundary.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString c = s.mid(start, end - start);
        // A single UTF-16 unit is already composed. Longer clusters go to NFC, so "e" followed by
        // a combining acute becomes the precomposed form and compares equal to it.
        out.push_back(c.size() == 1 ? c : c.normalized(QString::NormalizationForm_C));
        start = end;
    }
    return out;
}

// Decodes the "\xNN" escapes udev writes into the names of /dev/disk/by-label.
std::string unescapedLabel(std::string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // i + 3 < size guarantees that "\x" is followed by two more characters.
        if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
            const std::string hex(name.substr(i + 2, 2));
            char* end = nullptr;
            const long value = std::strtol(hex.c_str(), &end, 16);
            // strtol must consume both characters; otherwise, as in "\xZ1", the backslash is
            // copied as it is and the scan goes on.
            if (end == hex.c_str() + 2) {
                out.push_back(static_cast<char>(value));
                // This skips the "x" and the first digit, and the loop's ++i passes the second.
                i += 3;
                continue;
            }
        }
        out.push_back(name[i]);
    }
    return out;
}

// The edit distance over two sequences of characters: a table filled row by row, of which two rows
// are kept, since each cell needs only the row above and its left neighbour.
template <class Text> int editDistance(const Text& s, const Text& t) {
    const std::size_t n = s.size();
    const std::size_t m = t.size();
    // With one side empty, every character of the other is an insertion.
    if (n == 0 || m == 0)
        return static_cast<int>(std::max(n, m));
    std::vector<int> previous(m + 1);
    std::vector<int> current(m + 1);
    // Row 0 is the cost of building j characters of t from nothing: j insertions.
    for (std::size_t j = 0; j <= m; ++j)
        previous[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= n; ++i) {
        // Column 0 is the cost of deleting the first i characters of s.
        current[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= m; ++j) {
            if (s[i - 1] == t[j - 1])
                current[j] = previous[j - 1];
            else
                current[j] = 1 + std::min({previous[j], current[j - 1], previous[j - 1]});
        }
        // After the swap, previous holds the row just filled, so once the last row is done the
        // answer is previous[m]; the old row is overwritten by the next pass.
        std::swap(previous, current);
    }
    return previous[m];
}

} // namespace

std::string lastPathComponent(std::string_view path) {
    const std::string s = standardized(path);
    // Without this, lastComponentStart would give 1 for "/" and the substring would be empty.
    if (s == "/")
        return s;
    return s.substr(lastComponentStart(s));
}

std::string deletingLastPathComponent(std::string_view path) {
    const std::string s = standardized(path);
    if (s == "/")
        return s;
    const std::size_t slash = s.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    // A slash at 0 means the parent is the root, so "/tmp" gives "/".
    return slash == 0 ? std::string("/") : s.substr(0, slash);
}

std::string pathExtension(std::string_view path) {
    const std::string s = standardized(path);
    const std::size_t dot = extensionDot(s);
    return dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

std::string stringByDeletingPathExtension(std::string_view path) {
    std::string s = standardized(path);
    const std::size_t dot = extensionDot(s);
    // Everything from the dot on is erased: "/a/b.bundle/" becomes "/a/b.bundle" and then "/a/b".
    if (dot != std::string::npos)
        s.erase(dot);
    return s;
}

std::string stringByExpandingTildeInPath(std::string_view path) {
    // Only "~" alone or followed by "/" expands; "~other/b" and "/a/~/b" come back as given.
    if (path.empty() || path.front() != '~' || (path.size() > 1 && path[1] != '/'))
        return std::string(path);
    // Standardizing the join folds a home ending in "/" into a single separator.
    return standardized(files::homeDirectory().string() + std::string(path.substr(1)));
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
    // An empty base gives the component alone, without a leading "/".
    if (path.empty())
        return standardized(component);
    // A "/" is always inserted, and standardized folds the doubled one: "/tmp/" gives
    // "/tmp/a.txt", "/" gives "/a.txt", and "b/" loses its trailing "/".
    return standardized(std::string(path) + "/" + std::string(component));
}

const std::optional<files::Path>& realHomeDirectoryURL() {
    // As a function-local static, this is initialized on the first call only, and the same
    // optional, none included, is returned afterwards.
    static const std::optional<files::Path> home = homeFromUserDatabase();
    return home;
}

std::string collapsingTildeInPath(std::string_view path, const std::optional<files::Path>& home) {
    if (!home)
        return std::string(path);
    // The given home may itself start with "~", so it is expanded first; trailing slashes are then
    // trimmed so that "/Users/x/" matches like "/Users/x", but never below "/".
    std::string h = stringByExpandingTildeInPath(home->string());
    while (h.size() > 1 && h.back() == '/')
        h.pop_back();
    // An empty home matches nothing.
    if (h.empty() || path.substr(0, h.size()) != h)
        return std::string(path);
    if (path.size() == h.size())
        return "~";
    // For the home "/", every path that passed the prefix test continues at a boundary, so "/srv"
    // becomes "~/srv".
    if (h == "/")
        return "~" + std::string(path);
    // "/Users/xy/Projects" shares the prefix "/Users/x", but the character at 8 is 'y', not '/',
    // so the path stays as it is.
    if (path[h.size()] != '/')
        return std::string(path);
    return "~" + std::string(path.substr(h.size()));
}

std::string collapsingTildeInPath(std::string_view path) {
    return collapsingTildeInPath(path, realHomeDirectoryURL());
}

std::string folderDisplayName(const files::Path& folder, const std::optional<files::Path>& home,
                              const std::optional<std::string>& volumeName) {
    // The paths are compared as plain strings, so the two must be written alike.
    if (home && home->string() == folder.string())
        return "Home Folder";
    // An empty volume name counts as none, and "/" then falls through to collapsing, which returns
    // it unchanged.
    if (folder.string() == "/" && volumeName && !volumeName->empty())
        return *volumeName;
    return collapsingTildeInPath(folder.string(), home);
}

std::string folderDisplayName(const files::Path& folder) {
    return folderDisplayName(folder, realHomeDirectoryURL(),
                             folder.string() == "/" ? rootVolumeName() : std::nullopt);
}

std::optional<std::string> rootVolumeName() {
    struct stat root {};
    // root.st_dev names the device that holds "/", and the labelled devices are matched against
    // it.
    if (::stat("/", &root) != 0)
        return std::nullopt;
    const std::string folder = "/dev/disk/by-label";
    DIR* dir = ::opendir(folder.c_str());
    // When the label directory cannot be opened, there is no name.
    if (dir == nullptr)
        return std::nullopt;
    std::optional<std::string> name;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string label = entry->d_name;
        if (label == "." || label == "..")
            continue;
        struct stat device {};
        // stat follows the entry to its device node. A block device whose st_rdev equals the
        // root's st_dev holds the file system at "/", and the first match wins.
        if (::stat((folder + "/" + label).c_str(), &device) == 0 && S_ISBLK(device.st_mode) &&
            device.st_rdev == root.st_dev) {
            name = unescapedLabel(label);
            break;
        }
    }
    ::closedir(dir);
    return name;
}

std::string lowercased(std::string_view text) {
    // Plain ASCII (most titles) has only A-Z to map: no round trip through UTF-16. A search
    // keystroke lowers every title of a list.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string lowered(text);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c + ('a' - 'A'));
        return lowered;
    }
    // Other text makes the round trip UTF-8, UTF-16 and back, with Qt's Unicode lowering.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toLower().toStdString();
}

int characterCount(std::string_view text) {
    const QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    int count = 0;
    // One boundary is counted after each cluster, so "cafe" plus a combining accent counts 4.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

int levenshteinDistance(std::string_view a, std::string_view b) {
    // Plain ASCII needs no grapheme breaking: every byte is one character, except a CR LF pair.
    const auto plain = [](std::string_view t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
               t.find("\r\n") == std::string_view::npos;
    };
    // Mixed input splits both texts into clusters, even the plain one, so both sequences have the
    // same type.
    if (plain(a) && plain(b))
        return editDistance(a, b);
    return editDistance(characters(a), characters(b));
}

} // namespace orvanta
