// Spin boxes: where the proxy style lays the edit field and the arrows, and the signals a form uses.
#include "uilib/anim/canimationwidget.h"
#include "uilib/draw/cdrawarrow.h"
#include "uilib/edits/cdoublespin.h"
#include "uilib/edits/cspinbox.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Margins 1, borders 1 and arrows whose size hint is 24 x 11 (padding only, nothing inside).
void shapeBox(CSpinBox &box)
{
    box.setMargins(QMargins(1, 1, 1, 1));
    box.setBorderWidths(QMargins(1, 1, 1, 1));
    // With no content the padding alone makes the size hint: 12 + 12 = 24 wide and 5 + 6 = 11
    // high.
    box.upArrow()->setPadding(QMargins(12, 5, 12, 6));
    box.downArrow()->setPadding(QMargins(12, 5, 12, 6));
    box.resize(100, 30);
}

// Fills the style option by hand, because initStyleOption() is protected in QAbstractSpinBox. The
// button symbols have to be copied as well, since the layout with and without arrows differs.
QStyleOptionSpinBox optionFor(const QAbstractSpinBox &box)
{
    QStyleOptionSpinBox option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.buttonSymbols = box.buttonSymbols();
    option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    return option;
}

QRect subControl(const QAbstractSpinBox &box, QStyle::SubControl control)
{
    const QStyleOptionSpinBox option = optionFor(box);
    // The widget goes along with the option because QStyleOptionSpinBox has no fields for the
    // box's margins and borders.
    return box.style()->subControlRect(QStyle::CC_SpinBox, &option, control, &box);
}

} // namespace

TEST(SpinBoxDraw, EditFieldAndArrowsMeetAtTheCentreLine)
{
    CSpinBox box;
    shapeBox(box);
    ASSERT_EQ(box.upArrow()->sizeHint(), QSize(24, 11));

    // Margin and border take 2 pixels on each side, leaving 96 x 26; the arrows use 24 of the
    // width and the edit gets 72.
    EXPECT_EQ(subControl(box, QStyle::SC_SpinBoxEditField), QRect(2, 2, 72, 26));
    const QRect up = subControl(box, QStyle::SC_SpinBoxUp);
    const QRect down = subControl(box, QStyle::SC_SpinBoxDown);
    // The arrows start at 2 + 72 = 74. The centre line of the 30 pixel box is y = 15: the upper
    // arrow ends just above it, 15 - 11 = 4, and the lower one starts on it.
    EXPECT_EQ(up, QRect(74, 4, 24, 11));
    EXPECT_EQ(down, QRect(74, 15, 24, 11));
    // QRect::bottom() is the last row inside the rectangle, 14 here, so the + 1 means the arrows
    // touch without a gap or an overlap.
    EXPECT_EQ(down.top(), up.bottom() + 1);

    box.show();
    // The real edit widget must get the same rectangle that the style computes.
    EXPECT_EQ(box.edit()->geometry(), QRect(2, 2, 72, 26));
}

TEST(SpinBoxDraw, NoButtonsGiveTheWholeInsideToTheEditAndNoArrowWidth)
{
    CSpinBox withArrows;
    shapeBox(withArrows);
    CSpinBox box;
    box.setButtonSymbols(QAbstractSpinBox::NoButtons);
    shapeBox(box);
    const int widthWithArrows = withArrows.sizeHint().width();

    EXPECT_EQ(subControl(box, QStyle::SC_SpinBoxEditField), QRect(2, 2, 96, 26));
    EXPECT_TRUE(subControl(box, QStyle::SC_SpinBoxUp).isNull());
    // Both boxes have the same chrome and range, so the whole difference is the arrow width.
    EXPECT_EQ(widthWithArrows - box.sizeHint().width(), 24);
}

TEST(SpinBoxDraw, UpArrowIsDisabledAtTheMaximum)
{
    CSpinBox box;
    shapeBox(box);
    box.setRange(0, 5);
    // With this hint Qt passes the real step directions in the style option; without it both
    // arrows would be reported as available at a bound.
    EXPECT_EQ(box.style()->styleHint(QStyle::SH_SpinControls_DisableOnBounds, nullptr, &box), 1);

    box.setValue(5);
    // The arrows' state is read after a paint, which grab() forces without showing the box.
    box.grab();
    EXPECT_TRUE(box.upArrow()->stateAnimation()->isDisabled());
    EXPECT_FALSE(box.downArrow()->stateAnimation()->isDisabled());

    // Hovering and pressing a disabled arrow leaves it unlit.
    box.show();
    const QPoint upCentre = subControl(box, QStyle::SC_SpinBoxUp).center();
    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, upCentre);
    box.grab();
    EXPECT_FALSE(box.upArrow()->stateAnimation()->isPressed());
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, upCentre);
    // The press must not step past the maximum or wrap round to 0.
    EXPECT_EQ(box.value(), 5);
}

