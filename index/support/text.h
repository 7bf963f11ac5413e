// Text and path operations shared by the index, the windows and the companions: path components
// by the platform's path-string rules, the home folder written as "~", a folder's display name and
// the edit distance of fuzzy title matching.
#pragma once

#include "platform/fs/path.h"

#include <optional>
#include <string>
#include <string_view>

namespace orvanta {

// Path-string rules: repeated "/" count as one and a trailing "/" is ignored (the root "/" is kept).

/// The last component: "/tmp/a.txt" gives "a.txt", "/tmp/" gives "tmp", "/" gives "/".
std::string lastPathComponent(std::string_view path);
/// The path without its last component: "/tmp/a" gives "/tmp", "/tmp" gives "/", "a" gives "".
std::string deletingLastPathComponent(std::string_view path);
/// The extension of the last component without the dot; empty when there is none. A leading dot
/// starts no extension (".hidden" has none).
std::string pathExtension(std::string_view path);
/// The path without the extension of its last component.
std::string stringByDeletingPathExtension(std::string_view path);
/// The path with a leading "~" (alone or before "/") replaced by the process's home folder.
std::string stringByExpandingTildeInPath(std::string_view path);
/// The path joined with one more component by a single "/".
std::string appendingPathComponent(std::string_view path, std::string_view component);

/// The user's own home folder from the user database (not $HOME, which a sandbox may change),
/// found once per process; none when the database has no entry or no home for the user.
const std::optional<files::Path>& realHomeDirectoryURL();

/// The path with the home folder written as "~": only where the path begins with the home folder
/// and the home folder ends there or at a "/" ("/Users/x/P" gives "~/P" for the home "/Users/x",
/// "/Users/xy/P" stays as it is). Without a home folder the path comes back unchanged.
std::string collapsingTildeInPath(std::string_view path, const std::optional<files::Path>& home);
/// The same with the user's real home folder.
std::string collapsingTildeInPath(std::string_view path);

/// How a folder is named to the user: "Home Folder" for the real home folder itself, the volume's
/// name for "/" when the volume has one, otherwise the path with the home folder as "~".
std::string folderDisplayName(const files::Path& folder);
/// The same with the home folder and the root volume's name given (for tests).
std::string folderDisplayName(const files::Path& folder, const std::optional<files::Path>& home,
                              const std::optional<std::string>& rootVolumeName);
/// The label of the file system mounted at "/", or none.
std::optional<std::string> rootVolumeName();

/// The text in lower case, by the Unicode case mappings.
std::string lowercased(std::string_view text);

/// The number of user-perceived characters (grapheme clusters) of a UTF-8 text.
int characterCount(std::string_view text);

/// The edit distance between two texts in user-perceived characters (grapheme clusters, equal
/// when canonically equivalent, case-sensitive). With one text empty, the other's length.
int levenshteinDistance(std::string_view a, std::string_view b);

} // namespace orvanta
