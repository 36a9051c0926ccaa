// The grip of an audio strip and the popup over strips too narrow for their labels: positions sent
// while dragging (snapped to the picture tiles' 181-pixel step within 6 pixels, unless a modifier is
// held, which takes effect without the mouse moving), exactly one end value however the drag ends,
// and when the popup may open, stays and closes. Mouse and keys are sent as the user's events.

#include "tests/timeline/tilefixture.h"
#include "timeline/audiomovehandle.h"
#include "timeline/audiopopup.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

using namespace tiletest;

namespace {

const QString kHelper = QStringLiteral("AudioSilenceDurationHelper");

void mouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButtons buttons,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QCursor::setPos(global);
    QMouseEvent event(type, target->mapFromGlobal(global), global, Qt::LeftButton, buttons, modifiers);
    QApplication::sendEvent(target, &event);
}

void key(QWidget *target, QEvent::Type type, int code, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(type, code, modifiers);
    QApplication::sendEvent(target, &event);
}

// The x values a spy saw, and how many end values (invalid) among them.
QList<int> positions(const QSignalSpy &spy, int *ends)
{
    QList<int> xs;
    *ends = 0;
    for (const QList<QVariant> &call : spy) {
        if (call.at(1).toString() != kHelper)
            continue;
        const QVariant value = call.at(2).value<QVariant>();
        if (value.isValid())
            xs << value.toInt();
        else
            ++*ends;
    }
    return xs;
}

} // namespace

TEST(AudioMoveHandleSnap, SnapsWithinSixPixelsOfTheStep)
{
    // Written from the rule: r = x rem 181 (sign of x); |r| < 6 -> x - r; 181 - r < 6 -> x - r + 181.
    const struct
    {
        int x;
        int snapped;
    } cases[] = {{0, 0},     {5, 0},         {6, 6},  {175, 175}, {176, 181},   {185, 181},      {186, 181},
                 {187, 187}, {362 + 3, 362}, {-3, 0}, {-6, -6},   {-178, -178}, {-181 - 4, -181}};
    for (const auto &c : cases)
        EXPECT_EQ(AudioMoveHandle::snapped(c.x, 181, 6), c.snapped) << "x = " << c.x;
}

class AudioMoveHandleTest : public TileFixture
{
protected:
    // A strip at x = 200 of the host, wide enough to show its handle.
    SimpleTimelineClipWidget *strip()
    {
        const DocClipPtr clip = addClip(Enums::AudioClip, soundItem, 0, 4000);
        SimpleTimelineClipWidget *t = tile(clip, 200, 400);
        picture(t);
        return t;
    }
};

