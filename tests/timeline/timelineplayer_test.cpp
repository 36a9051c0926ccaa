// The storyboard page coupled with the real preview player (its engine on the case's clock, silent):
// dragging an audio strip's gap scrubs the preview and is one undo step, a transition preview plays
// to the project's end at the latest, playback moves the selection without pulling the player back,
// and clicks on the blurred page pick another scene. Positions are checked against the scenes' own
// times and what the player reports, never against the page's arithmetic.
#include "document/settingsprovider.h"
#include "engine/mediaprocessor.h"
#include "engine/playercore.h"
#include "pages/player.h"
#include "tests/engine/passwatch.h"
#include "tests/pages/playertesting.h"
#include "tests/timeline/timelinefixture.h"
#include "tests/timeline/timelinewidgetfixture.h"
#include "timeline/itimelineshell.h"
#include "timeline/simpletimelineanimationcontroller.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/capplicaiton.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <atomic>

using namespace timelinetest;

namespace {

class TimelinePlayer : public TimelineWidgetFixture, public ITimelineShell
{
protected:
    void SetUp() override
    {
        TimelineWidgetFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
        settings =
            std::make_unique<SettingsProvider>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(settings.get());
        settings->setAudioRenderDevice(playertest::missingSink());
        ITimelineShell::setInstance(this);
    }

    void TearDown() override
    {
        page->rebind(nullptr);
        ITimelineShell::setInstance(nullptr);
        preview.reset();
        TimelineWidgetFixture::TearDown();
        qobject_cast<CApplicaiton *>(QCoreApplication::instance())->setSettings(nullptr);
        settings.reset();
    }

    Player *player() const override { return preview.get(); }
    void showFileOpenError() override {}

    // The player on the project first, as in the main window, then the page coupled with it.
    void open()
    {
        preview = std::make_unique<Player>(nullptr, [this](playercore *core) {
            core->setMillisecondSource([this] { return nowMs.load(); });
            core->setPassObserver(watch.observer());
        });
        preview->resize(640, 400);
        preview->rebind(doc.get());
        page->rebind(doc.get());
        page->connectSliderToPlayer();
        settle();
        mediaprocessor *processor = preview->playerCore()->mediaProcessor();
        ASSERT_TRUE(watch.waitUntil([processor] {
            const std::shared_ptr<QImage> front = processor->frontFrame();
            const bool ready = front && !front->isNull();
            processor->releaseFrontFrame();
            return ready;
        })) << "the engine never showed the project";
    }

    Time clipPos(const DocClipPtr &clip) const { return clip->property(PropertyKeys::ClipPos).value<Time>(); }

    QTemporaryDir folder;
    std::unique_ptr<SettingsProvider> settings;
    std::atomic<qint64> nowMs{0};
    PassWatch watch;
    std::unique_ptr<Player> preview;
};

// The strip's grip sends its left edge in pixels from the first scene's left edge at every step and
// an empty value at the release; a strip dropped on a scene's left edge starts with that scene.
TEST_F(TimelinePlayer, DraggingTheGapBeforeASoundScrubsThePreviewAndIsOneUndoStep)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 3000);
    scene(6000, 3000);
    const DocClipPtr sound = addClip(Enums::AudioClip, soundItem, 0, 4000);
    open();
    const int steps = doc->undoStack()->count();
    const int cell = tileOf(second)->x() - tileOf(first)->x();
    ASSERT_GT(cell, 0);

    page->changeClipProperty(sound->uuid(), QStringLiteral("AudioSilenceDurationHelper"), cell / 2);
    // Half a cell is half the first scene: a pixel either way is rounding.
    EXPECT_NEAR(clipPos(sound).toMsecs(), 1500, 3000.0 / cell + 1);
    EXPECT_EQ(preview->state(), Player::Paused);
    EXPECT_TRUE(preview->isSliderPressed()) << "the preview did not start following the strip";
    EXPECT_EQ(preview->currentPosition(), clipPos(sound));

    page->changeClipProperty(sound->uuid(), QStringLiteral("AudioSilenceDurationHelper"), cell);
    EXPECT_EQ(clipPos(sound), ms(3000));
    EXPECT_EQ(preview->currentPosition(), ms(3000));
    EXPECT_EQ(preview->state(), Player::Scrubbing);

    page->changeClipProperty(sound->uuid(), QStringLiteral("AudioSilenceDurationHelper"), QVariant());
    settle();
    EXPECT_FALSE(preview->isSliderPressed());
    EXPECT_EQ(preview->state(), Player::Paused);
    EXPECT_EQ(doc->undoStack()->count(), steps + 1) << "the drag is one undo step";

    doc->undoStack()->undo();
    settle();
    EXPECT_EQ(clipPos(sound), ms(0));
    EXPECT_EQ(doc->clipsOfTrackByPos(audioTrack), QStringList{sound->uuid()}) << "a silence stayed behind";
}

