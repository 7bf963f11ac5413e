// The statistics line and its details bar on the offscreen platform: the texts of every state, what a
// run could not read, a text too long for the window, the indicator, the segment widths and
// outlines, the drawn colours and the pointer reports; a failed request in place of the text; names
// with control characters on one line.
#include "app/statistics/color_segments_view.h"
#include "app/statistics/statistics_view_controller.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <stdexcept>

namespace orvanta::statistics {
namespace {

using State = StatisticsViewController::State;

// One case per state kind, plus a results case with large counts, which checks that numbers are
// printed without grouping separators.
TEST(StatisticsLine, EveryStateHasItsTextAndIndicator) {
    struct Case {
        const char* what;
        State state;
        QString text;
        bool spinning;
    };
    const Case cases[] = {
        {"results", State::makeResults(12, 3, 0, 4),
         QStringLiteral("Projects: 12 \u00b7 Workspaces: 3 \u00b7 Playgrounds: 0 \u00b7 Swift Packages: 4"), false},
        {"no grouping", State::makeResults(1234, 0, 0, 1000000),
         QStringLiteral("Projects: 1234 \u00b7 Workspaces: 0 \u00b7 Playgrounds: 0 \u00b7 Swift Packages: 1000000"),
         false},
        {"error", State::makeError(std::make_exception_ptr(std::runtime_error("The folder is gone."))),
         QStringLiteral("Indexing error: The folder is gone."), false},
        {"indexing", State::indexing(), QStringLiteral("Indexing..."), true},
        {"empty", State::empty(), QString(), false},
    };
    StatisticsViewController line;
    // Showing loads the view. Before any state is set, the label shows the empty state: no text
    // and no spinning.
    line.show();
    EXPECT_TRUE(line.progressLabel()->text().isEmpty());
    EXPECT_FALSE(line.progressIndicator()->isAnimating());
    EXPECT_TRUE(line.moreInfoButton()->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        line.setState(State::indexing()); // every state after indexing stops the indicator
        line.setState(c.state);
        EXPECT_EQ(line.progressLabel()->text(), c.text);
        EXPECT_EQ(line.progressIndicator()->isAnimating(), c.spinning);
        EXPECT_TRUE(line.moreInfoButton()->isHidden());
    }
}

/// What a tool tip shows: it is read as markup, so its text is the document's.
QString shownToolTip(const QWidget& widget) {
    // setHtml reads the tool tip as markup, so text like "<b>" in a path survives only if the tool
    // tip was escaped.
    QTextDocument document;
    document.setHtml(widget.toolTip());
    return document.toPlainText();
}

// The counts stay as they are; what the run could not read is counted after them and named, with
// why, in the tool tip, as plain text.
TEST(StatisticsLine, WhatARunCouldNotReadIsCountedAfterTheResultsAndNamedInTheToolTip) {
    // Three projects, one package and four unread entries spread over all three lists. One path
    // looks like markup, and one holds a literal backslash sequence, not a byte.
    ProjectsStorageResponse response;
    response.projects.resize(3);
    response.packages.resize(1);
    response.unopened = {{"/p/Broken.xcodeproj", "the project file is not a property list"},
                         {"/p/<b>x</b> & \"y\".xcodeproj", "unknown object class PBXThing"}};
    response.unreadable = {{"/p/closed", "Permission denied"}};
    response.skipped = {{"/p/Odd\\xFF", "the name is not UTF-8"}};
    StatisticsViewController line;
    line.show();
    line.setState(State::makeResults(response));
    const QString counts =
        QStringLiteral("Projects: 3 \u00b7 Workspaces: 0 \u00b7 Playgrounds: 0 \u00b7 Swift Packages: 1");
    EXPECT_EQ(line.progressLabel()->text(), counts + QStringLiteral(" \u00b7 4 could not be read"));
    // A plain-text label shows the markup-looking path as written instead of rendering it.
    EXPECT_EQ(line.progressLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(shownToolTip(*line.progressLabel()),
              counts + QStringLiteral(" \u00b7 4 could not be read\n\n"
                                      "/p/Broken.xcodeproj: the project file is not a property list\n"
                                      "/p/<b>x</b> & \"y\".xcodeproj: unknown object class PBXThing\n"
                                      "/p/closed: Permission denied\n"
                                      "/p/Odd\\xFF: the name is not UTF-8"));

    // A run that read everything adds nothing.
    line.setState(State::makeResults(ProjectsStorageResponse()));
    EXPECT_EQ(line.progressLabel()->text(),
              QStringLiteral("Projects: 0 \u00b7 Workspaces: 0 \u00b7 Playgrounds: 0 \u00b7 Swift Packages: 0"));
    EXPECT_EQ(shownToolTip(*line.progressLabel()), line.progressLabel()->text());
    line.setState(State::indexing());
    // Only error and results states get a tool tip.
    EXPECT_EQ(line.progressLabel()->toolTip(), QString());
}

TEST(StatisticsLine, AVeryLongListOfWhatCouldNotBeReadIsCut) {
    ProjectsStorageResponse response;
    for (int i = 0; i < 1234; ++i)
        response.unopened.push_back({"/p/" + std::to_string(i) + ".xcodeproj", "gone"});
    StatisticsViewController line;
    line.show();
    line.setState(State::makeResults(response));
    EXPECT_TRUE(line.progressLabel()->text().endsWith(QStringLiteral(" \u00b7 1234 could not be read")));
    const QStringList lines = shownToolTip(*line.progressLabel()).split(QLatin1Char('\n'));
    // The line's text, the blank line, fifty entries and one closing line.
    ASSERT_EQ(lines.size(), 2 + 50 + 1);
    EXPECT_EQ(lines[2], QStringLiteral("/p/0.xcodeproj: gone"));
    EXPECT_EQ(lines[51], QStringLiteral("/p/49.xcodeproj: gone"));
    // 1234 − 50 = 1184 entries go unlisted.
    EXPECT_EQ(lines[52], QStringLiteral("\u2026 and 1184 more"));
}

// However long the error or the paths, the line takes the width the window gives it: the text is
// shortened there, and whole in the tool tip.
TEST(StatisticsLine, ALongTextNeverWidensTheWindow) {
    // A stretching widget above the line gives the window its height. The 3000-character path
    // gives text far wider than 600 pixels.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new StatisticsViewController;
    layout->addWidget(new QWidget, 1);
    layout->addWidget(line);
    window.resize(600, 300);
    window.show();
    QApplication::processEvents();
    const std::string path = "/Users/someone/" + std::string(3000, 'a') + "/Orvanta.sqlite";
    const State error = State::makeError(std::make_exception_ptr(
        std::runtime_error("The store at \u201c" + path + "\u201d cannot be read: file is not a database")));
    ProjectsStorageResponse response;
    response.unreadable = {{path, "Permission denied"}};
    for (const State& state : {error, State::makeResults(response)}) {
        line->setState(state);
        QApplication::processEvents();
        EXPECT_EQ(window.width(), 600);
        // The minimum width stays under 600, so the label does not ask for its whole text's width.
        EXPECT_LT(window.minimumSizeHint().width(), 600);
        EXPECT_LE(line->width(), 600);
        const QString shown = line->progressLabel()->shownText();
        // The text actually drawn fits the label, while `text()`, checked next, still holds the
        // whole string.
        EXPECT_LE(line->progressLabel()->fontMetrics().horizontalAdvance(shown), line->progressLabel()->width());
        EXPECT_EQ(line->progressLabel()->text(), StatisticsViewController::text(state));
        EXPECT_TRUE(shownToolTip(*line->progressLabel()).startsWith(StatisticsViewController::text(state)));
    }
    // The loop ended on the results state, whose tool tip ends with the unread entry, path in
    // full.
    EXPECT_TRUE(shownToolTip(*line->progressLabel()).endsWith(QString::fromStdString(path + ": Permission denied")));
    // The error is shortened in the middle: its end, where the reason stands, stays in sight.
    line->setState(error);
    QApplication::processEvents();
    const QString shown = line->progressLabel()->shownText();
    // An ellipsis with both the start and the end kept shows the cut is in the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Indexing error: The store at \u201c/Users/someone/")))
        << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("file is not a database"))) << shown.toStdString();
}

// A granted folder, an item or a reason with line feeds, a carriage return, an escape or a tab:
// the line stays one line tall in its window, and the line and each line of its tool tip show them
// as the log writes them; so does a failed request.
TEST(StatisticsLine, ControlCharactersInANameStayOnOneLineAsTheLogWritesThem) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* line = new StatisticsViewController;
    layout->addWidget(new QWidget, 1);
    layout->addWidget(line);
    window.resize(900, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto folderError = [](const std::string& folder) {
        return State::makeError(std::make_exception_ptr(
            std::runtime_error("The folder \"" + folder + "\" cannot be read: Permission denied.")));
    };
    line->setState(folderError("/home/me/Dev"));
    QApplication::processEvents();
    // Heights measured with an ordinary folder name serve as the baseline for one line.
    const int oneLine = line->height();
    const int labelHeight = line->progressLabel()->height();

    const std::string hostile = "/home/me/Dev\nforged\nline\r\x1b[2J\tx";
    // The one-line form expected from `widgets::oneLine` for the hostile path, spelled out
    // literally.
    const std::string escaped = "/home/me/Dev\\nforged\\nline\\x0D\\x1B[2J\\x09x";
    line->setState(folderError(hostile));
    QApplication::processEvents();
    const std::string shown =
        "Indexing error: The folder \"" + escaped + "\" cannot be read: Permission denied.";
    EXPECT_EQ(line->height(), oneLine);
    EXPECT_EQ(line->progressLabel()->height(), labelHeight);
    EXPECT_EQ(line->progressLabel()->shownText().toStdString(), shown);
    EXPECT_EQ(shownToolTip(*line->progressLabel()).toStdString(), shown);

    ProjectsStorageResponse response;
    response.projects.resize(1);
    response.unopened = {{hostile + "/App.xcodeproj", "not a property list\nforged"}};
    response.unreadable = {{hostile + "/closed\t", "Permission denied"}};
    line->setState(State::makeResults(response));
    QApplication::processEvents();
    EXPECT_EQ(line->height(), oneLine);
    const QStringList tip = shownToolTip(*line->progressLabel()).split(QLatin1Char('\n'));
    // The text, the blank line and the two entries. The escaped line feed inside a reason adds no
    // line.
    ASSERT_EQ(tip.size(), 4) << shownToolTip(*line->progressLabel()).toStdString();
    EXPECT_EQ(tip[2].toStdString(), escaped + "/App.xcodeproj: not a property list\\nforged");
    EXPECT_EQ(tip[3].toStdString(), escaped + "/closed\\x09: Permission denied");

    // A failure sentence goes through the same one-line escaping as the state text.
    line->showFailure(QString::fromStdString("Could not open " + hostile));
    QApplication::processEvents();
    EXPECT_EQ(line->height(), oneLine);
    EXPECT_EQ(line->failure().toStdString(), "Could not open " + escaped);
    EXPECT_EQ(line->progressLabel()->shownText(), line->failure());
    EXPECT_EQ(shownToolTip(*line->progressLabel()), line->failure());
}

// Each setState before loading only replaces the kept state. The label does not exist yet, and the
// first show draws the last state, which does not spin.
TEST(StatisticsLine, AStateSetBeforeTheViewLoadsIsDrawnWhenItLoads) {
    StatisticsViewController line;
    line.setState(State::indexing());
    line.setState(State::makeResults(1, 2, 3, 4));
    EXPECT_FALSE(line.isViewLoaded());
    EXPECT_EQ(line.progressLabel(), nullptr);
    line.show();
    EXPECT_EQ(line.progressLabel()->text(),
              QStringLiteral("Projects: 1 \u00b7 Workspaces: 2 \u00b7 Playgrounds: 3 \u00b7 Swift Packages: 4"));
    EXPECT_FALSE(line.progressIndicator()->isAnimating());
}

// Something the user asked for that failed takes the line's text, whole in the tool tip, while
// the indicator goes on showing the state; the next state, or the time it is shown for, gives the
// line back to the state.
TEST(StatisticsLine, AFailedRequestTakesTheTextUntilTheNextStateOrItsTimeHasPassed) {
    const QString counts =
        QStringLiteral("Projects: 1 \u00b7 Workspaces: 2 \u00b7 Playgrounds: 3 \u00b7 Swift Packages: 4");
    const QString failure = QStringLiteral("Could not open /p/App.xcodeproj: no opener: \"xdg-open\" was not "
                                           "found in PATH");
    StatisticsViewController line;
    line.show();
    // The failure arrives while indexing, so the indicator should keep spinning under the failure
    // text.
    line.setState(State::indexing());
    line.showFailure(failure);
    EXPECT_EQ(line.failure(), failure);
    EXPECT_EQ(line.progressLabel()->text(), failure);
    EXPECT_EQ(shownToolTip(*line.progressLabel()), failure);
    EXPECT_TRUE(line.progressIndicator()->isAnimating());

    line.setState(State::makeResults(1, 2, 3, 4));
    EXPECT_TRUE(line.failure().isEmpty());
    EXPECT_EQ(line.progressLabel()->text(), counts);
    EXPECT_FALSE(line.progressIndicator()->isAnimating());

    line.showFailure(failure);
    EXPECT_EQ(line.progressLabel()->text(), failure);
    // Finds the failure timer among the active child timers by its 12000 ms interval.
    QTimer* shownFor = nullptr;
    for (QTimer* timer : line.findChildren<QTimer*>())
        if (timer->isActive() && timer->interval() == 12000)
            shownFor = timer;
    ASSERT_NE(shownFor, nullptr) << "the failure is shown for twelve seconds";
    // Restarting with 1 ms makes it fire almost at once. The loop below waits up to about a second
    // for the timeout to clear the failure.
    shownFor->start(1);
    for (int i = 0; i < 500 && !line.failure().isEmpty(); ++i)
        QTest::qWait(2);
    EXPECT_TRUE(line.failure().isEmpty());
    EXPECT_EQ(line.progressLabel()->text(), counts);
    EXPECT_EQ(shownToolTip(*line.progressLabel()), counts);
}

TEST(StatisticsLine, TheMoreInfoActionCallsItsClosureWhenSet) {
    StatisticsViewController line;
    line.show();
    // With no closure set the call does nothing, and nothing fails.
    line.moreInfoButtonClicked(); // without a closure: nothing
    int calls = 0;
    line.onMoreInfoButtonClicked = [&] { ++calls; };
    // click() fires the clicked signal even though the button is hidden.
    line.moreInfoButton()->click();
    EXPECT_EQ(calls, 1);
}

// At width 710 each width is 710/1065 of its numerator: 592, 80, about 16.67 and about 21.33. The
// lefts are running sums, and the last right edge lands on 710.
TEST(SegmentBar, SegmentsTakeTheirShareOfTheWidthFromTheLeft) {
    ColorSegmentsView bar(StatisticsDetailsViewController::segments(), QRect(0, 0, 710, 20));
    const auto& layers = bar.segmentLayers();
    ASSERT_EQ(layers.size(), 4u);
    const double widths[] = {592, 80, 16.67, 21.33};
    const double lefts[] = {0, 592, 672, 688.67};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(layers[i].second.frame.width(), widths[i], 0.005);
        EXPECT_NEAR(layers[i].second.frame.left(), lefts[i], 0.005);
        EXPECT_EQ(layers[i].second.frame.top(), 0);
        EXPECT_EQ(layers[i].second.frame.height(), 20);
        EXPECT_EQ(layers[i].second.lineWidth, 1.0);
    }
    EXPECT_NEAR(layers[3].second.frame.right(), 710, 1e-9);
    EXPECT_EQ(layers[0].first.title, "Projects");
    EXPECT_EQ(layers[2].first.title, "Swift Playgrounds");

