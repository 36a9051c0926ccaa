// The storyboard page over a real project: tiles mirror the main video track and the audio track,
// the selection follows opening, adding and deleting, audio strips take the width of the scenes they
// cover, and the blurred mode comes and goes with the property pages. Widths are checked against
// the tiles' own geometry on screen (what the user sees lined up), not against the page's formula.
#include "tests/timeline/timelinewidgetfixture.h"
#include "timeline/simpletimelineanimationcontroller.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/csystemtools.h"
#include "widgets/dndvisualizer.h"

#include <QPropertyAnimation>

using namespace timelinetest;

namespace {

using TimelineWidget = TimelineWidgetFixture;

TEST_F(TimelineWidget, OpeningAProjectShowsItsTwoTracksAndSelectsTheFirstSceneAtTheStart)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 3000);
    const DocClipPtr sound = addClip(Enums::AudioClip, soundItem, 0, 4000);
    // A title on the text track above the scenes never reaches the page.
    doc->createClip(Enums::ColorClip, doc->textTrackAbove(videoTrack), colourUuid, ms(0), ms(2000), {});
    page->posSlider()->setValueSilently(ms(4500));

    page->rebind(doc.get());
    settle();

    EXPECT_EQ(page->videoTiles().size(), 2);
    EXPECT_EQ(page->audioTiles().size(), 1);
    ASSERT_NE(tileOf(first), nullptr);
    ASSERT_NE(tileOf(sound), nullptr);
    EXPECT_EQ(selectedClip(), first);
    EXPECT_EQ(page->posSlider()->value(), ms(0));
    // The tiles stand in clip order in the upper row.
    EXPECT_LT(tileOf(first)->x(), tileOf(second)->x());
    EXPECT_EQ(page->videoRow()->tileIndex(tileOf(second)), 1);
}

TEST_F(TimelineWidget, AProjectOfAnotherKindStaysEmpty)
{
    Document other(DocType::Pro, 16.0 / 9.0);
    const QString track = other.mainVideoTrack(true);
    other.createClip(Enums::PhotoClip, track, photoItem, ms(0), ms(3000), {});
    page->rebind(&other);
    settle();
    EXPECT_TRUE(page->videoTiles().isEmpty());
    EXPECT_EQ(page->selectedClipWidget(), nullptr);
    page->rebind(nullptr);
}

TEST_F(TimelineWidget, AnAddedSceneBecomesTheSelectionAndASilenceNever)
{
    scene(0, 3000);
    page->rebind(doc.get());
    settle();

    const DocClipPtr added = scene(3000, 2000);
    settle();
    EXPECT_EQ(selectedClip(), added);
    EXPECT_EQ(page->posSlider()->value(), ms(3000));

    const QString gap =
        doc->createClip(Enums::AudioClip, audioTrack, SimpleTimelineClipWidget::SilenceItemUuid, ms(0), ms(1000), {});
    settle();
    ASSERT_NE(page->clipWidget(gap), nullptr);
    EXPECT_EQ(selectedClip(), added);
}

// A tile asked for twice before the selection timer fires must still be selected, with the playhead
// moved to it: two deletions outside a macro (two undos) each ask again for the selected scene.
TEST_F(TimelineWidget, ASelectionAskedTwiceBeforeItsTimerFiresStillHappens)
{
    const DocClipPtr a = scene(0, 3000);
    const DocClipPtr b = scene(3000, 3000);
    const DocClipPtr c = scene(6000, 3000);
    page->rebind(doc.get());
    settle();
    page->selectClip(c);
    settle();
    ASSERT_EQ(page->posSlider()->value(), ms(6000));

    doc->deleteClip(a->uuid());
    doc->setClipProperty(c->uuid(), PropertyKeys::ClipPos, QVariant::fromValue(ms(0)), Enums::DontMerge);
    doc->deleteClip(b->uuid());
    settle();

    EXPECT_EQ(page->pendingSelection(), nullptr);
    EXPECT_EQ(selectedClip(), c);
    EXPECT_EQ(page->posSlider()->value(), ms(0)) << "the playhead stayed where the scene was";
}

TEST_F(TimelineWidget, AudioStripsAreAsWideAsTheScenesTheyCover)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 2000);
    // The whole tone, 0 to 4 s: the first scene and half the second; 6 to 10 s: after the last scene.
    const DocClipPtr covering = addClip(Enums::AudioClip, soundItem, 0, 4000);
    const DocClipPtr after = addClip(Enums::AudioClip, soundItem, 6000, 4000);
    page->rebind(doc.get());
    settle();

    SimpleTimelineClipWidget *one = tileOf(first);
    const int cell = tileOf(second)->x() - one->x();
    const int spacing = cell - one->width();
    ASSERT_GT(cell, 0);
    // Half a tile is half a cell: a pixel either way is rounding.
    EXPECT_NEAR(tileOf(covering)->width(), 1.5 * cell - spacing, 1.0);
    EXPECT_EQ(tileOf(after)->width(), one->width()) << "a strip after the last scene is one tile wide";
}

