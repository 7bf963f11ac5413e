// Reading, flattening and writing configuration files; the two line patterns run on PCRE2.
#include "project-file/bundle/xcconfig.h"

#include "project-file/bundle/errors.h"
#include "project-file/core/errors.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <pcre2.h>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace loomfile {

namespace {

/// The two patterns of the format, compiled once and shared by every read. The include pattern
/// also takes Xcode's optional form "#include?", which its first group marks.
class XCConfigParser {
public:
    static const XCConfigParser& shared() {
        static const XCConfigParser parser;
        return parser;
    }
    XCConfigParser(const XCConfigParser&) = delete;
    XCConfigParser& operator=(const XCConfigParser&) = delete;

    pcre2_code* include = nullptr;
    pcre2_code* setting = nullptr;

private:
    XCConfigParser() {
        include = compile(R"re(#include(\?)?\s+"(.+\.xcconfig)")re", PCRE2_CASELESS);
        setting = compile(R"re(^([a-zA-Z0-9_\[\]=\*~]+)\s*=\s*("?.*?"?)\s*(?:;\s*)?(?=$|\/\/))re", 0);
    }
    ~XCConfigParser() {
        pcre2_code_free(include);
        pcre2_code_free(setting);
    }

    // UTF and UCP give white space and "." the meaning of the IDE's regular expressions: whole
    // characters, and Unicode white space.
    static pcre2_code* compile(std::string_view pattern, std::uint32_t options) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                                         options | PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            std::fprintf(stderr, "XCConfig: pattern does not compile at %zu: %s\n",
                         static_cast<std::size_t>(offset), reinterpret_cast<const char*>(message));
            std::abort();
        }
        // Compiled to machine code where the platform allows; matching falls back to the interpreter
        // otherwise, with the same results.
        (void)pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        return code;
    }
};

/// Match data for one read, freed on every exit.
class MatchData {
public:
    explicit MatchData(const pcre2_code* code) : data_(pcre2_match_data_create_from_pattern(code, nullptr)) {
        if (!data_)
            throw std::bad_alloc();
    }
    ~MatchData() { pcre2_match_data_free(data_); }
    MatchData(const MatchData&) = delete;
    MatchData& operator=(const MatchData&) = delete;

    /// Searches from `start`; false when nothing matches. Any other outcome of the engine (a line
    /// too complex for its limits) is an error naming the line.
    bool search(const pcre2_code* code, std::string_view subject, std::size_t start, const Path& file,
                std::size_t lineNumber) {
        // The text was checked for UTF-8 once when it was read.
        const int result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                                       start, PCRE2_NO_UTF_CHECK, data_, nullptr);
        if (result == PCRE2_ERROR_NOMATCH)
            return false;
        if (result < 0) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(result, message, sizeof message);
            throw XCConfigLineError(file, lineNumber, reinterpret_cast<const char*>(message));
        }
        return true;
    }

    /// A group of the last match; empty and false when the group took no part.
    bool group(std::string_view subject, std::size_t index, std::string_view& out) const {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_);
        if (ovector[2 * index] == PCRE2_UNSET)
            return false;
        out = subject.substr(ovector[2 * index], ovector[2 * index + 1] - ovector[2 * index]);
        return true;
    }
    std::size_t start() const { return pcre2_get_ovector_pointer(data_)[0]; }
    std::size_t end() const { return pcre2_get_ovector_pointer(data_)[1]; }

private:
    pcre2_match_data* data_;
};

/// One line as the patterns see it: a line that ends in white space and a backslash is joined with the
/// line that continues it (the backslash dropped), so that a setting written over several lines
/// reads as one value. A comment line continues nothing, and a value such as "C:\" stays as it is.
struct LogicalLine {
    std::string text;
    std::size_t number; // of its first physical line, from 1
};

std::vector<LogicalLine> logicalLines(std::string_view text) {
    std::vector<LogicalLine> lines;
    std::size_t number = 0;
    bool continuing = false;
    std::size_t start = 0;
    while (true) {
        const std::size_t feed = text.find('\n', start);
        std::string_view line = text.substr(start, feed == std::string_view::npos ? text.npos : feed - start);
        ++number;
        std::string_view body = line;
        if (!body.empty() && body.back() == '\r')
            body.remove_suffix(1);
        const std::size_t firstVisible = line.find_first_not_of(" \t");
        const bool comment = firstVisible != std::string_view::npos && line.substr(firstVisible, 2) == "//";
        const bool marked = body.size() >= 2 && body.back() == '\\' &&
                            (body[body.size() - 2] == ' ' || body[body.size() - 2] == '\t') &&
                            (continuing || !comment);
        // A mark on the last line has nothing to join and is dropped all the same.
        const bool continues = marked && feed != std::string_view::npos;
        if (marked)
            line = body.substr(0, body.size() - 1);
        if (continuing)
            lines.back().text += line;
        else
            lines.push_back({std::string(line), number});
        continuing = continues;
        if (feed == std::string_view::npos)
            break;
        start = feed + 1;
    }
    return lines;
}

