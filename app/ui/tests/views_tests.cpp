// Tests of the shared small views: their key, click, hover and wheel rules driven with real events
// on the offscreen platform, their sizes, and the rounded-rectangle outline.
#include "app/ui/views.h"
#include "index/model/testing/records_fixture.h"
#include "platform/widgets/widgets.h"

#include <QApplication>
#include <QCursor>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

namespace {

using namespace orvanta;
using namespace orvanta::ui;

// A shown window holding `view`; the view has the window's focus when `focused`.
class Host {
public:
    // The line edit gives the window a second focusable widget, so focus can be put elsewhere when
    // `focused` is false. The layout reparents both widgets into `window`, which deletes them, so
    // tests hand over widgets made with new.
    explicit Host(QWidget* view, bool focused = true) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        other = new QLineEdit(&window);
        layout->addWidget(other);
        window.resize(300, 300);
        window.show();
        // Keyboard focus takes effect only in the active window, so the window is made active
        // before focus is set.
        QApplication::setActiveWindow(&window);
        (focused ? view : static_cast<QWidget*>(other))->setFocus();
        // Lets the show, activation and focus change be delivered before the test checks
        // focusWidget.
        QApplication::processEvents();
    }
    // Declared before `other` and outliving the constructor's work; its destruction deletes the
    // hosted view as well.
    QWidget window;
    QLineEdit* other = nullptr;
};

// How many times each closure wired by wire has run.
struct Calls {
    int returns = 0, lefts = 0, rights = 0;
};

// The closures hold `calls` by reference, so `calls` must outlive any key the table still handles.
template <class Table> void wire(Table& table, Calls& calls) {
    table.onReturnKeyDown = [&] { ++calls.returns; };
    table.onLeftKeyDown = [&] { ++calls.lefts; };
    table.onRightKeyDown = [&] { ++calls.rights; };
}

// Two columns with only the first filled: the second gives a left or right arrow somewhere to
// move, should the table get one. The model is parented to the table and dies with it.
QStandardItemModel* rows(int count, QObject* parent) {
    auto* model = new QStandardItemModel(count, 2, parent);
    for (int r = 0; r < count; ++r)
        model->setItem(r, 0, new QStandardItem(QStringLiteral("row %1").arg(r)));
    return model;
}

