// Image references drawn with Qt: the drawn images compiled into the program, image files, and
// icons chosen by file type or application in place of the desktop's.
#include "app/ui/images.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDir>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

// The resources live in a static library: the program must register them itself.
static void initResources() {
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this call sits at file scope. It
    // registers the compiled resource set named images, which makes the ":/orvanta/" paths below
    // resolve.
    Q_INIT_RESOURCE(images);
}

namespace orvanta::ui {
namespace {

// Named images are looked up as this folder plus the name plus ".svg". File-type and application
// pictures are looked up as their folder plus a value from the tables below plus ".svg".
const QString kNamed = QStringLiteral(":/orvanta/named/");
const QString kFileTypes = QStringLiteral(":/orvanta/filetypes/");
const QString kApplications = QStringLiteral(":/orvanta/applications/");

// Registers the resources once per process. The function-local static runs its initializer on the
// first call only, and C++ makes that first run thread-safe. Every path that reads resources
// (pictureOf by reference, namesIn) calls this first.
void ensureResources() {
    static const bool done = [] {
        initResources();
        return true;
    }();
    (void)done;
}

// The byte is cast to unsigned char because std::tolower is undefined for negative char values,
// such as UTF-8 bytes above 0x7F.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Extensions by the drawn picture that stands for them; the desktop would show its own.
const std::map<std::string, std::string, std::less<>>& pictureByExtension() {
    // Keys are compared case-sensitively, so every caller lowers the extension first.
    // drawnFileTypes lists these keys in the map's sorted order.
    static const std::map<std::string, std::string, std::less<>> table = {
        {"xcodeproj", "xcodeproj"},
        {"xcworkspace", "xcworkspace"},
        {"playground", "playground"},
        {"swift", "swift"},
        {"folder", "folder"},
        {"public.folder", "folder"},
        {"app", "application"},
        {"appex", "bundle"},
        {"bundle", "bundle"},
        {"xctest", "bundle"},
        {"plugin", "bundle"},
        {"xpc", "bundle"},
        {"kext", "bundle"},
        {"framework", "framework"},
        {"a", "library"},
        {"dylib", "library"},
        {"tbd", "library"},
    };
    return table;
}

// Only one leading dot is stripped. For example, ".Swift" becomes "swift" and gives
// ":/orvanta/filetypes/swift.svg", while "txt" or an empty extension falls back to document.svg.
QString fileTypePicture(std::string_view extension) {
    std::string ext = lowered(std::string(extension));
    if (!ext.empty() && ext.front() == '.')
        ext.erase(0, 1);
    const auto& table = pictureByExtension();
    const auto found = table.find(ext);
    return kFileTypes + QString::fromStdString(found != table.end() ? found->second : "document") +
           QStringLiteral(".svg");
}

// The identifier is lowered before lookup, so "com.apple.dt.Xcode" gives xcode.svg; any other
// identifier gives generic.svg.
QString applicationPicture(const std::string& bundleIdentifier) {
    static const std::map<std::string, std::string, std::less<>> table = {
        {"com.apple.dt.xcode", "xcode"},
        {"com.apple.finder", "finder"},
        {"com.apple.appstore", "appstore"},
    };
    const auto found = table.find(lowered(bundleIdentifier));
    return kApplications + QString::fromStdString(found != table.end() ? found->second : "generic") +
           QStringLiteral(".svg");
}

// The drawn images that are one-colour shapes (the sidebar's glyphs, the companion's menu images):
// on a selected row they take the selection's text colour, as the desktop's symbolic icons do.
bool isTemplate(const std::string& name) {
    // Unlike extensions, these names are matched exactly, case included.
    static const std::set<std::string, std::less<>> templates = {
        "allSideBar", "favoritesSideBar", "appsSideBar", "sidebariOS", "sidebarmacOS", "sidebartvOS",
        "watchSideBarIcon", "messagesSideBar", "frameworksSideBar", "librariesSideBar", "testingSideBar",
        "extensionsSideBar", "cmdSideBar", "xpcSideBar", "InstrumentPackagesSideBar", "packageIcon",
        "statusItemIcon", "tagDotTemplate"};
    return templates.count(name) != 0;
}

// What one source of a reference turned out to be: a drawn picture or the pixels of a file.
struct Picture {
    // pictureOf sets exactly one of svg (a resource path) or raster. draw and the icon engine
    // choose how to render by checking whether svg is empty.
    QString svg;
    QImage raster;
    // Only named images can be templates. The other kinds leave this false.
    bool isTemplate = false;
};

// An empty result lets the reference fall through to its next source.
std::optional<Picture> pictureOf(const ImageSource& source) {
    switch (source.kind) {
    case ImageSource::Kind::named: {
        const QString path = kNamed + QString::fromStdString(source.value) + QStringLiteral(".svg");
        if (QFile::exists(path))
            return Picture{path, {}, isTemplate(source.value)};
        return std::nullopt;
    }
    case ImageSource::Kind::file: {
        // Only a regular file is read: a pipe or a device would block or never end.
        const QString path = QString::fromStdString(source.value);
        const QFileInfo info(path);
        // A directory, a missing path or a special file yields nothing here, so the next source is
        // tried.
        if (!info.isFile())
            return std::nullopt;
        QImageReader reader(path);
        // Applies the orientation recorded in the image's metadata, so a rotated photo is drawn
        // upright.
        reader.setAutoTransform(true);
        QImage read = reader.read();
        // An unreadable or unsupported file gives a null image and so no picture.
        if (read.isNull())
            return std::nullopt;
        return Picture{{}, std::move(read)};
    }
    // This never fails. A known extension wins even for a directory, so the folder
    // "/a/App.xcodeproj" shows xcodeproj.svg. An unknown directory such as "/a/src" shows
    // folder.svg, and "/a/notes.txt" shows document.svg. suffix() is the text after the last dot,
    // so "x.tar.gz" is looked up as "gz".
    case ImageSource::Kind::fileIcon: {
        const QFileInfo info(QString::fromStdString(source.value));
        const std::string extension = info.suffix().toStdString();
        if (pictureByExtension().count(lowered(extension)) != 0)
            return Picture{fileTypePicture(extension), {}};
        if (info.isDir())
            return Picture{fileTypePicture("folder"), {}};
        return Picture{fileTypePicture(extension), {}};
    }
    case ImageSource::Kind::fileTypeIcon:
        return Picture{fileTypePicture(source.value), {}};
    case ImageSource::Kind::applicationIcon:
        return Picture{applicationPicture(source.value), {}};
    }
    // This is reached only if kind holds a value outside the enumeration.
    return std::nullopt;
}

std::optional<Picture> pictureOf(const ImageReference& reference) {
    ensureResources();
    // Sources are tried in their stored order, and the first one that yields a picture wins.
    for (const ImageSource& source : reference.sources())
        if (std::optional<Picture> picture = pictureOf(source))
            return picture;
    return std::nullopt;
}

// The picture fitted into `size` (its proportions kept, centred), then tinted.
QImage draw(const Picture& picture, const std::optional<Color>& tint, QSize size) {
    QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    // A zero or negative size returns the transparent canvas unpainted.
    if (size.isEmpty())
        return canvas;
    {
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (!picture.svg.isEmpty()) {
            QSvgRenderer renderer(picture.svg);
            // An SVG without its own dimensions is drawn at the target size. For example, a
            // natural size of 16x32 fitted into 64x64 becomes 32x64, placed 16 pixels from the
            // left.
            const QSize natural = renderer.defaultSize().isEmpty() ? size : renderer.defaultSize();
            const QSize fitted = natural.scaled(size, Qt::KeepAspectRatio);
            renderer.render(&painter, QRectF(QPointF((size.width() - fitted.width()) / 2.0,
                                                     (size.height() - fitted.height()) / 2.0),
                                             fitted));
        } else {
            // Offsets are integers, so an odd leftover is rounded down. For example, 100x50 fitted
            // into 40x40 becomes 40x20 at y offset 10.
            const QSize fitted = picture.raster.size().scaled(size, Qt::KeepAspectRatio);
            painter.drawImage(QRect(QPoint((size.width() - fitted.width()) / 2,
                                           (size.height() - fitted.height()) / 2),
                                    fitted),
                              picture.raster);
        }
    }
    // This runs after the painter's scope has closed, so painting is finished before the pixels
    // are rewritten. The pixel count equals width times height because 32-bit rows have no
    // padding.
    if (tint)
        tintPremultipliedPixels(reinterpret_cast<std::uint32_t*>(canvas.bits()),
                                static_cast<std::size_t>(canvas.width()) * canvas.height(), *tint);
    return canvas;
}

// Draws on demand at every size asked, so the same icon is sharp in a row and in a large view.
class PictureIconEngine final : public QIconEngine {
public:
    PictureIconEngine(Picture picture, std::optional<Color> tint)
        : picture_(std::move(picture)), tint_(tint) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        std::optional<Color> tint = tint_;
        // An explicit tint always wins. The selection colour is applied only to template pictures
        // drawn in the Selected mode.
        if (mode == QIcon::Selected && picture_.isTemplate && !tint) {
            const QColor text = QGuiApplication::palette().color(QPalette::HighlightedText);
            tint = Color{text.redF(), text.greenF(), text.blueF(), 1, ColorSpace::sRGB};
        }
        // Drawn pictures are shared by every row that shows them: each size and colour is
        // rendered once for the process. Pixels from files are kept by their icon alone.
        QString key = QStringLiteral("%1x%2:%3").arg(size.width()).arg(size.height()).arg(int(mode));
        if (!picture_.svg.isEmpty()) {
            // Resource paths are shared across engines, so their key also carries the path and,
            // when tinted, each channel at 17 significant digits. This keeps distinct colours from
            // sharing a cache entry.
            key = QStringLiteral("orvanta.picture:") + picture_.svg + QLatin1Char(':') + key;
            if (tint)
                key += QStringLiteral(":%1,%2,%3,%4,%5")
                           .arg(tint->red, 0, 'g', 17)
                           .arg(tint->green, 0, 'g', 17)
                           .arg(tint->blue, 0, 'g', 17)
                           .arg(tint->alpha, 0, 'g', 17)
                           .arg(int(tint->space));
            QPixmap shared;
            if (QPixmapCache::find(key, &shared))
                return shared;
        } else if (const auto found = cache_.constFind(key); found != cache_.constEnd()) {
            return *found;
        }
        QImage drawn = draw(picture_, tint, size);
        if (mode == QIcon::Disabled) {
            // Dimmed as the desktop dims disabled controls.
            QPainter painter(&drawn);
            // DestinationIn keeps each pixel scaled by the fill's alpha, leaving about 110/255
            // (roughly 43%) of its opacity.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(drawn.rect(), QColor(0, 0, 0, 110));
        }
        QPixmap result = QPixmap::fromImage(std::move(drawn));
        if (!picture_.svg.isEmpty())
            QPixmapCache::insert(key, result);
        else
            cache_.insert(key, result);
        return result;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Pixels are requested at device resolution. A 16x16 rect at ratio 2 asks for a 32x32
        // pixmap, which is then drawn into the 16x16 rect.
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        if (!picture_.svg.isEmpty())
            return size;
        // A raster reports its fitted size. For example, 100x50 asked at 32x32 reports 32x16.
        return picture_.raster.size().scaled(size, Qt::KeepAspectRatio).boundedTo(size);
    }
    // The clone copies the picture and tint but starts with an empty cache.
    QIconEngine* clone() const override { return new PictureIconEngine(picture_, tint_); }
    QString key() const override { return QStringLiteral("orvanta.picture"); }

private:
    Picture picture_;
    std::optional<Color> tint_;
    QHash<QString, QPixmap> cache_;
};

std::vector<std::string> namesIn(const QString& folder) {
    ensureResources();
    std::vector<std::string> names;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files)
        names.push_back(file.chopped(4).toStdString());
    return names;
}

} // namespace

