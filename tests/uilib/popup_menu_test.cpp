// Popups, menus, menu buttons and combo boxes on the offscreen platform. Timers that stand for a user's
// pause (the submenu delay) are fired by hand; the cursor is put where the user would hold it.
#include "uilib/anim/canimationwidget.h"
#include "uilib/csystemtools.h"
#include "uilib/popup/cbuttonmenuitem.h"
#include "uilib/popup/ccombobase.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/popup/cwindowpopup.h"
#include "uilib/scroll/cscrollarea.h"
#include "uilib/windows/ctitlebar.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

// Records the mouse buttons it receives, in order.
class MouseRecorder : public QWidget
{
public:
    // Keeps type and button in order of arrival. The event itself may not be kept, as it dies once
    // it has been handled.
    QList<QPair<QEvent::Type, Qt::MouseButton>> received;

protected:
    void mousePressEvent(QMouseEvent *event) override { record(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { record(event); }

private:
    void record(QMouseEvent *event)
    {
        received.append({event->type(), event->button()});
        // An accepted event does not travel on to the parent widget.
        event->accept();
    }
};

// Hands the event straight to the receiver, even when the global position lies outside it, as
// happens with a popup that grabs the mouse. The last argument is the state after the event, so a
// press includes its own button. Delivery is synchronous: when this returns, the receiver has
// finished handling the event, but nothing it queued has run yet.
void sendMouse(QWidget *receiver, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local = receiver->mapFromGlobal(global);
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier);
    QApplication::sendEvent(receiver, &event);
}

void showPopup(CWindowPopup &popup, QPoint position)
{
    popup.resize(120, 80);
    popup.move(position);
    popup.show();
    // Lets the show and resize events arrive before the test sends input.
    QApplication::processEvents();
}

void fire(QTimer *timer)
{
    // An idle timer means the code under test never began its delay. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    ASSERT_TRUE(timer->isActive());
    // Stopped first, so the real timeout cannot come as well and run the slot a second time.
    timer->stop();
    // Emitted by name through the meta-object, because QTimer::timeout is a private signal that
    // other code cannot emit directly.
    QMetaObject::invokeMethod(timer, "timeout");
}

// A user's click on a library button: the mouse comes over it, presses and releases.
void clickButton(QWidget *button)
{
    // Sent events do not go through Qt's own tracking of the widget under the mouse, so the
    // attribute is set by hand before the enter event.
    button->setAttribute(Qt::WA_UnderMouse, true);
    // The button must be larger than 5 x 5 for the release to count as being inside it.
    const QPointF local(5, 5);
    const QPointF global = button->mapToGlobal(QPoint(5, 5));
    QEnterEvent enter(local, local, global);
    QApplication::sendEvent(button, &enter);
    QMouseEvent press(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    // Runs whatever the click has queued, so callers can check its effects at once.
    QApplication::processEvents();
}

// The cursor comes to rest over a widget.
void restOn(QWidget *widget)
{
    // The cursor moves before the event is sent, so code that asks for the cursor position while
    // handling the enter, or later from a timer, finds it on this widget.
    QCursor::setPos(widget->mapToGlobal(widget->rect().center()));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

// A key pressed while a popup is open: the window system hands it to the open popup.
void pressKey(Qt::Key key)
{
    // Looked up anew for each key: once a submenu opens it becomes the active popup and gets the
    // next key, and after it closes the keys go to its parent again.
    QWidget *popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->windowHandle(), nullptr);
    // Sent to the window rather than the widget, so the key takes Qt's normal route to whichever
    // widget should get it.
    QTest::keyClick(popup->windowHandle(), key);
    QApplication::processEvents();
}

// The texts of the items whose painting heads for the hovered look.
QStringList lookingHovered(const QList<CButton *> &items)
{
    QStringList texts;
    for (CButton *item : items) {
        // Reads the state the animation is heading for, not its progress, so callers need not wait
        // for the animation. The texts come in the order of the items passed in.
        if (item->stateAnimation()->isHovered())
            texts << item->text();
    }
    return texts;
}

// The caller owns the window; the tests hold it in a unique_ptr, which deletes its children with
// it.
QWidget *topWindow(QRect geometry)
{
    auto *window = new QWidget;
    window->setGeometry(geometry);
    window->show();
    return window;
}

} // namespace

TEST(WindowPopup, EscapeClosesOnlyTheTopPopup)
{
    CWindowPopup lower(0, nullptr);
    CWindowPopup upper(0, nullptr);
    showPopup(lower, QPoint(100, 100));
    showPopup(upper, QPoint(150, 150));
    // Confirms the stacking first; otherwise the key below would prove nothing about which popup
    // closes.
    ASSERT_EQ(QApplication::activePopupWidget(), &upper);
    QTest::keyClick(&upper, Qt::Key_Escape);
    EXPECT_FALSE(upper.isVisible());
    EXPECT_TRUE(lower.isVisible());
    closeAllPopups();
    EXPECT_FALSE(lower.isVisible());
}

TEST(WindowPopup, PressOutsideClosesAndOnAPassThroughWidgetReachesIt)
{
    std::unique_ptr<QWidget> host(topWindow(QRect(400, 400, 200, 100)));
    auto *button = new MouseRecorder;
    button->setParent(host.get());
    button->setGeometry(10, 10, 60, 30);
    button->show();
    CWindowPopup popup(0, nullptr);
    popup.addPassThroughWidget(button);
    showPopup(popup, QPoint(100, 100));

    // The button is a child of another window, far from the popup. The point is about (415, 415)
    // on the screen and (315, 315) in the popup's coordinates, well outside its 120 x 80.
    const QPoint onButton = button->mapToGlobal(QPoint(5, 5));
    QTest::mousePress(popup.windowHandle(), Qt::LeftButton, Qt::NoModifier, popup.mapFromGlobal(onButton));
    EXPECT_TRUE(popup.isVisible());
    // The popup remembers who got the press, so that the matching release reaches the same widget;
    // the release then clears it.
    EXPECT_EQ(popup.forwardTarget(), button);
    ASSERT_EQ(button->received.size(), 1);
    QTest::mouseRelease(popup.windowHandle(), Qt::LeftButton, Qt::NoModifier, popup.mapFromGlobal(onButton));
    EXPECT_EQ(button->received.size(), 2);
    EXPECT_EQ(popup.forwardTarget(), nullptr);

    // On the host but beside the button, which ends near x = 70 and y = 40, so the pass-through
    // does not apply and the popup closes.
    const QPoint onHost = host->mapToGlobal(QPoint(150, 60));
    QTest::mousePress(popup.windowHandle(), Qt::LeftButton, Qt::NoModifier, popup.mapFromGlobal(onHost));
    EXPECT_FALSE(popup.isVisible());
    // The popup is gone, so the host window gets this release. Without it Qt would still count the
    // left button as held, and that would carry over into later tests.
    QTest::mouseRelease(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(150, 60));
    EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton);
}

