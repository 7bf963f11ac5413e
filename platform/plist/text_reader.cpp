// Reader of the OpenStep text notation that Xcode project files use: one pass, table-driven.
#include "platform/concurrency/thread_pool.h"
#include "platform/plist/node.h"
#include "platform/plist/reader.h"
#include "platform/plist/reader_support.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>

namespace plist {

namespace {

using detail::failAt;
namespace msg = detail::msg;

enum : std::uint8_t {
    kSpace = 1 << 0,   // skipped between tokens
    kWord = 1 << 1,    // may appear in an unquoted string
    kPlainDQ = 1 << 2, // taken as it is inside a double-quoted string
    kPlainSQ = 1 << 3, // taken as it is inside a single-quoted string
    kHex = 1 << 4,     // hexadecimal digit
    kGap = 1 << 5,     // white space or '/': may start what skipSpace() skips
};

constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (int c : {' ', '\t', '\n', '\r', '\v', '\f'})
        t[c] |= kSpace | kGap;
    t['/'] |= kGap;
    for (int c = 'a'; c <= 'z'; ++c)
        t[c] |= kWord;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] |= kWord;
    for (int c = '0'; c <= '9'; ++c)
        t[c] |= kWord | kHex;
    for (int c : {'_', '$', '/', ':', '.', '-', '+'})
        t[c] |= kWord;
    for (int c = 'a'; c <= 'f'; ++c)
        t[c] |= kHex;
    for (int c = 'A'; c <= 'F'; ++c)
        t[c] |= kHex;
    for (int c = 0; c < 0x80; ++c)
        t[c] |= kPlainDQ | kPlainSQ;
    t['"'] &= ~kPlainDQ;
    t['\''] &= ~kPlainSQ;
    t['\\'] &= ~(kPlainDQ | kPlainSQ);
    return t;
}

constexpr std::array<std::uint8_t, 256> kClass = makeClasses();

// Octal escapes above 0x7F name characters of the NeXTSTEP encoding, as the format always did.
constexpr std::array<std::uint16_t, 128> kNextStepHigh = {
    0x00A0, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7, // 0x80
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // 0x88
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D9, // 0x90
    0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00B5, 0x00D7, 0x00F7, // 0x98
    0x00A9, 0x00A1, 0x00A2, 0x00A3, 0x2044, 0x00A5, 0x0192, 0x00A7, // 0xA0
    0x00A4, 0x2019, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02, // 0xA8
    0x00AE, 0x2013, 0x2020, 0x2021, 0x00B7, 0x00A6, 0x00B6, 0x2022, // 0xB0
    0x201A, 0x201E, 0x201D, 0x00BB, 0x2026, 0x2030, 0x00AC, 0x00BF, // 0xB8
    0x00B9, 0x02CB, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, // 0xC0
    0x00A8, 0x00B2, 0x02DA, 0x00B8, 0x00B3, 0x02DD, 0x02DB, 0x02C7, // 0xC8
    0x2014, 0x00B1, 0x00BC, 0x00BD, 0x00BE, 0x00E0, 0x00E1, 0x00E2, // 0xD0
    0x00E3, 0x00E4, 0x00E5, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, // 0xD8
    0x00EC, 0x00C6, 0x00ED, 0x00AA, 0x00EE, 0x00EF, 0x00F0, 0x00F1, // 0xE0
    0x0141, 0x00D8, 0x0152, 0x00BA, 0x00F2, 0x00F3, 0x00F4, 0x00F5, // 0xE8
    0x00F6, 0x00E6, 0x00F9, 0x00FA, 0x00FB, 0x0131, 0x00FC, 0x00FD, // 0xF0
    0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x00FF, 0xFFFD, 0xFFFD, // 0xF8
};

