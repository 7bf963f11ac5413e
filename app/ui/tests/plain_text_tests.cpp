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

} // namespace