TEST_F(AudioMoveHandleTest, DragSendsSnappedPositionsAndModifiersActAtOnce)
{
    SimpleTimelineClipWidget *t = strip();
    auto *handle = qobject_cast<AudioMoveHandle *>(t->moveHandle());
    ASSERT_TRUE(handle);
    ASSERT_TRUE(handle->isVisible());
    EXPECT_EQ(handle->moveStep(), 181);
    EXPECT_EQ(handle->snapDistance(), 6);
    QSignalSpy requests(t, &SimpleTimelineClipWidget::changeClipPropertyRequest);
    QSignalSpy clicked(t, &AbstractClipWidget::clicked);

    const QPoint start = handle->mapToGlobal(handle->rect().center());
    mouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1) << "dragging an unselected strip selects it";
    // Strip at 200: moved by d it would stand at 200 + d.
    for (int d : {-15, -20, -30, -30, 165, 0})
        mouse(handle, QEvent::MouseMove, start + QPoint(d, 3), Qt::LeftButton);
    int ends = 0;
    EXPECT_EQ(positions(requests, &ends), (QList<int>{185 - 4, 180 + 1, 170, 170, 365 - 3, 200}));
    EXPECT_EQ(ends, 0);

    // At 185 snapping pulls it to 181; Shift alone, without moving, lets it stand at 185.
    requests.clear();
    mouse(handle, QEvent::MouseMove, start + QPoint(-15, 0), Qt::LeftButton);
    // As the window system reports them: the state before the key, which the event turns into the
    // state after it.
    key(t, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    key(t, QEvent::KeyRelease, Qt::Key_Shift, Qt::ShiftModifier);
    key(t, QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
    key(t, QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
    key(t, QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    EXPECT_EQ(positions(requests, &ends), (QList<int>{181, 185, 181, 185, 181, 185}));

    requests.clear();
    mouse(handle, QEvent::MouseButtonRelease, start + QPoint(-15, 0), Qt::NoButton);
    positions(requests, &ends);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(handle->isDragging());
}

TEST_F(AudioMoveHandleTest, EveryWayOfEndingSendsOneEnd)
{
    const struct
    {
        const char *name;
        std::function<void(SimpleTimelineClipWidget *, AudioMoveHandle *, QPoint)> end;
    } cases[] = {
        {"release", [](SimpleTimelineClipWidget *, AudioMoveHandle *h,
                       QPoint at) { mouse(h, QEvent::MouseButtonRelease, at, Qt::NoButton); }},
        {"handle hidden", [](SimpleTimelineClipWidget *, AudioMoveHandle *h, QPoint) { h->hide(); }},
        {"strip hidden", [](SimpleTimelineClipWidget *t, AudioMoveHandle *, QPoint) { t->hide(); }},
        {"context menu",
         [](SimpleTimelineClipWidget *, AudioMoveHandle *h, QPoint at) {
             QContextMenuEvent menu(QContextMenuEvent::Mouse, h->mapFromGlobal(at), at);
             QApplication::sendEvent(h, &menu);
         }},
        {"Escape on the strip", [](SimpleTimelineClipWidget *t, AudioMoveHandle *,
                                   QPoint) { key(t, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimpleTimelineClipWidget *t = strip();
        auto *handle = qobject_cast<AudioMoveHandle *>(t->moveHandle());
        ASSERT_TRUE(handle && handle->isVisible());
        QSignalSpy requests(t, &SimpleTimelineClipWidget::changeClipPropertyRequest);
        const QPoint start = handle->mapToGlobal(handle->rect().center());
        mouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
        mouse(handle, QEvent::MouseMove, start + QPoint(40, 0), Qt::LeftButton);
        c.end(t, handle, start + QPoint(40, 0));
        // Whatever follows the end sends nothing more.
        mouse(handle, QEvent::MouseButtonRelease, start + QPoint(40, 0), Qt::NoButton);
        handle->endDrag();
        int ends = 0;
        EXPECT_EQ(positions(requests, &ends), QList<int>{240});
        EXPECT_EQ(ends, 1);
        delete t;
    }
}

class AudioPopupTest : public TileFixture
{
protected:
    SimpleTimelineClipWidget *narrowStrip(bool silenceItem = false)
    {
        const DocClipPtr clip = addClip(Enums::AudioClip, silenceItem ? silence.uuid : soundItem, 0, 4000);
        SimpleTimelineClipWidget *t = tile(clip, 300, 30);
        picture(t);
        return t;
    }
};

TEST_F(AudioPopupTest, OpensOnlyForNarrowEnabledStripsWithNoButtonDown)
{
    // Wide: its labels fit, nothing to show.
    const DocClipPtr clip = addClip(Enums::AudioClip, soundItem, 0, 4000);
    SimpleTimelineClipWidget *wide = tile(clip, 0, 400);
    picture(wide);
    wide->showAudioPopup();
    EXPECT_FALSE(wide->audioPopup());

    SimpleTimelineClipWidget *gap = narrowStrip(true);
    gap->showAudioPopup();
    EXPECT_FALSE(gap->audioPopup()) << "the silence strip is disabled";

    SimpleTimelineClipWidget *t = narrowStrip();
    ASSERT_FALSE(t->durationLabelFits());
    t->showAudioPopup();
    ASSERT_TRUE(t->audioPopup());
    EXPECT_TRUE(t->audioPopup()->isVisible());
    // The copy inside is as wide as the strip's content.
    auto *copy = t->audioPopup()->findChild<SimpleTimelineClipWidget *>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), t->audioContentWidth());
    EXPECT_GT(copy->width(), 30);
    picture(copy);
    EXPECT_TRUE(copy->durationLabelFits()) << "the copy shows what the strip cannot";
    t->closeAudioPopup();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t->audioPopup());
}

TEST_F(AudioPopupTest, EscapeClosesItAndKeepsItShutForASecond)
{
    SimpleTimelineClipWidget *t = narrowStrip();
    t->showAudioPopup();
    QPointer<QWidget> popup = t->audioPopup();
    ASSERT_TRUE(popup);
    key(popup, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(!popup || !popup->isVisible());
    QTimer *reopen = t->audioPopupReopenTimer();
    EXPECT_TRUE(reopen->isActive());
    EXPECT_EQ(reopen->interval(), 1000);
    EXPECT_TRUE(reopen->isSingleShot());
    delete popup;

    t->showAudioPopup();
    EXPECT_FALSE(t->audioPopup()) << "no reopening while the second runs";
    // The second is over (the timer's end, without waiting for it).
    reopen->stop();
    t->showAudioPopup();
    EXPECT_TRUE(t->audioPopup());
}

TEST_F(AudioPopupTest, ADragInTheCopyMovesTheStripAndKeepsThePopup)
{
    SimpleTimelineClipWidget *t = narrowStrip();
    t->showAudioPopup();
    ASSERT_TRUE(t->audioPopup());
    auto *copy = t->audioPopup()->findChild<SimpleTimelineClipWidget *>();
    ASSERT_TRUE(copy);
    picture(copy);
    auto *handle = qobject_cast<AudioMoveHandle *>(copy->moveHandle());
    ASSERT_TRUE(handle && handle->isVisible());
    QSignalSpy requests(t, &SimpleTimelineClipWidget::changeClipPropertyRequest);

    const QPoint start = handle->mapToGlobal(handle->rect().center());
    mouse(handle, QEvent::MouseButtonPress, start, Qt::LeftButton);
    auto *popup = qobject_cast<AudioPopup *>(t->audioPopup());
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isDragging());
    // Far away from strip and popup: the hover check leaves the popup alone during the drag.
    mouse(handle, QEvent::MouseMove, start + QPoint(50, 300), Qt::LeftButton);
    t->checkAudioPopupHover();
    EXPECT_TRUE(t->audioPopup());
    mouse(handle, QEvent::MouseButtonRelease, start + QPoint(50, 300), Qt::NoButton);
    EXPECT_FALSE(popup->isDragging());

    int ends = 0;
    // The owner strip stands at 300 in the host: the copy's drag moves it from there.
    EXPECT_EQ(positions(requests, &ends), QList<int>{350});
    EXPECT_EQ(ends, 1);

    // The pointer is away from both: the next mouse event anywhere in the application closes it.
    const QPointer<QWidget> open = t->audioPopup();
    ASSERT_TRUE(open);
    const QPoint away = host->mapToGlobal(QPoint(5, 200));
    QCursor::setPos(away);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 200), QPointF(5, 200), QPointF(away), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(host->windowHandle(), &move);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(open);
}

TEST_F(AudioPopupTest, APollClosesItWhenThePointerLeftWithoutAnEvent)
{
    SimpleTimelineClipWidget *t = narrowStrip();
    QCursor::setPos(t->mapToGlobal(t->rect().center()));
    t->showAudioPopup();
    ASSERT_TRUE(t->audioPopup());
    QTimer *poll = t->audioPopupHoverPollTimer();
    EXPECT_TRUE(poll->isActive());

    // Over the strip: the poll keeps it.
    QMetaObject::invokeMethod(poll, "timeout");
    EXPECT_TRUE(t->audioPopup());
    // The pointer went to another program's window: no event, only the poll sees it.
    QCursor::setPos(t->mapToGlobal(QPoint(0, 300)));
    QMetaObject::invokeMethod(poll, "timeout");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(t->audioPopup());
    EXPECT_FALSE(poll->isActive());
}