/// Where a file is, with links resolved, so that a cycle is seen whatever names lead to it.
std::string identity(const Path& path) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path.native(), ec);
    return ec ? path.absolute().string() : canonical.string();
}

void appendDescription(std::string& out, const plist::Value& value);

void appendDescription(std::string& out, const plist::Value& value) {
    switch (value.type()) {
    case plist::Value::Type::String:
        out += *value.asString();
        return;
    case plist::Value::Type::Integer: {
        const plist::Integer number = *value.asInteger();
        out += number.isUnsigned ? std::to_string(number.unsignedValue()) : std::to_string(number.value);
        return;
    }
    case plist::Value::Type::Real: {
        char buffer[32];
        const auto printed = std::to_chars(buffer, buffer + sizeof buffer, *value.asReal());
        out.append(buffer, printed.ptr);
        return;
    }
    case plist::Value::Type::Boolean:
        out += *value.asBoolean() ? "YES" : "NO";
        return;
    case plist::Value::Type::Date: {
        char buffer[32];
        const auto printed =
            std::to_chars(buffer, buffer + sizeof buffer, value.asDate()->secondsSinceReferenceDate);
        out.append(buffer, printed.ptr);
        return;
    }
    case plist::Value::Type::Data: {
        static constexpr char kHex[] = "0123456789abcdef";
        out += '<';
        for (const std::uint8_t byte : *value.asData()) {
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
        out += '>';
        return;
    }
    case plist::Value::Type::Array: {
        // A list setting is written as the build system reads one: its items separated by spaces.
        bool first = true;
        for (const plist::Value& item : *value.asArray()) {
            if (!first)
                out += ' ';
            first = false;
            appendDescription(out, item);
        }
        return;
    }
    case plist::Value::Type::Dictionary: {
        out += '{';
        for (const auto& [key, item] : *value.asDictionary()) {
            out += ' ';
            out += key;
            out += " = ";
            appendDescription(out, item);
            out += ';';
        }
        out += " }";
        return;
    }
    }
}

/// Thrown when an include leads back to a file that is being read; such an include is not followed.
struct IncludeCycle : std::exception {
    const char* what() const noexcept override { return "include cycle"; }
};

} // namespace

/// One read of a configuration and everything it includes. A file included several times is parsed
/// once, as long as parsing it again could give nothing else: what a file gives depends only on its
/// text and on which of the files its includes reach were already being read further up (those
/// includes are cut as cycles). So a file's result is kept with the files its reading asked about
/// and which of them were open above it, and serves again wherever exactly those are open.
struct XCConfig::Reading {
    struct Frame {
        int identity;
        /// The files (by identity) whose openness the reading of this file and its includes asked.
        std::unordered_set<int> asked;
    };
    struct Done {
        std::shared_ptr<XCConfig> config;
        std::unordered_set<int> asked;
        /// Of `asked`, those that were open above the file when it was read.
        std::vector<int> openAbove;
    };

    std::unordered_map<std::string, int> identities;
    /// The files being read, from the outermost to the innermost.
    std::vector<Frame> open;
    /// By the path as it was given (includes are found beside it, so its spelling counts).
    std::unordered_map<std::string, Done> done;

    int identityOf(const Path& path) {
        return identities.try_emplace(identity(path), static_cast<int>(identities.size())).first->second;
    }
    bool isOpen(int file) const {
        return std::any_of(open.begin(), open.end(),
                           [file](const Frame& frame) { return frame.identity == file; });
    }
    /// Whether a kept result would come out the same if its file were read again now.
    bool holds(const Done& kept) const {
        std::size_t openAndAsked = 0;
        for (const Frame& frame : open) {
            if (!kept.asked.contains(frame.identity))
                continue;
            if (std::find(kept.openAbove.begin(), kept.openAbove.end(), frame.identity) ==
                kept.openAbove.end())
                return false;
            ++openAndAsked;
        }
        return openAndAsked == kept.openAbove.size();
    }
    void askedAbout(const std::unordered_set<int>& files) {
        if (!open.empty())
            open.back().asked.insert(files.begin(), files.end());
    }
};

