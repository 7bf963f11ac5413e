// Code that sets a control from the record never writes back; the user's action does.
#include "platform/widgets/controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Stands for the store: every write the controls cause.
struct Store {
    std::vector<std::string> writes;
};

TEST(SilentControls, APopUpRebuiltAfterAMergeWritesNothingAndTheUsersChoiceWritesOnce) {
    Store store;
    QComboBox tags;
    // Wired the careless way too: a change signal, which code changes emit as well.
    QObject::connect(&tags, &QComboBox::currentIndexChanged, [&](int i) {
        store.writes.push_back("index " + std::to_string(i));
    });
    QObject::connect(&tags, &QComboBox::activated, [&](int i) { store.writes.push_back("chosen " + std::to_string(i)); });

    widgets::setItemsSilently(&tags, {"No Tag", "Red", "Blue"}, 1);
    widgets::setItemsSilently(&tags, {"No Tag", "Red", "Green", "Blue"}, 3); // after a merge
    widgets::setCurrentIndexSilently(&tags, 2);
    EXPECT_EQ(tags.count(), 4);
    EXPECT_EQ(tags.currentText(), QStringLiteral("Green"));
    EXPECT_TRUE(store.writes.empty());

    // Unguarded, the rebuild would have written the record back.
    tags.setCurrentIndex(0);
    EXPECT_EQ(store.writes, std::vector<std::string>{"index 0"});
    store.writes.clear();

    // The user picks "Blue" from the keyboard.
    tags.show();
    tags.setFocus();
    QTest::keyClick(&tags, Qt::Key_End);
    EXPECT_EQ(store.writes, (std::vector<std::string>{"index 3", "chosen 3"}));
}

TEST(SilentControls, ACheckBoxOrFieldSetFromTheRecordWritesNothingAndAClickWrites) {
    Store store;
    QCheckBox favourite(QStringLiteral("Favorite"));
    QLineEdit comment;
    QObject::connect(&favourite, &QCheckBox::toggled, [&](bool on) { store.writes.push_back(on ? "on" : "off"); });
    QObject::connect(&comment, &QLineEdit::textChanged, [&](const QString& t) { store.writes.push_back(t.toStdString()); });

    widgets::setCheckedSilently(&favourite, true);
    widgets::setTextSilently(&comment, QStringLiteral("from the record"));
    EXPECT_TRUE(favourite.isChecked());
    EXPECT_EQ(comment.text(), QStringLiteral("from the record"));
    EXPECT_TRUE(store.writes.empty());
    // Blocking ends with the change: the next user action is reported.
    favourite.show();
    QTest::mouseClick(&favourite, Qt::LeftButton, {}, favourite.rect().center());
    EXPECT_EQ(store.writes, std::vector<std::string>{"off"});
}

} // namespace
