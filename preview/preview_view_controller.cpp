// The preview's layout, and filling it from a freshly built item.
#include "preview/preview_view_controller.h"

#include "app/companion/main_app_launcher.h"
#include "index/support/color.h"
#include "index/support/text.h"
#include "app/ui/images.h"
#include "app/ui/plain_text.h"
#include "app/ui/views.h"
#include "platform/widgets/one_line.h"

#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanta::peekwell {

namespace {

constexpr int kIconSide = 64;

QLabel* plainLabel(QWidget* parent) {
    QLabel* label = ui::plainTextLabel(QString(), parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* caption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(120, 120, 120));
    label->setPalette(palette);
    return label;
}

// A titled section whose box takes the table. The box sits in a scroll view of its own that is
// always as tall as the table and hands the wheel on, so that a wheel turned over a table scrolls
// the whole stack.
QWidget* section(const char* title, QWidget*& box, QWidget* parent) {
    auto* container = new QWidget(parent);
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(2);
    auto* heading = new QLabel(QString::fromUtf8(title), container);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* line = new QFrame(container);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* proxy = new ui::ScrollableProxyScrollView(container);
    proxy->setFrameShape(QFrame::NoFrame);
    proxy->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    proxy->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    proxy->setWidgetResizable(true);
    proxy->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    proxy->setFixedHeight(0);
    box = new QWidget;
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    proxy->setWidget(box);
    layout->addWidget(proxy);
    container->hide();
    return container;
}

} // namespace

PreviewViewController::PreviewViewController(storeclient::ProjectsStorage& projectsStorage,
                                             storeclient::SecurityScopedAccess& securityScopedAccess,
                                             workspace::Services& workspace, InstallLayout installLayout,
                                             QWidget* parent)
    : QWidget(parent), projectsStorage_(projectsStorage), securityScopedAccess_(securityScopedAccess),
      workspace_(workspace), layout_(std::move(installLayout)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(8);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(12);
    iconImageView_ = new QLabel(this);
    iconImageView_->setFixedSize(kIconSide, kIconSide);
    iconImageView_->setAlignment(Qt::AlignCenter);
    headerRow->addWidget(iconImageView_, 0, Qt::AlignTop);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Long names and folders are shortened in the middle, whole in their tool tips, rather than
    // widen the window or be cut at its edge.
    titleLabel_ = new ui::ElidedPlainLabel(this);
    QFont titleFont = titleLabel_->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleLabel_->setFont(titleFont);
    pathLabel_ = new ui::ElidedPlainLabel(this);
    QPalette grey = pathLabel_->palette();
    grey.setColor(QPalette::WindowText, QColor(110, 110, 110));
    pathLabel_->setPalette(grey);
    names->addWidget(titleLabel_);
    names->addWidget(pathLabel_);
    names->addStretch(1);
    headerRow->addLayout(names, 1);
    layout->addLayout(headerRow);

    // Everything between the header and the buttons scrolls, top-aligned, so that a project with
    // many targets keeps the window its size.
    scrollView_ = new QScrollArea(this);
    auto* clip = new ui::StackClipView(scrollView_);
    clip->attach(*scrollView_);
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setWidgetResizable(true);
    auto* document = new QWidget;
    document->setAutoFillBackground(false);
    auto* stack = new QVBoxLayout(document);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);

    // Why what Orvanta stored of the item (its tag, targets, packages, projects) is missing,
    // when its store cannot be read.
    storeNoticeLabel_ = plainLabel(document);
    storeNoticeLabel_->setWordWrap(true);
    storeNoticeLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    storeNoticeLabel_->hide();
    stack->addWidget(storeNoticeLabel_);

    auto* details = new QFormLayout;
    details->setLabelAlignment(Qt::AlignRight);
    details->setHorizontalSpacing(10);
    details->setVerticalSpacing(3);
    creationDateLabel_ = plainLabel(document);
    modificationDateLabel_ = plainLabel(document);
    lastOpenedDateLabel_ = plainLabel(document);
    details->addRow(caption("Created:", document), creationDateLabel_);
    details->addRow(caption("Modified:", document), modificationDateLabel_);
    details->addRow(caption("Last opened:", document), lastOpenedDateLabel_);
    stack->addLayout(details);

    sourceControlBox_ = new QWidget(document);
    auto* branchRow = new QHBoxLayout(sourceControlBox_);
    branchRow->setContentsMargins(0, 0, 0, 0);
    branchRow->addWidget(caption("Branch:", sourceControlBox_));
    sourceControlBranchName_ = plainLabel(sourceControlBox_);
    branchRow->addWidget(sourceControlBranchName_, 1);
    stack->addWidget(sourceControlBox_);

    tagBox_ = new QWidget(document);
    auto* tagRow = new QHBoxLayout(tagBox_);
    tagRow->setContentsMargins(0, 0, 0, 0);
    tagRow->addWidget(caption("Tag:", tagBox_));
    tagColorBox_ = new QFrame(tagBox_);
    tagColorBox_->setFixedSize(12, 12);
    tagColorBox_->setAutoFillBackground(true);
    tagRow->addWidget(tagColorBox_);
    tagNameLabel_ = plainLabel(tagBox_);
    tagRow->addWidget(tagNameLabel_, 1);
    tagBox_->hide();
    stack->addWidget(tagBox_);

    targetsContainer_ = section("Targets", targetsBox_, document);
    packagesContainer_ = section("Swift Packages", packagesBox_, document);
    projectsContainer_ = section("Projects", projectsBox_, document);
    stack->addWidget(targetsContainer_);
    stack->addWidget(packagesContainer_);
    stack->addWidget(projectsContainer_);
    stack->addStretch(1);
    scrollView_->setWidget(document);
    layout->addWidget(scrollView_, 1);

    // What failed stands whole on a line of its own above the buttons: beside them a sentence had
    // room for little more than its path, and the reason is what the user needs to read.
    auto* failure = new ui::WrappingLabel(this);
    QPalette red = failure->palette();
    red.setColor(QPalette::WindowText, QColor(190, 30, 30));
    failure->setPalette(red);
    failure->hide();
    failureLabel_ = failure;
    layout->addWidget(failureLabel_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    showInFinderButton_ = new QPushButton(QStringLiteral("Show in Folder"), this);
    launchOrvantaButton_ = new QPushButton(QStringLiteral("Open Orvanta"), this);
    buttons->addWidget(showInFinderButton_);
    buttons->addWidget(launchOrvantaButton_);
    layout->addLayout(buttons);
    connect(showInFinderButton_, &QPushButton::clicked, this, [this] { showInFinderButtonClicked(); });
    connect(launchOrvantaButton_, &QPushButton::clicked, this, [this] { launchOrvanta(); });

    // The preview is its process's one window: every request reported failed is one of its own.
    requestFailedObservation_ = workspace::observeFailedRequests([this](const std::string& sentence) {
        failureLabel_->setText(QString::fromStdString(sentence));
        failureLabel_->setToolTip(ui::plainToolTip(failureLabel_->text()));
        failureLabel_->show();
    });
}

