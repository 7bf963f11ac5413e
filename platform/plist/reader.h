// Readers of the three property-list formats: OpenStep text (project files), XML and binary.
#pragma once

#include "platform/plist/node.h"
#include "platform/plist/value.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace plist {

enum class Format { Text, XML, Binary };

/// Deepest nesting of arrays and dictionaries a reader accepts; deeper input is an error.
inline constexpr std::size_t kMaxNestingDepth = 512;

/// A property list that cannot be read. `what()` says what is wrong and where: the line (and
/// column) for the text and XML formats, the byte offset for the binary format.
class ParseError : public std::runtime_error {
public:
    ParseError(std::string message, std::size_t line, std::size_t column, std::size_t offset);
    std::size_t line() const { return line_; }     ///< 1-based; 0 for the binary format
    std::size_t column() const { return column_; } ///< 1-based; 0 for the binary format
    std::size_t offset() const { return offset_; } ///< byte offset into the input
private:
    std::size_t line_, column_, offset_;
};

/// The format of some bytes, chosen by content: "bplist00" is binary, a leading "<?xml" or
/// "<!DOCTYPE plist" or "<plist" (after white space and a byte-order mark) is XML, anything else text.
Format detectFormat(std::string_view bytes);

/// A dictionary of the root that holds nearly all of a large text list, which the text reader may
/// cut into runs for several threads. Only the writer of a format knows such a layout, so the
/// caller names it: the dictionary's key, and the indentation that begins the line of each of its
/// entries (say two tabs). A wrong guess costs time, never a different result.
struct SplitDictionary {
    std::string_view key;
    std::string_view entryIndent;
};

/// How to parse: `threads` is how many threads may share the split dictionary (0: all cores; 1: the
/// calling thread alone); without `split` a text list is parsed on the calling thread. The value
/// and the error are the same whatever the options.
struct ParseOptions {
    std::size_t threads = 1;
    std::optional<SplitDictionary> split;
};

/// Parses bytes in whichever format they are in. Throws ParseError.
Value parse(std::string_view bytes, const ParseOptions& options = {});
/// The same into a document of nodes, with the same errors. The texts of a text list are views
/// into `bytes`, which must outlive the document. A text list of 4 GiB or more is refused.
Document parseDocument(std::string_view bytes, const ParseOptions& options = {});
Document parseTextDocument(std::string_view bytes, const ParseOptions& options = {});
Value parseText(std::string_view bytes, const ParseOptions& options = {});
Value parseXML(std::string_view bytes);
Value parseBinary(std::string_view bytes);

/// The most a property-list file is read to unless its caller names a bound of its kind: as much as
/// the largest kind of file read (project files) may hold.
inline constexpr std::size_t kFileReadLimit = std::size_t{256} << 20;

/// Reads a whole regular file of at most `limit` bytes into memory, never blocking on a FIFO or a
/// device. Throws std::system_error (with the path) when it cannot: a folder is EISDIR, a file that
/// is not regular EINVAL and one past the bound EFBIG.
std::string readFile(const std::filesystem::path& path, std::size_t limit = kFileReadLimit);

/// A whole file's bytes in a buffer that was not cleared before the file filled it.
class FileBytes {
public:
    std::string_view view() const { return {data_.get(), size_}; }
    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }

private:
    friend FileBytes readFileBytes(const std::filesystem::path& path, std::size_t limit);
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
};

/// `readFile` without clearing the room first, for callers that only view the bytes.
FileBytes readFileBytes(const std::filesystem::path& path, std::size_t limit = kFileReadLimit);

} // namespace plist
