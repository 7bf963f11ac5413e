// Format detection, the parse error, whole-file reading and the shared position helpers.
#include "platform/plist/reader.h"

#include "platform/plist/reader_support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace plist {

ParseError::ParseError(std::string message, std::size_t line, std::size_t column, std::size_t offset)
    : std::runtime_error(std::move(message)), line_(line), column_(column), offset_(offset) {}

Format detectFormat(std::string_view bytes) {
    if (bytes.substr(0, 8) == "bplist00")
        return Format::Binary;
    std::string_view rest = bytes;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    while (!rest.empty() &&
           (rest.front() == ' ' || rest.front() == '\t' || rest.front() == '\n' || rest.front() == '\r'))
        rest.remove_prefix(1);
    if (rest.starts_with("<?xml") || rest.starts_with("<!DOCTYPE plist") || rest.starts_with("<plist"))
        return Format::XML;
    return Format::Text;
}

Value parse(std::string_view bytes, const ParseOptions& options) {
    switch (detectFormat(bytes)) {
    case Format::Binary:
        return parseBinary(bytes);
    case Format::XML:
        return parseXML(bytes);
    case Format::Text:
        return parseText(bytes, options);
    }
    return parseText(bytes, options);
}

Document parseDocument(std::string_view bytes, const ParseOptions& options) {
    const Format format = detectFormat(bytes);
    if (format == Format::Text)
        return parseTextDocument(bytes, options);
    Document document;
    const Value& root = document.hold(format == Format::Binary ? parseBinary(bytes) : parseXML(bytes));
    document.setRoot(nodeOf(root, document));
    return document;
}

namespace {

/// An open file, closed when it goes.
struct OpenFile {
    int fd;
    std::size_t sizeHint;
    explicit OpenFile(const std::filesystem::path& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (fd < 0)
            throw std::system_error(errno, std::generic_category(), path.string());
        struct stat st {};
        if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
            ::close(fd);
            throw std::system_error(error, std::generic_category(), path.string());
        }
        // The size is a hint only: the file may change while it is read, and pipes report zero.
        sizeHint = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { ::close(fd); }

    /// Reads to the end into `buffer` (data() and size() of its room), which `grow` enlarges keeping
    /// its first `used` bytes; gives the number of bytes read.
    template <class Buffer, class Grow>
    std::size_t readAll(Buffer& buffer, Grow grow, const std::filesystem::path& path) {
        std::size_t used = 0;
        for (;;) {
            if (used == buffer.size())
                grow(buffer, used, buffer.size() < 4096 ? 4096 + used : buffer.size() * 2);
            const ssize_t n = ::read(fd, buffer.data() + used, buffer.size() - used);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                throw std::system_error(errno, std::generic_category(), path.string());
            }
            if (n == 0)
                return used;
            used += static_cast<std::size_t>(n);
        }
    }
};

} // namespace

std::string readFile(const std::filesystem::path& path) {
    OpenFile file(path);
    // One byte more than the file holds, so that the end is seen without growing (and copying) the room.
    std::string out(file.sizeHint + 1, '\0');
    const std::size_t used =
        file.readAll(out, [](std::string& text, std::size_t, std::size_t size) { text.resize(size); }, path);
    out.resize(used);
    return out;
}

FileBytes readFileBytes(const std::filesystem::path& path) {
    OpenFile file(path);
    FileBytes out;
    // The room is not cleared first: the file fills it.
    out.data_ = std::make_unique_for_overwrite<char[]>(file.sizeHint + 1);
    out.size_ = file.sizeHint + 1;
    const auto grow = [](FileBytes& bytes, std::size_t used, std::size_t size) {
        auto larger = std::make_unique_for_overwrite<char[]>(size);
        std::memcpy(larger.get(), bytes.data_.get(), used);
        bytes.data_ = std::move(larger);
        bytes.size_ = size;
    };
    out.size_ = file.readAll(out, grow, path);
    return out;
}

namespace detail {

TextPosition positionOf(std::string_view text, std::size_t offset) {
    if (offset > text.size())
        offset = text.size();
    TextPosition pos;
    for (std::size_t i = 0; i < offset; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++pos.line;
            pos.column = 1;
        } else if ((c & 0xC0) != 0x80) { // continuation bytes do not start a character
            ++pos.column;
        }
    }
    return pos;
}

void failAt(std::string_view text, std::size_t offset, std::string_view what, std::string_view detail) {
    const TextPosition pos = positionOf(text, offset);
    std::string message(what);
    if (!detail.empty()) {
        message += ' ';
        message += detail;
    }
    message += " at line " + std::to_string(pos.line) + ", column " + std::to_string(pos.column);
    throw ParseError(std::move(message), pos.line, pos.column, offset);
}

std::size_t invalidUTF8At(std::string_view bytes) {
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = begin + bytes.size();
    const auto* p = begin;
    while (p < end) {
        // Eight ASCII bytes at a time: most text is ASCII.
        if (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) == 0) {
                p += 8;
                continue;
            }
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = utf8SequenceLength(p, end);
        if (n == 0)
            return static_cast<std::size_t>(p - begin);
        p += n;
    }
    return std::string_view::npos;
}

} // namespace detail
} // namespace plist
