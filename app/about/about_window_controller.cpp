// The about window: its layout, the icons' flights, the companions' buttons and on-screen pop-ups.
#include "app/about/about_window_controller.h"

#include "app/companion/main_app_launcher.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSvgRenderer>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

#ifndef ORVANTA_SHORT_VERSION
#error "the build passes the application's version"
#endif
#ifndef ORVANTA_BUILD_VERSION
#error "the build passes the application's build number"
#endif

namespace orvanta::about {

namespace {

// Renders the named SVG resource at the logical `size` into a pixmap of `size * ratio` device
// pixels with that ratio set, so the image stays sharp on high-density screens; the transparent
// fill lets the background show through wherever the drawing leaves pixels empty.
QPixmap drawn(const QString& name, QSize size, qreal ratio) {
    QSvgRenderer renderer(QStringLiteral(":/orvanta/about/%1.svg").arg(name));
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

// The ease-in-ease-out curve of the desktop's animations: a cubic Bézier through (0.42, 0) and (0.58, 1).
QEasingCurve easeInEaseOut() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment ends at (1, 1); the curve's start at (0, 0) is QEasingCurve's own, so only the
    // two control points and the end are given.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

// Turns a scalar plist value into text: strings as they are, integers through whichever accessor
// the unsigned flag picks, reals and booleans in their usual text. Any other kind gives none,
// which versionLine turns into an empty version.
std::optional<QString> asText(const plist::Value& value) {
    if (const std::string* s = value.asString())
        return QString::fromStdString(*s);
    if (const plist::Integer* i = value.asInteger())
        return i->isUnsigned ? QString::number(i->unsignedValue()) : QString::number(i->value);
    if (const double* d = value.asReal())
        return QString::number(*d);
    if (const bool* b = value.asBoolean())
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    return std::nullopt;
}

// The plan of one decorative icon: `home` is its top-left corner inside the icon area, `flyOut`
// the offset it travels to when the pointer leaves, and the two durations, in milliseconds, of its
// return and of its flight out.
struct IconPlan {
    const char* image;
    QPointF home;
    QPointF flyOut; // x right, y up
    int returnMs;
    int flyOutMs;
};

// cup, driver, wretch, sticker: the order of the animations.
constexpr IconPlan kIcons[] = {
    {"cup", {60, 60}, {0, 400}, 300, 300},
    {"driver", {330, 30}, {400, -400}, 400, 400},
    {"wretch", {110, 150}, {-400, 400}, 400, 400},
    {"sticker", {360, 140}, {400, 0}, 250, 250},
};

} // namespace

// Builds the information dictionary from the two version macros the build must define, both put in
// as plist values, so the window shows the version the program was built with.
Bundle Bundle::main() {
    plist::Dictionary info;
    info.set("CFBundleShortVersionString", plist::Value(ORVANTA_SHORT_VERSION));
    info.set("CFBundleVersion", plist::Value(ORVANTA_BUILD_VERSION));
    return Bundle{std::move(info)};
}

// Creates no child widgets; they appear in loadWindowIfNeeded, so every widget accessor returns
// null until the window is first loaded or shown.
AboutWindowController::AboutWindowController(Bundle bundle, workspace::Services& workspace,
                                             InstallLayout layout, QWidget* parent)
    : QWidget(parent, Qt::Window), bundle_(std::move(bundle)), workspace_(workspace),
      layout_(std::move(layout)) {}

// Needs a dictionary, a build that is a string and a version of any kind; the version goes through
// asText. Example: version 3 and build "7" give "Version 3 (7) | Fernhall", while a numeric build
// 120 gives none.
std::optional<QString> AboutWindowController::versionLine(const std::optional<plist::Dictionary>& info) {
    if (!info)
        return std::nullopt;
    const plist::Value* build = info->find("CFBundleVersion");
    const plist::Value* version = info->find("CFBundleShortVersionString");
    if (!build || !build->asString() || !version)
        return std::nullopt;
    return QStringLiteral("Version ") + asText(*version).value_or(QString()) + QStringLiteral(" (") +
           QString::fromStdString(*build->asString()) + QStringLiteral(")") + QStringLiteral(" | Fernhall");
}

void AboutWindowController::loadWindowIfNeeded() {
    if (windowLoaded_)
        return;
    // Set before anything is built, so the layout and windowDidLoad run only once for each
    // controller however often the window is shown.
    windowLoaded_ = true;
    setWindowTitle(QStringLiteral("About Orvanta"));
    // The fixed 480 by 380 window holds the 480 by 230 icon area on top, with the name, version
    // and buttons beneath it.
    setFixedSize(480, 380);
    const qreal ratio = devicePixelRatioF();

    iconContainerView_ = new ui::MouseTrackingView(this);
    iconContainerView_->setFixedSize(480, 230);
    backgroundImageView_ = new QLabel(iconContainerView_);
    backgroundImageView_->setPixmap(drawn(QStringLiteral("background"), QSize(480, 230), ratio));
    backgroundImageView_->setGeometry(0, 0, 480, 230);
    auto* appIcon = new QLabel(iconContainerView_);
    appIcon->setPixmap(drawn(QStringLiteral("orvanta"), QSize(96, 96), ratio));
    // Centred across the area: (480 - 96) / 2 = 192.
    appIcon->setGeometry(192, 60, 96, 96);
    // Icon i takes the image and home of kIcons[i]; both arrays have four entries in the same
    // order, which the enter and exit handlers also rely on.
    for (std::size_t i = 0; i < icons_.size(); ++i) {
        Icon& icon = icons_[i];
        icon.view = new QLabel(iconContainerView_);
        icon.view->setPixmap(drawn(QString::fromLatin1(kIcons[i].image), QSize(64, 64), ratio));
        icon.view->setObjectName(QString::fromLatin1(kIcons[i].image));
        icon.home = kIcons[i].home;
        // Each icon starts at its home with a zero presentation offset, the same spot place
        // computes for (0, 0).
        icon.view->setGeometry(QRect(icon.home.toPoint(), QSize(64, 64)));
    }

    auto* name = new QLabel(QStringLiteral("Orvanta"), this);
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    // The placeholder stays when windowDidLoad finds no version line.
    versionLabel_ = new QLabel(QString::fromLatin1(versionPlaceholder), this);
    versionLabel_->setAlignment(Qt::AlignCenter);
    versionLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    friend1Button_ = new QPushButton(QStringLiteral("Traybell"), this);
    friend1Button_->setToolTip(QStringLiteral("The menu-bar companion"));
    friend2Button_ = new QPushButton(QStringLiteral("Peekwell"), this);
    friend2Button_->setToolTip(QStringLiteral("The preview of projects in the file manager"));
    for (QPushButton* button : {friend1Button_, friend2Button_})
        button->setFlat(true);
    connect(friend1Button_, &QPushButton::clicked, this, &AboutWindowController::friend1ButtonClicked);
    // Connected through a lambda that drops the returned help widget, which the click has no use
    // for.
    connect(friend2Button_, &QPushButton::clicked, this, [this] { friend2ButtonClicked(); });
    acknowledgementsButton_ = new QPushButton(QStringLiteral("Acknowledgements"), this);
    connect(acknowledgementsButton_, &QPushButton::clicked, this,
            &AboutWindowController::acknowledgementsButtonClicked);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(friend1Button_);
    buttons->addWidget(friend2Button_);
    buttons->addStretch(1);
    buttons->addWidget(acknowledgementsButton_);
    auto* layout = new QVBoxLayout(this);
    // No margins except 12 at the bottom, so the icon area reaches the window's top and sides.
    layout->setContentsMargins(0, 0, 0, 12);
    layout->addWidget(iconContainerView_);
    layout->addWidget(name);
    layout->addWidget(versionLabel_);
    layout->addStretch(1);
    auto* bottom = new QWidget(this);
    bottom->setLayout(buttons);
    layout->addWidget(bottom);
    // Runs only after every widget exists, since it fills the version label, tints the buttons and
    // installs handlers on the icon area.
    windowDidLoad();
}

// Loads on first use; raising and activating bring an already open window to the front.
void AboutWindowController::showWindow() {
    loadWindowIfNeeded();
    show();
    raise();
    activateWindow();
}

void AboutWindowController::windowDidLoad() {
    const std::optional<QString> line = versionLine(bundle_.infoDictionary);
    if (!line)
        return; // the label keeps its layout text and the icons stay still
    versionLabel_->setText(*line);

    // Tinted with the accent colour, as the desktop tints links.
    const QColor accent = palette().color(QPalette::Highlight);
    for (QPushButton* button : {friend1Button_, friend2Button_}) {
        QPalette tinted = button->palette();
        tinted.setColor(QPalette::ButtonText, accent);
        button->setPalette(tinted);
    }
    // Set before the handlers go in, so the first enter or leave they report already animates.
    tracking_ = true;
    using Handler = ui::MouseTrackingEventHandler;
    // The handlers hold the window controller: they live as long as its icon area.
    iconContainerView_->addHandlers({
        std::make_shared<Handler>(Handler::TrackingEventType::mouseEntered,
                                  [this](ui::MouseTrackingView&, const QEvent&) { iconAreaEntered(); }),
        std::make_shared<Handler>(Handler::TrackingEventType::mouseExited,
                                  [this](ui::MouseTrackingView&, const QEvent&) { iconAreaExited(); }),
    });
}

void AboutWindowController::iconAreaEntered() {
    if (!tracking_)
        return;
    // The offset (0, 0) brings each icon back to its home, each with its own return duration.
    for (std::size_t i = 0; i < icons_.size(); ++i)
        animate(icons_[i], QPointF(0, 0), kIcons[i].returnMs);
}

void AboutWindowController::iconAreaExited() {
    if (!tracking_)
        return;
    // Each icon flies to its own offset, with y upwards, over its own duration.
    for (std::size_t i = 0; i < icons_.size(); ++i)
        animate(icons_[i], kIcons[i].flyOut, kIcons[i].flyOutMs);
}

void AboutWindowController::animate(Icon& icon, QPointF target, int milliseconds) {
    // Before the window is loaded the icons have no view, so nothing animates.
    if (!icon.view)
        return;
    // The destination is recorded at once, while presentation only follows as the animation runs.
    icon.transform = target;
    // A new animation replaces the running one and starts where the icon is drawn now, so a quick
    // in-and-out reverses the icons without a jump.
    if (icon.animation) {
        // Stopping the old animation ends its updates, so two animations never move the same icon;
        // deleteLater frees it once control is back in the event loop.
        icon.animation->stop();
        icon.animation->deleteLater();
    }
    auto* animation = new QVariantAnimation(this);
    // Starting from presentation, not from home or the old target, is what makes a reversal begin
    // at the icon's current drawn point.
    animation->setStartValue(icon.presentation);
    animation->setEndValue(target);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(easeInEaseOut());
    // Points into icons_, a member array of this controller, which also owns the animation, so the
    // pointer stays valid while the animation can fire.
    Icon* moving = &icon;
    connect(animation, &QVariantAnimation::valueChanged, this, [this, moving](const QVariant& value) {
        moving->presentation = value.toPointF();
        place(*moving);
    });
    icon.animation = animation;
    animation->start();
}

void AboutWindowController::place(Icon& icon) {
    // The offsets have y upwards; the widget's y grows downwards.
    const QPointF at = icon.home + QPointF(icon.presentation.x(), -icon.presentation.y());
    // Rounded to the nearest pixel, since widget positions are whole numbers.
    icon.view->move(QPoint(int(std::lround(at.x())), int(std::lround(at.y()))));
}

void AboutWindowController::acknowledgementsButtonClicked() {
    // Does nothing before the window is loaded or while the owner has set no closure.
    if (!windowLoaded_ || !onPresentAcknowledgemens)
        return;
    onPresentAcknowledgemens(this, acknowledgementsButton_);
}

void AboutWindowController::friend1ButtonClicked() {
    // Goes through menuController(), which a subclass can override, so the call can be recorded
    // instead of reaching the companion.
    menuController().showTraybell();
}

QWidget* AboutWindowController::friend2ButtonClicked() {
    // Without the owner's closure the selection is empty, which always leads to the help.
    const std::optional<std::string> path =
        previewablePath(selectedItems ? selectedItems() : std::vector<XcodeEntity*>{});
    // The help appears both when nothing in the selection can be previewed and when launchPreview
    // reports failure.
    if (path && launchPreview(workspace_, layout_, *path))
        return nullptr;
    return PeekwellHelpViewController::presentAsPopover(this, friend2Button_);
}

std::optional<std::string>
AboutWindowController::previewablePath(const std::vector<XcodeEntity*>& selection) {
    // Walks the selection in order. A null entry fails every dynamic_cast and is skipped, and an
    // accepted item with no path or an empty one does not end the search. Example: a package, then
    // a playground, yields the playground's path.
    for (const XcodeEntity* entity : selection) {
        // The kinds Peekwell previews; a Swift package is a folder it does not read.
        if (!dynamic_cast<const Project*>(entity) && !dynamic_cast<const Workspace*>(entity) &&
            !dynamic_cast<const Playground*>(entity))
            continue;
        if (const std::optional<std::string> path = entity->path(); path && !path->empty())
            return path;
    }
    return std::nullopt;
}

// QRect's right() and bottom() are the last pixel inside, hence the + 1 throughout. Example on an
// 800 by 600 area: a 200 by 100 pop-up under the anchor (300, 100, 100, 20) gets x = 300 + (100 -
// 200) / 2 = 250 and y = 100 + 19 + 1 = 120.
QRect popoverGeometry(QSize size, const QRect& anchor, const QRect& available) {
    // Shrinking to the available size first keeps each clamp's lower bound at or below its upper
    // bound, as std::clamp requires.
    const QSize fitted = size.boundedTo(available.size());
    // The largest y at which the pop-up's bottom row still lies on the area.
    const int lowest = available.bottom() + 1 - fitted.height();
    const int x = std::clamp(anchor.x() + (anchor.width() - fitted.width()) / 2, available.left(),
                             available.right() + 1 - fitted.width());
    const int below = anchor.bottom() + 1;
    const int above = anchor.top() - fitted.height();
    // The fallback when neither side fits wholly: the on-screen y nearest the spot below. Example:
    // 200 by 400 under an anchor spanning rows 300 to 319 of 600 gives below 320 and above -100;
    // neither fits, so y is clamped to the lowest, 200.
    int y = std::clamp(below, available.top(), lowest);
    if (below >= available.top() && below <= lowest)
        y = below;
    else if (above >= available.top() && above <= lowest)
        y = above;
    return QRect(QPoint(x, y), fitted);
}

void showPopover(QWidget* popover, QWidget* button) {
    // A popup closes on a click outside it, and WA_DeleteOnClose then deletes the widget.
    popover->setWindowFlags(Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    // screenAt gives null when the anchor's centre lies on no screen, as with a window partly off
    // the desktop; the button's own screen is used then.
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (screen == nullptr)
        screen = button->screen();
    const QRect available = screen->availableGeometry();
    const QRect place = popoverGeometry(popover->size(), anchor, available);
    popover->resize(place.size());
    popover->move(place.topLeft());
    popover->show();
    // The window system may add a frame, or offset the window by one: the frame is what must
    // lie on the screen.
    const QRect framed = popover->frameGeometry();
    // When the frame differs from the planned rectangle, the placement is worked out again for the
    // frame's size and the window is shifted by the gap between where the frame is and where it
    // should be.
    if (framed != place) {
        const QRect again = popoverGeometry(framed.size(), anchor, available);
        popover->move(popover->pos() + (again.topLeft() - framed.topLeft()));
    }
}

// layoutText shows first; viewDidLoad replaces it with the file's contents when the path can be
// read.
ResourceTextViewController::ResourceTextViewController(QString path, const QString& layoutText, QSize size,
                                                       QWidget* parent)
    : QWidget(parent), path_(std::move(path)) {
    contentTextView_ = new QTextEdit(this);
    contentTextView_->setReadOnly(true);
    contentTextView_->setLineWrapMode(QTextEdit::WidgetWidth);
    contentTextView_->setPlainText(layoutText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(contentTextView_);
    resize(size);
    viewDidLoad();
}

void ResourceTextViewController::viewDidLoad() {
    QFile file(path_);
    // Text mode converts line endings while reading.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return; // the view keeps its layout text
    // Decoded as UTF-8.
    contentTextView_->setPlainText(QString::fromUtf8(file.readAll()));
}

AcknowledgementsViewController::AcknowledgementsViewController(QString path, QWidget* parent)
    : ResourceTextViewController(std::move(path), QStringLiteral("Acknowledgements"), QSize(460, 360), parent) {}

AcknowledgementsViewController* AcknowledgementsViewController::presentAsPopover(QWidget* contentView,
                                                                                  QWidget* button) {
    // Parented to the content view while being a pop-up window of its own; it deletes itself on
    // close, so the returned pointer is valid only until then.
    auto* popover = new AcknowledgementsViewController(QString::fromLatin1(resourcePath), contentView);
    showPopover(popover, button);
    return popover;
}

PeekwellHelpViewController::PeekwellHelpViewController(QWidget* parent)
    : ResourceTextViewController(QString::fromLatin1(resourcePath), QString(), QSize(420, 300), parent) {}

PeekwellHelpViewController* PeekwellHelpViewController::presentAsPopover(QWidget* contentView,
                                                                         QWidget* button) {
    auto* popover = new PeekwellHelpViewController(contentView);
    showPopover(popover, button);
    return popover;
}

} // namespace orvanta::about