TEST(SpinBox, CursorKeysAskForTheNeighbourFieldsOnlyAtTheTextEnds)
{
    CSpinBox box;
    box.setRange(0, 999);
    box.setValue(123);
    box.show();
    box.setFocus();
    QSignalSpy previous(&box, &CSpinBox::prevWidgetRequested);
    QSignalSpy next(&box, &CSpinBox::nextWidgetRequested);

    // At position 0 the Left key has nowhere to go, so it asks for the previous field and the
    // cursor stays put.
    box.edit()->setCursorPosition(0);
    QTest::keyClick(&box, Qt::Key_Left);
    EXPECT_EQ(previous.count(), 1);
    EXPECT_EQ(box.edit()->cursorPosition(), 0);

    // Inside the text the same key just moves the cursor, and the count from before stays at 1.
    box.edit()->setCursorPosition(2);
    QTest::keyClick(&box, Qt::Key_Left);
    EXPECT_EQ(previous.count(), 1);
    EXPECT_EQ(box.edit()->cursorPosition(), 1);

    // Position 3 is the end of 123, the mirror case for the Right key.
    box.edit()->setCursorPosition(3);
    QTest::keyClick(&box, Qt::Key_Right);
    EXPECT_EQ(next.count(), 1);
}

TEST(SpinBox, EnterAndEscapeAreTheBoxsOwn)
{
    CSpinBox box;
    box.show();
    box.setFocus();
    QSignalSpy enter(&box, &CSpinBox::enterPressed);
    QSignalSpy escape(&box, &CSpinBox::escPressed);
    QSignalSpy finished(&box, &QAbstractSpinBox::editingFinished);

    QTest::keyClick(&box, Qt::Key_Return);
    QTest::keyClick(&box, Qt::Key_Enter);
    QTest::keyClick(&box, Qt::Key_Escape);

    EXPECT_EQ(enter.count(), 2);
    EXPECT_EQ(escape.count(), 1);
    // QAbstractSpinBox normally emits editingFinished on Return and Enter. Zero shows that the box
    // handles these keys itself and does not pass them on.
    EXPECT_EQ(finished.count(), 0);
}

TEST(SpinBox, ArrowPressStepsOnceBetweenPressedAndReleased)
{
    struct Case
    {
        QAbstractSpinBox::ButtonSymbols symbols;
        int signalCount;
        int value;
    };
    // The same click is made on both boxes. With arrows it steps 3 to 4 and gives one signal of
    // each kind; without them the point belongs to the edit field and nothing happens.
    for (const Case &c : {Case{QAbstractSpinBox::UpDownArrows, 1, 4}, Case{QAbstractSpinBox::NoButtons, 0, 3}}) {
        CSpinBox box;
        shapeBox(box);
        box.setRange(0, 10);
        box.setValue(3);
        box.setButtonSymbols(c.symbols);
        box.show();
        QSignalSpy pressed(&box, &CSpinBox::buttonPressed);
        QSignalSpy released(&box, &CSpinBox::buttonReleased);
        QSignalSpy changed(&box, &CSpinBox::intValueChanged);
        // Inside the upper arrow, which shapeBox() places at x 74 to 97 and y 4 to 14.
        const QPoint upCentre(86, 9);

        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, upCentre);
        EXPECT_EQ(pressed.count(), c.signalCount);
        // Checked before the release: the step belongs to the press.
        EXPECT_EQ(box.value(), c.value);
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, upCentre);
        EXPECT_EQ(released.count(), c.signalCount);
        // The start value is 3, so the difference is also the number of single steps expected.
        EXPECT_EQ(changed.count(), c.value - 3);
    }
}

TEST(SpinBox, SilentSettersChangeTheValueWithoutSignals)
{
    CDoubleSpin spin;
    spin.setRange(0.0, 10.0);
    spin.setValue(2.5);
    QSignalSpy changed(&spin, &CDoubleSpin::doubleValueChanged);

    // Covers an unchanged value as well as a new one; neither may emit.
    spin.setValueSilently(2.5);
    spin.setValueSilently(7.25);
    EXPECT_DOUBLE_EQ(spin.value(), 7.25);
    // The ordinary setter must still emit after the silent ones, so the silence may not outlast
    // their calls. A count of 1 also shows that nothing was held back and sent late.
    spin.setValue(1.0);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed.at(0).at(0).toDouble(), 1.0);

    CSpinBox box;
    QSignalSpy intChanged(&box, &CSpinBox::intValueChanged);
    // 9 lies within the default range of 0 to 99, so it is stored without clamping.
    box.setValueSilently(9);
    EXPECT_EQ(box.value(), 9);
    EXPECT_EQ(intChanged.count(), 0);
}
