// The line edit: text margins and inner buttons, the message line under the field, the password mode
// that follows focus, and the validity signal of a regular expression.
#include "uilib/edits/clinedit.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Gives the edit 1 + 1 + 4 = 6 pixels of chrome on the left and right, and 1 + 1 + 2 = 4 above and
// below. The expected sizes in the tests are built from these sums.
void shapeEdit(CLinEdit &edit)
{
    edit.setMargins(QMargins(1, 1, 1, 1));
    edit.setBorderWidths(QMargins(1, 1, 1, 1));
    edit.setPadding(QMargins(4, 2, 4, 2));
}

} // namespace

TEST(LineEdit, TextMarginsMakeRoomForChromeAndVisibleButtons)
{
    QWidget parent;
    CLinEdit edit(-1, &parent);
    shapeEdit(edit);
    // Left and right are margin 1 + border 1 + padding 4, less 2.
    EXPECT_EQ(edit.textMargins(), QMargins(4, 0, 4, 0));

    CButton *button = edit.addButton(QString());
    button->setFixedWidth(20);
    edit.setButtonsSpacing(3);
    // The text offset moves the text down without changing its height: the top margin gains 2 and
    // the bottom one loses 2.
    edit.setTextOffset(2);
    // right = buttons 20 + spacing 3 + border 1 + padding 4 + margin 1 - 2
    EXPECT_EQ(edit.textMargins(), QMargins(4, 2, 27, -2));

    // A hidden button gives up its spacing as well as its width: 27 - 20 - 3 = 4. The parent has
    // not been shown yet, so the button counted before this even though isVisible() was false;
    // what matters is an explicit hide.
    button->hide();
    EXPECT_EQ(edit.textMargins(), QMargins(4, 2, 4, -2));
    button->show();

    edit.setGeometry(0, 0, 200, 30);
    parent.show();
    // The button sits inside margin and border but ignores the padding: 200 - 2 - 20 = 178 across,
    // and 30 - 4 = 26 high.
    EXPECT_EQ(button->geometry(), QRect(178, 2, 20, 26));
}

TEST(LineEdit, SizeHintIsChromePlusTwentyFourXsPlusButtons)
{
    CLinEdit edit;
    shapeEdit(edit);
    const QFontMetrics metrics(edit.font());
    const int x = metrics.horizontalAdvance(QLatin1Char('x'));
    // 12 and 8 are the chrome of both sides, 2 x 6 and 2 x 4; the width also has a constant 3 on
    // top of the 24 letters.
    EXPECT_EQ(edit.sizeHint(), QSize(12 + 24 * x + 3, 8 + metrics.height()));

    // Without the default width the hint follows the current text, while the minimum needs room
    // for just one x.
    edit.setDefaultWidthHint(false);
    edit.setText(QStringLiteral("hello"));
    EXPECT_EQ(edit.sizeHint().width(), 12 + metrics.horizontalAdvance(QStringLiteral("hello")) + 3);
    EXPECT_EQ(edit.minimumSizeHint().width(), 12 + x + 3);
}

TEST(LineEdit, MessageLineSticksUnderTheEdit)
{
    QWidget parent;
    parent.resize(400, 200);
    CLinEdit edit(-1, &parent);
    edit.setGeometry(10, 20, 200, 30);
    parent.show();

    edit.showMessage(QStringLiteral("Слишком длинное имя"), Qt::red);
    CWidgetText *label = edit.messageLabel();
    ASSERT_NE(label, nullptr);
    // The label is a sibling of the edit, not its child: a child would be clipped to the edit's
    // rectangle and could not show below it.
    EXPECT_EQ(label->parentWidget(), &parent);
    EXPECT_TRUE(label->isVisible());
    // Directly under the edit, 20 + 30 = 50. After the move the label follows to 60 + 30 = 90.
    EXPECT_EQ(label->geometry().topLeft(), QPoint(10, 50));
    EXPECT_EQ(label->width(), 200);

    edit.move(30, 60);
    EXPECT_EQ(label->geometry().topLeft(), QPoint(30, 90));

    // Hiding also clears the text, so an old message cannot reappear, but the label object stays.
    edit.hideMessage();
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(label->text().isEmpty());
}

TEST(LineEdit, PasswordModeShowsTheTextOnlyWhileFocused)
{
    QWidget window;
    CLinEdit edit(-1, &window);
    CLinEdit other(-1, &window);
    other.move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Focus events reach only widgets of the active window, so it has to be exposed and active
    // before any setFocus() counts.
    QApplication::setActiveWindow(&window);
    // Focus is parked on the other field so that the edit is unfocused when password mode is
    // turned on.
    other.setFocus();
    QSignalSpy focused(&edit, &CLinEdit::focused);
    QSignalSpy lost(&edit, &CLinEdit::focusLost);

    edit.setPasswordMode(1);
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    edit.setFocus();
    EXPECT_EQ(edit.echoMode(), QLineEdit::Normal);
    EXPECT_EQ(focused.count(), 1);
    other.setFocus();
    EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(lost.count(), 1);
}

TEST(LineEdit, RegularExpressionValidityIsSignalledOnChanges)
{
    CLinEdit edit;
    EXPECT_TRUE(edit.isValid());
    edit.setText(QStringLiteral("12a"));
    QSignalSpy validity(&edit, &CLinEdit::isValidChanged);

    edit.setRegExp(QStringLiteral("[0-9]{1,3}"));
    ASSERT_EQ(validity.count(), 0) << "the current text does not match: the edit stays invalid";
    EXPECT_FALSE(edit.isValid());

    edit.setText(QStringLiteral("12"));
    ASSERT_EQ(validity.count(), 1);
    EXPECT_TRUE(validity.at(0).at(0).toBool());
    // From one matching text to another: the validity does not change, so no signal is due.
    edit.setText(QStringLiteral("1"));
    EXPECT_EQ(validity.count(), 1);
    // setText() bypasses a QLineEdit validator, which lets a program set a text that typing could
    // not produce.
    edit.setText(QStringLiteral("x"));
    ASSERT_EQ(validity.count(), 2);
    EXPECT_FALSE(edit.isValid());

    // Typing cannot make the text invalid; the validator refuses the key.
    edit.setText(QStringLiteral("4"));
    // z is refused and 5 goes in after the 4, giving 45.
    QTest::keyClicks(&edit, QStringLiteral("z5"));
    EXPECT_EQ(edit.text(), QStringLiteral("45"));

    // A pattern that does not compile leaves the edit without a validator instead of keeping the
    // previous one.
    edit.setRegExp(QStringLiteral("(unclosed"));
    EXPECT_EQ(edit.validator(), nullptr);
}

TEST(LineEdit, ClearButtonFollowsTheTextAndClears)
{
    QWidget window;
    CLinEdit edit(-1, &window);
    edit.resize(200, 30);
    edit.addClearButton(true);
    window.show();
    CButton *clear = edit.clearButton();
    ASSERT_NE(clear, nullptr);
    // The window is visible and the button enabled, yet it stays hidden while there is nothing to
    // clear.
    EXPECT_FALSE(clear->isVisible());

    edit.setText(QStringLiteral("abc"));
    EXPECT_TRUE(clear->isVisible());
    // QLineEdit emits textEdited for user edits and not for setText(), so the single signal shows
    // that clearing with Escape counts as an edit by the user.
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_FALSE(clear->isVisible());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(edited.at(0).at(0).toString().isEmpty());

    edit.addClearButton(false);
    // Switching the clear button off does not take it out of the list of inner buttons.
    EXPECT_EQ(edit.innerButtons().size(), 1);
}
