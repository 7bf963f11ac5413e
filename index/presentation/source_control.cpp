// Finding a checkout's git directory and reading its current branch.
#include "index/presentation/source_control.h"

#include "index/support/text.h"
#include "platform/fs/path.h"

#include <QString>

#include <sys/stat.h>

namespace orvanta {

namespace {

/// A "HEAD" holds one line naming a branch or a commit; anything near this size is no git's.
constexpr std::size_t kHeadReadLimit = std::size_t{64} << 10;

// The text of a file as the platform reads it with a detected encoding: a byte-order mark names
// UTF-16 or UTF-8, otherwise the bytes must be UTF-8.
std::optional<QString> textOf(const std::string& bytes) {
    const auto starts = [&](std::string_view mark) { return bytes.compare(0, mark.size(), mark) == 0; };
    if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        const bool little = starts("\xFF\xFE");
        QString text;
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
            const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
            text.append(QChar(static_cast<char16_t>(hi << 8 | lo)));
        }
        return text;
    }
    const std::string_view utf8 =
        starts("\xEF\xBB\xBF") ? std::string_view(bytes).substr(3) : std::string_view(bytes);
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    if (text.contains(QChar::ReplacementCharacter) && utf8.find("\xEF\xBF\xBD") == std::string_view::npos)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<std::string> SourceContrallable::branchName() const {
    const std::optional<std::string> directory = gitDirectory();
    return directory ? branchNameIn(*directory) : std::nullopt;
}

std::optional<std::string> existingGitDirectory(const std::string& folder) {
    // A path without a folder would make this look in the process's current folder.
    if (folder.empty())
        return std::nullopt;
    const std::string candidate = appendingPathComponent(folder, ".git");
    struct stat info {};
    if (::stat(candidate.c_str(), &info) != 0)
        return std::nullopt;
    return candidate;
}

std::optional<std::string> gitDirectoryAround(const std::string& path) {
    const std::string folder = deletingLastPathComponent(path);
    if (std::optional<std::string> found = existingGitDirectory(folder))
        return found;
    return existingGitDirectory(deletingLastPathComponent(folder));
}

std::optional<std::string> branchNameIn(const std::string& gitDirectory) {
    std::string bytes;
    try {
        bytes = files::Path(appendingPathComponent(gitDirectory, "HEAD")).read(kHeadReadLimit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::optional<QString> text = textOf(bytes);
    if (!text)
        return std::nullopt;
    return text->trimmed().remove(QStringLiteral("ref: refs/heads/")).toStdString();
}

} // namespace orvanta