XCConfig::XCConfig(const Path& path, const std::optional<Path>& projectPath) {
    if (!path.exists())
        throw XCConfigError::notFound(path);
    Reading reading;
    reading.open.push_back({reading.identityOf(path), {}});
    load(path, projectPath, reading);
}

XCConfig::XCConfig(std::vector<Include> includes_, plist::Dictionary buildSettings_)
    : includes(std::move(includes_)), buildSettings(std::move(buildSettings_)) {}

std::shared_ptr<XCConfig> XCConfig::read(const Path& path, const std::optional<Path>& projectPath,
                                         Reading& reading) {
    if (!path.exists())
        throw XCConfigError::notFound(path);
    const int file = reading.identityOf(path);
    reading.open.back().asked.insert(file);
    if (reading.isOpen(file))
        throw IncludeCycle();
    if (const auto kept = reading.done.find(path.string());
        kept != reading.done.end() && reading.holds(kept->second)) {
        reading.askedAbout(kept->second.asked);
        return kept->second.config;
    }
    reading.open.push_back({file, {}});
    // The files asked about leave with the frame, whether the file was read or failed.
    struct Pop {
        Reading& reading;
        std::unordered_set<int> asked;
        ~Pop() { reading.askedAbout(asked); }
    } pop{reading, {}};
    std::shared_ptr<XCConfig> config(new XCConfig());
    try {
        config->load(path, projectPath, reading);
    } catch (...) {
        pop.asked = std::move(reading.open.back().asked);
        reading.open.pop_back();
        throw;
    }
    Reading::Done done{config, std::move(reading.open.back().asked), {}};
    reading.open.pop_back();
    for (const Reading::Frame& frame : reading.open)
        if (done.asked.contains(frame.identity))
            done.openAbove.push_back(frame.identity);
    pop.asked = done.asked;
    reading.done.insert_or_assign(path.string(), std::move(done));
    return config;
}

void XCConfig::load(const Path& path, const std::optional<Path>& projectPath, Reading& reading) {
    const std::string text = path.readText(kReadLimit);
    const std::vector<LogicalLine> lines = logicalLines(text);
    const XCConfigParser& parser = XCConfigParser::shared();

    // Settings, in line order; a key met again keeps its first place and takes the later value.
    std::vector<plist::Dictionary::Entry> entries;
    std::unordered_map<std::string, std::size_t> indexOfKey;
    MatchData match(parser.setting);
    std::vector<bool> isSetting(lines.size(), false);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const LogicalLine& line = lines[index];
        const std::string_view subject = line.text;
        if (!match.search(parser.setting, subject, 0, path, line.number))
            continue;
        isSetting[index] = true;
        std::string_view key, value;
        match.group(subject, 1, key);
        match.group(subject, 2, value);
        auto [found, inserted] = indexOfKey.try_emplace(std::string(key), entries.size());
        if (inserted)
            entries.emplace_back(std::string(key), plist::Value(value));
        else
            entries[found->second].second = plist::Value(value);
    }
    buildSettings = plist::Dictionary::fromEntriesUnchecked(std::move(entries));

    // Includes, in line order: of the names a line holds, the first that resolves is its include.
    {
        MatchData includeMatch(parser.include);
        for (std::size_t index = 0; index < lines.size(); ++index) {
            // A setting whose value holds an include's text is a setting, never also an include.
            if (isSetting[index])
                continue;
            const LogicalLine& line = lines[index];
            const std::string_view subject = line.text;
            bool isIncludeLine = false;
            bool resolved = false;
            std::size_t start = 0;
            while (!resolved && start <= subject.size() &&
                   includeMatch.search(parser.include, subject, start, path, line.number)) {
                isIncludeLine = true;
                std::string_view mark, name;
                const bool optional = includeMatch.group(subject, 1, mark);
                includeMatch.group(subject, 2, name);
                // Xcode reads nothing after "//": an include there is a commented-out line.
                const bool commentedOut =
                    subject.substr(0, includeMatch.start()).find("//") != std::string_view::npos;
                if (!commentedOut) {
                    if (auto include = resolveInclude(std::string(name), path, projectPath, reading)) {
                        include->optional = optional;
                        includes.push_back(std::move(*include));
                        resolved = true;
                    }
                }
                start =
                    includeMatch.end() > includeMatch.start() ? includeMatch.end() : includeMatch.end() + 1;
            }
            if (isIncludeLine && !resolved)
                keptIncludeLines.push_back({includes.size(), line.text});
        }
    }
}