    // A new width lays them out again.
    bar.show();
    // With the width equal to the ratios' denominator, 1065, each width equals its numerator
    // exactly, so the second segment starts at 888.
    bar.resize(1065, 20);
    QApplication::processEvents();
    EXPECT_NEAR(bar.segmentLayers()[1].second.frame.left(), 888, 1e-9);
    EXPECT_NEAR(bar.segmentLayers()[1].second.frame.width(), 120, 1e-9);
}

TEST(SegmentBar, TheOutlineRoundsTheLeftCornersAndLeavesTheBottomOpen) {
    // A height of 20 gives corner radius 5. Each cubic adds three elements (two control points and
    // the end), and the zero-length line adds none.
    const QPainterPath path = ColorSegmentsView::segmentPath(100, 20);
    // move (100,0), [line (100,0): no segment], line (100,20), line (5,20), curve to (0,15), line (0,5),
    // curve to (5,0)
    ASSERT_EQ(path.elementCount(), 1 + 1 + 1 + 3 + 1 + 3);
    const auto at = [&](int i) { return QPointF(path.elementAt(i).x, path.elementAt(i).y); };
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(at(0), QPointF(100, 0));
    EXPECT_EQ(at(1), QPointF(100, 20));
    EXPECT_EQ(at(2), QPointF(5, 20));
    EXPECT_TRUE(path.elementAt(3).isCurveTo());
    EXPECT_EQ(at(3), QPointF(0, 20));
    EXPECT_EQ(at(4), QPointF(0, 20));
    EXPECT_EQ(at(5), QPointF(0, 15));
    EXPECT_EQ(at(6), QPointF(0, 5));
    EXPECT_EQ(at(7), QPointF(0, 0));
    EXPECT_EQ(at(8), QPointF(0, 0));
    EXPECT_EQ(at(9), QPointF(5, 0));
    // The path ends at (5,0), so the bottom edge is never drawn back to the start.
    EXPECT_NE(path.currentPosition(), QPointF(100, 0)); // not closed
}