TEST(KeyHandlingTableView, ReturnEnterAndArrowsCallTheirClosuresWhateverTheModifiers) {
    auto* table = new KeyHandlingTableView;
    table->setModel(rows(3, table));
    table->setCurrentIndex(table->model()->index(1, 0));
    Calls calls;
    wire(*table, calls);
    Host host(table);
    ASSERT_EQ(host.window.focusWidget(), table);

    // Return and keypad Enter both count as returns, so `returns` reaches 2.
    QTest::keyClick(table, Qt::Key_Return);
    QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(table, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(table, Qt::Key_Right, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(calls.returns, 2);
    EXPECT_EQ(calls.lefts, 1);
    EXPECT_EQ(calls.rights, 1);
    // The arrows did not move the table's current cell: the closures took them.
    EXPECT_EQ(table->currentIndex().column(), 0);

    // Any other key is the table's: the down arrow moves the selection.
    QTest::keyClick(table, Qt::Key_Down);
    // Down moves from row 1 to row 2, so the arrows above left the row alone too.
    EXPECT_EQ(table->currentIndex().row(), 2);
    EXPECT_EQ(calls.returns + calls.lefts + calls.rights, 4);

    // The letter a goes to the table, which answers by its own rule.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Sent straight to performKeyEquivalent rather than as a key click, so the check covers that
    // call path.
    table->performKeyEquivalent(&letter);
    EXPECT_EQ(calls.returns + calls.lefts + calls.rights, 4);
}

TEST(KeyHandlingTableView, AKeyWithoutItsClosureStillCountsAsHandled) {
    auto* table = new KeyHandlingTableView;
    Host host(table);
    // With no closure set, each of the four keys still returns true.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Left, Qt::Key_Right}) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        EXPECT_TRUE(table->performKeyEquivalent(&event)) << key;
    }
}

TEST(KeyHandlingTableView, ATableWithoutFocusAnswersNoAndCallsNothing) {
    auto* table = new KeyHandlingTableView;
    Calls calls;
    wire(*table, calls);
    Host host(table, false);
    ASSERT_NE(host.window.focusWidget(), table);
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    EXPECT_FALSE(table->performKeyEquivalent(&ret));
    // QTest::keyClick addresses the table itself, so this shows the table checks focus on its own
    // rather than relying on where events are routed.
    QTest::keyClick(table, Qt::Key_Return);
    QTest::keyClick(table, Qt::Key_Left);
    EXPECT_EQ(calls.returns + calls.lefts + calls.rights, 0);

    // Never shown, so it has no focus; the same Return event `ret` is reused.
    KeyHandlingTableView alone; // in no shown window, with no focus at all
    Calls none;
    wire(alone, none);
    EXPECT_FALSE(alone.performKeyEquivalent(&ret));
    EXPECT_EQ(none.returns, 0);
}

TEST(KeyhandlingSearchField, TheDownArrowWhileEditingCallsItsClosure) {
    auto* field = new KeyhandlingSearchField;
    int downs = 0;
    field->onDownKeyDown = [&] { ++downs; };
    Host host(field);
    QTest::keyClicks(field, QStringLiteral("abc"));
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(downs, 1);
    // Down neither inserts nor changes the typed text; the up arrow below calls nothing.
    EXPECT_EQ(field->text(), QStringLiteral("abc")) << "other keys edit as usual";
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(downs, 1);

    // Cleared closure: the down arrow must still be reported handled.
    field->onDownKeyDown = nullptr;
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(field->performKeyEquivalent(&down)) << "handled without a closure too";
}

TEST(KeyhandlingSearchField, NotBeingEditedTheDownArrowGoesToTheField) {
    auto* field = new KeyhandlingSearchField;
    int downs = 0;
    field->onDownKeyDown = [&] { ++downs; };
    Host host(field, false);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The result is ignored here; only the closure count matters.
    field->performKeyEquivalent(&down);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(downs, 0);
}

// Records each entity passed to open and hands back a fixed list as the fetched entities, so a
// test can see which row opened what.
class RecordingDelegate : public QObject, public ClickableActionsDelegate {
public:
    void open(XcodeEntity& entity) override { opened.push_back(&entity); }
    std::vector<XcodeEntity*> fetchedEntities() const override { return entities; }
    std::vector<XcodeEntity*> entities;
    std::vector<XcodeEntity*> opened;
};

class ClickableTable : public orvanta::testing::RecordsFixture {};

TEST_F(ClickableTable, AClickOpensTheRowsEntityAfterSelectingIt) {
    auto* table = new ClickableTableView;
    table->setModel(rows(3, table));
    Calls calls;
    wire(*table, calls);
    Host host(table);
    auto delegate = std::make_unique<RecordingDelegate>();
    // The delegate knows two entities though the table shows three rows.
    delegate->entities = {make<Project>(), make<Workspace>()};
    table->setClickableActionsDelegate(delegate.get());

    const auto clickRow = [&](int row) {
        // Clicks the centre of the row's first cell in viewport coordinates.
        const QRect cell = table->visualRect(table->model()->index(row, 0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    };
    clickRow(1);
    ASSERT_EQ(delegate->opened.size(), 1u);
    EXPECT_EQ(delegate->opened[0], delegate->entities[1]);
    // The click both selected row 1 and opened its entity.
    EXPECT_EQ(table->currentIndex().row(), 1) << "the table's own handling ran first";

    clickRow(2); // beyond the delegate's list
    // A point 20 pixels below the last row, in the viewport's empty area, where no index lies.
    const QPoint below(10, table->visualRect(table->model()->index(2, 0)).bottom() + 20);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, below);
    // Neither the row with no entity nor the empty area opened anything.
    EXPECT_EQ(delegate->opened.size(), 1u);

    // Return keeps the key rule of the list tables.
    QTest::keyClick(table, Qt::Key_Return);
    // The click handling keeps the key rule of KeyHandlingTableView: Return still reaches its
    // closure.
    EXPECT_EQ(calls.returns, 1);

    // Held weakly: once the delegate is gone, clicks open nothing.
    delegate.reset();
    EXPECT_EQ(table->clickableActionsDelegate(), nullptr);
    // No expectation follows: this click must simply run without the destroyed delegate.
    clickRow(0);
}

TEST(MouseTrackingView, HandlersRunByKindInTheirOrderWhileEnabled) {
    MouseTrackingView view;
    std::vector<std::string> log;
    // Each handler captures `log` by reference and its own name by value.
    const auto handler = [&](MouseTrackingEventHandler::TrackingEventType type, std::string name) {
        return std::make_shared<MouseTrackingEventHandler>(
            type, [&log, name](MouseTrackingView&, const QEvent&) { log.push_back(name); });
    };
    using Type = MouseTrackingEventHandler::TrackingEventType;
    auto first = handler(Type::mouseEntered, "enter 1");
    auto second = handler(Type::mouseEntered, "enter 2");
    auto exit = handler(Type::mouseExited, "exit");
    // The list is now first, exit, second: the two enter handlers run in that order with the exit
    // handler between them, since handlers are kept by kind.
    view.addHandlers({first, exit});
    view.addHandlers({second});

    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&view, &enter);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(log, (std::vector<std::string>{"enter 1", "enter 2", "exit"}));

    log.clear();
    // setProperty returns true only for a declared property, so "isEnabled" is a real property of
    // the view, and switching it off silences every handler.
    EXPECT_TRUE(view.setProperty("isEnabled", false));
    QApplication::sendEvent(&view, &enter);
    QApplication::sendEvent(&view, &leave);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(view.isEnabled()) << "the widget itself stays enabled";
    // Tracking is switched back on before the list is edited.
    view.setTrackingEnabled(true);

    // A handler added twice: removing it drops the first registration only.
    view.addHandlers({first});
    view.removeHandler(first);
    ASSERT_EQ(view.handlers().size(), 3u);
    EXPECT_EQ(view.handlers()[0], exit);
    EXPECT_EQ(view.handlers()[2], first);
    // A fresh handler of the same kind matches none of the registered ones, so the list keeps
    // three entries.
    view.removeHandler(handler(Type::mouseEntered, "never added"));
    EXPECT_EQ(view.handlers().size(), 3u);
    view.removeAllHandlers();
    EXPECT_TRUE(view.handlers().empty());

    // Raw values 0 and 1 name the two kinds; any other gives no kind.
    EXPECT_EQ(MouseTrackingEventHandler::trackingEventType(0), Type::mouseEntered);
    EXPECT_EQ(MouseTrackingEventHandler::trackingEventType(1), Type::mouseExited);
    EXPECT_EQ(MouseTrackingEventHandler::trackingEventType(2), std::nullopt);
}

TEST(MouseTrackingView, AnUpdateReportsWhereThePointerRestsNow) {
    QWidget window;
    auto* view = new MouseTrackingView(&window);
    // (50, 50) in view coordinates is the view's centre; (-20, -20) lies outside the view but
    // inside the window.
    view->setGeometry(50, 50, 100, 100);
    int entries = 0, exits = 0;
    using Type = MouseTrackingEventHandler::TrackingEventType;
    view->addHandlers({std::make_shared<MouseTrackingEventHandler>(
                           Type::mouseEntered, [&](MouseTrackingView&, const QEvent& e) {
                               // Counts only events of type None, so only the report from
                               // updateTrackingAreas counts, not an ordinary Enter event.
                               entries += e.type() == QEvent::None ? 1 : 0;
                           }),
                       std::make_shared<MouseTrackingEventHandler>(
                           Type::mouseExited, [&](MouseTrackingView&, const QEvent&) { ++exits; })});
    window.resize(300, 300);
    window.show();
    QApplication::processEvents();

    QCursor::setPos(view->mapToGlobal(QPoint(50, 50)));
    // Reset after the cursor move so only what updateTrackingAreas reports is counted.
    entries = exits = 0;
    view->updateTrackingAreas();
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(exits, 0);

    QCursor::setPos(view->mapToGlobal(QPoint(-20, -20)));
    entries = exits = 0;
    view->updateTrackingAreas();
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(exits, 1);
}

TEST(CursorChangingView, TheCursorIsTheIBeamInsideAndTheArrowAfter) {
    CursorChangingView view;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&view, &enter);
    EXPECT_EQ(view.cursor().shape(), Qt::IBeamCursor);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.cursor().shape(), Qt::ArrowCursor);
}

