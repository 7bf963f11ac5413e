// Tests that outside text shows as it stands in labels and tool tips, markup included.
#include "app/ui/plain_text.h"

#include <QLabel>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace orvanta;

TEST(PlainText, ALabelShowsMarkupAsItsCharacters) {
    QLabel label;
    label.setText(QStringLiteral("<b>x</b>"));
    const int asMarkup = label.sizeHint().width();
    ui::setPlainText(label, std::string("<b>x</b>"));
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.text(), QStringLiteral("<b>x</b>"));
    EXPECT_GT(label.sizeHint().width(), asMarkup * 3) << "all eight characters are laid out";

    std::unique_ptr<QLabel> made(ui::plainTextLabel(QStringLiteral("<img src='/etc/passwd'>")));
    EXPECT_EQ(made->textFormat(), Qt::PlainText);
    EXPECT_EQ(made->text(), QStringLiteral("<img src='/etc/passwd'>"));
}

TEST(PlainText, AToolTipShowsTheTextAsItStands) {
    const QString tip = ui::plainToolTip(QStringLiteral("<b>x</b> & \"y\"\n  z"));
    // The tip is read as markup (it looks like markup), and its text is the original.
    ASSERT_TRUE(Qt::mightBeRichText(tip));
    QTextDocument document;
    document.setHtml(tip);
    EXPECT_EQ(document.toPlainText(), QStringLiteral("<b>x</b> & \"y\"\n  z"));
    EXPECT_EQ(ui::plainToolTip(QString()), QString());
}

// A name with line feeds, a carriage return, an escape and a tab stays on one line as tall as any
// other, drawn as the label drawing the log's escapes of it.
TEST(PlainText, AnElidedLabelShowsControlCharactersOnOneLineAsTheLogWritesThem) {
    QLabel plain(QStringLiteral("App"));
    ui::ElidedPlainLabel hostile;
    hostile.setText(QStringLiteral("/p/two\nlines\nmore\r\x1b[2J\tApp"));
    ui::ElidedPlainLabel escaped;
    escaped.setText(QStringLiteral("/p/two\\nlines\\nmore\\x0D\\x1B[2J\\x09App"));
    EXPECT_EQ(hostile.sizeHint().height(), plain.sizeHint().height());
    EXPECT_EQ(hostile.minimumSizeHint().height(), plain.sizeHint().height());
    for (ui::ElidedPlainLabel* label : {&hostile, &escaped})
        label->resize(600, hostile.sizeHint().height());
    EXPECT_EQ(hostile.shownText().toStdString(), escaped.text().toStdString());
    EXPECT_TRUE(hostile.grab().toImage() == escaped.grab().toImage()) << "drawn as the escapes";
    // Cut short, the escapes are cut as the text is.
    for (ui::ElidedPlainLabel* label : {&hostile, &escaped})
        label->resize(80, hostile.sizeHint().height());
    EXPECT_EQ(hostile.shownText(), escaped.shownText());
    EXPECT_EQ(hostile.text(), QStringLiteral("/p/two\nlines\nmore\r\x1b[2J\tApp"));
}

} // namespace