const std::vector<std::string>& namedImageNames() {
    // The list is read from the resources once and kept for the process.
    static const std::vector<std::string> names = namesIn(kNamed);
    return names;
}

const std::vector<std::string>& drawnFileTypes() {
    // The list includes "public.folder", a key that extensions seldom match but that a file-type
    // value can.
    static const std::vector<std::string> types = [] {
        std::vector<std::string> keys;
        for (const auto& [extension, picture] : pictureByExtension())
            keys.push_back(extension);
        return keys;
    }();
    return types;
}

QIcon icon(const ImageReference& reference) {
    std::optional<Picture> picture = pictureOf(reference);
    if (!picture)
        return {};
    // The engine takes the picture and the reference's tint. Sizes are drawn only when the icon is
    // painted or asked for a pixmap.
    return QIcon(new PictureIconEngine(std::move(*picture), reference.tint()));
}

QImage image(const ImageReference& reference, QSize size) {
    const std::optional<Picture> picture = pictureOf(reference);
    // Unlike icon, this draws anew on every call, with no caching.
    return picture ? draw(*picture, reference.tint(), size) : QImage();
}

QPixmap pixmap(const ImageReference& reference, QSize size) {
    return QPixmap::fromImage(image(reference, size));
}

QIcon namedIcon(const std::string& name) {
    return icon(ImageReference::named(name));
}

QColor qColor(const Color& color) {
    const Color c = color.inSRGB();
    // Channels are clamped to the 0 to 1 range, because QColor::fromRgbF rejects values outside
    // it.
    auto unit = [](double v) { return v < 0 ? 0.0 : v > 1 ? 1.0 : v; };
    return QColor::fromRgbF(static_cast<float>(unit(c.red)), static_cast<float>(unit(c.green)),
                            static_cast<float>(unit(c.blue)), static_cast<float>(unit(c.alpha)));
}

} // namespace orvanta::ui
