// Reader of binary property lists ("bplist00"), bounds-checked at every read.
#include "platform/plist/reader.h"
#include "platform/plist/reader_support.h"

#include <cstring>
#include <limits>

namespace plist {

namespace {

namespace msg = detail::msg;

// The header is the 8-byte "bplist00" checked by parseBinary; the trailer is the file's last 32
// bytes.
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;
/// The bytes the values of a file may take in memory, per byte of the file, and in any case.
constexpr std::size_t kExpansion = 10;
// This fixed 1 MiB allowance gives small files room beyond ten times their size.
constexpr std::size_t kSmallFileBudget = std::size_t(1) << 20;

class BinaryReader {
public:
    explicit BinaryReader(std::string_view bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

    // Trailer bytes 6 and 7 hold the offset and reference widths. Bytes 8, 16 and 24 start the
    // big-endian 64-bit object count, top object and offset-table position. At least one byte
    // beyond header and trailer is needed for any object.
    Value read() {
        if (size_ < kHeaderSize + kTrailerSize + 1)
            fail(size_, msg::kBinTooShort);
        const std::size_t trailer = size_ - kTrailerSize;
        offsetSize_ = data_[trailer + 6];
        refSize_ = data_[trailer + 7];
        const std::uint64_t objectCount = readBE(trailer + 8, 8);
        const std::uint64_t topObject = readBE(trailer + 16, 8);
        const std::uint64_t tableOffset = readBE(trailer + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8)
            fail(trailer + 6, msg::kBinBadTrailer);
        if (objectCount == 0 || topObject >= objectCount)
            fail(trailer + 8, msg::kBinBadTrailer);
        // The offset table must lie between the header and the trailer, without overflow.
        if (tableOffset < kHeaderSize + 1 || tableOffset > trailer)
            fail(trailer + 24, msg::kBinBadTrailer);
        // Dividing avoids overflow in objectCount * offsetSize_. For example, 40 bytes of table
        // with 2-byte offsets allow at most 20 objects.
        if (objectCount > (trailer - tableOffset) / offsetSize_)
            fail(trailer + 8, msg::kBinBadTrailer);
        // References narrower than the object count cannot reach every object.
        if (refSize_ < 8 && objectCount > (std::uint64_t(1) << (8 * refSize_)))
            fail(trailer + 7, msg::kBinBadTrailer);
        // After the checks above, both values are below size_, so the casts lose nothing.
        objectCount_ = static_cast<std::size_t>(objectCount);
        tableOffset_ = static_cast<std::size_t>(tableOffset);
        onPath_.assign(objectCount_, false);
        // Shared objects are copied at every reference, so a small file can spell an enormous tree.
        // The budget bounds the bytes the values take: real project files, written with every
        // equal text shared, take 4.4 to 8.8 times their size.
        budget_ = kExpansion * size_ + kSmallFileBudget;
        return readObject(static_cast<std::size_t>(topObject), 0);
    }

private:
    // Every failure throws ParseError with the byte offset, both in the message and as the last
    // argument; line and column are 0.
    [[noreturn]] void fail(std::size_t offset, std::string_view what) const {
        std::string message(what);
        message += " at offset " + std::to_string(offset);
        throw ParseError(std::move(message), 0, 0, offset);
    }

    // Big-endian read of `width` bytes. Callers check the range first with need() or the trailer
    // checks.
    std::uint64_t readBE(std::size_t at, std::size_t width) const {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v = (v << 8) | data_[at + i];
        return v;
    }

    // Objects lie in [header, offset table).
    void need(std::size_t at, std::size_t length, std::size_t reportAt) const {
        // Compares length with the room left instead of summing at + length, so huge counts cannot
        // wrap around.
        if (at > tableOffset_ || length > tableOffset_ - at)
            fail(reportAt, msg::kBinTruncated);
    }

    /// Takes `count` items of `bytes` each from the budget.
    void spend(std::size_t count, std::size_t bytes, std::size_t at) {
        // The division form keeps count * bytes from overflowing.
        if (count > budget_ / bytes)
            fail(at, msg::kBinTooLarge);
        budget_ -= count * bytes;
    }

    std::size_t offsetOf(std::size_t object) const {
        const std::size_t entry = tableOffset_ + object * offsetSize_;
        const std::uint64_t offset = readBE(entry, offsetSize_);
        if (offset < kHeaderSize || offset >= tableOffset_)
            fail(entry, msg::kBinBadOffset);
        return static_cast<std::size_t>(offset);
    }

    // A reference must name an existing object index.
    std::size_t readRef(std::size_t at) const {
        const std::uint64_t ref = readBE(at, refSize_);
        if (ref >= objectCount_)
            fail(at, msg::kBinBadRef);
        return static_cast<std::size_t>(ref);
    }

    // The element count of a marker: its low nibble, or a following integer when the nibble is 0xF.
    // Moves `at` past the count.
    std::size_t readCount(std::uint8_t marker, std::size_t& at) const {
        // For example, marker 0x55 gives 5. Marker 0x5F followed by 0x11 0x01 0x2C gives width 2
        // and count 300, and moves `at` past those 3 bytes.
        const std::size_t nibble = marker & 0x0F;
        if (nibble != 0x0F)
            return nibble;
        need(at, 1, at);
        const std::uint8_t intMarker = data_[at];
        // The count must be an integer marker 0x10–0x13, that is 1, 2, 4 or 8 bytes.
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3)
            fail(at, msg::kBinBadCount);
        const std::size_t width = std::size_t(1) << (intMarker & 0x0F);
        need(at + 1, width, at);
        const std::uint64_t count = readBE(at + 1, width);
        if (width == 8 && count > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            fail(at, msg::kBinBadCount);
        at += 1 + width;
        return static_cast<std::size_t>(count);
    }

    // The marker's high nibble picks the kind and the low nibble gives a width or count. Depth
    // grows only on entering an array or dictionary.
    Value readObject(std::size_t object, std::size_t depth) {
        const std::size_t start = offsetOf(object);
        std::size_t at = start + 1;
        const std::uint8_t marker = data_[start];
        switch (marker >> 4) {
        case 0x0:
            if (marker == 0x08)
                return Value(false);
            if (marker == 0x09)
                return Value(true);
            // fail never returns, so this case does not fall into the next.
            fail(start, msg::kBinBadMarker);
        case 0x1:
            return readInteger(marker, at, start);
        case 0x2: {
            // Only 4- and 8-byte reals (markers 0x22 and 0x23) are accepted.
            const std::size_t width = std::size_t(1) << (marker & 0x0F);
            if (width != 4 && width != 8)
                fail(start, msg::kBinBadMarker);
            need(at, width, start);
            return Value(readFloat(at, width));
        }
        case 0x3: {
            if (marker != 0x33)
                fail(start, msg::kBinBadMarker);
            need(at, 8, start);
            return Value(Date{readFloat(at, 8)});
        }
        case 0x4: {
            const std::size_t count = readCount(marker, at);
            // Data copies its count bytes; need() has checked they lie before the offset table.
            need(at, count, start);
            spend(count, 1, start);
            return Value(Data(data_ + at, data_ + at + count));
        }
        case 0x5: {
            const std::size_t count = readCount(marker, at);
            need(at, count, start);
            spend(count, 1, start);
            for (std::size_t i = 0; i < count; ++i) {
                // Only ASCII passes. Valid UTF-8 beyond ASCII is reported as a bad string, and
                // anything else as invalid UTF-8.
                if (data_[at + i] < 0x80)
                    continue;
                // Text that is no UTF-8 is refused as every format refuses it; UTF-8 beyond ASCII
                // is still no ASCII, which is all this kind of string may hold.
                const bool utf8 = detail::utf8SequenceLength(data_ + at + i, data_ + at + count) != 0;
                fail(at + i, utf8 ? msg::kBinBadString : msg::kInvalidUTF8);
            }
            return Value(std::string(reinterpret_cast<const char*>(data_ + at), count));
        }
        case 0x6: {
            const std::size_t count = readCount(marker, at);
            // Bounding count first keeps count * 2 from overflowing in need().
            if (count > tableOffset_ / 2)
                fail(start, msg::kBinTruncated);
            need(at, count * 2, start);
            spend(count, 3, start); // a unit becomes at most three bytes of UTF-8
            return Value(readUTF16(at, count, start));
        }
        case 0xA:
            return readArray(object, marker, at, start, depth + 1);
        case 0xD:
            return readDictionary(object, marker, at, start, depth + 1);
        default:
            fail(start, msg::kBinBadMarker);
        }
    }

    // Widths 1, 2 and 4 read as unsigned, so they are never negative. Width 8 is taken as two's
    // complement. With 16 bytes, a zero high half keeps the low half and sets the flag when it
    // exceeds INT64_MAX; for example, low 2^63 sets the flag.
    Value readInteger(std::uint8_t marker, std::size_t at, std::size_t start) const {
        const std::size_t width = std::size_t(1) << (marker & 0x0F);
        if (width > 16)
            fail(start, msg::kBinBadMarker);
        need(at, width, start);
        if (width < 8)
            return Value(Integer{static_cast<std::int64_t>(readBE(at, width)), false});
        if (width == 8)
            return Value(Integer{static_cast<std::int64_t>(readBE(at, 8)), false});
        const std::uint64_t high = readBE(at, 8);
        const std::uint64_t low = readBE(at + 8, 8);
        if (high == 0) {
            const bool above = low > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            return Value(Integer{static_cast<std::int64_t>(low), above});
        }
        // A negative number written in 128 bits still fits when the high half only extends its sign.
        if (high == std::numeric_limits<std::uint64_t>::max() && (low >> 63) == 1)
            return Value(Integer{static_cast<std::int64_t>(low), false});
        fail(start, msg::kBinBadInteger);
    }

    // The big-endian bits are copied with memcpy into a float or double of the same size and
    // reinterpreted.
    double readFloat(std::size_t at, std::size_t width) const {
        if (width == 4) {
            const auto bits = static_cast<std::uint32_t>(readBE(at, 4));
            float f;
            std::memcpy(&f, &bits, 4);
            return static_cast<double>(f);
        }
        const std::uint64_t bits = readBE(at, 8);
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // Big-endian UTF-16: a high surrogate followed by a low one forms one code point (D83D DE00
    // gives U+1F600). Any unpaired surrogate fails.
    std::string readUTF16(std::size_t at, std::size_t count, std::size_t start) const {
        std::string out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t unit = static_cast<std::uint32_t>(readBE(at + 2 * i, 2));
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
                const auto low = static_cast<std::uint32_t>(readBE(at + 2 * (i + 1), 2));
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    detail::appendUTF8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (unit >= 0xD800 && unit <= 0xDFFF)
                fail(start, msg::kBinBadString);
            detail::appendUTF8(out, unit);
        }
        return out;
    }

    // onPath_ marks only the containers on the current path. A container reached from its own
    // descendant is a cycle, while one object shared by siblings is allowed and copied each time,
    // which the budget bounds.
    void enter(std::size_t object, std::size_t start, std::size_t depth) {
        if (depth > kMaxNestingDepth)
            fail(start, msg::kTooDeep);
        if (onPath_[object])
            fail(start, msg::kBinCycle);
        onPath_[object] = true;
    }

    Value readArray(std::size_t object, std::uint8_t marker, std::size_t at, std::size_t start,
                    std::size_t depth) {
        const std::size_t count = readCount(marker, at);
        // Bounding count first keeps count * refSize_ from overflowing.
        if (count > tableOffset_ / refSize_)
            fail(start, msg::kBinTruncated);
        need(at, count * refSize_, start);
        enter(object, start, depth);
        // The budget is charged before any child is read, so a huge count fails before memory is
        // reserved.
        spend(count, sizeof(Value), start);
        Array array;
        array.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            array.push_back(readObject(readRef(at + i * refSize_), depth));
        onPath_[object] = false;
        return Value(std::move(array));
    }

    Value readDictionary(std::size_t object, std::uint8_t marker, std::size_t at, std::size_t start,
                         std::size_t depth) {
        const std::size_t count = readCount(marker, at);
        if (count > tableOffset_ / (2 * refSize_))
            fail(start, msg::kBinTruncated);
        need(at, count * 2 * refSize_, start);
        enter(object, start, depth);
        spend(count, sizeof(Dictionary::Entry), start);
        Dictionary dict;
        dict.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t keyAt = at + i * refSize_;
            // The first count references are keys and the next count are values. Each key must
            // read as a string.
            Value key = readObject(readRef(keyAt), depth);
            std::string* text = key.asString();
            if (!text)
                fail(keyAt, msg::kBinKeyNotString);
            dict.appendUnchecked(std::move(*text), readObject(readRef(at + (count + i) * refSize_), depth));
        }
        // Entries are appended without checking for repeats, then Dictionary resolves duplicate
        // keys once at the end.
        dict.removeDuplicateKeys();
        // The mark is cleared after the children are read, so later siblings may reference this
        // same container again.
        onPath_[object] = false;
        return Value(std::move(dict));
    }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offsetSize_ = 0;
    std::size_t refSize_ = 0;
    std::size_t objectCount_ = 0;
    std::size_t tableOffset_ = 0;
    std::size_t budget_ = 0;
    std::vector<bool> onPath_; // containers being read, to find cycles
};

} // namespace

// On input shorter than 8 bytes, substr returns a shorter view, which fails the comparison.
Value parseBinary(std::string_view bytes) {
    if (bytes.substr(0, 8) != "bplist00")
        throw ParseError("Not a binary property list at offset 0", 0, 0, 0);
    return BinaryReader(bytes).read();
}

} // namespace plist
