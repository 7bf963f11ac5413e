// Tests of embedding views and of window styles, on the offscreen platform; one-line texts and
// Qt's messages escaped.
#include "platform/widgets/messages.h"
#include "platform/widgets/one_line.h"
#include "platform/widgets/widgets.h"

#include "platform/log/log.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Both children go into the one layout the first call made, so each fills the 300 by 200
// container, and after the resize to 420 by 90 the first child follows it.
TEST(Embed, PinsTheChildToAllFourEdgesOfTheContainer) {
    QWidget container;
    container.resize(300, 200);
    auto* first = new QWidget;
    auto* second = new QWidget;
    widgets::embed(&container, first);
    widgets::embed(&container, second);
    EXPECT_EQ(first->parentWidget(), &container);
    container.show();
    // The layout sets its children's geometry through posted events, so sizes are read only after
    // the loop has run them.
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(second->geometry(), QRect(0, 0, 300, 200));
    container.resize(420, 90);
    QApplication::processEvents();
    EXPECT_EQ(first->geometry(), QRect(0, 0, 420, 90));
}

// Each case gives a mask, the flags it must set, the flags it must clear, and whether the minimum
// and maximum sizes must be equal.
TEST(WindowStyle, MaskChoosesTheTitleBarButtonsAndWhetherTheWindowResizes) {
    struct Case {
        unsigned mask;
        Qt::WindowFlags present;
        Qt::WindowFlags absent;
        bool fixedSize;
    };
    using namespace widgets;
    // The first mask has no `resizable`, so it gets close and minimize buttons but no maximize
    // button, and a fixed size. The second gets only the maximize button. A zero mask gives a
    // frameless window with no title.
    const Case cases[] = {
        {titled | closable | miniaturizable | texturedBackground | fullSizeContentView,
         Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint,
         Qt::WindowMaximizeButtonHint | Qt::FramelessWindowHint, true},
        {titled | resizable, Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint,
         Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint, false},
        {0, Qt::FramelessWindowHint, Qt::WindowTitleHint, true},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(320, 240);
        // The window is shown before its flags change, because changing them hides it and
        // `setStyleMask` has to show it again.
        window.show();
        setStyleMask(&window, c.mask);
        EXPECT_TRUE(window.isVisible()) << "a shown window stays shown";
        EXPECT_EQ(styleMask(&window), c.mask);
        EXPECT_EQ(window.windowFlags() & c.present, c.present) << c.mask;
        EXPECT_FALSE(window.windowFlags() & c.absent) << c.mask;
        EXPECT_EQ(window.minimumSize() == window.maximumSize(), c.fixedSize) << c.mask;
        if (c.fixedSize) {
            // The fixed size is the size the window had when the mask was set.
            EXPECT_EQ(window.maximumSize(), QSize(320, 240));
        }
    }
}

TEST(WindowStyle, TitlebarAndBackgroundMovingAreKeptPerWindow) {
    QWidget window;
    QWidget other;
    EXPECT_FALSE(widgets::titlebarAppearsTransparent(&window));
    EXPECT_FALSE(widgets::isMovableByWindowBackground(&window));
    widgets::setTitlebarAppearsTransparent(&window, true);
    widgets::setMovableByWindowBackground(&window, true);
    // The second call finds the mover already installed, by its object name, and adds no second
    // filter.
    widgets::setMovableByWindowBackground(&window, true);
    EXPECT_TRUE(widgets::titlebarAppearsTransparent(&window));
    EXPECT_TRUE(widgets::isMovableByWindowBackground(&window));
    // The flags are dynamic properties of each widget, so `other` keeps its unset default of
    // false.
    EXPECT_FALSE(widgets::isMovableByWindowBackground(&other));
    widgets::setMovableByWindowBackground(&window, false);
    EXPECT_FALSE(widgets::isMovableByWindowBackground(&window));
}

// A warning of Qt's that names a file with a line feed, ESC or CR is printed on one line with them
// escaped, as the programs print every path.
TEST(QtMessages, ArePrintedOnOneLineWithTheirControlCharactersEscaped) {
    // The handler that was installed before is given back and reinstalled below, so later tests
    // print Qt's messages as they did before.
    const QtMessageHandler before = widgets::printQtMessagesEscaped();
    ::testing::internal::CaptureStderr();
    qWarning("inotify_add_watch(%s) failed: (Not a directory)", "/p/x\nforged: line\x1b[2J\r/.git/HEAD");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    qInstallMessageHandler(before);
    EXPECT_EQ(printed,
              "inotify_add_watch(/p/x\\nforged: line\\x1B[2J\\x0D/.git/HEAD) failed: (Not a directory)\n");
}

// A name on one line of a window reads as it reads in the log: the same escapes, from text of
// either kind, and an escaped name stays as it is.
TEST(OneLine, ControlCharactersShowAsTheLogWritesThem) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // Valid UTF-8 passes through unchanged. Each control byte, DEL, and each byte of a C1 control,
    // a line or paragraph separator, or invalid UTF-8 becomes \xHH in upper-case hex, except that
    // a line feed becomes \n. A backslash that is already in the text is left as it is.
    const Case cases[] = {
        {"App", "App"},
        {"Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\xa6", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\xa6"},
        {"/p/two\nlines", "/p/two\\nlines"},
        {"back\rover", "back\\x0Dover"},
        {"\x1b[31mred", "\\x1B[31mred"},
        {"tab\tbed", "tab\\x09bed"},
        {"del\x7f \xc2\x85next", "del\\x7F \\xC2\\x85next"},
        {"not \xff UTF-8", "not \\xFF UTF-8"},
        {"line\xe2\x80\xa8para\xe2\x80\xa9next", "line\\xE2\\x80\\xA8para\\xE2\\x80\\xA9next"},
        {"already \\n escaped", "already \\n escaped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(systemlog::escapingControlCharacters(c.text), c.shown);
        EXPECT_EQ(widgets::oneLine(c.text).toStdString(), c.shown);
        // Escaping its own output changes nothing, so a name can pass through `oneLine` more than
        // once.
        EXPECT_EQ(widgets::oneLine(widgets::oneLine(c.text)).toStdString(), c.shown);
        // QString::fromStdString reads the bytes as UTF-8 and cannot keep an invalid byte, so the
        // QString form is checked only for texts without one.
        if (c.text.find('\xff') == std::string::npos) {
            EXPECT_EQ(widgets::oneLine(QString::fromStdString(c.text)).toStdString(), c.shown);
        }
    }
}

} // namespace