void PreviewViewController::preparePreviewOfFile(const std::string& path, const Completion& completion) {
    (void)securityScopedAccess_.startAccessing(); // never stopped: the preview lives briefly
    if (!itemBuilder_)
        itemBuilder_ = std::make_unique<QuicklookableItemBuilder>(projectsStorage_);
    // The tables keep copies of what they show, so the records of the last reading may go.
    projectsStorage_.beginReading();
    std::unique_ptr<Quicklookable> item;
    try {
        item = itemBuilder_->build(path);
    } catch (...) {
        completion(std::current_exception());
        return;
    }
    url_ = item->url();
    fill(*item);
    const std::optional<storeclient::ProjectsStorage::Failure>& failure = projectsStorage_.failure();
    storeNoticeLabel_->setVisible(failure.has_value());
    ui::setPlainText(*storeNoticeLabel_, widgets::oneLine(failure ? failure->summary() : ""));
    storeNoticeLabel_->setToolTip(ui::plainToolTip(widgets::oneLine(failure ? failure->message : "")));
    completion(nullptr);
}

template <class Table>
void PreviewViewController::embed(Table*& current, Table* next, QWidget* box, QWidget* container) {
    if (current != nullptr) {
        box->layout()->removeWidget(current);
        delete current;
    }
    current = next;
    box->layout()->addWidget(next);
    next->setHidden(next->count() == 0);
    box->setHidden(false);
    // The box's own scroll view shows the whole table; only the preview's scroll view scrolls.
    if (auto* proxy = qobject_cast<QScrollArea*>(box->parentWidget() ? box->parentWidget()->parentWidget() : nullptr))
        proxy->setFixedHeight(next->count() == 0 ? 0 : next->sizeHint().height());
    container->setHidden(next->count() == 0);
}

void PreviewViewController::fill(const Quicklookable& item) {
    // The window's title bar is one line too: a name with a line feed would break it.
    setWindowTitle(widgets::oneLine(item.title()));
    ui::setPlainText(*titleLabel_, item.title());
    titleLabel_->setToolTip(ui::plainToolTip(widgets::oneLine(titleLabel_->text())));
    ui::setPlainText(*pathLabel_, collapsingTildeInPath(deletingLastPathComponent(item.url())));
    pathLabel_->setToolTip(ui::plainToolTip(widgets::oneLine(pathLabel_->text())));
    iconImageView_->setPixmap(ui::pixmap(item.icon(), QSize(kIconSide, kIconSide)));
    ui::setPlainText(*lastOpenedDateLabel_, item.lastOpened());
    ui::setPlainText(*modificationDateLabel_, item.modified());
    ui::setPlainText(*creationDateLabel_, item.created());

    const std::optional<std::string> branch = item.branchName();
    sourceControlBox_->setHidden(!branch);
    if (branch)
        ui::setPlainText(*sourceControlBranchName_, widgets::oneLine(*branch));

    if (const Tag* tag = item.tag()) {
        tagBox_->show();
        ui::setPlainText(*tagNameLabel_, widgets::oneLine(tag->name().value_or("")));
        const Color color = Color::fromHex(tag->color().value_or("")).inSRGB();
        QPalette palette = tagColorBox_->palette();
        palette.setColor(QPalette::Window, QColor::fromRgbF(static_cast<float>(std::clamp(color.red, 0.0, 1.0)),
                                                            static_cast<float>(std::clamp(color.green, 0.0, 1.0)),
                                                            static_cast<float>(std::clamp(color.blue, 0.0, 1.0))));
        tagColorBox_->setPalette(palette);
    } else {
        tagBox_->hide();
    }

    embed(targets_, new TargetsViewController(item.targets()), targetsBox_, targetsContainer_);
    embed(packages_, new PackagesViewController(item.packages(), workspace_), packagesBox_, packagesContainer_);
    embed(projects_, new WorkspaceProjectsViewController(item.projects()), projectsBox_, projectsContainer_);
}

void PreviewViewController::showInFinderButtonClicked() {
    if (!url_)
        return;
    const files::Path file(*url_);
    (void)workspace::selectFileOrReport(workspace_, file, file.parent());
}

void PreviewViewController::launchOrvanta() {
    (void)launchMainApp(workspace_, layout_);
}

} // namespace orvanta::peekwell