TEST(AutoExpandableTextField, ItIsAsWideAsItsTextOrItsPlaceholder) {
    AutoExpandableTextField field;
    const int empty = field.sizeHint().width();
    field.setPlaceholderText(QStringLiteral("A rather long placeholder"));
    const int placeholder = field.sizeHint().width();
    // The placeholder's width is measured against a prefix of it, so margins and rounding cannot
    // make the check pass on their own.
    EXPECT_GT(placeholder, empty + field.fontMetrics().horizontalAdvance(QStringLiteral("A rather long")));

    const QString text = QStringLiteral("A much, much longer text than the placeholder");
    field.setText(text); // every edit asks the layout again
    EXPECT_GE(field.sizeHint().width(), field.fontMetrics().horizontalAdvance(text));
    EXPECT_GT(field.sizeHint().width(), placeholder);
    field.setText(QStringLiteral("x"));
    // The width follows the text down as well as up: one character is narrower than the
    // placeholder.
    EXPECT_LT(field.sizeHint().width(), placeholder);

    // Laid out at its size, the whole text shows: nothing scrolls out of view.
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* laidOut = new AutoExpandableTextField;
    laidOut->setText(text);
    layout->addWidget(laidOut);
    // The stretch takes the spare room, so the field's width reflects its own size hint rather
    // than the row's.
    layout->addStretch();
    window.show();
    QApplication::processEvents();
    EXPECT_GE(laidOut->width(), laidOut->fontMetrics().horizontalAdvance(text));
    laidOut->setText(text + text);
    // Lets the layout answer the new size hint before the width is read.
    QApplication::processEvents();
    EXPECT_GE(laidOut->width(), laidOut->fontMetrics().horizontalAdvance(text + text));
}

