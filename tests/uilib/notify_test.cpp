// Desktop notifications on the offscreen platform's primary screen. Countdown timers are checked and
// fired by hand; the fade and slide are real animations whose end is waited for by signal.
#include "linkcatcher.h"
#include "uilib/csystemtools.h"
#include "uilib/popup/cwidgetnotify.h"
#include "uilib/style/cpalette.h"
#include "uilib/widgets/cwidgettext.h"
#include "uilib/windows/cwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// Delivers the event synchronously, so its effect can be checked on the next line. The buttons
// argument is the state after the event: the left button on a press, none on a release.
void mouse(QWidget *window, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, window->mapToGlobal(pos), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(window, &event);
}

// Needs a window that is still alive, as the spy connects to it. The QPointer turns null on
// destruction and ends the loop. A failed ASSERT leaves only this helper; the calling test goes
// on.
void waitUntilGone(QPointer<CWindow> window)
{
    QSignalSpy destroyed(window.data(), &QObject::destroyed);
    while (window)
        ASSERT_TRUE(destroyed.wait(5000));
}

int fadeMs()
{
    return Cpalette::current()->metric(16);
}

} // namespace

TEST(WidgetNotify, IdsCountUpAndTheIntervalFollowsTheSeconds)
{
    CWidgetNotify notify;
    const int first = notify.createNotification(QStringLiteral("Экспорт"), QStringLiteral("Готово"), 3);
    const int second = notify.createNotification(QStringLiteral("Экспорт"), QStringLiteral("Готово"), 0);
    EXPECT_EQ(second, first + 1);
    // The fade's time comes on top of the seconds asked for. Three seconds give 3000 plus the
    // fade, and zero stands for the default of 5000, not for no time at all.
    EXPECT_EQ(notify.displayIntervalMs(first), 3000 + fadeMs());
    EXPECT_EQ(notify.displayIntervalMs(second), 5000 + fadeMs());
    EXPECT_EQ(messageDurationMs(), 5000);
    EXPECT_EQ(CSystemTools::instance().notifier(), CSystemTools::instance().notifier());
}

TEST(WidgetNotify, SlidesInAtTheBottomRightAndTheNextStandsAbove)
{
    CWidgetNotify notify;
    const int first = notify.showMessage(QStringLiteral("Первое"), QStringLiteral("Текст"));
    CWindow *window = notify.window(first);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(notify.isCountingDown(first));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins margins = Cpalette::current()->margins(0);
    QSignalSpy moved(window, &CWidgetBase::moved);
    // The slide emits many moves, so the loop tests the position and not a number of signals; if
    // the window is already in place it does not wait. Both bottoms are inclusive pixel positions,
    // so they compare directly.
    while (window->geometry().bottom() != available.bottom() - margins.bottom())
        ASSERT_TRUE(moved.wait(5000));
    EXPECT_EQ(window->geometry().right(), available.right() - margins.right());

    const int second = notify.showMessage(QStringLiteral("Второе"), QStringLiteral("Текст"));
    CWindow *above = notify.window(second);
    QSignalSpy movedAbove(above, &CWidgetBase::moved);
    // The first window has come to rest by now, so its y is a fixed reference. With y at 700 and a
    // margin of 10 the upper window ends at 690.
    while (above->geometry().bottom() != window->y() - margins.bottom())
        ASSERT_TRUE(movedAbove.wait(5000));
    EXPECT_EQ(above->geometry().right(), window->geometry().right());
}

TEST(WidgetNotify, HoverPausesTheCountdownAndAClickReportsAndFadesIt)
{
    CWidgetNotify notify;
    const int id = notify.showMessage(QStringLiteral("Заголовок"), QStringLiteral("Текст"), 2);
    // The window deletes itself after fading, so it is watched through a QPointer and not a bare
    // pointer.
    QPointer<CWindow> window = notify.window(id);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(window, &enter);
    EXPECT_FALSE(notify.isCountingDown(id));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    EXPECT_TRUE(notify.isCountingDown(id));

    // A drag is no click; a click reports the id and fades the notification away.
    QSignalSpy clicked(&notify, &CWidgetNotify::clicked);
    // Press and release lie 30 pixels apart here, which makes a drag; the second pair is 1 pixel
    // apart and still counts as a click.
    mouse(window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, QPoint(40, 10), Qt::NoButton);
    EXPECT_EQ(clicked.count(), 0);
    mouse(window, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(window, QEvent::MouseButtonRelease, QPoint(11, 10), Qt::NoButton);
    // An ASSERT, because the next line reads the first entry and must not run on an empty spy.
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), id);
    waitUntilGone(window);
    EXPECT_EQ(notify.count(), 0);
}

TEST(WidgetNotify, LinkOpensAndFadesWithoutAClick)
{
    // Declared before the notifier, so it outlives it. The handler is registered by slot name and
    // called through the meta-object, so open has to be a slot.
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    CWidgetNotify notify;
    QSignalSpy clicked(&notify, &CWidgetNotify::clicked);
    const int id = notify.showMessage(QStringLiteral("Обновление"),
                                      QStringLiteral("<a href=\"https://example.org/new\">Скачать</a>"));
    QPointer<CWindow> window = notify.window(id);
    // Emitting the label's signal by hand stands for a click on the link and needs no text layout
    // or hit testing.
    emit notify.textLabel(id)->linkActivated(QStringLiteral("https://example.org/new"));
    // The handler table is process-wide and the catcher lives on the stack. It is removed before
    // the ASSERT below, which could leave the test early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl(QStringLiteral("https://example.org/new")));
    waitUntilGone(window);
    // Checked only after the window has gone, so a report sent during the fade would be counted as
    // well.
    EXPECT_EQ(clicked.count(), 0);
}
