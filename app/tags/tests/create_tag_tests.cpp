// The new-tag sheet on the offscreen platform: the name rules, the stored colour, one tag per
// double click, and what the sheet shows when the store fails.
#include "app/tags/color_well.h"
#include "app/tags/create_tag_view_controller.h"
#include "app/testing/store_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace orvanta::tags {
namespace {

using testing::waitUntil;

// Fixture over a fresh store with two helpers: one reads back the stored tag names, the other
// drives the sheet through a full Create press.
class CreateTagSheet : public testing::StoreFixture {
protected:
    // Tag names in the order fetchTags gives them. The expectations below compare whole lists in
    // creation order. A tag without a name reads as "-", so it still takes a place in the list.
    std::vector<std::string> tagNames() {
        std::vector<std::string> names;
        for (Tag* tag : controller().fetchTags())
            names.push_back(tag->name().value_or("-"));
        return names;
    }
    /// Types the name, presses Create and lets the store answer.
    void create(CreateTagViewController& sheet, const QString& name) {
        // The click goes through the real button, so the sheet's own checks run before anything
        // reaches the store.
        sheet.titleTextField()->setText(name);
        QTest::mouseClick(sheet.createButton(), Qt::LeftButton);
        // A time-out fails the test, but from inside this helper the assertion only returns from
        // create, not from the test.
        ASSERT_TRUE(waitUntil([&] { return !sheet.isCreating(); }));
        // Runs the work that the store's answer left on the main queue, so the caller's checks see
        // the finished result.
        dispatch::runMainQueueUntilIdle();
    }
};

// Joins `times` copies of the text; zero or fewer gives an empty string.
QString repeated(const QString& text, int times) {
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST_F(CreateTagSheet, NamesAreCountedAsTheUserSeesThemAndLimitedToTwentyCharacters) {
    const QString lengthMessage = QStringLiteral("Name should be up to 20 symbols");
    struct Case {
        const char* what;
        QString name;
        bool accepted;
    };
    // The limit counts what the user sees, not UTF-16 units. Twenty "o" plus combining diaeresis
    // is 40 units and is accepted. Twenty thumbs with a skin tone, or twenty flags, are 80 units
    // each and are accepted. Twenty-one plain emoji are only 42 units and are refused.
    const Case cases[] = {
        {"empty", QString(), false},
        {"twenty letters", repeated(QStringLiteral("a"), 20), true},
        {"twenty-one letters", repeated(QStringLiteral("b"), 21), false},
        {"twenty precomposed accents", repeated(QStringLiteral("\u00e9"), 20), true},
        {"twenty decomposed accents", repeated(QStringLiteral("o\u0308"), 20), true},
        {"twenty emoji with skin tones", repeated(QStringLiteral("\U0001F44D\U0001F3FD"), 20), true},
        {"twenty flags", repeated(QStringLiteral("\U0001F1EB\U0001F1F7"), 20), true},
        {"twenty-one emoji", repeated(QStringLiteral("\U0001F600"), 21), false},
        {"spaces only", QStringLiteral("   "), true},
    };
    // Each case gets a new sheet over the same store, so accepted names build up in the store
    // across cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CreateTagViewController sheet(controller());
        sheet.show();
        create(sheet, c.name);
        if (c.accepted) {
            EXPECT_EQ(sheet.result(), QDialog::Accepted);
            EXPECT_FALSE(sheet.isVisible());
            // The newest tag is last, and it is stored exactly as typed, spaces included.
            EXPECT_EQ(tagNames().back(), c.name.toStdString());
        } else {
            // An empty name is refused with the same length message as an overlong one.
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_TRUE(sheet.messageLabel()->isVisible());
            EXPECT_EQ(sheet.messageLabel()->text(), lengthMessage);
        }
    }
    // The six accepted cases are twenty letters, the precomposed accents, the decomposed accents,
    // the skin tones, the flags and the spaces.
    EXPECT_EQ(tagNames().size(), 6u);
}

// The duplicate check ignores letter case, accented capitals included, but it does not trim
// spaces. A tag without a name blocks nothing.
TEST_F(CreateTagSheet, ANameThatDiffersOnlyInLetterCaseIsRefusedAndQuotedAsTyped) {
    addTag(std::string("Work"), std::string("FF0000"), 1);
    addTag(std::string("\u00c9t\u00c9"), std::string("#00FF00"), 2); // ÉtÉ
    addTag(std::nullopt, std::string("#0000FF"), 3);
    struct Case {
        QString name;
        bool accepted;
    };
    const Case cases[] = {
        {QStringLiteral("work"), false},
        {QStringLiteral("WORK"), false},
        {QStringLiteral("\u00e9t\u00e9"), false}, // été
        {QStringLiteral(" Work"), true},          // spaces are kept as typed
        {QStringLiteral("Works"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        CreateTagViewController sheet(controller());
        sheet.show();
        create(sheet, c.name);
        if (c.accepted) {
            EXPECT_FALSE(sheet.isVisible());
        } else {
            EXPECT_TRUE(sheet.isVisible());
            // The message quotes the name as the user typed it, not the stored spelling.
            EXPECT_EQ(sheet.messageLabel()->text(), QStringLiteral("Tag \"%1\" already exists").arg(c.name));
        }
    }
    // Refused names never reach the store. Accepted ones follow the three tags made up front, in
    // creation order.
    EXPECT_EQ(tagNames(), (std::vector<std::string>{"Work", "\u00c9t\u00c9", "-", " Work", "Works"}));
}

// Pure red is stored as "#FF0000". Reading the colour back gives the same value with or without
// the number sign.
TEST_F(CreateTagSheet, TheColourIsStoredAsNumberSignAndSixDigitsWhichReadsLikeTheBareForm) {
    CreateTagViewController sheet(controller());
    sheet.show();
    sheet.colorPicker()->setColor(Color{1, 0, 0, 1, ColorSpace::sRGB});
    create(sheet, QStringLiteral("Red"));
    const std::vector<Tag*> tags = controller().fetchTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->color(), std::optional<std::string>("#FF0000"));
    EXPECT_TRUE(tags[0]->insertionDate().has_value());
    EXPECT_EQ(Color::fromHex("#FF0000"), Color::fromHex("FF0000"));

    // The well starts with a new random colour on each sheet, opaque.
    std::set<std::string> starts;
    // Five fresh sheets. Each starting colour must be opaque, and more than one distinct colour
    // shows that the start is not fixed.
    for (int i = 0; i < 5; ++i) {
        CreateTagViewController other(controller());
        EXPECT_EQ(other.colorPicker()->color().alpha, 1.0);
        starts.insert(other.colorPicker()->color().hexString());
    }
    EXPECT_GT(starts.size(), 1u);
}

TEST_F(CreateTagSheet, ADoubleClickMakesOneTag) {
    CreateTagViewController sheet(controller());
    sheet.show();
    sheet.titleTextField()->setText(QStringLiteral("Once"));
    // Two direct calls and then a real double click: every request after the first must be
    // dropped.
    sheet.createButtonClicked();
    sheet.createButtonClicked(); // the second request of a double click, while the first is pending
    QTest::mouseDClick(sheet.createButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isCreating(); }));
    dispatch::runMainQueueUntilIdle();
    // Gives any late second request time to land, so an extra tag would show up in the list.
    testing::settle();
    EXPECT_EQ(tagNames(), std::vector<std::string>{"Once"});
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

// "Later" is added after the first attempt and is not seen by the sheet's check. So "later" is
// accepted and stored beside it.
TEST_F(CreateTagSheet, TheDuplicateCheckUsesTheTagsOfTheFirstAttempt) {
    addTag(std::string("Home"), std::string("00FF00"), 1);
    CreateTagViewController sheet(controller());
    sheet.show();
    create(sheet, QStringLiteral("home"));
    ASSERT_EQ(sheet.messageLabel()->text(), QStringLiteral("Tag \"home\" already exists"));
    addTag(std::string("Later"), std::string("00FF00"), 2); // made elsewhere while the sheet is open
    create(sheet, QStringLiteral("later"));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(tagNames(), (std::vector<std::string>{"Home", "Later", "later"}));
}

TEST_F(CreateTagSheet, CancelClosesWithoutChangingTheStore) {
    CreateTagViewController sheet(controller());
    sheet.show();
    sheet.titleTextField()->setText(QStringLiteral("Unsaved"));
    // Cancel gives Rejected and stores nothing, even with a name typed in.
    QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    testing::settle();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_TRUE(tagNames().empty());
}

// A store failure shows the store's own text instead of the length message. It leaves Create
// enabled, and a second try shows the same text.
TEST_F(CreateTagSheet, AFailedCreationShowsTheStoresMessageAndKeepsTheSheetOpen) {
    storeFile_.mkpath(); // a folder where the store file should be: the store cannot open
    CreateTagViewController sheet(controller());
    sheet.show();
    create(sheet, QStringLiteral("Lost"));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(sheet.messageLabel()->isVisible());
    EXPECT_FALSE(sheet.messageLabel()->text().isEmpty());
    EXPECT_NE(sheet.messageLabel()->text(), QStringLiteral("Name should be up to 20 symbols"));
    // The user may try again after the failure.
    EXPECT_TRUE(sheet.createButton()->isEnabled());
    const QString first = sheet.messageLabel()->text();
    EXPECT_EQ(first, QStringLiteral("The store is not loaded."));
    create(sheet, QStringLiteral("Lost again"));
    EXPECT_EQ(sheet.messageLabel()->text(), first);
}

} // namespace
} // namespace orvanta::tags
