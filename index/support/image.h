// Images as references the window layer resolves: where an image comes from (a named resource, an
// image file, the icon of a file, of a file type or of an application), what to try when it does
// not resolve, and an optional tint. The index itself never loads pixels.
#pragma once

#include "index/support/color.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

struct ImageSource {
    enum class Kind {
        named,           ///< an image resource of the application, by name
        file,            ///< the image in a file, when the file holds one
        fileIcon,        ///< the desktop's icon of the file or folder at a path
        fileTypeIcon,    ///< the desktop's icon of a file type, by extension
        applicationIcon, ///< the icon of the application with a bundle identifier
    };
    Kind kind;
    std::string value;

    friend bool operator==(const ImageSource&, const ImageSource&) = default;
};

/// One image: the first of its sources that gives an image when resolved, then tinted when a tint
/// is set. A reference whose sources all fail resolves to no image.
class ImageReference {
public:
    static ImageReference named(std::string name) {
        return ImageReference({ImageSource::Kind::named, std::move(name)});
    }
    static ImageReference file(std::string path) {
        return ImageReference({ImageSource::Kind::file, std::move(path)});
    }
    static ImageReference fileIcon(std::string path) {
        return ImageReference({ImageSource::Kind::fileIcon, std::move(path)});
    }
    static ImageReference fileTypeIcon(std::string extension) {
        return ImageReference({ImageSource::Kind::fileTypeIcon, std::move(extension)});
    }
    static ImageReference applicationIcon(std::string bundleIdentifier) {
        return ImageReference({ImageSource::Kind::applicationIcon, std::move(bundleIdentifier)});
    }

    /// This reference, and where its sources give no image, the other's sources.
    ImageReference orElse(const ImageReference& other) const;
    /// A new image of the same size in which every pixel this image covers is painted in the
    /// colour, with this image's transparency as mask. Where the image has no pixels to use as a
    /// mask, the resolved image is this one untinted.
    ImageReference tinted(const Color& color) const;

    const std::vector<ImageSource>& sources() const { return sources_; }
    const std::optional<Color>& tint() const { return tint_; }

    friend bool operator==(const ImageReference&, const ImageReference&) = default;

private:
    explicit ImageReference(ImageSource source) : sources_{std::move(source)} {}

    std::vector<ImageSource> sources_;
    std::optional<Color> tint_;
};

/// Paints a tint through pixels as a mask, in place: 32-bit premultiplied ARGB pixels (alpha in the
/// top byte) take the colour, in the standard RGB space, at its alpha times the pixel's alpha.
void tintPremultipliedPixels(std::uint32_t* pixels, std::size_t count, const Color& color);

/// The icons of the App Store, the Finder and Xcode ("com.apple.AppStore", "com.apple.Finder",
/// "com.apple.dt.Xcode"), and the image named "ignore list"; each made once per process.
const ImageReference& appStoreIcon();
const ImageReference& finderIcon();
const ImageReference& xcodeIcon();
const ImageReference& ignoreListIcon();

} // namespace orvanta