// However long the text and wherever its spaces, the label takes the width its window gives it and
// shows the whole text in as many lines as that takes; the window's smallest width ignores the text.
TEST(WrappingLabel, WrapsAnywhereRatherThanWidenItsWindow) {
    // A run of 300 letters, a sentence around a 120-letter word, and text with two line feeds of
    // its own.
    const std::pair<const char*, QString> cases[] = {
        {"300 letters without a space", QString(300, QLatin1Char('w'))},
        {"a sentence around a long word",
         QStringLiteral("No results for Projects with search term \"%1\"").arg(QString(120, QLatin1Char('x')))},
        {"lines of their own", QStringLiteral("one\ntwo\nthree")},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* label = new WrappingLabel(text);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
        layout->addStretch();
        window.resize(240, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QFontMetrics metrics = label->fontMetrics();

        // Twice the left margin assumes equal side margins; the label adds almost nothing to the
        // window's smallest width.
        EXPECT_LE(window.minimumSizeHint().width(), 2 * layout->contentsMargins().left() + 2);
        // The window keeps the 240 it was given: the text did not widen it.
        EXPECT_EQ(window.width(), 240);
        // The preferred width is capped at about 60 average characters, whatever the text's
        // length.
        EXPECT_LE(label->sizeHint().width(), metrics.averageCharWidth() * 60 + 2);
        // Every line is shown: at least as many as the text needs at this width, or its own.
        const int lines = std::max(metrics.horizontalAdvance(text) / label->width() + 1,
                                   static_cast<int>(text.count(QLatin1Char('\n'))) + 1);
        EXPECT_GE(label->height(), lines * metrics.height());
        // The layout gave the label exactly the height it asks for at its width.
        EXPECT_EQ(label->height(), label->heightForWidth(label->width()));

        // The last line is drawn too.
        const QImage image = label->grab().toImage();
        bool inkInLastLine = false;
        // Scans the bottom line's height of the grab; a grey below 128 counts as ink, which
        // presumes dark text on a light background.
        for (int y = image.height() - metrics.height(); y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inkInLastLine = inkInLastLine || qGray(image.pixel(x, y)) < 128;
        EXPECT_TRUE(inkInLastLine);
    }
    WrappingLabel empty;
    // An empty label asks for no space at all, at any width.
    EXPECT_EQ(empty.sizeHint(), QSize(0, 0));
    EXPECT_EQ(empty.heightForWidth(100), 0);
}

TEST(WindowMovableImageView, DraggingTheImageMovesItsWindow) {
    QWidget window;
    auto* image = new WindowMovableImageView(&window);
    image->setGeometry(10, 10, 64, 64);
    QPixmap red(64, 64);
    red.fill(Qt::red);
    image->setPixmap(red);
    EXPECT_TRUE(image->mouseDownCanMoveWindow());
    window.resize(200, 200);
    window.move(100, 100);
    window.show();
    QApplication::processEvents();
    // (40, 40) in the window lies inside the image, which spans 10 to 73 on both axes.
    EXPECT_EQ(window.grab().toImage().pixelColor(40, 40), QColor(Qt::red));

    const QPoint start = window.pos();
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(5, 5));
    // The move is a hand-built QMouseEvent with the left button held, so the view sees a drag
    // rather than a hover.
    QMouseEvent move(QEvent::MouseMove, QPointF(35, 25), image->mapToGlobal(QPointF(35, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(image, &move);
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(35, 25));
    // From the press at (5, 5) to (35, 25) is (30, 20), the window's expected shift.
    EXPECT_EQ(window.pos(), start + QPoint(30, 20));
}

TEST(MovableWindow, ItStaysMovableByItsBackground) {
    MovableWindow window;
    window.setMovableByWindowBackground(false);
    // Turning it off is ignored: the window stays movable by its background.
    EXPECT_TRUE(window.isMovableByWindowBackground());
    EXPECT_TRUE(widgets::isMovableByWindowBackground(&window));
}

TEST(ScrollableProxyScrollView, TheWheelScrollsTheOuterViewNotThisOne) {
    QScrollArea outer;
    auto* stack = new QWidget;
    auto* layout = new QVBoxLayout(stack);
    auto* inner = new ScrollableProxyScrollView;
    auto* innerContent = new QWidget;
    innerContent->setMinimumSize(200, 1000);
    inner->setWidget(innerContent);
    inner->setFixedHeight(200);
    layout->addWidget(inner);
    auto* tall = new QWidget;
    tall->setMinimumHeight(2000);
    layout->addWidget(tall);
    outer.setWidget(stack);
    outer.setWidgetResizable(true);
    outer.resize(300, 300);
    outer.show();
    QApplication::processEvents();
    // Both views must be able to scroll, or a value of 0 or above 0 below would prove nothing.
    ASSERT_GT(inner->verticalScrollBar()->maximum(), 0);
    ASSERT_GT(outer.verticalScrollBar()->maximum(), 0);

    const QPoint at(50, 50);
    // An angle delta of -120 is one wheel notch down; the pixel delta is empty.
    QWheelEvent wheel(at, inner->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(inner->viewport(), &wheel);
    EXPECT_EQ(inner->verticalScrollBar()->value(), 0);
    EXPECT_GT(outer.verticalScrollBar()->value(), 0);

    const int afterFirst = outer.verticalScrollBar()->value();
    // A second notch sent to the inner view's scroll bar must also pass to the outer view.
    QWheelEvent onBar(QPoint(2, 2), inner->verticalScrollBar()->mapToGlobal(QPoint(2, 2)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(inner->verticalScrollBar(), &onBar);
    EXPECT_EQ(inner->verticalScrollBar()->value(), 0);
    EXPECT_GT(outer.verticalScrollBar()->value(), afterFirst);
}

TEST(StackClipView, AShortDocumentSitsAtTheTop) {
    QScrollArea area;
    auto* clip = new StackClipView;
    clip->attach(area);
    EXPECT_TRUE(clip->isFlipped());
    // attach installs the clip view as the area's viewport.
    EXPECT_EQ(area.viewport(), clip);
    auto* document = new QWidget;
    document->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::blue);
    document->setPalette(palette);
    document->resize(100, 40);
    area.setWidget(document);
    area.resize(200, 200);
    area.show();
    QApplication::processEvents();
    // The 40-pixel document stays at the top of the 200-pixel viewport rather than being placed
    // lower.
    EXPECT_EQ(document->geometry().top(), 0);
    const QImage shot = area.grab().toImage();
    // The grab covers the whole area, frame included, so the point is offset by the viewport's
    // position within it.
    EXPECT_EQ(shot.pixelColor(area.viewport()->pos() + QPoint(5, 5)), QColor(Qt::blue));
}

TEST(Corners, SetsMirrorAndBuildFromLists) {
    const Corners top{Corners::topLeft, Corners::topRight};
    // With the four corners as the bits of 15, a raw value of 5 makes the two top corners the bits
    // 1 and 4.
    EXPECT_EQ(top.rawValue(), 5);
    EXPECT_EQ(top.mirroredVertically(), (Corners{Corners::bottomLeft, Corners::bottomRight}));
    // All four corners mirror onto themselves.
    EXPECT_EQ(Corners(15).mirroredVertically(), Corners(15));
    EXPECT_EQ(Corners{Corners::topLeft}.mirroredVertically(), Corners{Corners::bottomLeft});
    EXPECT_TRUE((top | Corners{Corners::bottomLeft}).contains(Corners::bottomLeft));
    // Subtracting a set from itself leaves no corner.
    EXPECT_TRUE(top.subtracting(top).isEmpty());
}

// Flattens a path into type and point pairs so whole outlines compare with one EXPECT_EQ.
std::vector<std::pair<QPainterPath::ElementType, QPointF>> elements(const QPainterPath& path) {
    std::vector<std::pair<QPainterPath::ElementType, QPointF>> out;
    for (int i = 0; i < path.elementCount(); ++i)
        out.emplace_back(path.elementAt(i).type, QPointF(path.elementAt(i)));
    return out;
}

TEST(RoundedRectPath, NoCornersIsThePlainOutlineFromBottomRightRound) {
    // Though the rectangle sits at (30, 40), the expected points run only from 0 to 10 and 0 to 6,
    // so the outline is built from the rectangle's size alone.
    const auto e = elements(roundedRectPath(QRectF(30, 40, 10, 6), Corners(), 2));
    using T = QPainterPath::ElementType;
    // The first line, to where the path already stands, adds no element.
    const std::vector<std::pair<T, QPointF>> expected = {{T::MoveToElement, {10, 0}}, {T::LineToElement, {10, 6}},
                                                         {T::LineToElement, {0, 6}}, {T::LineToElement, {0, 0}}};
    EXPECT_EQ(e, expected);
}

TEST(RoundedRectPath, ARoundedCornerCurvesWithBothControlPointsOnTheCorner) {
    const auto e = elements(roundedRectPath(QRectF(0, 0, 10, 6), Corners{Corners::topRight}, 2));
    using T = QPainterPath::ElementType;
    // With radius 2 and a height of 6, the edge stops at y 4; both control points sit on the
    // corner (10, 6), and the curve ends at x 10 minus 2, that is 8.
    const std::vector<std::pair<T, QPointF>> expected = {
        {T::MoveToElement, {10, 0}},      {T::LineToElement, {10, 4}},
        {T::CurveToElement, {10, 6}},     {T::CurveToDataElement, {10, 6}}, {T::CurveToDataElement, {8, 6}},
        {T::LineToElement, {0, 6}},       {T::LineToElement, {0, 0}}};
    EXPECT_EQ(e, expected);

    // All four corners with no radius: the curves collapse onto the corners.
    const QPainterPath sharp = roundedRectPath(QRectF(0, 0, 10, 6), Corners(15), 0);
    for (int i = 0; i < sharp.elementCount(); ++i) {
        const QPointF p = sharp.elementAt(i);
        EXPECT_TRUE((p.x() == 0 || p.x() == 10) && (p.y() == 0 || p.y() == 6)) << i;
    }

    // Filled (flipped into widget coordinates), the rounded corner leaves its tip clear.
    QImage canvas(20, 12, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    // Flips y (y becomes 12 minus y), so the path's top edge at y 12 lands on the canvas's row 0
    // and its top-left corner on pixel (0, 0).
    painter.setTransform(QTransform(1, 0, 0, -1, 0, 12));
    painter.fillPath(roundedRectPath(QRectF(0, 0, 20, 12), Corners{Corners::topLeft}, 6), Qt::black);
    painter.end();
    EXPECT_EQ(qAlpha(canvas.pixel(0, 0)), 0) << "the top-left tip is cut away";
    // The three other corners and the middle stay fully covered; only the rounded top-left corner
    // loses its tip.
    EXPECT_EQ(qAlpha(canvas.pixel(19, 0)), 255);
    EXPECT_EQ(qAlpha(canvas.pixel(0, 11)), 255);
    EXPECT_EQ(qAlpha(canvas.pixel(10, 6)), 255);
}

} // namespace
