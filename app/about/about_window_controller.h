// The about window: the version line, decorative icons that fly out when the pointer leaves their
// area and come back when it returns, the buttons of Traybell and Peekwell, and the
// acknowledgements.
#pragma once

#include "app/companion/install_layout.h"
#include "app/companion/menu_controller.h"
#include "app/ui/views.h"
#include "index/model/model.h"
#include "platform/plist/value.h"
#include "platform/workspace/workspace.h"

#include <QPointF>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QTextEdit;
class QVariantAnimation;

namespace orvanta::about {

/// What the application tells about itself: "CFBundleShortVersionString" (the version) and
/// "CFBundleVersion" (the build).
struct Bundle {
    std::optional<plist::Dictionary> infoDictionary;
    /// The application's own, from the version the build was made with.
    static Bundle main();
};

/// One decorative icon: where it stands in the layout and how far it is moved from there.
struct Icon {
    QLabel* view = nullptr;
    QPointF home;
    /// Where the icon is headed (set at once when an animation starts), x right and y up.
    QPointF transform;
    /// Where the icon is drawn now.
    QPointF presentation;
    QVariantAnimation* animation = nullptr;
};

class AboutWindowController : public QWidget, public MenuControllerInjectable {
public:
    /// Peekwell is started through `workspace`, as `layout` places it.
    explicit AboutWindowController(Bundle bundle = Bundle::main(),
                                   workspace::Services& workspace = workspace::Services::shared(),
                                   InstallLayout layout = InstallLayout::ofRunningProgram(Program::orvanta),
                                   QWidget* parent = nullptr);

    /// Builds the window and runs the set-up once.
    void loadWindowIfNeeded();
    void showWindow();

    QLabel* versionLabel() const { return versionLabel_; }
    ui::MouseTrackingView* iconContainerView() const { return iconContainerView_; }
    QPushButton* friend1Button() const { return friend1Button_; }
    QPushButton* friend2Button() const { return friend2Button_; }
    QPushButton* acknowledgementsButton() const { return acknowledgementsButton_; }
    /// cup, driver, wretch, sticker: the order in which they are animated.
    const std::array<Icon, 4>& icons() const { return icons_; }

    /// The version line for an information dictionary; none when it lacks either key or the build
    /// is not text.
    static std::optional<QString> versionLine(const std::optional<plist::Dictionary>& info);

    /// Presents the acknowledgements next to the pressed button; set by the window's owner.
    std::function<void(QWidget* contentView, QWidget* button)> onPresentAcknowledgemens;
    void acknowledgementsButtonClicked();

    /// The items selected in the main window, for Peekwell to preview; set by the window's owner.
    std::function<std::vector<XcodeEntity*>()> selectedItems;
    /// "Traybell": the companion opens its menu, or starts when it does not run.
    void friend1ButtonClicked();
    /// "Peekwell": previews the first selected project, workspace or playground in a window of its
    /// own; with none of them selected, or when Peekwell cannot be started, shows Peekwell's help
    /// next to the button. Returns the help when it was shown.
    QWidget* friend2ButtonClicked();
    /// The path Peekwell previews of a selection: the first project, workspace or playground that
    /// has one.
    static std::optional<std::string> previewablePath(const std::vector<XcodeEntity*>& selection);

    /// The icons come back, or fly out (after the set-up ran; before, nothing happens).
    void iconAreaEntered();
    void iconAreaExited();

    static constexpr const char* versionPlaceholder = "Version";

private:
    void windowDidLoad();
    void animate(Icon& icon, QPointF target, int milliseconds);
    void place(Icon& icon);

    Bundle bundle_;
    workspace::Services& workspace_;
    InstallLayout layout_;
    bool windowLoaded_ = false;
    bool tracking_ = false;
    QLabel* versionLabel_ = nullptr;
    QLabel* backgroundImageView_ = nullptr;
    ui::MouseTrackingView* iconContainerView_ = nullptr;
    QPushButton* friend1Button_ = nullptr;
    QPushButton* friend2Button_ = nullptr;
    QPushButton* acknowledgementsButton_ = nullptr;
    std::array<Icon, 4> icons_;
};

/// Where a pop-up of `size` goes beside `anchor` (both in screen coordinates) so that it lies
/// wholly inside `available`: centred under the anchor when it fits there, else centred above it,
/// else as near to it as the screen allows; moved sideways onto the screen, and made smaller when
/// it is larger than the screen.
QRect popoverGeometry(QSize size, const QRect& anchor, const QRect& available);

/// Makes `popover` a pop-up that closes and goes away on the next click elsewhere, and shows it
/// beside the button, wholly on the available area of the button's screen.
void showPopover(QWidget* popover, QWidget* button);

/// A text of the application's resources in a read-only text view; a text that cannot be read
/// leaves the view's layout text.
class ResourceTextViewController : public QWidget {
public:
    ResourceTextViewController(QString path, const QString& layoutText, QSize size, QWidget* parent);
    QTextEdit* contentTextView() const { return contentTextView_; }

protected:
    void viewDidLoad();

private:
    QString path_;
    QTextEdit* contentTextView_ = nullptr;
};

/// The acknowledgements text of the application's resources.
class AcknowledgementsViewController : public ResourceTextViewController {
public:
    /// The text of the application's resources.
    static constexpr const char* resourcePath = ":/orvanta/about/acknowledgements.txt";

    explicit AcknowledgementsViewController(QString path = QString::fromLatin1(resourcePath),
                                            QWidget* parent = nullptr);

    /// Shows a new one as a popover under the button, inside the content view's window.
    static AcknowledgementsViewController* presentAsPopover(QWidget* contentView, QWidget* button);
};

/// What Peekwell does and how to start it, from the application's resources.
class PeekwellHelpViewController : public ResourceTextViewController {
public:
    static constexpr const char* resourcePath = ":/orvanta/about/peekwell-help.txt";

    explicit PeekwellHelpViewController(QWidget* parent = nullptr);

    /// Shows a new one as a pop-up beside the button, inside the content view's window.
    static PeekwellHelpViewController* presentAsPopover(QWidget* contentView, QWidget* button);
};

} // namespace orvanta::about
