// Build-setting configuration files (".xcconfig"): their settings, their includes as a tree, flattening.
#pragma once

#include "platform/fs/path.h"
#include "platform/plist/value.h"
#include "project-file/core/constants.h"
#include "project-file/core/pbxproj.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace loomfile {

/// One configuration file with the files it includes, read in full.
class XCConfig : public Writable {
public:
    /// One include line that resolved.
    struct Include {
        /// The name exactly as the line writes it (not where it was found).
        Path include;
        std::shared_ptr<XCConfig> config;
        /// Written with Xcode's optional mark, "#include?".
        bool optional = false;
    };

    /// An include line that was not followed: its file is missing or is already being read, its
    /// name holds a build variable, or the line is commented out. It is written back word for word,
    /// before the include of index `position` (after all of them when `position` is past the end).
    struct KeptLine {
        std::size_t position = 0;
        std::string text;
        friend bool operator==(const KeptLine&, const KeptLine&) = default;
    };

    /// The most a configuration file is read to: far beyond any real one.
    static constexpr std::size_t kReadLimit = ReadLimit::xcconfig;

    /// The includes that resolved, in line order. A file included several times in one read is one
    /// configuration, shared by its includes, as long as reading it again would give the same.
    std::vector<Include> includes;
    /// The file's own settings in the order their keys first appeared; values read from a file are
    /// texts. A key written twice keeps its first place and takes its last value.
    plist::Dictionary buildSettings;
    /// The include lines that were not followed; they take no part in equality or flattening.
    std::vector<KeptLine> keptIncludeLines;

    /// Reads the file and, recursively, its includes. An include is looked for beside the including
    /// file, then beside `projectPath`; an absolute name is used as it is. An include that cannot be
    /// found or read, or whose file is already being read further up (a cycle), is not followed; nor is
    /// one after "//" (commented out) or inside a setting's value. A line ending in white space and a
    /// backslash continues on the next line.
    /// Throws XCConfigError when nothing is at `path`, std::system_error when the file cannot be read
    /// (also when it is no regular file or holds more than `kReadLimit`) or is not UTF-8,
    /// XCConfigLineError when a line defeats the patterns' limits.
    XCConfig(const Path& path, const std::optional<Path>& projectPath);
    XCConfig(std::vector<Include> includes, plist::Dictionary buildSettings);

    /// Own settings first, then those of the includes: a later include wins over an earlier one, and
    /// an included file's own settings over the files it includes in turn.
    plist::Dictionary flattenedBuildSettings() const;

    /// The file's text: its include lines, two line feeds, one "key = value" line per setting and
    /// a final line feed.
    std::string text() const;

    /// Writes this file's own text (not the included files) through a temporary file beside the
    /// target, so a failed write leaves the old file whole; `override` changes nothing more.
    /// Throws std::system_error, also when a folder stands at `path`.
    void write(const Path& path, bool override) override;
    using Writable::write;

    /// Same includes (path texts and configurations, pair by pair) and equal settings.
    friend bool operator==(const XCConfig& a, const XCConfig& b);

private:
    struct Reading;
    XCConfig() = default;
    static std::shared_ptr<XCConfig> read(const Path& path, const std::optional<Path>& projectPath,
                                          Reading& reading);
    void load(const Path& path, const std::optional<Path>& projectPath, Reading& reading);
    std::optional<Include> resolveInclude(const std::string& name, const Path& includingFile,
                                          const std::optional<Path>& projectPath, Reading& reading) const;
    std::string settingsText() const;
};

} // namespace loomfile
