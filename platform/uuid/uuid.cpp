// Random identifiers from a per-thread generator, so that threads never contend for a lock.
#include "platform/uuid/uuid.h"

#include <array>
#include <cstdint>
#include <random>

namespace uuid {

namespace {

std::mt19937_64& generator() {
    // Each thread builds its own engine on first use, seeded with 256 bits from random_device, so
    // threads share no state and need no lock.
    thread_local std::mt19937_64 engine = [] {
        std::random_device device;
        std::array<std::uint32_t, 8> seed{};
        for (auto& word : seed)
            word = device();
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    return engine;
}

} // namespace

std::string uuidString() {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::mt19937_64& engine = generator();
    std::uint8_t bytes[16];
    // Two 64-bit draws fill the 16 bytes, lowest byte first.
    for (int half = 0; half < 2; ++half) {
        const std::uint64_t word = engine();
        for (int i = 0; i < 8; ++i)
            bytes[8 * half + i] = static_cast<std::uint8_t>(word >> (8 * i));
    }
    // Keeps the low nibble and sets the high one to 4, so the third group starts with "4"; for
    // example, 0xA7 becomes 0x47.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B; for example, 0xF3
    // becomes 0xB3.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, which is 36
        // characters, as reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

std::string randomAlphanumeric(std::size_t length) {
    static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The range 0..61 covers the 62 characters and never reaches the literal's terminating NUL at
    // index 62.
    std::uniform_int_distribution<int> pick(0, 61);
    std::mt19937_64& engine = generator();
    std::string out(length, '\0');
    for (char& c : out)
        c = kAlphabet[pick(engine)];
    return out;
}

} // namespace uuid
