// The rows the details tables of the main window and of the preview are made of: plain text
// cells, a picture with a name, the platforms column, and the package row's layout.
#pragma once

#include "index/support/image.h"

#include <optional>
#include <string>

class QLabel;
class QPushButton;
class QStandardItem;
class QWidget;

namespace orvanta::ui {

/// The side of a row's picture.
inline constexpr int kTableIconSide = 16;

/// A cell showing `text` on one line (`widgets::oneLine`) that cannot be edited or selected. The
/// cells below are such cells too.
QStandardItem* tableTextItem(const std::string& text);
/// A cell with the picture of `image` before `text`; a row without a picture gets an empty one of
/// the same size, so its text stays in line with the others.
QStandardItem* tableIconItem(const std::optional<ImageReference>& image, const std::string& text);
/// The platforms column: grey, aligned to the trailing edge, the whole text in its tool tip.
QStandardItem* tablePlatformsItem(const std::string& platforms);

/// Lays out a package row in `cell`: `picture` (none when null), the name above the smaller grey
/// repository text, and a flat "Open Repository" button, which is returned. `verticalMargin` is
/// the room above and below the row's content.
QPushButton* layOutPackageCell(QWidget& cell, QLabel* nameLabel, QLabel* repositoryLabel,
                               const ImageReference* picture, int verticalMargin);

} // namespace orvanta::ui