TEST(SegmentBar, SegmentsAreFilledDarkerAndOutlinedLighter) {
    // From (200,100,0): the fill is 20% towards black, (160,80,0), and the stroke is halfway to
    // white, (228,178,128) after rounding.
    ColorSegmentsView bar({{"Only", 1.0, QColor(200, 100, 0)}}, QRect(0, 0, 100, 40));
    const auto& layer = bar.segmentLayers()[0].second;
    ASSERT_TRUE(layer.fillColor && layer.strokeColor);
    EXPECT_EQ(layer.fillColor->red(), 160);
    EXPECT_EQ(layer.fillColor->green(), 80);
    EXPECT_EQ(layer.strokeColor->red(), 228);
    EXPECT_EQ(layer.strokeColor->blue(), 128);

    // A grab paints the view without showing it. The middle pixel lies inside the fill, while the
    // top-left and bottom-left pixels fall outside the rounded corners and stay transparent.
    const QImage image = bar.grab().toImage();
    // The middle is filled; the top-left corner, cut by the rounding, is not.
    EXPECT_EQ(QColor(image.pixel(50, 20)).rgb(), layer.fillColor->rgb());
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, 39)), 0);
}

// Records each report as a string; an exit over no segment is written as "none".
class Recorder : public ColorSegmentsViewDelegate {
public:
    std::vector<std::string> events;
    void segmentEntered(const ColorSegmentsView::Segment& s) override { events.push_back("entered " + s.title); }
    void segmentMoved(const ColorSegmentsView::Segment& s) override { events.push_back("moved " + s.title); }
    void segmentExited(const ColorSegmentsView::Segment* s) override {
        events.push_back("exited " + (s ? s->title : std::string("none")));
    }
};

