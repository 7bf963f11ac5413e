// The about window on the offscreen platform: the version line, the icons' flights and the
// acknowledgements text.
#include "app/about/about_window_controller.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace orvanta::about {
namespace {

plist::Dictionary info(std::optional<plist::Value> version, std::optional<plist::Value> build) {
    plist::Dictionary d;
    if (version)
        d.set("CFBundleShortVersionString", *version);
    if (build)
        d.set("CFBundleVersion", *build);
    return d;
}

TEST(AboutWindow, TheVersionLineNamesVersionAndBuild) {
    struct Case {
        const char* what;
        std::optional<plist::Dictionary> dictionary;
        std::optional<QString> line;
    };
    const Case cases[] = {
        {"both", info(plist::Value("2.3"), plist::Value("120")), QStringLiteral("Version 2.3 (120) | Fernhall")},
        {"a numeric version", info(plist::Value(3), plist::Value("7")), QStringLiteral("Version 3 (7) | Fernhall")},
        {"a numeric build", info(plist::Value("2.3"), plist::Value(120)), std::nullopt},
        {"no build", info(plist::Value("2.3"), std::nullopt), std::nullopt},
        {"no version", info(std::nullopt, plist::Value("120")), std::nullopt},
        {"no dictionary", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AboutWindowController::versionLine(c.dictionary), c.line);
    }
}

TEST(AboutWindow, TheWindowShowsTheVersionTheApplicationWasBuiltWith) {
    AboutWindowController about;
    about.showWindow();
    EXPECT_EQ(about.versionLabel()->text(),
              QStringLiteral("Version " ORVANTA_SHORT_VERSION " (" ORVANTA_BUILD_VERSION ") | Fernhall"));
    EXPECT_TRUE(about.versionLabel()->text().startsWith(QStringLiteral("Version 1.")));
    // The friends' buttons take the accent colour.
    EXPECT_EQ(about.friend1Button()->palette().color(QPalette::ButtonText),
              about.palette().color(QPalette::Highlight));
}

// The pointer rests at the screen's origin; a window there would get the desktop's own enter and
// leave events in the middle of the test's.
void awayFromThePointer(QWidget& window) {
    window.move(300, 300);
}

void leave(QWidget* area) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(area, &event);
}
void enter(QWidget* area) {
    QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(area, &event);
}

TEST(AboutWindow, IconsFlyOutWhenThePointerLeavesAndComeBackWhenItReturns) {
    AboutWindowController about(Bundle{info(plist::Value("2.3"), plist::Value("120"))});
    awayFromThePointer(about);
    about.showWindow();
    // Where the layout puts them (the pointer outside the area may already have sent them off).
    std::vector<QPoint> homes;
    for (const Icon& icon : about.icons())
        homes.push_back(icon.home.toPoint());

    leave(about.iconContainerView());
    // The target is set at once; the drawing follows over the animation.
    const QPointF flights[] = {{0, 400}, {400, -400}, {-400, 400}, {400, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(about.icons()[i].transform, flights[i]);
    QTest::qWait(600);
    // Up, down-right, up-left, right: y grows downwards on screen.
    const QPoint moved[] = {{0, -400}, {400, 400}, {-400, -400}, {400, 0}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(about.icons()[i].view->pos(), homes[i] + moved[i]) << i;

    enter(about.iconContainerView());
    QTest::qWait(600);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(about.icons()[i].view->pos(), homes[i]) << i;
}

TEST(AboutWindow, ReenteringDuringAFlightReversesFromWhereTheIconsAre) {
    AboutWindowController about(Bundle{info(plist::Value("2.3"), plist::Value("120"))});
    awayFromThePointer(about);
    about.showWindow();
    leave(about.iconContainerView());
    QTest::qWait(150);
    const QPointF midway = about.icons()[1].presentation;
    ASSERT_GT(midway.x(), 0);
    ASSERT_LT(midway.x(), 400);
    enter(about.iconContainerView());
    const Icon& driver = about.icons()[1];
    EXPECT_EQ(driver.transform, QPointF(0, 0));
    EXPECT_EQ(driver.animation->startValue().toPointF(), midway);
    EXPECT_EQ(driver.animation->duration(), 400);
    EXPECT_EQ(about.icons()[3].animation->duration(), 250);
    // The drawing never jumps back to the start: it only comes nearer home.
    double last = midway.x();
    for (int step = 0; step < 10; ++step) {
        QTest::qWait(50);
        EXPECT_LE(driver.presentation.x(), last + 1e-9);
        last = driver.presentation.x();
    }
    EXPECT_EQ(driver.presentation, QPointF(0, 0));
}

TEST(AboutWindow, WithoutAVersionTheLabelAndIconsStayAsLaidOut) {
    AboutWindowController about(Bundle{info(plist::Value("2.3"), std::nullopt)});
    about.showWindow();
    EXPECT_EQ(about.versionLabel()->text(), QStringLiteral("Version"));
    const QPoint home = about.icons()[0].home.toPoint();
    EXPECT_TRUE(about.iconContainerView()->handlers().empty());
    leave(about.iconContainerView());
    QTest::qWait(400);
    EXPECT_EQ(about.icons()[0].view->pos(), home);
    EXPECT_EQ(about.icons()[0].animation, nullptr);
}

TEST(AboutWindow, TheAcknowledgementsButtonAsksItsOwnerToPresentThem) {
    AboutWindowController about;
    about.showWindow();
    about.acknowledgementsButton()->click(); // no closure: nothing
    QWidget* shownIn = nullptr;
    QWidget* from = nullptr;
    about.onPresentAcknowledgemens = [&](QWidget* content, QWidget* button) {
        shownIn = content;
        from = button;
    };
    about.acknowledgementsButton()->click();
    EXPECT_EQ(shownIn, &about);
    EXPECT_EQ(from, about.acknowledgementsButton());
}

TEST(Acknowledgements, TheTextNamesEveryDependencyWithItsLicence) {
    AcknowledgementsViewController acknowledgements;
    const QString text = acknowledgements.contentTextView()->toPlainText();
    for (const char* name : {"Qt 6", "SQLite", "pugixml", "nlohmann-json", "libcurl", "PCRE2", "tree-sitter",
                             "tree-sitter-swift", "LGPL-3.0", "public domain", "MIT License", "BSD 3-Clause",
                             "curl licence"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(acknowledgements.contentTextView()->isReadOnly());
}

TEST(Acknowledgements, AMissingTextLeavesTheViewAsLaidOut) {
    AcknowledgementsViewController acknowledgements(QStringLiteral(":/orvanta/about/missing.txt"));
    EXPECT_EQ(acknowledgements.contentTextView()->toPlainText(), QStringLiteral("Acknowledgements"));
}

} // namespace
} // namespace orvanta::about
