// Tests of the image resolver: every image the windows name is drawn, every reference the index
// makes resolves (with its fallbacks), tints paint through the image's shape, and files are read
// only when they are regular image files.
#include "app/ui/images.h"
#include "index/model/testing/records_fixture.h"
#include "index/presentation/cover.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPalette>

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace {

using namespace orvanta;
namespace fs = std::filesystem;

// Pixels that some drawing covers; an image that resolves but draws nothing would fail here.
int coveredPixels(const QImage& image) {
    // Counts each pixel whose alpha is above zero, whatever its colour, so a 32 by 32 image yields
    // a count from 0 to 1024.
    int covered = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            covered += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return covered;
}

// Resolves `reference` both as a 32 by 32 image and as an icon and checks both; `what` only labels
// the failure messages.
void expectDrawn(const ImageReference& reference, const std::string& what) {
    const QImage drawn = ui::image(reference, {32, 32});
    ASSERT_FALSE(drawn.isNull()) << what;
    EXPECT_EQ(drawn.size(), QSize(32, 32)) << what;
    // The bar of 32 is one row's worth of the 1024 pixels, so an image that only smudges a few
    // edge pixels still fails.
    EXPECT_GT(coveredPixels(drawn), 32) << what << " draws (almost) nothing";
    // The icon is asked for separately because ui::icon and ui::image are separate calls; a
    // reference that draws as an image must also give an icon.
    EXPECT_FALSE(ui::icon(reference).isNull()) << what;
}

// Compares at one size only, so two references that differ only at other sizes count as the same
// picture here.
bool samePixels(const ImageReference& a, const ImageReference& b) {
    return ui::image(a, {32, 32}) == ui::image(b, {32, 32});
}

// Every image name the windows, the rows, the companion and the index ask for.
const std::vector<std::string> kImageNames = {
    // sidebar rows
    "allSideBar", "favoritesSideBar", "appsSideBar", "sidebariOS", "sidebarmacOS", "sidebartvOS",
    "watchSideBarIcon", "messagesSideBar", "frameworksSideBar", "librariesSideBar", "testingSideBar",
    "extensionsSideBar", "cmdSideBar", "xpcSideBar", "InstrumentPackagesSideBar",
    // target icons by product type
    "applicationsSideBar", "xcframework", "framework", "library", "xpc", "unitTests", "uiTests",
    "commandLineApp", "aggregateTarget",
    // details, rows, tags, the companion
    "spmIcon", "swiftPackage", "ignore list", "tagDotTemplate", "addToFavorites", "removeFromFavorites",
    "statusItemIcon", "packageIcon"};

// The second half runs the other way: an image the resolver knows but the list leaves out fails
// the test, as does a listed name it does not know.
TEST(Images, EveryNamedImageIsDrawnAndNoneIsUnaccountedFor) {
    for (const std::string& name : kImageNames)
        expectDrawn(ImageReference::named(name), name);
    // Both sides become sets, so order and duplicates do not matter, only which names appear.
    const std::set<std::string> drawn(ui::namedImageNames().begin(), ui::namedImageNames().end());
    EXPECT_EQ(drawn, std::set<std::string>(kImageNames.begin(), kImageNames.end()));
}

TEST(Images, AnUnknownNameGivesNoImageUnlessAFallbackDoes) {
    const ImageReference unknown = ImageReference::named("noSuchImage");
    EXPECT_TRUE(ui::icon(unknown).isNull());
    EXPECT_TRUE(ui::image(unknown, {16, 16}).isNull());
    EXPECT_TRUE(ui::namedIcon("xcodeproj").isNull()) << "file-type pictures are not named images";
    // orElse adds a second source: the unknown name gives nothing, so resolution moves on to the
    // swift picture, which must come out pixel for pixel the same as asking for it directly.
    const ImageReference withFallback = unknown.orElse(ImageReference::fileTypeIcon("swift"));
    EXPECT_TRUE(samePixels(withFallback, ImageReference::fileTypeIcon("swift")));
}

TEST(Images, FileTypesAndApplicationsAlwaysGiveAPicture) {
    for (const std::string& type : ui::drawnFileTypes())
        expectDrawn(ImageReference::fileTypeIcon(type), type);
    for (const char* type : {"xcodeproj", "xcworkspace", "playground", "swift", "folder"})
        EXPECT_FALSE(samePixels(ImageReference::fileTypeIcon(type), ImageReference::fileTypeIcon("txt")))
            << type << " has a picture of its own";
    // Case and a leading dot do not matter; an unknown type is a plain document.
    EXPECT_TRUE(samePixels(ImageReference::fileTypeIcon(".XCODEPROJ"), ImageReference::fileTypeIcon("xcodeproj")));
    // An unrecognised type and the empty type must resolve to one and the same picture.
    EXPECT_TRUE(samePixels(ImageReference::fileTypeIcon("weird"), ImageReference::fileTypeIcon("")));

    // Each application icon is labelled in failures by the value of its first source.
    for (const ImageReference* app : {&appStoreIcon(), &finderIcon(), &xcodeIcon()})
        expectDrawn(*app, app->sources().front().value);
    EXPECT_FALSE(samePixels(xcodeIcon(), finderIcon()));
    // An unknown application still draws (checked just below), but not as the App Store picture.
    EXPECT_FALSE(samePixels(appStoreIcon(), ImageReference::applicationIcon("org.example.unknown")));
    // Application identifiers are matched without regard to case.
    EXPECT_TRUE(samePixels(ImageReference::applicationIcon("COM.APPLE.DT.XCODE"), xcodeIcon()));
    expectDrawn(ImageReference::applicationIcon("org.example.unknown"), "an unknown application");
    expectDrawn(ignoreListIcon(), "ignore list");
}

// Uses the records fixture's directory `dir_` and its `make` helper for entities.
class ImageFiles : public orvanta::testing::RecordsFixture {
protected:
    // Writes an 8 by 8 PNG filled with one colour. EXPECT rather than ASSERT lets the path be
    // returned even if saving fails, so the caller's own checks report it.
    fs::path writePng(const std::string& name, QColor colour) {
        QImage png(8, 8, QImage::Format_ARGB32);
        png.fill(colour);
        const fs::path path = dir_ / name;
        EXPECT_TRUE(png.save(QString::fromStdString(path.string()), "PNG"));
        return path;
    }
};

TEST_F(ImageFiles, AFileIconFollowsTheTypeThenWhetherItIsAFolder) {
    fs::create_directories(dir_ / "App.xcodeproj");
    fs::create_directories(dir_ / "Sources");
    std::ofstream(dir_ / "notes.txt") << "text";
    const auto fileIcon = [&](const fs::path& p) { return ImageReference::fileIcon(p.string()); };
    // App.xcodeproj is a directory, yet it must match the xcodeproj picture, not the folder one:
    // the type from the name is taken before the folder check.
    EXPECT_TRUE(samePixels(fileIcon(dir_ / "App.xcodeproj"), ImageReference::fileTypeIcon("xcodeproj")));
    EXPECT_TRUE(samePixels(fileIcon(dir_ / "Sources"), ImageReference::fileTypeIcon("folder")));
    EXPECT_TRUE(samePixels(fileIcon(dir_ / "notes.txt"), ImageReference::fileTypeIcon("txt")));
    // A path that is gone still shows its type, as the desktop does.
    EXPECT_TRUE(samePixels(fileIcon(dir_ / "Gone.xcworkspace"), ImageReference::fileTypeIcon("xcworkspace")));
    // Even an empty path gives a drawn picture.
    expectDrawn(ImageReference::fileIcon(""), "an empty path");
}

TEST_F(ImageFiles, AnImageFileIsReadOnlyWhenItIsARegularImage) {
    const fs::path red = writePng("icon.png", Qt::red);
    const QImage read = ui::image(ImageReference::file(red.string()), {8, 8});
    ASSERT_FALSE(read.isNull());
    // A QColor built from a QRgb ignores its alpha, so this compares the colour channels only; (4,
    // 4) is the centre of the 8 by 8 file.
    EXPECT_EQ(QColor(read.pixel(4, 4)), QColor(Qt::red));

    std::ofstream(dir_ / "broken.png") << "not an image";
    const fs::path fifo = dir_ / "pipe.png";
    // Opening a FIFO for reading blocks until a writer appears, so this case hangs, rather than
    // fails, if the file is opened before its kind is checked.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const ImageReference fallback = ImageReference::fileTypeIcon("xcodeproj");
    // Missing, unreadable, FIFO and directory (`dir_` itself): none is a regular image file.
    for (const fs::path& p : {dir_ / "missing.png", dir_ / "broken.png", fifo, dir_}) {
        SCOPED_TRACE(p.string());
        EXPECT_TRUE(ui::icon(ImageReference::file(p.string())).isNull());
        // With a fallback, the failed file leaves no trace: the result is pixel for pixel the
        // fallback alone.
        EXPECT_TRUE(samePixels(ImageReference::file(p.string()).orElse(fallback), fallback));
    }
}

TEST_F(ImageFiles, EveryReferenceTheIndexMakesResolves) {
    const fs::path iconFile = writePng("AppIcon.png", Qt::blue);
    fs::create_directories(dir_ / "App.xcodeproj");

    // Three projects cover the icon cases: a readable icon file, an icon path that names no file,
    // and no icon with a project directory that does not exist.
    Project* withIcon = make<Project>();
    withIcon->setPath((dir_ / "App.xcodeproj").string());
    withIcon->setPrimaryIconPath(iconFile.string());
    Project* iconGone = make<Project>();
    iconGone->setPath((dir_ / "App.xcodeproj").string());
    iconGone->setPrimaryIconPath((dir_ / "gone.png").string());
    Project* pathOnly = make<Project>();
    pathOnly->setPath((dir_ / "Other.xcodeproj").string());
    Workspace* workspace = make<Workspace>();
    Playground* playground = make<Playground>();
    SwiftPackage* package = make<SwiftPackage>();
    // Going through the common base lets one loop check every kind; each of the three images is
    // dereferenced, so each must be present for every kind.
    for (const XcodeEntity* e : std::initializer_list<const XcodeEntity*>{withIcon, iconGone, pathOnly,
                                                                          workspace, playground, package}) {
        const CoverRepresentable cover(*e);
        expectDrawn(*cover.coverImage(), e->entity().name() + " cover");
        expectDrawn(*cover.coverDetailedImage(), e->entity().name() + " detailed");
        expectDrawn(*cover.defaultImage(), e->entity().name() + " default");
    }
    // The cover must be the blue file itself, not a type picture.
    EXPECT_EQ(QColor(ui::image(*CoverRepresentable(*withIcon).coverImage(), {8, 8}).pixel(4, 4)),
              QColor(Qt::blue));
    // An icon path that names no file falls back to the project's type picture.
    EXPECT_TRUE(samePixels(*CoverRepresentable(*iconGone).coverImage(), ImageReference::fileTypeIcon("xcodeproj")));

    // Targets: every product type with an image of its own, one by its product's extension, and
    // one without a product type.
    const char* productTypes[] = {
        "com.apple.product-type.application", "com.apple.product-type.application.watchapp",
        "com.apple.product-type.application.watchapp2", "com.apple.product-type.application.watchapp2-container",
        "com.apple.product-type.app-extension.messages", "com.apple.product-type.xcframework",
        "com.apple.product-type.framework", "com.apple.product-type.framework.static",
        "com.apple.product-type.library.static", "com.apple.product-type.library.dynamic",
        "com.apple.product-type.xpc-service", "com.apple.product-type.bundle.unit-test",
        "com.apple.product-type.bundle.ocunit-test", "com.apple.product-type.bundle.ui-testing",
        "com.apple.product-type.tool"};
    for (const char* type : productTypes) {
        Target* t = make<Target>();
        t->setProductType(type);
        const std::optional<ImageReference> reference = icon(*t);
        ASSERT_TRUE(reference) << type;
        // The first source must be a named image, so these product types resolve through the
        // named-image table rather than a file-type or application picture.
        EXPECT_EQ(reference->sources().front().kind, ImageSource::Kind::named) << type;
        expectDrawn(*reference, type);
    }
    // An unknown product type leaves the choice to the product's extension; "odd" matches none and
    // must still draw.
    for (const char* extension : {"appex", "bundle", "xctest", "app", "framework", "a", "dylib", "kext", "odd"}) {
        Target* t = make<Target>();
        t->setProductType("com.apple.product-type.something-new");
        t->setProductTypeExtension(extension);
        expectDrawn(*icon(*t), extension);
    }
    expectDrawn(*icon(*make<Target>()), "a target without a product type");
}

TEST(Images, ATintPaintsTheColourThroughTheImagesShape) {
    const ImageReference dot = ImageReference::named("tagDotTemplate");
    const QImage plain = ui::image(dot, {32, 32});
    // Components run from 0 to 1 with alpha fourth.
    const QImage red = ui::image(dot.tinted(Color{1, 0, 0, 1, ColorSpace::sRGB}), {32, 32});
    // QColor from a QRgb drops alpha, so these compare colours only; coverage is checked through
    // qAlpha below.
    EXPECT_EQ(QColor(plain.pixel(16, 16)), QColor(Qt::black));
    EXPECT_EQ(QColor(red.pixel(16, 16)), QColor(Qt::red));
    EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0) << "outside the shape stays clear";
    // Every pixel's alpha must match the untinted image: the tint changes colour and never the
    // shape. ASSERT stops at the first mismatch rather than report up to 1024.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(qAlpha(red.pixel(x, y)), qAlpha(plain.pixel(x, y))) << x << "," << y;

    // A tag colour from its text: "#" and six digits, read in Display P3.
    const QImage green = ui::image(dot.tinted(Color::fromHex("#00FF00")), {32, 32});
    // Red and green are checked and blue is not.
    const QColor centre = green.pixelColor(16, 16);
    EXPECT_EQ(centre.red(), 0);
    EXPECT_EQ(centre.green(), 255);
    // An empty hex string gives black.
    EXPECT_EQ(ui::qColor(Color::fromHex("")), QColor(Qt::black));

    // Half-transparent tint: the alpha multiplies the shape's.
    const QImage faint = ui::image(dot.tinted(Color{0, 0, 1, 0.5, ColorSpace::sRGB}), {32, 32});
    // Where the shape is opaque, 0.5 times 255 is 127.5, which rounds to 127 or 128; the tolerance
    // of 1 accepts either.
    EXPECT_NEAR(qAlpha(faint.pixel(16, 16)), 128, 1);
}

