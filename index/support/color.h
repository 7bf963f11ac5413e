// Colours as components in a colour space: tag colours read from and written as hexadecimal text,
// and random colours for new tags. The window layer turns them into its own colours.
#pragma once

#include <string>
#include <string_view>

namespace orvanta {

enum class ColorSpace {
    /// The wide-gamut space hexadecimal text is read into.
    displayP3,
    /// The standard RGB space, which the desktop draws in; also the calibrated RGB space that
    /// hexadecimal text is written from.
    sRGB,
    /// A colour with no RGB form (a pattern, or no colour at all).
    none,
};

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    ColorSpace space = ColorSpace::sRGB;

    /// Reads hexadecimal text; never fails. Characters other than letters and digits are trimmed
    /// from both ends (so "#" goes), then the text is read as a hexadecimal number (0 when it does
    /// not start with a digit) and its length decides: 8 digits AARRGGBB, 6 RRGGBB, 3 RGB (each
    /// digit times 17), anything else opaque black. The colour is in Display P3.
    static Color fromHex(std::string_view text);

    /// "#" and six upper-case hexadecimal digits of the colour in the standard RGB space (each
    /// component times 255, rounded half away from zero, kept within 0-255); "FFFFFF" (without "#")
    /// for a colour with no RGB form. A colour read from text need not give the same digits back,
    /// since reading yields Display P3.
    std::string hexString() const;

    /// An opaque colour of three random bytes in the standard RGB space.
    static Color random();

    /// The same colour in the standard RGB space (components may leave 0-1 for Display P3 colours
    /// outside its gamut); a colour with no RGB form stays as it is.
    Color inSRGB() const;

    friend bool operator==(const Color&, const Color&) = default;
};

} // namespace orvanta