std::optional<XCConfig::Include> XCConfig::resolveInclude(const std::string& name, const Path& includingFile,
                                                          const std::optional<Path>& projectPath,
                                                          Reading& reading) const {
    try {
        return Include{Path(name), read(includingFile.parent() / name, projectPath, reading)};
    } catch (const XCConfigError&) {
        if (!projectPath)
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    try {
        return Include{Path(name), read(projectPath->parent() / name, projectPath, reading)};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

plist::Dictionary XCConfig::flattenedBuildSettings() const {
    // The tables in order of precedence: for each include from the last to the first, its own
    // settings, then (the same way) those of the files it includes.
    std::vector<const plist::Dictionary*> tables;
    tables.push_back(&buildSettings);
    // A configuration met again (one file included several times is one configuration) adds nothing:
    // its tables and those below it are all in the sequence already, and earlier tables win.
    struct Walk {
        std::vector<const plist::Dictionary*>& tables;
        std::unordered_set<const XCConfig*> walked;
        void operator()(const XCConfig& config) {
            for (auto include = config.includes.rbegin(); include != config.includes.rend(); ++include) {
                if (!include->config || !walked.insert(include->config.get()).second)
                    continue;
                tables.push_back(&include->config->buildSettings);
                (*this)(*include->config);
            }
        }
    } walk{tables, {}};
    walk(*this);

    std::vector<plist::Dictionary::Entry> entries;
    std::unordered_set<std::string_view> present;
    for (const plist::Dictionary* table : tables) {
        for (const auto& [key, value] : *table) {
            if (present.insert(key).second)
                entries.emplace_back(key, value);
        }
    }
    return plist::Dictionary::fromEntriesUnchecked(std::move(entries));
}

std::string XCConfig::settingsText() const {
    const XCConfigParser& parser = XCConfigParser::shared();
    MatchData match(parser.setting);
    std::string out;
    std::string line;
    for (const auto& [key, value] : buildSettings) {
        line = key;
        line += " = ";
        const std::size_t valueStart = line.size();
        appendDescription(line, value);
        // A value that would not read back as itself (it ends in ";" or in a continuation mark, say)
        // gets the semicolon that ends a setting; reading drops it again.
        const std::string_view text = std::string_view(line).substr(valueStart);
        std::string_view readKey, readValue;
        const bool readsBack = !text.empty() && text.back() != '\\' &&
                               match.search(parser.setting, line, 0, Path(), 0) &&
                               match.group(line, 1, readKey) && readKey == key &&
                               match.group(line, 2, readValue) && readValue == text;
        if (!readsBack && !text.empty())
            line += ';';
        out += line;
        out += '\n';
    }
    out += '\n';
    return out;
}

std::string XCConfig::text() const {
    std::vector<std::size_t> kept(keptIncludeLines.size());
    std::iota(kept.begin(), kept.end(), std::size_t{0});
    std::stable_sort(kept.begin(), kept.end(), [this](std::size_t a, std::size_t b) {
        return keptIncludeLines[a].position < keptIncludeLines[b].position;
    });
    std::string out;
    std::size_t next = 0;
    auto keptUpTo = [&](std::size_t position) {
        for (; next < kept.size() && keptIncludeLines[kept[next]].position <= position; ++next) {
            out += keptIncludeLines[kept[next]].text;
            out += '\n';
        }
    };
    for (std::size_t i = 0; i < includes.size(); ++i) {
        keptUpTo(i);
        out += includes[i].optional ? "#include? \"" : "#include \"";
        out += includes[i].include.string();
        out += "\"\n";
    }
    keptUpTo(static_cast<std::size_t>(-1));
    out += "\n\n";
    out += settingsText();
    return out;
}

void XCConfig::write(const Path& path, bool /*override*/) {
    // Replaced only once the new file is complete, whether or not `override` is set.
    path.write(text(), /*atomic=*/true);
}

namespace {

/// Equality with the pairs already found equal remembered: a configuration included several times
/// is compared once.
bool equal(const XCConfig& a, const XCConfig& b,
           std::set<std::pair<const XCConfig*, const XCConfig*>>& same) {
    if (&a == &b || same.contains({&a, &b}))
        return true;
    if (a.includes.size() != b.includes.size() || !(a.buildSettings == b.buildSettings))
        return false;
    for (std::size_t i = 0; i < a.includes.size(); ++i) {
        const XCConfig::Include& x = a.includes[i];
        const XCConfig::Include& y = b.includes[i];
        if (x.include != y.include)
            return false;
        if (x.config != y.config && (!x.config || !y.config || !equal(*x.config, *y.config, same)))
            return false;
    }
    same.insert({&a, &b});
    return true;
}

} // namespace

bool operator==(const XCConfig& a, const XCConfig& b) {
    std::set<std::pair<const XCConfig*, const XCConfig*>> same;
    return equal(a, b, same);
}

} // namespace loomfile