TEST_F(TimelineWidget, ALoopedSoundShowsOneStripAsWideAsAllScenes)
{
    const DocClipPtr first = scene(0, 3000);
    const DocClipPtr second = scene(3000, 3000);
    scene(6000, 3000);
    const DocClipPtr looped = addClip(Enums::AudioClip, soundItem, 0, 4000);
    const DocClipPtr other = addClip(Enums::AudioClip, soundItem, 4000, 2000);
    page->rebind(doc.get());
    settle();
    doc->setClipProperty(looped->uuid(), PropertyKeys::Loop, true, Enums::DontMerge);
    settle();

    // Three cells of the upper row, each a tile and the gap after it.
    const int cell = tileOf(second)->x() - tileOf(first)->x();
    EXPECT_TRUE(tileOf(looped)->isVisible());
    EXPECT_FALSE(tileOf(other)->isVisible());
    EXPECT_EQ(tileOf(looped)->width(), 3 * cell);
    EXPECT_FALSE(page->audioRow()->dragsEnabled());
    // The library offers its sounds for the timeline no more.
    const QModelIndex soundIndex = doc->libraryModel()->indexByUuid(soundItem);
    EXPECT_FALSE(soundIndex.data(MediaLibraryModel::CanPlaceOnTimelineRole).toBool());
}

TEST_F(TimelineWidget, ThePropertyPagesBlurThePageAndTakeItsPictureOnce)
{
    scene(0, 3000);
    scene(3000, 3000);
    page->rebind(doc.get());
    settle();
    QPropertyAnimation *fade = page->animationController()->animator()->animation("blurProgress");
    ASSERT_NE(fade, nullptr);

    // The fade's end, whichever way it runs.
    const auto finishFade = [fade] {
        fade->setCurrentTime(fade->direction() == QAbstractAnimation::Forward ? fade->duration() : 0);
        QCoreApplication::processEvents();
    };
    page->onCurrentPageChanged(UiEnums::Prop_General);
    finishFade();
    EXPECT_TRUE(page->isBlurred());
    EXPECT_TRUE(page->blurOverlay()->isVisible());
    EXPECT_FALSE(page->scrollArea()->isEnabled());
    const QImage first = page->grab().toImage();
    const int grabs = page->blurGrabCount();
    EXPECT_GE(grabs, 1);
    const QImage second = page->grab().toImage();
    page->blurOverlay()->repaint();
    EXPECT_EQ(page->blurGrabCount(), grabs) << "repaints reuse the blurred picture";
    EXPECT_EQ(first, second);

    page->onCurrentPageChanged(UiEnums::Page(0));
    finishFade();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isBlurred());
    EXPECT_FALSE(page->blurOverlay()->isVisible());
    EXPECT_TRUE(page->scrollArea()->isEnabled());
}

// A drag from the library over the page frames the empty row that would take it, in the main
// window: pictures the upper row, sounds the lower one; a row that already has tiles gets no frame.
TEST_F(TimelineWidget, ALibraryDragFramesTheEmptyRowThatWouldTakeIt)
{
    page->rebind(doc.get());
    settle();
    CSystemTools &tools = CSystemTools::instance();
    tools.setMainWindow(host.get());
    Q_EMIT tools.mainWindowCreated(nullptr);
    DndVisualizer *visualizer = DndVisualizer::instance();
    ASSERT_NE(visualizer->dropIndicator(), nullptr);
    const auto centreOf = [this](QWidget *row) { return row->mapTo(host.get(), row->rect().center()); };

    const struct
    {
        const char *what;
        bool picture;
        bool audio;
        bool videoFramed;
        bool audioFramed;
    } cases[] = {
        {"pictures: the upper row", true, false, true, false},
        {"sounds: the lower row", false, true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DragParams params;
        params.type = DndVisualizer::DragFromLibrary;
        params.picture = c.picture;
        params.audio = c.audio;
        visualizer->setDragParams(params);
        EXPECT_TRUE(visualizer->isDropIndicatorVisible());
        EXPECT_EQ(visualizer->dropIndicatorContains(centreOf(page->videoRow())), c.videoFramed);
        EXPECT_EQ(visualizer->dropIndicatorContains(centreOf(page->audioRow())), c.audioFramed);
        visualizer->resetDragParams();
        EXPECT_FALSE(visualizer->isDropIndicatorVisible());
    }

    scene(0, 3000);
    settle();
    DragParams pictures;
    pictures.type = DndVisualizer::DragFromLibrary;
    pictures.picture = true;
    visualizer->setDragParams(pictures);
    EXPECT_FALSE(visualizer->isDropIndicatorVisible()) << "a row with scenes takes drops between its tiles";
    visualizer->resetDragParams();
    tools.setMainWindow(nullptr);
}

} // namespace
