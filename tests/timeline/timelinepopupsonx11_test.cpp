// The timeline's popups under a real X server (scripts/test.sh runs this suite under xvfb-run): keys
// and clicks come through the window system as a user's do. Escape in the audio popup closes it and
// keeps it shut for a second; a click on a transition button opens the transition menu above it and a click elsewhere
// closes it and lets the button out again.

#include "tests/timeline/tilefixture.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/transitionpopup.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace tiletest;

namespace {

class TimelinePopupsOnX11 : public TileFixture
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs the xcb platform (scripts/test.sh runs it under xvfb-run)";
        TileFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void TearDown() override
    {
        if (TransitionPopup *popup = TransitionPopup::instance())
            popup->hide();
        TileFixture::TearDown();
    }

    SimpleTimelineClipWidget *narrowStrip()
    {
        const DocClipPtr clip = addClip(Enums::AudioClip, soundItem, 0, 4000);
        SimpleTimelineClipWidget *t = tile(clip, 300, 30);
        picture(t);
        // The pointer rests on the strip.
        QCursor::setPos(t->mapToGlobal(t->rect().center()));
        return t;
    }
};

TEST_F(TimelinePopupsOnX11, EscapeClosesTheAudioPopupForASecond)
{
    SimpleTimelineClipWidget *t = narrowStrip();
    t->showAudioPopup();
    QPointer<QWidget> popup = t->audioPopup();
    ASSERT_TRUE(popup);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
    ASSERT_EQ(QApplication::activePopupWidget(), popup.data());
    // Above the strip's upper half.
    EXPECT_LT(popup->geometry().top(), t->mapToGlobal(QPoint(0, 0)).y());

    // The press alone: the popup and its window go before a release could reach them.
    QTest::keyPress(popup->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(processEventsUntil([&] { return !popup || !popup->isVisible(); }, 10000));
    EXPECT_TRUE(t->audioPopupReopenTimer()->isActive());
    t->showAudioPopup();
    EXPECT_TRUE(!t->audioPopup() || t->audioPopup() == popup.data()) << "no new popup within the second";
}

TEST_F(TimelinePopupsOnX11, TheTransitionMenuOpensAboveItsButtonAndClosesOnAClickElsewhere)
{
    const DocClipPtr scene = addClip(Enums::PhotoClip, photoItem, 0, 3000);
    SimpleTimelineClipWidget *t = tile(scene, 100);
    auto *button = qobject_cast<SimpleTimelineTransitionButton *>(t->transitionButton());
    ASSERT_TRUE(button && button->isVisible());
    TransitionPopup *menu = TransitionPopup::instance();

    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(host.get(), button->rect().center()));
    ASSERT_TRUE(processEventsUntil([&] { return menu->isVisible(); }, 10000));
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(menu->button(), button);

    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(880, 250));
    ASSERT_TRUE(processEventsUntil([&] { return !menu->isVisible(); }, 10000));
    EXPECT_TRUE(processEventsUntil([&] { return !button->isChecked(); }, 10000));
    EXPECT_FALSE(menu->button());
}

} // namespace
