// The plain-text edit: growing with its text, quiet setters and scroll bars inside the border.
#include "uilib/edits/ctextedit.h"

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

TEST(TextEdit, AutoHeightGrowsByOneLineWhenTheTextWraps)
{
    CTextEdit edit;
    edit.setBorderWidths(QMargins(1, 1, 1, 1));
    edit.setPadding(QMargins(6, 4, 6, 4));
    edit.setAutoHeight(true);
    ASSERT_TRUE(edit.hasHeightForWidth());
    // Top and bottom only: borders of 1 + 1 and padding of 4 + 4 make 10. The left and right
    // margins don't count towards a height.
    const int chromeHeight = 2 + 8;
    const int lineSpacing = QFontMetrics(edit.document()->defaultFont()).lineSpacing();
    EXPECT_EQ(edit.minimumSizeHint().height(), chromeHeight + lineSpacing);

    // Words are added until the text first wraps: that costs exactly one line.
    QString text = QStringLiteral("ab");
    edit.setPlainText(text);
    const int oneLine = edit.heightForWidth(200);
    int grown = oneLine;
    // The loop stops at the first increase, so the text is then just one line too long. If nothing
    // wrapped within 100 words, grown would still equal oneLine and the difference of 0 would fail
    // the check below.
    for (int words = 0; words < 100 && grown == oneLine; ++words) {
        text += QStringLiteral(" ab");
        edit.setPlainText(text);
        grown = edit.heightForWidth(200);
    }
    EXPECT_NEAR(grown - oneLine, lineSpacing, 1);

    edit.setAutoHeight(false);
    // -1 is what a plain QWidget answers when its height does not depend on its width.
    EXPECT_EQ(edit.heightForWidth(200), -1);
}

TEST(TextEdit, SettersOnlySignalRealChanges)
{
    CTextEdit edit;
    edit.setText(QStringLiteral("abc"));
    // The spy is attached after the first setText(), so its count starts at 0 with "abc" already
    // in place.
    QSignalSpy changed(&edit, &CTextEdit::plainTextChanged);

    edit.setText(QStringLiteral("abc"));
    EXPECT_EQ(changed.count(), 0);
    edit.setTextSilently(QStringLiteral("xyz"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("xyz"));
    edit.setText(QStringLiteral("next"));
    // This has to be an ASSERT: at(0) on an empty spy would be out of range.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("next"));
}

TEST(TextEdit, ScrollBarsStayInsideTheBorder)
{
    CTextEdit edit;
    edit.setBorderWidths(QMargins(2, 2, 2, 2));
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit.resize(200, 120);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QApplication::processEvents();

    // Qt puts each scroll bar into a container widget, and it is the container whose geometry is
    // in the edit's coordinates.
    const QRect vertical = edit.verticalScrollBar()->parentWidget()->geometry();
    const QRect horizontal = edit.horizontalScrollBar()->parentWidget()->geometry();
    // QRect::right() is the last pixel inside, x + width - 1: with a 2-pixel border in a width of
    // 200 that is 197.
    EXPECT_EQ(vertical.right(), 200 - 2 - 1);
    EXPECT_EQ(vertical.top(), 2);
    EXPECT_EQ(vertical.bottom(), horizontal.top() - 1) << "the vertical bar stops above the horizontal one";
    EXPECT_EQ(horizontal.bottom(), 120 - 2 - 1);
    EXPECT_EQ(horizontal.left(), 2);
    EXPECT_EQ(edit.cornerWidget()->geometry(),
              QRect(vertical.x(), horizontal.y(), vertical.width(), horizontal.height()));
}
