// The statistics line: its text and tool tip for each state, and the spinning indicator.
#include "app/statistics/statistics_view_controller.h"

#include "platform/promise/promise.h"
#include "platform/widgets/one_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

namespace orvanta::statistics {

// The timer lives from construction rather than from `loadViewIfNeeded`, so `showFailure` and
// `setState` can use it before the view loads. On timeout it drops the failure and redraws only
// when loaded, because `draw` uses the widgets made at load.
StatisticsViewController::StatisticsViewController(QWidget* parent) : QWidget(parent) {
    failureTimer_ = new QTimer(this);
    failureTimer_->setSingleShot(true);
    failureTimer_->setInterval(kFailureShownFor);
    connect(failureTimer_, &QTimer::timeout, this, [this] {
        failure_.clear();
        if (viewLoaded_)
            draw();
    });
}

// Builds the widgets once. The label alone gets stretch 1, so it takes the width left over by the
// fixed-size indicator and the button. `viewDidLoad` then draws whatever state was set before
// loading.
void StatisticsViewController::loadViewIfNeeded() {
    if (viewLoaded_)
        return;
    viewLoaded_ = true;
    progressIndicator_ = new ProgressIndicator(this);
    progressLabel_ = new ui::ElidedPlainLabel(this);
    QFont small = progressLabel_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    progressLabel_->setFont(small);
    segmentsContainer_ = new QWidget(this);
    moreInfoButton_ = new QPushButton(QStringLiteral("More Info"), this);
    moreInfoButton_->setFlat(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(progressIndicator_);
    layout->addWidget(progressLabel_, 1);
    layout->addWidget(segmentsContainer_);
    layout->addWidget(moreInfoButton_);
    connect(moreInfoButton_, &QPushButton::clicked, this, &StatisticsViewController::moreInfoButtonClicked);
    viewDidLoad();
}

void StatisticsViewController::showEvent(QShowEvent* event) {
    loadViewIfNeeded();
    QWidget::showEvent(event);
}

void StatisticsViewController::viewDidLoad() {
    draw();
}

// Stopping the timer keeps an earlier failure's countdown from clearing and redrawing after the
// new state is already shown.
void StatisticsViewController::setState(State state) {
    state_ = std::move(state);
    failure_.clear();
    failureTimer_->stop();
    if (viewLoaded_)
        draw();
}

// Calling this again replaces the sentence and restarts the full countdown. `state_` is left as it
// is, so the indicator keeps following the state.
void StatisticsViewController::showFailure(const QString& sentence) {
    failure_ = widgets::oneLine(sentence);
    failureTimer_->start();
    if (viewLoaded_)
        draw();
}

// Gathers the unread entries in this order: unopened, unreadable, then skipped. The tool tip lists
// them in the same order.
StatisticsViewController::State StatisticsViewController::State::makeResults(const ProjectsStorageResponse& response) {
    std::vector<Unread> unread;
    unread.reserve(response.unopened.size() + response.unreadable.size() + response.skipped.size());
    for (const auto* list : {&response.unopened, &response.unreadable, &response.skipped})
        unread.insert(unread.end(), list->begin(), list->end());
    return makeResults(static_cast<long long>(response.projects.size()),
                       static_cast<long long>(response.workspaces.size()),
                       static_cast<long long>(response.playgrounds.size()),
                       static_cast<long long>(response.packages.size()), std::move(unread));
}

// Errors are described by `promise::describe` and passed through `widgets::oneLine`, so a message
// with line feeds stays on one line. The count of unread entries is added only when there are
// some. The return after the switch covers a value outside the enumeration.
QString StatisticsViewController::text(const State& state) {
    switch (state.kind) {
    case State::Kind::error:
        return QStringLiteral("Indexing error: ") + widgets::oneLine(promise::describe(state.error));
    case State::Kind::results: {
        QString line =
            QStringLiteral("Projects: %1 \u00b7 Workspaces: %2 \u00b7 Playgrounds: %3 \u00b7 Swift Packages: %4")
                .arg(state.projects)
                .arg(state.workspaces)
                .arg(state.playgrounds)
                .arg(state.swiftPackages);
        if (!state.unread.empty())
            line += QStringLiteral(" \u00b7 %1 could not be read").arg(state.unread.size());
        return line;
    }
    case State::Kind::empty:
        return QString();
    case State::Kind::indexing:
        return QStringLiteral("Indexing...");
    }
    return QString();
}

// Only error and results states get a tool tip. The line's text comes first, then a '\n' ending
// it, and each listed entry starts with its own '\n', which leaves one blank line before the list.
// Example: 1234 entries list 50, then "… and 1184 more", for 53 lines in all.
QString StatisticsViewController::toolTipText(const State& state) {
    if (state.kind != State::Kind::error && state.kind != State::Kind::results)
        return QString();
    QString tip = text(state);
    if (state.unread.empty())
        return tip;
    tip += QLatin1Char('\n');
    const std::size_t listed = std::min(state.unread.size(), kListedUnread);
    for (std::size_t i = 0; i < listed; ++i)
        tip += QLatin1Char('\n') + widgets::oneLine(state.unread[i].path) + QStringLiteral(": ") +
               widgets::oneLine(state.unread[i].reason);
    if (state.unread.size() > listed)
        tip += QStringLiteral("\n\u2026 and %1 more").arg(state.unread.size() - listed);
    return tip;
}

// The button is hidden on every draw. A pending failure replaces both the text and the tool tip,
// while the indicator always follows `state_`.
void StatisticsViewController::draw() {
    moreInfoButton_->setHidden(true);
    progressLabel_->setText(failure_.isEmpty() ? text(state_) : failure_);
    progressLabel_->setToolTip(ui::plainToolTip(failure_.isEmpty() ? toolTipText(state_) : failure_));
    if (state_.kind == State::Kind::indexing)
        progressIndicator_->startAnimation();
    else
        progressIndicator_->stopAnimation();
}

void StatisticsViewController::moreInfoButtonClicked() {
    if (onMoreInfoButtonClicked)
        onMoreInfoButtonClicked();
}

// With the size kept while hidden, starting and stopping the indicator does not shift the label
// beside it.
ProgressIndicator::ProgressIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(16, 16);
    // Keeps its place in the line while stopped, so the text does not jump.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    setVisible(false);
}

// A running timer is reused, so repeated starts never add a second timer; each tick, 80 ms apart,
// advances one spoke.
void ProgressIndicator::startAnimation() {
    if (!timer_)
        timer_ = startTimer(80);
    setVisible(true);
}

// A `timer_` of 0 means stopped, which `isAnimating` reads.
void ProgressIndicator::stopAnimation() {
    if (timer_)
        killTimer(timer_);
    timer_ = 0;
    setVisible(false);
}

void ProgressIndicator::timerEvent(QTimerEvent* event) {
    // Timer events that are not the spinner's go to the base class, and `step_` cycles through 0
    // to 11.
    if (event->timerId() != timer_)
        return QWidget::timerEvent(event);
    step_ = (step_ + 1) % 12;
    update();
}

// Draws twelve spokes 30° apart, from 0.45 to 0.9 of the radius. On 16×16 the radius is 8, so each
// spoke runs from 3.6 to 7.2 px with a pen about 1.8 px wide.
void ProgressIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = std::min(width(), height()) / 2.0;
    QColor colour = palette().color(QPalette::WindowText);
    for (int i = 0; i < 12; ++i) {
        // The spoke at the head is the darkest; those behind it fade out.
        colour.setAlphaF(float(0.15 + 0.85 * ((12 + i - step_) % 12) / 11.0));
        painter.setPen(QPen(colour, radius / 4.5, Qt::SolidLine, Qt::RoundCap));
        painter.save();
        painter.rotate(30.0 * i);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}

} // namespace orvanta::statistics
