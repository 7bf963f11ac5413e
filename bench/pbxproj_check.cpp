// pbxproj-check: reads project files and reports their object counts, or checks their round trip.
#include "platform/fs/path.h"
#include "platform/plist/reader.h"
#include "project-file/core/pbxproj.h"
#include "project-file/writer/encoder.h"
#include "project-file/writer/reference_generator.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The 1-based number of the first line where the texts differ, with both lines; 0 when equal.
struct FirstDifference {
    // Zero means the texts are equal. The two views point into the texts given to firstDifference,
    // so they must not outlive those strings.
    std::size_t line = 0;
    std::string_view original, written;
};

// Returns the line from byte start up to, but not including, its '\n', or up to the end when no
// newline follows. Returns an empty view when start is past the end, as when written is shorter
// than original.
std::string_view lineAt(std::string_view text, std::size_t start) {
    if (start >= text.size())
        return {};
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

FirstDifference firstDifference(std::string_view original, std::string_view written) {
    std::size_t i = 0;
    const std::size_t common = std::min(original.size(), written.size());
    while (i < common && original[i] == written[i])
        ++i;
    // Only equal lengths with no mismatch count as identical; a text that is a prefix of the other
    // still differs, at the end of the shorter one.
    if (i == original.size() && i == written.size())
        return {};
    // Searching from i - 1 keeps a '\n' at i itself from being taken as the start of the line; at
    // i == 0 the line is the first.
    const std::size_t lineStart = original.rfind('\n', i == 0 ? 0 : i - 1);
    const std::size_t start = (lineStart == std::string_view::npos || i == 0) ? 0 : lineStart + 1;
    std::size_t line = 1;
    for (std::size_t k = 0; k < start; ++k)
        line += original[k] == '\n';
    // start is at most i, and both texts agree before i, so the same offset also begins the line
    // in written.
    return {line, lineAt(original, start), lineAt(written, start)};
}

// Without roundtrip only the object count is printed. With it, the parsed project is encoded again
// and compared byte for byte with the file as read.
int check(const std::string& file, bool roundtrip, std::size_t threads) {
    try {
        const std::string bytes = plist::readFile(file);
        auto document =
            loomfile::PBXProj::fromBytes(bytes, files::Path(file), loomfile::ReadOptions{threads});
        if (!roundtrip) {
            std::printf("%s ok %zu\n", file.c_str(), document->objects()->size());
            return 0;
        }
        const loomfile::PBXOutputSettings settings;
        loomfile::PBXProjEncoder encoder(settings, std::make_unique<loomfile::ReferenceGenerator>(settings),
                                         threads);
        const std::string written = encoder.encodeProject(*document);
        const FirstDifference difference = firstDifference(bytes, written);
        if (difference.line == 0) {
            std::printf("%s identical\n", file.c_str());
            return 0;
        }
        // %.*s prints each view with an explicit length, because a string_view need not end in a
        // null byte.
        std::printf("%s differs at line %zu:\n  file:    %.*s\n  written: %.*s\n", file.c_str(),
                    difference.line, static_cast<int>(difference.original.size()), difference.original.data(),
                    static_cast<int>(difference.written.size()), difference.written.data());
        return 1;
    } catch (const std::exception& error) {
        std::printf("%s error: %s\n", file.c_str(), error.what());
        return 1;
    }
}

} // namespace

// Options and files may come in any order. --threads takes the next argument, while a trailing
// --threads with nothing after it becomes a file name; strtoull yields 0 for text that is not a
// number.
int main(int argc, char** argv) {
    bool roundtrip = false;
    std::size_t threads = 0;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--roundtrip") {
            roundtrip = true;
        } else if (argument == "--threads" && i + 1 < argc) {
            threads = static_cast<std::size_t>(std::strtoull(argv[++i], nullptr, 10));
        } else {
            files.emplace_back(argument);
        }
    }
    // Exit status 2 marks a usage error, apart from the 1 of a failed file.
    if (files.empty()) {
        std::fprintf(stderr, "usage: pbxproj-check [--roundtrip] [--threads N (0: by size)] FILE...\n");
        return 2;
    }
    // OR-ing the results keeps 1 once any file fails, while every file is still checked.
    int status = 0;
    for (const std::string& file : files)
        status |= check(file, roundtrip, threads);
    return status;
}
