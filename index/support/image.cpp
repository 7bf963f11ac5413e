// Image references, tinting pixels through a mask, and the fixed application icons.
#include "index/support/image.h"

#include <cmath>

namespace orvanta {

// The result keeps this reference's tint and drops the other's. Its sources come first, duplicates
// are not removed, so a.orElse(b) tries all of a's sources before any of b's.
ImageReference ImageReference::orElse(const ImageReference& other) const {
    ImageReference joined = *this;
    joined.sources_.insert(joined.sources_.end(), other.sources_.begin(), other.sources_.end());
    return joined;
}

// Replaces any tint set earlier, while the sources stay as they are.
ImageReference ImageReference::tinted(const Color& color) const {
    ImageReference painted = *this;
    painted.tint_ = color;
    return painted;
}

void tintPremultipliedPixels(std::uint32_t* pixels, std::size_t count, const Color& color) {
    const Color c = color.inSRGB();
    // Display P3 colours outside the standard gamut can convert to components beyond 0-1, so each
    // is clamped before it is used.
    auto unit = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
    const double r = unit(c.red), g = unit(c.green), b = unit(c.blue), a = unit(c.alpha);
    for (std::size_t i = 0; i < count; ++i) {
        // The fill's coverage is the mask's alpha; premultiplied, every channel scales by it.
        const double coverage = a * static_cast<double>(pixels[i] >> 24) / 255.0;
        // The pixel's own colour is discarded and only its alpha survives, as coverage. For colour
        // (1, 0.5, 0) and pixel alpha 0x80, coverage is 128/255: alpha 0x80, red 0x80, green
        // round(64) = 0x40, giving 0x80804000.
        auto channel = [coverage](double v) {
            return static_cast<std::uint32_t>(std::lround(v * coverage * 255));
        };
        pixels[i] = channel(1) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
    }
}

// Each icon is a function-local static, built once on the first call and returned at the same
// address afterwards.
const ImageReference& appStoreIcon() {
    static const ImageReference icon = ImageReference::applicationIcon("com.apple.AppStore");
    return icon;
}

const ImageReference& finderIcon() {
    static const ImageReference icon = ImageReference::applicationIcon("com.apple.Finder");
    return icon;
}

const ImageReference& xcodeIcon() {
    static const ImageReference icon = ImageReference::applicationIcon("com.apple.dt.Xcode");
    return icon;
}

const ImageReference& ignoreListIcon() {
    static const ImageReference icon = ImageReference::named("ignore list");
    return icon;
}

} // namespace orvanta
