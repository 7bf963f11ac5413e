// The gallery: every drawn image at two sizes, the file-type and application pictures, tag dots
// in the tags' colours, and the pictures of the items in the store.
#include "screenshots/screens.h"
#include "app/ui/images.h"
#include "app/ui/plain_text.h"
#include "index/presentation/cover.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvanta::screenshots {
namespace {

// Cells fill a row of seven before wrapping: the ninth picture (count 8) lands in row 1, column 1.
constexpr int kColumns = 7;

// A titled grid of pictures with their names, added to `page`.
class Section {
public:
    // Needs page to have a layout already, since the heading and the grid's body are appended to
    // page.layout(); both widgets are parented to page, which still owns them after the Section is
    // gone.
    Section(QWidget& page, const QString& title) {
        auto* heading = new QLabel(title, &page);
        QFont bold = heading->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.2);
        heading->setFont(bold);
        page.layout()->addWidget(heading);
        auto* body = new QWidget(&page);
        grid_ = new QGridLayout(body);
        grid_->setHorizontalSpacing(18);
        grid_->setVerticalSpacing(10);
        page.layout()->addWidget(body);
    }
    // Each cell shows the picture at side and at 16 pixels next to each other, bottom-aligned,
    // with the caption wrapped under them in a fixed 170-pixel column.
    void add(const ImageReference& reference, const std::string& caption, int side) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        auto* pictures = new QHBoxLayout;
        for (int s : {side, 16}) {
            auto* picture = new QLabel;
            const QPixmap drawn = ui::pixmap(reference, QSize(s, s));
            // A reference that draws nothing at a size shows the text (none) in its place instead
            // of an empty gap.
            if (drawn.isNull())
                ui::setPlainText(*picture, std::string("(none)"));
            else
                picture->setPixmap(drawn);
            picture->setAlignment(Qt::AlignBottom | Qt::AlignHCenter);
            pictures->addWidget(picture);
        }
        column->addLayout(pictures);
        QLabel* name = ui::plainTextLabel(QString::fromStdString(caption));
        name->setAlignment(Qt::AlignHCenter);
        name->setWordWrap(true);
        name->setFixedWidth(170);
        column->addWidget(name);
        // The cell, created without a parent, is taken over by the grid's body widget when added.
        grid_->addWidget(cell, count_ / kColumns, count_ % kColumns);
        ++count_;
    }

private:
    // Points into the body widget that page owns; the Section itself owns no widget.
    QGridLayout* grid_;
    int count_ = 0;
};

// Lays every section into one white page and saves it once, so the whole gallery is a single
// picture; side sets only the larger of each cell's two sizes.
void gallery(Shots& shots, int side, const QString& name) {
    QWidget page;
    page.setWindowTitle(QStringLiteral("Images"));
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, Qt::white);
    page.setPalette(palette);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(20, 20, 20, 20);

    Section named(page, QStringLiteral("Named images"));
    for (const std::string& image : ui::namedImageNames())
        named.add(ImageReference::named(image), image, side);

    Section types(page, QStringLiteral("File types"));
    for (const std::string& type : ui::drawnFileTypes())
        types.add(ImageReference::fileTypeIcon(type), "." + type, side);
    // An extra cell for txt, captioned as the case for any other type.
    types.add(ImageReference::fileTypeIcon("txt"), "any other type", side);

    Section applications(page, QStringLiteral("Applications"));
    applications.add(xcodeIcon(), "Xcode", side);
    applications.add(finderIcon(), "Finder", side);
    applications.add(appStoreIcon(), "App Store", side);
    applications.add(ImageReference::applicationIcon("org.example.other"), "any other", side);

    Section tags(page, QStringLiteral("Tag dots"));
    // The colours are given with and without a leading #, and the last is empty; its caption is no
    // colour because its first character is the terminator.
    for (const char* hex : {"EF7D71", "65A4F8", "C281EE", "#2FA84F", "#F5B81C", ""})
        tags.add(ImageReference::named("tagDotTemplate").tinted(Color::fromHex(hex)),
                 *hex ? hex : "no colour", side);

    // The store's pictures appear only when the program was given a store; each item adds its
    // detailed cover image if it has one, then one cell per target icon, in ascending path order.
    if (persistence::ManagedObjectContext* context = shots.viewContext()) {
        Section items(page, QStringLiteral("Items in the store"));
        persistence::TypedFetchRequest<XcodeEntity> request;
        request.sortDescriptors = {{"path", true}};
        for (XcodeEntity* entity : context->fetch(request)) {
            const CoverRepresentable cover(*entity);
            if (const auto image = cover.coverDetailedImage())
                items.add(*image, cover.coverTitle(), side);
            for (Target* target : cover.coverTargets())
                if (const auto image = icon(*target))
                    items.add(*image, target->name().value_or("target"), side);
        }
    }
    // The stretch keeps the sections packed at the top of the page.
    layout->addStretch();
    shots.save(page, name);
}

// Two screens share the drawing: this one at 32 pixels, the next at 64, each cell also carrying
// its 16-pixel version.
const Registration registration{{"gallery", "every drawn image, at 32 and 16 pixels",
                                 [](Shots& shots) { gallery(shots, 32, QStringLiteral("gallery")); }}};
const Registration large{{"gallery-large", "every drawn image at 64 pixels, to judge the drawing",
                          [](Shots& shots) { gallery(shots, 64, QStringLiteral("gallery-large")); }}};

} // namespace
} // namespace orvanta::screenshots
