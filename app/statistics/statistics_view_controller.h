// The strip under the item lists that tells what the index holds and whether it is being rebuilt.
#pragma once

#include "app/ui/plain_text.h"
#include "index/storage/response.h"

#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTimer;

namespace orvanta::statistics {

class ProgressIndicator;

/// A text, a spinning indicator and a more-info button (hidden in every state). The text never
/// widens the window: it is shortened to the line's width, and its tool tip holds it whole.
class StatisticsViewController : public QWidget {
public:
    using Unread = ProjectsStorageResponse::Unread;

    struct State {
        enum class Kind { error, results, empty, indexing };
        Kind kind = Kind::empty;
        std::exception_ptr error;
        long long projects = 0, workspaces = 0, playgrounds = 0, swiftPackages = 0;
        /// With results: what the run could not read, each with why.
        std::vector<Unread> unread;

        static State makeError(std::exception_ptr e) {
            State state;
            state.kind = Kind::error;
            state.error = std::move(e);
            return state;
        }
        static State makeResults(long long p, long long w, long long g, long long s,
                                 std::vector<Unread> unread = {}) {
            return {Kind::results, nullptr, p, w, g, s, std::move(unread)};
        }
        /// The counts of a run's response, and every item, folder and entry it could not read.
        static State makeResults(const ProjectsStorageResponse& response);
        static State empty() { return {}; }
        static State indexing() {
            State state;
            state.kind = Kind::indexing;
            return state;
        }
    };

    explicit StatisticsViewController(QWidget* parent = nullptr);

    const State& state() const { return state_; }
    /// Redraws at once when the view is loaded; before that only keeps the state. A failure shown
    /// gives way to the new state.
    void setState(State state);

    /// Says that something the user asked for could not be done (an item no application opens):
    /// the sentence takes the text's place, whole in the tool tip, until the state changes or
    /// `kFailureShownFor` has passed; the indicator goes on showing the state.
    void showFailure(const QString& sentence);
    /// The failure shown now, on one line (`widgets::oneLine`); empty when the line shows its state.
    const QString& failure() const { return failure_; }
    static constexpr std::chrono::seconds kFailureShownFor{12};

    /// The line's text for a state, on one line: the paths and reasons in an error have their
    /// control characters escaped as `widgets::oneLine` writes them.
    static QString text(const State& state);
    /// The tool tip's text (not yet escaped as markup): the line's whole text, then, when the run
    /// could not read something, one "PATH: error" line each (each on its line as the text is), the
    /// first `kListedUnread` of them.
    static QString toolTipText(const State& state);
    static constexpr std::size_t kListedUnread = 50;

    std::function<void()> onMoreInfoButtonClicked;
    void moreInfoButtonClicked();

    bool isViewLoaded() const { return viewLoaded_; }
    void loadViewIfNeeded();

    QWidget* segmentsContainer() const { return segmentsContainer_; }
    QPushButton* moreInfoButton() const { return moreInfoButton_; }
    ui::ElidedPlainLabel* progressLabel() const { return progressLabel_; }
    ProgressIndicator* progressIndicator() const { return progressIndicator_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void viewDidLoad();
    void draw();

    State state_;
    QString failure_;
    QTimer* failureTimer_ = nullptr;
    bool viewLoaded_ = false;
    QWidget* segmentsContainer_ = nullptr;
    QPushButton* moreInfoButton_ = nullptr;
    ui::ElidedPlainLabel* progressLabel_ = nullptr;
    ProgressIndicator* progressIndicator_ = nullptr;
};

/// A small spinning wheel that shows work under way; hidden while stopped.
class ProgressIndicator : public QWidget {
public:
    explicit ProgressIndicator(QWidget* parent = nullptr);
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return timer_ != 0; }
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int timer_ = 0;
    int step_ = 0;
};

} // namespace orvanta::statistics
