// The window layer's pictures: the index's image references resolved to Qt images, and the
// application's own drawn images. Needs no icon theme, so it draws the same on every desktop.
#pragma once

#include "index/support/color.h"
#include "index/support/image.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

#include <string>
#include <vector>

namespace orvanta::ui {

/// The names of the application's own images, as `ImageReference::named` takes them.
const std::vector<std::string>& namedImageNames();
/// The file types that have a drawn icon of their own ("xcodeproj", "swift", ...); any other type
/// shows the plain document.
const std::vector<std::string>& drawnFileTypes();

/// The reference as an icon that draws at any size: the first source that gives an image, tinted
/// when the reference says so. A null icon when no source gives one (an unknown name, an image
/// file that cannot be read). File, file-type and application icons always give one: a type or
/// an application without a drawn icon of its own shows a generic one.
QIcon icon(const ImageReference& reference);
/// The reference drawn at `size` pixels; a null image when the reference gives none.
QImage image(const ImageReference& reference, QSize size);
QPixmap pixmap(const ImageReference& reference, QSize size);

/// The application's image of that name (untinted); a null icon when there is none.
QIcon namedIcon(const std::string& name);

/// The colour in the standard RGB space the screen draws in; a colour without an RGB form is black.
QColor qColor(const Color& color);

} // namespace orvanta::ui