// A scene of 6 s joined by a transition to one of 0.6 s (the transition then takes a third of the
// short scene): the project ends before the preview's half second after the transition would.
TEST_F(TimelinePlayer, ATransitionPreviewStopsAtTheProjectsEnd)
{
    kvtest::installTransitionItems();
    const DocClipPtr left = scene(0, 6000);
    const DocClipPtr right = scene(6000, 600);
    open();
    page->changeClipProperty(left->uuid(), PropertyKeys::RightTransition, kvtest::PlainTransition);
    settle();
    const Time transitionStart = clipPos(right);
    const Time end = doc->graphicalDuration();
    ASSERT_LT(transitionStart, ms(6000)) << "no transition joins the scenes";
    ASSERT_EQ(end, transitionStart + ms(600));
    ASSERT_LT(end, ms(6500));

    QSignalSpy stopped(preview.get(), &Player::stoppedAtDocEnd);
    Q_EMIT tileOf(left)->transitionPreviewClicked();
    EXPECT_EQ(preview->state(), Player::Playing);
    EXPECT_EQ(preview->currentPosition(), transitionStart - ms(1000)) << "a second before the transition";

    preview->playerCore()->setCurrentPosition((end - ms(50)).ticks());
    preview->onPlayTimer();
    EXPECT_EQ(preview->state(), Player::Playing) << "stopped before the project's end";
    // The clock passes the end between two ticks of the play timer.
    preview->playerCore()->setCurrentPosition((end + ms(40)).ticks());
    preview->onPlayTimer();
    EXPECT_EQ(preview->state(), Player::Paused) << "played on past the project's end";
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(TimelinePlayer, PlaybackSelectsTheSceneUnderThePlayheadWithoutPullingThePreviewBack)
{
    const DocClipPtr a = scene(0, 3000);
    const DocClipPtr b = scene(3000, 3000);
    scene(6000, 3000);
    open();
    ASSERT_EQ(selectedClip(), a);

    preview->play();
    preview->playerCore()->setCurrentPosition(ms(4500).ticks());
    preview->onPlayTimer();
    settle();

    EXPECT_EQ(selectedClip(), b);
    EXPECT_EQ(page->posSlider()->value(), ms(4500));
    EXPECT_EQ(preview->currentPosition(), ms(4500)) << "the selection moved the preview to the scene's start";
    EXPECT_EQ(preview->state(), Player::Playing);
}

// While a property page is open the page is a blurred picture; a click on another scene there
// picks it, a click on the selected one keeps it.
TEST_F(TimelinePlayer, ClicksOnTheBlurredPagePickTheSceneUnderThePointer)
{
    const DocClipPtr a = scene(0, 3000);
    const DocClipPtr b = scene(3000, 3000);
    const DocClipPtr c = scene(6000, 3000);
    open();
    page->selectClip(b);
    settle();
    page->onCurrentPageChanged(UiEnums::Prop_General);
    QPropertyAnimation *fade = page->animationController()->animator()->animation("blurProgress");
    ASSERT_NE(fade, nullptr);
    fade->setCurrentTime(fade->duration());
    QCoreApplication::processEvents();
    ASSERT_TRUE(page->blurOverlay()->isVisible());

    const struct
    {
        const char *what;
        DocClipPtr clicked;
        DocClipPtr expected;
    } cases[] = {
        {"the selected scene: kept", b, b},
        {"another scene: picked", c, c},
        {"the first scene: picked", a, a},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        SimpleTimelineClipWidget *target = tileOf(k.clicked);
        // Through the window, as the pointer would: the application finds the receiver.
        const QPoint at = target->mapTo(host.get(), target->rect().center());
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
        EXPECT_EQ(selectedClip(), k.expected);
        EXPECT_TRUE(page->isBlurred());
    }
}

// A page blurs the strip the moment it opens, but the blurred picture fades in over the frames that
// follow; a click on another scene lands at any point of that fade, the first frame not yet shown
// included (a user's click right after choosing the page, or the walk's next click), and picks it.
TEST_F(TimelinePlayer, AClickOnAnotherSceneWhileTheBlurFadesInPicksIt)
{
    const DocClipPtr a = scene(0, 3000);
    const DocClipPtr b = scene(3000, 3000);
    const DocClipPtr c = scene(6000, 3000);
    open();
    QPropertyAnimation *fade = page->animationController()->animator()->animation("blurProgress");
    ASSERT_NE(fade, nullptr);

    const struct
    {
        const char *what;
        double fadeShare; // of the fade's length run before the click; below 0: not a frame of it yet
        DocClipPtr clicked;
    } cases[] = {
        {"before the fade's first frame", -1.0, c},
        {"half-way through the fade", 0.5, a},
        {"at the fade's end", 1.0, c},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        page->onCurrentPageChanged(UiEnums::Page(0));
        fade->setCurrentTime(0);
        settle();
        page->selectClip(b);
        settle();
        ASSERT_FALSE(page->blurOverlay()->isVisible());

        // No turn of the event loop from here to the click but the fade's steps the row asks for.
        page->onCurrentPageChanged(UiEnums::Prop_Text);
        if (k.fadeShare >= 0)
            fade->setCurrentTime(int(fade->duration() * k.fadeShare));
        ASSERT_TRUE(page->isBlurred());
        ASSERT_EQ(page->blurOverlay()->isVisible(), k.fadeShare >= 0);
        SimpleTimelineClipWidget *target = tileOf(k.clicked);
        const QPoint at = target->mapTo(host.get(), QPoint(target->width() / 2, target->height() / 3));
        QTest::mouseClick(host->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        settle();
        const DocClipPtr picked = selectedClip();
        EXPECT_EQ(picked, k.clicked) << "selected: the scene at " << (picked ? picked->clipPos().toMsecs() : -1)
                                     << " ms; clicked: the one at " << k.clicked->clipPos().toMsecs() << " ms";
        EXPECT_TRUE(page->isBlurred());
    }
}

} // namespace
