// The items' views: filling them from an application, their layouts, and the action button.
#include "other-apps/application_items.h"

#include "other-apps/image_view.h"
#include "other-apps/push_button.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

#include <string_view>

namespace kithbay {

namespace {

constexpr int kActionButtonHeight = 28;

// The framework's named colours, as its interface resources would hold them.
std::optional<QColor> namedColor(std::string_view name) {
    // Only the name "actionButtonColor" is known here; any other name gives no colour, so callers
    // supply their own fallback.
    if (name == "actionButtonColor")
        return QColor(242, 242, 247);
    return std::nullopt;
}

// An emphasised label only turns bold; any other label keeps its font and takes the palette's
// placeholder-text colour as its text colour, which dims the genre line. Plain text keeps a title
// with markup or an ampersand shown literally.
QLabel* makeLabel(QWidget* parent, bool emphasised) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    if (emphasised) {
        font.setBold(true);
    } else {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
        label->setPalette(palette);
    }
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

// An unknown name makes value_or fall back to white.
QColor actionButtonColor() {
    return namedColor("actionButtonColor").value_or(QColor(Qt::white));
}

// The children are created as children of this widget, so Qt deletes them with it. No layout is
// set here; each subclass arranges the widgets and then calls viewDidLoad.
ApplicationItem::ApplicationItem(ContentsReader& reader, QWidget* parent)
    : QWidget(parent), applicationImageView_(new ImageView(reader, this)),
      applicationTitleLabel_(makeLabel(this, true)), applicationSubtitleLabel_(makeLabel(this, false)),
      actionButton_(new PushButton(tr("View in App Store"), this)) {
    actionButton_->setFixedHeight(kActionButtonHeight);
    actionButton_->setHorizontalContentInset(12);
    // The width is read from the size hint only after the height and the 12-point inset are set,
    // so the button is fixed to the width that hint reports for its title.
    actionButton_->setFixedWidth(actionButton_->sizeHint().width());
    connect(actionButton_, &PushButton::clicked, this, &ApplicationItem::downloadButtonClicked);
}

void ApplicationItem::viewDidLoad() {
    // Until this flag is set, setApplication only stores the application. This matters because the
    // base constructor runs before a subclass exists, and setupView's call to the pure virtual
    // imageURL must not happen until the subclass is fully constructed.
    loaded_ = true;
    setupView();
    actionButton_->setBackgroundColor(actionButtonColor());
}

void ApplicationItem::setApplication(std::optional<LookupResult::StoreApplication> application) {
    application_ = std::move(application);
    if (loaded_)
        setupView();
}

void ApplicationItem::setupView() {
    // An empty application clears the image and both labels, so a reused item shows nothing from
    // its previous application.
    if (!application_) {
        applicationImageView_->setImage(QImage());
        applicationTitleLabel_->setText(QString());
        applicationSubtitleLabel_->setText(QString());
        return;
    }
    applicationTitleLabel_->setText(QString::fromStdString(application_->title));
    applicationSubtitleLabel_->setText(QString::fromStdString(application_->primaryGenreName));
    // The override decides the address: the table row uses the icon, the featured card uses the
    // cover screenshot. The view borrows the returned temporary string only for the duration of
    // this call.
    applicationImageView_->setImage(std::string_view(imageURL(*application_)));
}

void ApplicationItem::downloadButtonClicked() {
    // With no handler set, a click does nothing.
    if (onDownload)
        onDownload();
}

ApplicationTableViewItem::ApplicationTableViewItem(ContentsReader& reader, QWidget* parent)
    : ApplicationItem(reader, parent), lineView_(new QFrame(this)) {
    applicationImageView()->setFixedSize(48, 48);
    applicationImageView()->setCornerRadius(12.0);
    lineView_->setFrameShape(QFrame::HLine);
    lineView_->setFrameShadow(QFrame::Plain);
    lineView_->setFixedHeight(1);
    lineView_->setStyleSheet(QStringLiteral("color: rgba(0, 0, 0, 40);"));

    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    labels->addStretch(1);
    labels->addWidget(applicationTitleLabel());
    labels->addWidget(applicationSubtitleLabel());
    labels->addStretch(1);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(applicationImageView());
    row->addLayout(labels, 1);
    row->addWidget(actionButton(), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addLayout(row);
    auto* line = new QHBoxLayout;
    // A left margin of 76 is 16 (the row's margin) plus 48 (the icon) plus 12 (the spacing), so
    // the separator starts under the labels, not under the icon.
    line->setContentsMargins(76, 0, 16, 0);
    line->addWidget(lineView_);
    column->addLayout(line);
    // This is called last, once the layout is in place; from then on setApplication refreshes the
    // views immediately.
    viewDidLoad();
}

std::string ApplicationTableViewItem::imageURL(const LookupResult::StoreApplication& application) const {
    return application.imageURL;
}

FeaturedApplicationCollectionViewItem::FeaturedApplicationCollectionViewItem(ContentsReader& reader,
                                                                             QWidget* parent)
    : ApplicationItem(reader, parent) {
    applicationImageView()->setFixedSize(248, 155);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(4);
    column->addWidget(applicationImageView());
    column->addSpacing(4);
    column->addWidget(applicationTitleLabel());
    column->addWidget(applicationSubtitleLabel());
    column->addSpacing(4);
    column->addWidget(actionButton(), 0, Qt::AlignLeft);
    column->addStretch(1);
    viewDidLoad();
}

std::string
FeaturedApplicationCollectionViewItem::imageURL(const LookupResult::StoreApplication& application) const {
    // Without a screenshot the empty address leaves the image as it was.
    return application.coverScreenshot().value_or(std::string());
}

} // namespace kithbay