// At width 100, "Left" covers 0–50, "Right" covers 50–75, and 75–100 holds no segment. Entering at
// 90 and moving to 95 report nothing. Leaving after 95 reports "exited none". Entering at 20
// reports "entered Left", and leaving then reports "exited Left".
TEST(SegmentBar, ThePointerIsReportedOverSegmentsAndAlwaysOnLeaving) {
    ColorSegmentsView bar({{"Left", 0.5, Qt::red}, {"Right", 0.25, Qt::blue}}, QRect(0, 0, 100, 10));
    Recorder recorder;
    const auto enter = [&](QPointF at) {
        QEnterEvent event(at, bar.mapToGlobal(at), bar.mapToGlobal(at));
        QApplication::sendEvent(&bar, &event);
    };
    const auto move = [&](QPointF at) {
        QMouseEvent event(QEvent::MouseMove, at, bar.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };
    const auto leave = [&] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(&bar, &event);
    };
    enter({10, 5}); // no delegate yet: nothing
    bar.delegate = &recorder;
    enter({90, 5}); // over no segment
    move({60, 5});
    move({95, 5});
    leave();
    enter({20, 5});
    leave();
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"moved Right", "exited none", "entered Left", "exited Left"}));
}

TEST(StatisticsDetails, TheBarFillsItsContainer) {
    // Showing builds the view and the layout sizes the container. The bar must end up the
    // container's size, whatever frame it was first given.
    StatisticsDetailsViewController details;
    details.resize(500, 100);
    details.show();
    QApplication::processEvents();
    const auto bars = details.segmentControlContainer()->findChildren<ColorSegmentsView*>();
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->size(), details.segmentControlContainer()->size());
    EXPECT_EQ(bars[0]->segments(), StatisticsDetailsViewController::segments());
    double sum = 0;
    for (const auto& s : bars[0]->segments())
        sum += s.ratio;
    // The fixed ratios sum to 1 within rounding, so the bar covers its whole container.
    EXPECT_NEAR(sum, 1.0, 1e-12);
}

} // namespace
} // namespace orvanta::statistics