TEST(WindowPopup, PressOnAnotherWindowsCaptionClosesOnlyOnTheNextTurn)
{
    CWindow window(CWindow::Movable | CWindow::TitleBar, nullptr);
    window.setGeometry(400, 400, 300, 200);
    window.show();
    QApplication::processEvents();
    ASSERT_NE(window.titleBar(), nullptr);
    const QPoint onCaption = window.titleBar()->mapToGlobal(QPoint(40, window.titleBar()->height() / 2));
    CWindowPopup popup(0, nullptr);
    showPopup(popup, QPoint(100, 100));
    // Sent directly, so no turn of the event loop lies between the press and the next check. The
    // popup must still be visible there and close once the queued work runs.
    sendMouse(&popup, QEvent::MouseButtonPress, onCaption, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(popup.isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(popup.isVisible());
}

TEST(WindowPopup, HidingReleasesTheHeldButtonsLaterPressedFirst)
{
    std::unique_ptr<QWidget> host(topWindow(QRect(400, 400, 200, 100)));
    auto *target = new MouseRecorder;
    target->setParent(host.get());
    target->setGeometry(0, 0, 200, 100);
    target->show();
    CWindowPopup popup(0, nullptr);
    popup.addPassThroughWidget(target);
    showPopup(popup, QPoint(100, 100));
    const QPoint global = target->mapToGlobal(QPoint(20, 20));
    sendMouse(&popup, QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    // The second press comes while the left button is still held, so the state holds both buttons.
    sendMouse(&popup, QEvent::MouseButtonPress, global, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // Kept in the order of pressing, which is what lets hide() release them in reverse.
    EXPECT_EQ(popup.pendingButtons(), QVector<Qt::MouseButton>({Qt::LeftButton, Qt::RightButton}));
    // Drops the two forwarded presses, so that what follows holds just the releases caused by
    // hiding.
    target->received.clear();
    popup.hide();
    ASSERT_EQ(target->received.size(), 2);
    // The right button was pressed last and is released first; then comes the left.
    EXPECT_EQ(target->received.at(0), qMakePair(QEvent::MouseButtonRelease, Qt::RightButton));
    EXPECT_EQ(target->received.at(1), qMakePair(QEvent::MouseButtonRelease, Qt::LeftButton));
    EXPECT_TRUE(popup.pendingButtons().isEmpty());
}

TEST(WindowMenu, ItemClicksCloseTheMenuUnlessSwitchedOffAndAnEmptyCallbackDoesNothing)
{
    CWindowMenu menu(Qt::Vertical, nullptr);
    int called = 0;
    CButton *action = menu.addAction(
        QString(), QStringLiteral("Открыть"), [&called] { ++called; }, 19);
    // Calling an empty std::function throws, so the menu must test it before the call. The click
    // still counts as a click and closes the menu.
    CButton *empty = menu.addAction(QString(), QStringLiteral("Пусто"), std::function<void()>(), 19);
    showPopup(menu, QPoint(100, 100));
    clickButton(empty);
    EXPECT_FALSE(menu.isVisible());

    // From here on a click runs the callback and leaves the menu open, so the test has to close it
    // itself.
    menu.setCloseOnItemClick(false);
    showPopup(menu, QPoint(100, 100));
    clickButton(action);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(menu.isVisible());
    closeAllPopups();
}

TEST(WindowMenu, SubmenuOpensAfterTheDelayOnlyWhereTheCursorRestsAndStaysOpenWhenEntered)
{
    CWindowMenu menu(Qt::Vertical, nullptr);
    // The entry must not open its menu by itself on a click; in this test the menu's timer does
    // it. The submenu goes to the right, aligned with the top.
    auto *submenuItem = new CButtonMenuItem(19, CButtonMenuItem::OpenByCode, CButtonMenuItem::Right, Qt::AlignTop);
    submenuItem->setText(QStringLiteral("Ещё"));
    menu.addWidget(submenuItem);
    CButton *plain = menu.addItem(QString(), QStringLiteral("Обычный"), 19);
    submenuItem->menu()->addItem(QString(), QStringLiteral("Вложенный"), 19);
    showPopup(menu, QPoint(100, 100));

    // Entering the submenu entry, then moving on within the delay: nothing opens.
    restOn(submenuItem);
    // Moving on replaces the pending choice: when the timer fires, the cursor is on the plain
    // item, which has no menu to open.
    restOn(plain);
    fire(menu.submenuTimer());
    EXPECT_FALSE(submenuItem->isMenuVisible());

    restOn(submenuItem);
    fire(menu.submenuTimer());
    ASSERT_TRUE(submenuItem->isMenuVisible());
    // The entry stays checked for as long as its menu is open, and closing the popups unchecks it.
    EXPECT_TRUE(submenuItem->isChecked());

    // Passing over the plain item into the open submenu keeps it open.
    restOn(plain);
    // The cursor is placed inside the submenu without an enter event. The timer started by the
    // plain item must therefore look at where the cursor is now, or it would close the submenu the
    // user is heading for.
    QCursor::setPos(submenuItem->menu()->geometry().center());
    fire(menu.submenuTimer());
    EXPECT_TRUE(submenuItem->isMenuVisible());
    closeAllPopups();
    EXPECT_FALSE(submenuItem->isChecked());
}

TEST(WindowMenu, ScrollingMenuBringsTheItemIntoViewWithMarginsWhenShown)
{
    CWindowMenu menu(Qt::Vertical, nullptr);
    QList<CButton *> items;
    // One hundred items of 20 pixels need about 2000 pixels, far more than the 200 the menu gets,
    // so it has to scroll.
    for (int i = 0; i < 100; ++i) {
        items << menu.addItem(QString(), QStringLiteral("Пункт %1").arg(i), 19);
        items.last()->setFixedHeight(20);
    }
    menu.enableScrolling(CWindowMenu::ScrollVertical, -1);
    QScrollArea *area = menu.scrollArea();
    // A repeated call must keep the existing scroll area; a second one would nest or orphan the
    // items.
    menu.enableScrolling(CWindowMenu::ScrollVertical, -1);
    EXPECT_EQ(menu.findChildren<CScrollArea *>().size(), 1);
    EXPECT_EQ(menu.scrollArea(), area);
    menu.setFixedHeight(200);
    // Asked for before the menu is shown, when the items have no final geometry yet, so the
    // request has to be kept until then.
    menu.ensureItemVisible(items.at(80));
    showPopup(menu, QPoint(100, 100));
    const int value = area->verticalScrollBar()->value();
    const QRect item = items.at(80)->geometry();
    // The last visible row lies 50 pixels below the item, and the + 1 is there because bottom() is
    // inclusive. If the items start at 0 without gaps, item 80 ends at 1619; with a viewport of
    // 200 the value is 1619 + 50 - 200 + 1 = 1470, and the view ends at 1669.
    EXPECT_EQ(value, item.bottom() + 50 - area->viewport()->height() + 1);
    closeAllPopups();
}

TEST(WindowMenu, KeysWalkTheEnabledItemsAndReturnPressesTheOneReached)
{
    // As in the editor, the tools object's hover correction watches the items under the cursor.
    CSystemTools::instance();
    CWindowMenu menu(Qt::Vertical, nullptr);
    QStringList pressed;
    // The text is captured by value because the menu keeps the callback after this lambda returns;
    // the list of pressed texts is shared by reference.
    const auto action = [&menu, &pressed](const QString &text) {
        return menu.addAction(
            QString(), text, [&pressed, text] { pressed << text; }, 19);
    };
    const QList<CButton *> items{action(QStringLiteral("Открыть")), action(QStringLiteral("Недоступно")),
                                 action(QStringLiteral("Сохранить")), action(QStringLiteral("Закрыть"))};
    // A disabled item in the middle shows that the keys step over it in both directions.
    items.at(1)->setEnabled(false);
    showPopup(menu, QPoint(100, 100));
    // Opening the menu highlights nothing; the first Down then reaches the first item.
    EXPECT_EQ(lookingHovered(items), QStringList());

    // The steps are one continuous walk, each starting where the last one ended. Down skips the
    // disabled second item and wraps from the last to the first, Up wraps the other way, and Home
    // and End jump to the ends.
    const struct Step
    {
        Qt::Key key;
        const char *reached;
    } steps[] = {
        {Qt::Key_Down, "Открыть"}, {Qt::Key_Down, "Сохранить"}, {Qt::Key_Down, "Закрыть"}, {Qt::Key_Down, "Открыть"},
        {Qt::Key_Up, "Закрыть"},   {Qt::Key_Up, "Сохранить"},   {Qt::Key_Home, "Открыть"}, {Qt::Key_End, "Закрыть"},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(int(step.key));
        pressKey(step.key);
        EXPECT_EQ(lookingHovered(items), QStringList{QString::fromUtf8(step.reached)});
    }

    // The cursor coming to rest on an item takes the keyboard there: only that item looks hovered,
    // and the keys go on from it, taking the highlight with them.
    restOn(items.at(2));
    QApplication::processEvents();
    EXPECT_EQ(lookingHovered(items), QStringList{QStringLiteral("Сохранить")});
    // From the third item, Up skips the disabled second one and lands on the first.
    pressKey(Qt::Key_Up);
    EXPECT_EQ(lookingHovered(items), QStringList{QStringLiteral("Открыть")});

    // What the user sees: the reached item painted in the hovered look, the others not.
    items.at(0)->stateAnimation()->setHoveredProgress(1.0);
    // The progress was set to 1 by hand just before, so the picture shows the finished hovered
    // look and not some frame of the animation.
    const QImage reached = items.at(0)->grab().toImage();
    pressKey(Qt::Key_End);
    // Likewise forces the end of the fade-out, so the two pictures differ by state and not by
    // timing.
    items.at(0)->stateAnimation()->setHoveredProgress(0.0);
    EXPECT_NE(items.at(0)->grab().toImage(), reached);

    // The last item was reached with End, so its callback runs, and the menu closes as after a
    // click.
    pressKey(Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("Закрыть")});
    EXPECT_FALSE(menu.isVisible());
}

TEST(WindowMenu, ReturnOnASubmenuEntryOpensItsMenuWhereTheKeysGoOn)
{
    CWindowMenu menu(Qt::Vertical, nullptr);
    CButton *plain = menu.addItem(QString(), QStringLiteral("Обычный"), 19);
    auto *submenuItem = new CButtonMenuItem(19, CButtonMenuItem::OpenByCode, CButtonMenuItem::Right, Qt::AlignTop);
    submenuItem->setText(QStringLiteral("Ещё"));
    menu.addWidget(submenuItem);
    CButton *inner = submenuItem->menu()->addItem(QString(), QStringLiteral("Вложенный"), 19);
    showPopup(menu, QPoint(100, 100));

    // End goes to the submenu entry because it is the last one; reaching it by key highlights it
    // but does not open its menu.
    pressKey(Qt::Key_End);
    EXPECT_EQ(lookingHovered({plain, submenuItem}), QStringList{QStringLiteral("Ещё")});
    pressKey(Qt::Key_Return);
    ASSERT_TRUE(submenuItem->isMenuVisible());
    // The submenu is now the active popup, so the keys below go to it and no longer to the parent
    // menu.
    EXPECT_EQ(QApplication::activePopupWidget(), submenuItem->menu());
    pressKey(Qt::Key_Down);
    EXPECT_TRUE(inner->stateAnimation()->isHovered());
    // Closes the submenu alone, leaving the parent open for the keyboard to go on.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(submenuItem->isMenuVisible());
    EXPECT_TRUE(menu.isVisible());
    closeAllPopups();
}

TEST(ComboBase, OpensBelowLeftAlignedAndPicksWithBothSignalsInOrder)
{
    QWidget host;
    host.setGeometry(200, 200, 300, 120);
    auto *combo = new CComboBase(QSizePolicy::Preferred, CComboBase::MenuAtLeastComboWidth, &host);
    combo->setGeometry(20, 20, 160, 30);
    combo->addItem(1, QStringLiteral("Один"));
    CButton *two = combo->addItem(2, QStringLiteral("Два"));
    // Set before the signals are connected, so this change does not appear in the recorded order.
    combo->setCurrentData(1);
    host.show();
    QApplication::processEvents();

    clickButton(combo);
    CWindowMenu *menu = combo->menu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_TRUE(combo->isChecked());
    // The combo's margins lie outside its painted frame, so the menu lines up with the frame and
    // not with the widget's edge.
    const QRect anchor = QRect(combo->mapToGlobal(QPoint(0, 0)), combo->size()).marginsRemoved(combo->margins());
    EXPECT_EQ(menu->geometry().left(), anchor.left());
    EXPECT_GE(menu->geometry().top(), anchor.bottom());
    EXPECT_GE(menu->contentWidget()->width(), anchor.width());

    // Both signals write into one list, which shows their order; two separate spies would show
    // only their counts. The data changes first, so a handler of itemClicked already sees the new
    // value.
    QStringList order;
    QObject::connect(combo, &CComboBase::currentDataChanged, combo,
                     [&order](const QVariant &data) { order << QStringLiteral("changed %1").arg(data.toInt()); });
    QObject::connect(combo, &CComboBase::itemClicked, combo,
                     [&order](const QVariant &data) { order << QStringLiteral("clicked %1").arg(data.toInt()); });
    clickButton(two);
    EXPECT_EQ(order, QStringList({QStringLiteral("changed 2"), QStringLiteral("clicked 2")}));
    EXPECT_EQ(combo->currentData(), QVariant(2));
    EXPECT_EQ(combo->text(), QStringLiteral("Два"));
    // Picking an item closes the menu, and that in turn unchecks the combo.
    EXPECT_FALSE(menu->isVisible());
    EXPECT_FALSE(combo->isChecked());
}

// The keyboard starts from the current item; Return picks the item reached as a click would, Escape
// leaves the choice as it was.
TEST(ComboBase, KeysPickFromTheCurrentItemOn)
{
    QWidget host;
    host.setGeometry(200, 200, 300, 120);
    auto *combo = new CComboBase(QSizePolicy::Preferred, CComboBase::MenuAtLeastComboWidth, &host);
    combo->setGeometry(20, 20, 160, 30);
    const QList<CButton *> items{combo->addItem(1, QStringLiteral("Один")), combo->addItem(2, QStringLiteral("Два")),
                                 combo->addItem(3, QStringLiteral("Три"))};
    combo->setCurrentData(2);
    host.show();
    QApplication::processEvents();
    // Created after the initial choice, so the spies count just what the keys cause.
    QSignalSpy changed(combo, &CComboBase::currentDataChanged);
    QSignalSpy clicked(combo, &CComboBase::itemClicked);

    combo->showMenu();
    QApplication::processEvents();
    ASSERT_TRUE(combo->menu()->isVisible());
    // The item for the current value 2 is highlighted at once, so a single Down reaches 3.
    EXPECT_EQ(lookingHovered(items), QStringList{QStringLiteral("Два")});
    pressKey(Qt::Key_Down);
    EXPECT_EQ(lookingHovered(items), QStringList{QStringLiteral("Три")});
    pressKey(Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(combo->menu()->isVisible());
    EXPECT_EQ(combo->currentData(), QVariant(3));
    EXPECT_EQ(combo->text(), QStringLiteral("Три"));
    // One pick by key emits each signal once, exactly as a click would.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0), QVariant(3));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0), QVariant(3));

    combo->showMenu();
    QApplication::processEvents();
    // The start follows the new choice, not the one the combo had when it was first opened.
    EXPECT_EQ(lookingHovered(items), QStringList{QStringLiteral("Три")});
    pressKey(Qt::Key_Home);
    EXPECT_EQ(lookingHovered(items), QStringList{QStringLiteral("Один")});
    // Home moved the highlight to the first item, but moving is not picking: the data stays 3 and
    // no further change is signalled.
    pressKey(Qt::Key_Escape);
    EXPECT_FALSE(combo->menu()->isVisible());
    EXPECT_EQ(combo->currentData(), QVariant(3));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ComboBase, SetCurrentDataAndClear)
{
    CComboBase combo(QSizePolicy::Preferred, CComboBase::MenuAtLeastComboWidth);
    combo.addItem(QStringLiteral("a"), QStringLiteral("Альфа"));
    QSignalSpy changed(&combo, &CComboBase::currentDataChanged);
    QSignalSpy clicked(&combo, &CComboBase::itemClicked);
    combo.setCurrentData(QStringLiteral("a"));
    // Setting an equal value again must not emit a second change.
    combo.setCurrentData(QStringLiteral("a"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(combo.text(), QStringLiteral("Альфа"));
    // No item holds this value, so the text to show is passed along with it. Neither signal is
    // emitted.
    combo.setCurrentDataSilently(QStringLiteral("z"), QStringLiteral("Другое"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(combo.text(), QStringLiteral("Другое"));
    // itemClicked stands for a user's pick, so changes made by code leave it silent.
    EXPECT_EQ(clicked.count(), 0);
    combo.clear();
    EXPECT_FALSE(combo.currentData().isValid());
    EXPECT_TRUE(combo.text().isEmpty());
}

TEST(ComboBase, WidthModeTwoMatchesTheMenuToTheCombo)
{
    QWidget host;
    host.setGeometry(200, 200, 400, 120);
    auto *combo = new CComboBase(QSizePolicy::Preferred, CComboBase::MenuComboWidth, &host);
    combo->addItem(1, QStringLiteral("Короткий"));
    combo->addItem(2, QStringLiteral("Очень длинный пункт выпадающего списка"));
    const QMargins margins = combo->margins();
    // The hint leaves room for the widest item, here the long second one, plus the combo's own
    // margins on both sides.
    EXPECT_GE(combo->sizeHint().width(), combo->menu()->sizeHint().width() + margins.left() + margins.right());
    combo->setGeometry(10, 10, combo->sizeHint().width(), 30);
    host.show();
    combo->showMenu();
    QApplication::processEvents();
    // In this mode the menu's content is exactly as wide as the combo without its margins, where
    // the other mode merely treats that width as a minimum.
    EXPECT_EQ(combo->menu()->contentWidget()->width(), combo->width() - margins.left() - margins.right());
    closeAllPopups();
}