TEST(Images, AnIconDrawsSharpAtEverySizeAndDimsWhenDisabled) {
    const QIcon star = ui::namedIcon("favoritesSideBar");
    for (int side : {16, 32, 128}) {
        const QPixmap pm = star.pixmap(QSize(side, side));
        EXPECT_EQ(pm.size(), QSize(side, side));
        // As in expectDrawn, the bar is one row's worth of pixels: 16, 32 or 128.
        EXPECT_GT(coveredPixels(pm.toImage()), side) << side;
    }
    const QImage normal = star.pixmap(QSize(32, 32)).toImage();
    const QImage disabled = star.pixmap(QSize(32, 32), QIcon::Disabled).toImage();
    // Sums of alpha over 1024 pixels reach at most 261120, well inside an int.
    int normalAlpha = 0, disabledAlpha = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            normalAlpha += qAlpha(normal.pixel(x, y));
            disabledAlpha += qAlpha(disabled.pixel(x, y));
        }
    // Integer arithmetic: a normal sum of 60000 allows the disabled one at most 39999, so dimming
    // must remove more than a third of the coverage.
    EXPECT_LT(disabledAlpha, normalAlpha * 2 / 3);
}

TEST(Images, OneColourShapesTakeTheSelectionsTextColourOnASelectedRow) {
    const QColor text = QGuiApplication::palette().color(QPalette::HighlightedText);
    // The colour of the glyph's most covered pixel.
    const auto inkOf = [](const QIcon& icon, QIcon::Mode mode) {
        const QImage drawn = icon.pixmap(QSize(32, 32), mode).toImage();
        QPoint best;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (qAlpha(drawn.pixel(x, y)) > qAlpha(drawn.pixel(best)))
                    best = QPoint(x, y);
        return QColor(drawn.pixel(best));
    };
    const QIcon glyph = ui::namedIcon("sidebariOS");
    // Checked first so the selected-mode check cannot pass merely because the glyph already has
    // the highlight text colour.
    EXPECT_NE(inkOf(glyph, QIcon::Normal), text);
    EXPECT_EQ(inkOf(glyph, QIcon::Selected), text);
    // Coloured pictures, and a shape tinted on purpose, keep their colours.
    const QIcon package = ui::namedIcon("spmIcon");
    // The whole pixmap must be unchanged in selected mode, not just one pixel.
    EXPECT_EQ(package.pixmap(QSize(32, 32), QIcon::Selected).toImage(),
              package.pixmap(QSize(32, 32), QIcon::Normal).toImage());
    const QIcon dot = ui::icon(ImageReference::named("tagDotTemplate").tinted(Color{1, 0, 0, 1, ColorSpace::sRGB}));
    // The tint outranks selection: the dot stays red on a selected row.
    EXPECT_EQ(inkOf(dot, QIcon::Selected), QColor(Qt::red));
}

} // namespace
