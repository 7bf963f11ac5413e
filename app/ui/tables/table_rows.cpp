// Building the details tables' cells and the package row.
#include "app/ui/tables/table_rows.h"

#include "app/ui/images.h"
#include "app/ui/plain_text.h"
#include "platform/widgets/one_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItem>
#include <QVBoxLayout>

namespace orvanta::ui {

QStandardItem* tableTextItem(const std::string& text) {
    // `widgets::oneLine` writes control characters as escapes, so a cell never spans lines. For
    // example, the tests expect "a\tb" to become "a\x09b".
    auto* item = new QStandardItem(widgets::oneLine(text));
    item->setEditable(false);
    // Cells refuse selection on their own as well, in addition to the view refusing every
    // selection command.
    item->setSelectable(false);
    return item;
}

QStandardItem* tableIconItem(const std::optional<ImageReference>& image, const std::string& text) {
    QStandardItem* item = tableTextItem(text);
    // When there is no image, or `pixmap` comes back null, a transparent square of the same side
    // is used instead below.
    QPixmap picture = image ? pixmap(*image, QSize(kTableIconSide, kTableIconSide)) : QPixmap();
    if (picture.isNull()) {
        // A row without a picture keeps its text in line with the others.
        picture = QPixmap(kTableIconSide, kTableIconSide);
        picture.fill(Qt::transparent);
    }
    item->setIcon(QIcon(picture));
    return item;
}

QStandardItem* tablePlatformsItem(const std::string& platforms) {
    QStandardItem* item = tableTextItem(platforms);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setForeground(QColor(128, 128, 128));
    // The column gives way to the names and may be cut; its tip keeps the whole list.
    item->setToolTip(plainToolTip(item->text()));
    return item;
}

QPushButton* layOutPackageCell(QWidget& cell, QLabel* nameLabel, QLabel* repositoryLabel,
                               const ImageReference* picture, int verticalMargin) {
    auto* layout = new QHBoxLayout(&cell);
    // The margin of 4 on each side puts the name at x = 4 without a picture. With a picture it
    // starts at 4 + 16 + 4 plus the layout's spacing.
    layout->setContentsMargins(4, verticalMargin, 4, verticalMargin);
    if (picture != nullptr) {
        auto* view = new QLabel(&cell);
        view->setPixmap(pixmap(*picture, QSize(kTableIconSide, kTableIconSide)));
        // The fixed width of the side plus 4 leaves a 4-pixel gap between the picture and the
        // name.
        view->setFixedWidth(kTableIconSide + 4);
        layout->addWidget(view);
    }
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    QFont small = repositoryLabel->font();
    // Scaling by 0.85 turns a 12 pt font into 10.2 pt, so the repository text is always smaller
    // than the name.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    repositoryLabel->setFont(small);
    QPalette palette = repositoryLabel->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 128, 128));
    repositoryLabel->setPalette(palette);
    labels->addWidget(nameLabel);
    labels->addWidget(repositoryLabel);
    // Stretch 1 gives the labels all the width left between the fixed picture and the 28-pixel
    // button.
    layout->addLayout(labels, 1);
    auto* button = new QPushButton(QStringLiteral("\u2197"), &cell);
    button->setFlat(true);
    button->setFixedWidth(28);
    button->setToolTip(QStringLiteral("Open Repository"));
    layout->addWidget(button);
    return button;
}

} // namespace orvanta::ui