inline int hexValue(unsigned char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The stacks on which containers collect their contents, and the buffer of a text that held
// escapes. Each thread keeps them between parses, so that a large file does not regrow them (and
// fault their pages in) every time.
struct Scratch {
    std::vector<Node::Entry> entries;
    std::vector<Node> elements;
    std::string unescaped;
};

// The first byte at or after p that lacks all of `bits`, or end. Four bytes per step, since
// identifiers and runs of white space are long enough for that to pay.
inline const unsigned char* skipClass(const unsigned char* p, const unsigned char* end, std::uint8_t bits) {
    while (end - p >= 4) {
        if (!(kClass[p[0]] & bits))
            return p;
        if (!(kClass[p[1]] & bits))
            return p + 1;
        if (!(kClass[p[2]] & bits))
            return p + 2;
        if (!(kClass[p[3]] & bits))
            return p + 3;
        p += 4;
    }
    while (p < end && (kClass[*p] & bits))
        ++p;
    return p;
}

// A run of a split dictionary shorter than this is not worth a thread of its own.
constexpr std::size_t kMinRunBytes = std::size_t(64) << 10;

// A container this large takes over its stack's storage instead of being copied out of it, when
// the stack holds little besides it: so a huge list is never held twice.
constexpr std::size_t kAdoptItems = std::size_t(1) << 16;

// A container of more items than fill this many bytes moves them off the shared stack a segment at
// a time as it grows, and gathers the segments at its end, freeing each once it is copied: growing
// the stack by doubling would hold the container twice at once, and a list of empty lists already
// takes five times its bytes once. A segment is large enough for the allocator to map and unmap it
// on its own, so its pages go back as soon as it is gathered.
constexpr std::size_t kSegmentBytes = std::size_t(32) << 20;

template <class T> class Segments {
public:
    /// Moves the stack's items above `base` into a segment once they fill one.
    void spillIfFull(std::vector<T>& stack, std::size_t base) {
        if (stack.size() - base < kItems)
            return;
        segments_.emplace_back(stack.begin() + static_cast<std::ptrdiff_t>(base), stack.end());
        count_ += kItems;
        stack.resize(base);
    }

    bool empty() const { return segments_.empty(); }

    /// The segments' items and then the stack's above `base`, in order, in storage of their exact
    /// size. The stack is left at `base`, and lets go of the room it grew to before the items are
    /// gathered, so that what the gathering holds at most is the items once and one segment.
    std::vector<T> gather(std::vector<T>& stack, std::size_t base) {
        const auto from = stack.begin() + static_cast<std::ptrdiff_t>(base);
        segments_.emplace_back(from, stack.end());
        count_ += segments_.back().size();
        std::vector<T>(stack.begin(), from).swap(stack);
        std::vector<T> all;
        all.reserve(count_);
        for (std::vector<T>& segment : segments_) {
            all.insert(all.end(), segment.begin(), segment.end());
            segment = std::vector<T>();
        }
        return all;
    }

private:
    static constexpr std::size_t kItems = kSegmentBytes / sizeof(T);
    std::vector<std::vector<T>> segments_;
    std::size_t count_ = 0;
};

// Thrown inside a run of a split dictionary that cannot be the run that one thread would parse: a
// run needs no error message, since the dictionary is then parsed again on one thread.
struct RunAbandoned {};

class TextParser {
public:
    TextParser(std::string_view text, Document& document, const ParseOptions& options = {})
        : text_(text), begin_(reinterpret_cast<const unsigned char*>(text.data())), p_(begin_),
          end_(begin_ + text.size()), threads_(options.threads), split_(options.split), document_(&document) {
        thread_local Scratch kept;
        std::swap(scratch_, kept);
        keptScratch_ = &kept;
    }

    ~TextParser() {
        // An error leaves nodes on the stacks; capacity is what is worth keeping.
        scratch_.entries.clear();
        scratch_.elements.clear();
        constexpr std::size_t kKeepAtMost = std::size_t(1) << 20;
        if (scratch_.entries.capacity() <= kKeepAtMost && scratch_.elements.capacity() <= kKeepAtMost &&
            scratch_.unescaped.capacity() <= kKeepAtMost)
            std::swap(scratch_, *keptScratch_);
    }

    TextParser(const TextParser&) = delete;
    TextParser& operator=(const TextParser&) = delete;

    Node parseRoot() {
        if (end_ - p_ >= 3 && p_[0] == 0xEF && p_[1] == 0xBB && p_[2] == 0xBF)
            p_ += 3;
        skipSpace();
        if (p_ == end_)
            fail(p_, msg::kEmpty);
        Node root = parseValue();
        skipSpace();
        if (p_ != end_)
            fail(p_, msg::kTrailingText);
        return root;
    }

private:
    [[noreturn]] void fail(const unsigned char* at, std::string_view what, std::string_view detail = {}) const {
        if (run_)
            throw RunAbandoned{};
        failAt(text_, static_cast<std::size_t>(at - begin_), what, detail);
    }

    // Validates one non-ASCII character and steps over it.
    void stepUTF8() {
        const std::size_t n = detail::utf8SequenceLength(p_, end_);
        if (n == 0)
            fail(p_, msg::kInvalidUTF8);
        p_ += n;
    }

    // Checks that [from, to) is valid UTF-8, eight ASCII bytes at a time.
    void validateRange(const unsigned char* from, const unsigned char* to) const {
        while (from < to) {
            if (to - from >= 8) {
                std::uint64_t word;
                std::memcpy(&word, from, 8);
                if ((word & 0x8080808080808080ull) == 0) {
                    from += 8;
                    continue;
                }
            }
            if (*from < 0x80) {
                ++from;
                continue;
            }
            const std::size_t n = detail::utf8SequenceLength(from, to);
            if (n == 0)
                fail(from, msg::kInvalidUTF8);
            from += n;
        }
    }

    // Skips white space and both kinds of comment. It runs before and after every token, so the
    // white space is skipped in place and only a comment costs a call.
    [[gnu::always_inline]] void skipSpace() {
        if (p_ < end_ && (kClass[*p_] & kGap)) {
            p_ = skipClass(p_, end_, kSpace);
            if (end_ - p_ >= 2 && p_[0] == '/' && (p_[1] == '/' || p_[1] == '*'))
                skipGap();
        }
    }

    // Comments are found with memchr: they hold much of a project file's bytes.
    [[gnu::noinline]] void skipGap() {
        for (;;) {
            p_ = skipClass(p_, end_, kSpace);
            if (end_ - p_ < 2 || p_[0] != '/')
                return;
            if (p_[1] == '/') {
                const unsigned char* from = p_ + 2;
                const void* nl = std::memchr(from, '\n', static_cast<std::size_t>(end_ - from));
                const unsigned char* stop = nl ? static_cast<const unsigned char*>(nl) : end_;
                validateRange(from, stop);
                p_ = stop;
            } else if (p_[1] == '*') {
                const unsigned char* open = p_;
                const unsigned char* from = p_ + 2;
                for (;;) {
                    const void* found = std::memchr(from, '*', static_cast<std::size_t>(end_ - from));
                    if (!found) {
                        validateRange(from, end_);
                        fail(open, msg::kUnterminatedComment);
                    }
                    const auto* star = static_cast<const unsigned char*>(found);
                    validateRange(from, star);
                    if (star + 1 < end_ && star[1] == '/') {
                        p_ = star + 2;
                        break;
                    }
                    from = star + 1;
                }
            } else {
                return;
            }
        }
    }

    Node parseValue() {
        switch (*p_) {
        case '{':
            return parseDictionary();
        case '(':
            return parseArray();
        case '<':
            return parseData();
        case '"':
        case '\'':
            return parseQuoted();
        default:
            if (kClass[*p_] & kWord)
                return parseWord();
            failUnexpected();
        }
    }

    [[noreturn]] void failUnexpected() const {
        if (*p_ >= 0x80) {
            const std::size_t n = detail::utf8SequenceLength(p_, end_);
            if (n == 0)
                fail(p_, msg::kInvalidUTF8);
            std::string shown = "'" + std::string(reinterpret_cast<const char*>(p_), n) + "'";
            fail(p_, msg::kUnexpectedCharacter, shown);
        }
        if (*p_ >= 0x20 && *p_ < 0x7F) {
            const char shown[] = {'\'', static_cast<char>(*p_), '\'', '\0'};
            fail(p_, msg::kUnexpectedCharacter, shown);
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const char shown[] = {'0', 'x', kDigits[*p_ >> 4], kDigits[*p_ & 15], '\0'};
        fail(p_, msg::kUnexpectedCharacter, shown);
    }

    Node view(const unsigned char* from, const unsigned char* to) const {
        return Node::string(
            std::string_view(reinterpret_cast<const char*>(from), static_cast<std::size_t>(to - from)));
    }

    Node parseWord() {
        const unsigned char* start = p_;
        p_ = skipClass(p_, end_, kWord);
        return view(start, p_);
    }

    Node parseKey() {
        if (*p_ == '"' || *p_ == '\'')
            return parseQuoted();
        if (kClass[*p_] & kWord)
            return parseWord();
        fail(p_, msg::kExpectedKey);
    }

    // A text without escapes is a view of the bytes between the quotes; only one with escapes is
    // copied, once, into the document.
    Node parseQuoted() {
        const unsigned char* open = p_;
        const unsigned char quote = *p_++;
        const std::uint8_t plain = quote == '"' ? kPlainDQ : kPlainSQ;
        const unsigned char* start = p_;
        for (;;) {
            p_ = skipClass(p_, end_, plain);
            if (p_ == end_)
                fail(open, msg::kUnterminatedString);
            if (*p_ >= 0x80) {
                stepUTF8();
                continue;
            }
            if (*p_ == quote) {
                ++p_;
                return view(start, p_ - 1);
            }
            break; // a backslash
        }
        std::string& out = scratch_.unescaped;
        out.assign(reinterpret_cast<const char*>(start), static_cast<std::size_t>(p_ - start));
        for (;;) {
            // here *p_ is a backslash
            unescapeOne(out, open);
            const unsigned char* run = p_;
            for (;;) {
                p_ = skipClass(p_, end_, plain);
                if (p_ == end_)
                    fail(open, msg::kUnterminatedString);
                if (*p_ >= 0x80) {
                    stepUTF8();
                    continue;
                }
                break;
            }
            out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p_ - run));
            if (*p_ == quote) {
                ++p_;
                return document_->text(out);
            }
        }
    }

    // Reads the escape at p_ (a backslash) into out.
    void unescapeOne(std::string& out, const unsigned char* open) {
        const unsigned char* escape = p_;
        ++p_;
        if (p_ == end_)
            fail(open, msg::kUnterminatedString);
        const unsigned char c = *p_++;
        switch (c) {
        case 'n':
            out.push_back('\n');
            return;
        case 't':
            out.push_back('\t');
            return;
        case 'r':
            out.push_back('\r');
            return;
        case 'a':
            out.push_back('\a');
            return;
        case 'b':
            out.push_back('\b');
            return;
        case 'f':
            out.push_back('\f');
            return;
        case 'v':
            out.push_back('\v');
            return;
        case '\\':
            out.push_back('\\');
            return;
        case '"':
            out.push_back('"');
            return;
        case '\'':
            out.push_back('\'');
            return;
        case '\n':
            out.push_back('\n');
            return; // an escaped line break stays a line break
        case 'U': {
            std::uint32_t unit = readHexUnit(escape);
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                fail(escape, msg::kUnpairedSurrogate);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const unsigned char* second = p_;
                if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'U')
                    fail(escape, msg::kUnpairedSurrogate);
                p_ += 2;
                const std::uint32_t low = readHexUnit(second);
                if (low < 0xDC00 || low > 0xDFFF)
                    fail(escape, msg::kUnpairedSurrogate);
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            detail::appendUTF8(out, unit);
            return;
        }
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            unsigned value = c - '0';
            for (int i = 0; i < 2 && p_ < end_ && *p_ >= '0' && *p_ <= '7'; ++i)
                value = value * 8 + (*p_++ - '0');
            if (value > 0xFF)
                fail(escape, msg::kInvalidEscape);
            if (value < 0x80)
                out.push_back(static_cast<char>(value));
            else
                detail::appendUTF8(out, kNextStepHigh[value - 0x80]);
            return;
        }
        fail(escape, msg::kInvalidEscape);
    }

    // One to four hex digits after "\U".
    std::uint32_t readHexUnit(const unsigned char* escape) {
        std::uint32_t unit = 0;
        int digits = 0;
        while (digits < 4 && p_ < end_ && (kClass[*p_] & kHex)) {
            unit = unit * 16 + static_cast<std::uint32_t>(hexValue(*p_++));
            ++digits;
        }
        if (digits == 0)
            fail(escape, msg::kInvalidEscape);
        return unit;
    }

    Node parseData() {
        const unsigned char* open = p_++;
        Data bytes;
        int high = -1;
        for (;;) {
            if (p_ == end_)
                fail(open, msg::kDataNotClosed);
            const unsigned char c = *p_;
            if (c == '>') {
                if (high >= 0)
                    fail(p_, msg::kOddData);
                ++p_;
                return document_->keep(Value(std::move(bytes)));
            }
            if (kClass[c] & kHex) {
                if (high < 0) {
                    high = hexValue(c);
                } else {
                    bytes.push_back(static_cast<std::uint8_t>(high * 16 + hexValue(c)));
                    high = -1;
                }
            } else if (!(kClass[c] & kSpace)) {
                fail(p_, msg::kInvalidData);
            }
            ++p_;
        }
    }

    void enter(const unsigned char* open) {
        if (++depth_ > kMaxNestingDepth)
            fail(open, msg::kTooDeep);
    }

    // Entries and elements collect on one stack shared by all levels, so each container is
    // allocated once at its final size instead of growing.
    Node parseDictionary() {
        const unsigned char* open = p_++;
        enter(open);
        const std::size_t base = entries_.size();
        Segments<Node::Entry> segments;
        for (;;) {
            skipSpace();
            if (p_ == end_)
                fail(open, msg::kDictionaryNotClosed);
            if (*p_ == '}') {
                ++p_;
                break;
            }
            parseEntry(open);
            segments.spillIfFull(entries_, base);
        }
        --depth_;
        if (!segments.empty())
            return adoptDictionary(segments.gather(entries_, base));
        return takeDictionary(base);
    }

    // A dictionary of the entries, which the document takes over; a later value of a repeated key
    // takes the first one's place.
    Node adoptDictionary(std::vector<Node::Entry>&& entries) {
        const std::size_t kept = foldDuplicateKeys(entries);
        const Node::Entry* data = entries.data();
        document_->adopt(std::move(entries));
        return Node::dictionary(data, kept);
    }

    // One "key = value;" of the dictionary opened at `open`, onto the entry stack.
    void parseEntry(const unsigned char* open) {
        const Node key = parseKey();
        skipSpace();
        if (p_ == end_)
            fail(open, msg::kDictionaryNotClosed);
        if (*p_ != '=')
            fail(p_, msg::kExpectedEquals);
        ++p_;
        skipSpace();
        if (p_ == end_)
            fail(open, msg::kDictionaryNotClosed);
        const bool split =
            split_ && depth_ == 1 && threads_ != 1 && *p_ == '{' && key.text() == split_->key && !run_;
        const Node value = split ? parseSplit() : parseValue();
        skipSpace();
        if (p_ == end_)
            fail(open, msg::kDictionaryNotClosed);
        if (*p_ != ';')
            fail(p_, msg::kExpectedSemicolon);
        ++p_;
        entries_.push_back(Node::Entry{key, value});
    }

    // The entries of one run of a split dictionary: up to the end of the run (its stop, where the
    // next run's first key is), or, for the last run, up to and over the closing brace. A run that
    // reaches its stop inside an entry, or meets the closing brace before its stop, is abandoned.
    void parseRun(const unsigned char* open, bool last) {
        for (;;) {
            if (cancelled_->load(std::memory_order_relaxed))
                throw RunAbandoned{};
            skipSpace();
            if (p_ == end_) {
                if (last)
                    fail(open, msg::kDictionaryNotClosed);
                return;
            }
            if (*p_ == '}') {
                if (!last)
                    throw RunAbandoned{};
                ++p_;
                return;
            }
            parseEntry(open);
        }
    }

    // The dictionary of the entries above `base`, leaving the stack at `base`; a later value of a
    // repeated key takes the first one's place.
    Node takeDictionary(std::size_t base) {
        std::vector<Node::Entry>& stack = scratch_.entries;
        const std::size_t count = stack.size() - base;
        if (count == 0)
            return Node::dictionary(nullptr, 0);
        if (count >= kAdoptItems && base <= count / 4) {
            std::vector<Node::Entry> taken;
            taken.swap(stack);
            stack.assign(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(base));
            Node::Entry* entries = taken.data() + base;
            const std::size_t kept = foldDuplicateKeys(std::span<Node::Entry>(entries, count));
            document_->adopt(std::move(taken));
            return Node::dictionary(entries, kept);
        }
        Node::Entry* entries = document_->allocate<Node::Entry>(count);
        std::memcpy(static_cast<void*>(entries), stack.data() + base, count * sizeof(Node::Entry));
        stack.resize(base);
        return Node::dictionary(entries, foldDuplicateKeys(std::span<Node::Entry>(entries, count)));
    }

    // The dictionary the caller names holds nearly all of the bytes, so it is cut into runs that
    // several threads parse. A run starts where the caller says an entry starts: a line that begins
    // with its indentation and a key. That guess needs no scan of strings and comments because it
    // is checked: the first run starts at the brace, and each run must end exactly where the next
    // starts, which makes the runs together parse as one thread would. A run sees no byte past its
    // stop, so a wrong guess is found as soon as the run reaches it; then every run stops, what they
    // made is dropped, and the dictionary is parsed again on this thread, so that the result and
    // the error are the same.
    Node parseSplit() {
        const unsigned char* open = p_;
        const std::size_t threads = threads_ == 0 ? concurrency::hardwareThreads() : threads_;
        const std::size_t bytes = static_cast<std::size_t>(end_ - open);
        const std::size_t runs = std::min(4 * threads, bytes / kMinRunBytes);
        std::vector<const unsigned char*> starts{open + 1};
        for (std::size_t i = 1; i < runs; ++i) {
            const unsigned char* guess = std::max(open + i * (bytes / runs), starts.back() + 1);
            const unsigned char* start = entryLineAfter(guess);
            if (!start)
                break;
            starts.push_back(start);
        }
        if (starts.size() < 2)
            return parseDictionary();

        struct Run {
            Document document;
            std::vector<Node::Entry> entries;
        };
        std::vector<Run> parts(starts.size());
        std::atomic<bool> abandoned{false};
        const unsigned char* after = nullptr;
        concurrency::concurrentWalk(
            starts.size(),
            [&](std::size_t i) {
                if (abandoned.load(std::memory_order_relaxed))
                    return;
                const bool last = i + 1 == starts.size();
                try {
                    TextParser run(text_, parts[i].document);
                    run.run_ = true;
                    run.cancelled_ = &abandoned;
                    run.p_ = starts[i];
                    if (!last)
                        run.end_ = starts[i + 1];
                    run.depth_ = depth_ + 1;
                    run.parseRun(open, last);
                    parts[i].entries.assign(run.entries_.begin(), run.entries_.end());
                    if (last)
                        after = run.p_;
                } catch (const RunAbandoned&) {
                    abandoned.store(true, std::memory_order_relaxed);
                    parts[i] = Run();
                }
            },
            threads);
        if (abandoned.load()) {
            parts = std::vector<Run>();
            p_ = open;
            return parseDictionary();
        }
        std::size_t total = 0;
        for (const Run& part : parts)
            total += part.entries.size();
        std::vector<Node::Entry> entries;
        entries.reserve(total);
        for (Run& part : parts) {
            entries.insert(entries.end(), part.entries.begin(), part.entries.end());
            part.entries = std::vector<Node::Entry>();
            document_->absorb(std::move(part.document));
        }
        p_ = after;
        return adoptDictionary(std::move(entries));
    }

    // The key after the first line break at or after `from` that the entry indentation and a key
    // follow; null if none.
    const unsigned char* entryLineAfter(const unsigned char* from) const {
        const std::string_view indent = split_->entryIndent;
        const std::size_t prefix = 1 + indent.size();
        while (static_cast<std::size_t>(end_ - from) > prefix) {
            const void* nl = std::memchr(from, '\n', static_cast<std::size_t>(end_ - from) - prefix);
            if (!nl)
                return nullptr;
            const auto* line = static_cast<const unsigned char*>(nl);
            const unsigned char* key = line + prefix;
            if (std::memcmp(line + 1, indent.data(), indent.size()) == 0 && *key != '/' &&
                ((kClass[*key] & kWord) || *key == '"' || *key == '\''))
                return key;
            from = line + 1;
        }
        return nullptr;
    }

    Node parseArray() {
        const unsigned char* open = p_++;
        enter(open);
        std::vector<Node>& stack = scratch_.elements;
        const std::size_t base = stack.size();
        Segments<Node> segments;
        for (;;) {
            skipSpace();
            if (p_ == end_)
                fail(open, msg::kArrayNotClosed);
            if (*p_ == ')') {
                ++p_;
                break;
            }
            stack.push_back(parseValue());
            segments.spillIfFull(stack, base);
            skipSpace();
            if (p_ == end_)
                fail(open, msg::kArrayNotClosed);
            if (*p_ == ',') {
                ++p_;
            } else if (*p_ != ')') {
                fail(p_, msg::kExpectedCommaOrParen);
            }
        }
        --depth_;
        if (!segments.empty()) {
            std::vector<Node> all = segments.gather(stack, base);
            const Node* elements = all.data();
            const std::size_t count = all.size();
            document_->adopt(std::move(all));
            return Node::array(elements, count);
        }
        const std::size_t count = stack.size() - base;
        if (count == 0)
            return Node::array(nullptr, 0);
        if (count >= kAdoptItems && base <= count / 4) {
            std::vector<Node> taken;
            taken.swap(stack);
            stack.assign(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(base));
            const Node* elements = taken.data() + base;
            document_->adopt(std::move(taken));
            return Node::array(elements, count);
        }
        const Node* elements = document_->copy(std::span<const Node>(stack.data() + base, count));
        stack.resize(base);
        return Node::array(elements, count);
    }

    std::string_view text_;
    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
    std::size_t depth_ = 0;
    std::size_t threads_;
    std::optional<SplitDictionary> split_;
    Document* document_;
    bool run_ = false; ///< a run of a split dictionary: errors abandon it
    const std::atomic<bool>* cancelled_ = nullptr;
    Scratch scratch_;
    Scratch* keptScratch_ = nullptr;
    std::vector<Node::Entry>& entries_ = scratch_.entries;
};

} // namespace

Document parseTextDocument(std::string_view bytes, const ParseOptions& options) {
    Document document;
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
        throw ParseError(std::string(msg::kTooLarge), 0, 0, 0);
    TextParser parser(bytes, document, options);
    document.setRoot(parser.parseRoot());
    return document;
}

Value parseText(std::string_view bytes, const ParseOptions& options) {
    return parseTextDocument(bytes, options).root().toValue();
}

} // namespace plist
