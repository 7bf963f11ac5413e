// Hexadecimal colour text, the conversion from Display P3 to standard RGB, and random colours.
#include "index/support/color.h"

#include "index/support/text.h"

#include <QChar>
#include <QList>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace orvanta {

namespace {

// The standard RGB transfer curve, which Display P3 shares; mirrored for negative components.
double toLinear(double v) {
    const double a = std::fabs(v);
    const double l = a <= 0.04045 ? a / 12.92 : std::pow((a + 0.055) / 1.055, 2.4);
    return std::copysign(l, v);
}

double fromLinear(double v) {
    const double a = std::fabs(v);
    const double e = a <= 0.0031308 ? a * 12.92 : 1.055 * std::pow(a, 1 / 2.4) - 0.055;
    return std::copysign(e, v);
}

int byteOf(double component) {
    const long rounded = std::lround(component * 255);
    return static_cast<int>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

} // namespace

Color Color::fromHex(std::string_view text) {
    // Letters and digits are judged over whole Unicode characters, as the platform does.
    const QList<uint> all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    qsizetype begin = 0;
    qsizetype end = all.size();
    while (begin < end && !QChar::isLetterOrNumber(all[begin]))
        ++begin;
    while (end > begin && !QChar::isLetterOrNumber(all[end - 1]))
        --end;

    // Read as the platform's scanner reads a hexadecimal number: an optional "0x", then digits up
    // to the first other character; a number beyond 32 bits reads as the largest one.
    qsizetype i = begin;
    auto hexDigit = [&](qsizetype at) -> int {
        if (at >= end)
            return -1;
        const uint c = all[at];
        return c >= '0' && c <= '9'   ? int(c - '0')
               : c >= 'a' && c <= 'f' ? int(c - 'a' + 10)
               : c >= 'A' && c <= 'F' ? int(c - 'A' + 10)
                                      : -1;
    };
    if (i + 1 < end && all[i] == '0' && (all[i + 1] == 'x' || all[i + 1] == 'X') && hexDigit(i + 2) >= 0)
        i += 2;
    std::uint64_t value = 0;
    for (int d; (d = hexDigit(i)) >= 0; ++i)
        value = std::min<std::uint64_t>(value * 16 + static_cast<std::uint64_t>(d), 0xFFFFFFFFu);

    const QList<uint> trimmed = all.mid(begin, end - begin);
    const std::string kept = QString::fromUcs4(reinterpret_cast<const char32_t*>(trimmed.constData()), trimmed.size()).toStdString();
    const int length = characterCount(kept);
    std::uint64_t a = 255, r = 0, g = 0, b = 0;
    if (length == 8) {
        a = value >> 24, r = (value >> 16) & 0xFF, g = (value >> 8) & 0xFF, b = value & 0xFF;
    } else if (length == 6) {
        r = value >> 16, g = (value >> 8) & 0xFF, b = value & 0xFF;
    } else if (length == 3) {
        r = ((value >> 8) & 0xF) * 17, g = ((value >> 4) & 0xF) * 17, b = (value & 0xF) * 17;
    }
    return Color{r / 255.0, g / 255.0, b / 255.0, a / 255.0, ColorSpace::displayP3};
}

Color Color::inSRGB() const {
    if (space != ColorSpace::displayP3)
        return *this;
    // Display P3 and standard RGB share the white point and the curve; only the primaries differ.
    const double r = toLinear(red), g = toLinear(green), b = toLinear(blue);
    const double sr = 1.2249401 * r - 0.2249404 * g;
    const double sg = -0.0420569 * r + 1.0420571 * g;
    const double sb = -0.0196376 * r - 0.0786361 * g + 1.0982735 * b;
    return Color{fromLinear(sr), fromLinear(sg), fromLinear(sb), alpha, ColorSpace::sRGB};
}

std::string Color::hexString() const {
    if (space == ColorSpace::none)
        return "FFFFFF";
    const Color c = inSRGB();
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byteOf(c.red), byteOf(c.green), byteOf(c.blue));
    return text;
}

Color Color::random() {
    static thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<int> byte(0, 255);
    const int r = byte(engine), g = byte(engine), b = byte(engine);
    return Color{r / 255.0, g / 255.0, b / 255.0, 1, ColorSpace::sRGB};
}

} // namespace orvanta
