// The clip properties panel on a real project and the real preview player: a user's drags, wheel
// bursts and clicks as undo steps, the requests the timeline receives, the editors each kind of scene
// shows, the fade bounds, Reset per page, and the frame the player shows after a change.
#include "properties/clippropertieswidget.h"

#include "document/clipproperties.h"
#include "document/uienums.h"
#include "properties/durationeditor.h"
#include "properties/framescalestrategyeditor.h"
#include "properties/privatetextpage.h"
#include "properties/propertyeditor.h"
#include "properties/propertyvaluelabel.h"
#include "properties/rotateflipeditor.h"
#include "tests/app/paneltesting.h"
#include "tests/support/screenpixels.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/anim/canimationinactive.h"
#include "uilib/slider/cslider.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"

#include <QAbstractScrollArea>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

using namespace paneltest;
namespace PK = PropertyKeys;

// Ties the panel, the document and the undo stack together for each case. SetUp builds a fresh
// panel on the project that PanelTest prepares, bind() picks the scene and page, and a case then
// acts through an editor or straight on the document. The result is read from three sides: the
// property in the document, the steps on the undo stack and the requests caught by the spy.
class ClipPanelTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal assertion leaves only the function it stands in, so a failure in
        // PanelTest::SetUp() still returns here. Without this check the lines below would go on to
        // use a project that may not be there.
        if (HasFatalFailure())
            return;
        panel = std::make_unique<ClipPropertiesWidget>();
        panel->resize(1000, 640);
        panel->rebind(&project->doc);
        // The spy is in place before a scene is bound, so its count covers every request of the
        // case and the first edit is expected at index 0.
        requests = std::make_unique<QSignalSpy>(panel.get(), &ClipPropertiesWidget::changeClipPropertyRequest);
        panel->show();
        petest::settle();
    }

    // Runs after a failed SetUp too, when both pointers may still be null; reset() does nothing
    // then. The panel is bound to the project's document, so it goes before the base class takes
    // its own part down.
    void TearDown() override
    {
        requests.reset();
        panel.reset();
        PanelTest::TearDown();
    }

    // Chooses the scene first and the page second, then lets the interface settle, so that a case
    // can read editors and geometry straight afterwards.
    void bind(const QString &clipUuid, int page)
    {
        panel->setClip(project->clip(clipUuid));
        panel->setPage(page);
        petest::settle();
    }

    // Takes the first editor registered for the property, or null when there is none, because
    // value(0) of an empty list gives a default pointer.
    PropertyEditor *editor(const QString &property) const { return panel->editors(property).value(0); }
    // Needs a property that has an editor, since it calls through editor() unchecked. The cast
    // gives null when the editor's widget is not a CSlider.
    CSlider *slider(const QString &property) const { return qobject_cast<CSlider *>(editor(property)->editorWidget()); }
    CButton *resetButton() const { return panel->footerButton(PageWithToolbar::Reset); }
    QVariant valueOf(const QString &clipUuid, const QString &property) const
    {
        return project->clip(clipUuid)->property(property);
    }

    std::unique_ptr<ClipPropertiesWidget> panel;
    std::unique_ptr<QSignalSpy> requests;
};

TEST_F(ClipPanelTest, DraggingBrightnessIsOneUndoStepThatRestoresZero)
{
    bind(project->videoClip, UiEnums::Prop_General);
    CSlider *brightness = slider(PK::Brightness);
    ASSERT_TRUE(brightness);
    // The handle passes through several points in one press, yet the stack must end up with a
    // single step. The exact value depends on the slider's geometry, so the case asks only for
    // more than 20 and then compares slider and document with each other.
    petest::dragHandle(brightness->handle(), {10, 20, 30, 40, 60});
    const int dragged = valueOf(project->videoClip, PK::Brightness).toInt();
    EXPECT_GT(dragged, 20);
    EXPECT_EQ(brightness->value(), dragged);
    ASSERT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(steps(undoStack()).at(0).keys, QStringList{PK::Brightness});

    undoStack()->undo();
    EXPECT_EQ(valueOf(project->videoClip, PK::Brightness).toInt(), 0);
    EXPECT_EQ(brightness->value(), 0) << "the slider follows the undo";
    EXPECT_EQ(undoStack()->count(), 1) << "following pushes nothing";
}

TEST_F(ClipPanelTest, WheelStepsWithinOneSecondAreOneStep)
{
    bind(project->videoClip, UiEnums::Prop_Audio);
    // Time moves only when the case advances it, so the one-second limit is tested without
    // sleeping and does not depend on the speed of the machine.
    kvtest::ManualClock clock;
    clock.start();
    auto *burst = new petest::ManualBurstTimer(clock);
    editor(PK::Volume)->setBurstTimer(burst);
    CSlider *volume = slider(PK::Volume);
    // The notches fall at 0, 900 and 1800 ms. The third comes more than a second after the first
    // and must still join the step, so the limit runs from the latest notch and not from the start
    // of the burst.
    for (int i = 0; i < 3; ++i) {
        petest::wheelNotch(volume);
        burst->advance(900);
    }
    EXPECT_EQ(undoStack()->count(), 1);
    const int afterBurst = valueOf(project->videoClip, PK::Volume).toInt();
    EXPECT_GT(afterBurst, 100);

    burst->advance(1001);
    petest::wheelNotch(volume);
    EXPECT_EQ(undoStack()->count(), 2) << "a pause of over a second starts a new step";
    // The first undo takes back only the late notch and the second takes back all three of the
    // burst at once, down to the initial 100.
    undoStack()->undo();
    EXPECT_EQ(valueOf(project->videoClip, PK::Volume).toInt(), afterBurst);
    undoStack()->undo();
    EXPECT_EQ(valueOf(project->videoClip, PK::Volume).toInt(), 100);
}

TEST_F(ClipPanelTest, SpeedOnlyRequestsAndFreeRotateRequestsAndWrites)
{
    bind(project->videoClip, UiEnums::Prop_General);
    // Speed is the property the panel does not write itself: it emits the request and leaves both
    // the document and the undo stack alone, so the clip still reads 1.0 below.
    editor(PK::Speed)->setValue(2.0);
    ASSERT_EQ(requests->count(), 1);
    EXPECT_EQ(requests->at(0).at(0).toString(), project->videoClip);
    EXPECT_EQ(requests->at(0).at(1).toString(), QString(PK::Speed));
    // The arguments are the scene, the property and the new value. The signal's own argument is a
    // QVariant, and value<QVariant>() yields the inner value whether or not the spy wrapped it
    // once more.
    EXPECT_DOUBLE_EQ(requests->at(0).at(2).value<QVariant>().toDouble(), 2.0);
    EXPECT_EQ(undoStack()->count(), 0) << "the timeline performs the speed change";
    EXPECT_DOUBLE_EQ(valueOf(project->videoClip, PK::Speed).toDouble(), 1.0);

    // Free rotation does both: it sends a request and writes the property as an undo step. The spy
    // was not cleared, so this request is the second one, at index 1.
    slider(PK::FreeRotate)->setValue(15);
    ASSERT_EQ(requests->count(), 2);
    EXPECT_EQ(requests->at(1).at(1).toString(), QString(PK::FreeRotate));
    EXPECT_EQ(requests->at(1).at(2).value<QVariant>().toInt(), 15);
    EXPECT_EQ(undoStack()->count(), 1);
    EXPECT_EQ(valueOf(project->videoClip, PK::FreeRotate).toInt(), 15);
}

TEST_F(ClipPanelTest, FitToCropIsOneMacroWithTheFramedCrop)
{
    bind(project->photoClip, UiEnums::Prop_Crop);
    ASSERT_EQ(valueOf(project->photoClip, PK::FrameScaleStrategy).toInt(), int(Enums::Fit));
    // Under Fit the scene carries no crop, which is an empty rectangle. The undo at the end must
    // return to exactly this state, strategy and rectangle together.
    ASSERT_TRUE(valueOf(project->photoClip, PK::CropRect).toRectF().isEmpty());

    auto *strategy = qobject_cast<FrameScaleStrategyEditor *>(editor(PK::FrameScaleStrategy)->editorWidget());
    ASSERT_TRUE(strategy);
    strategy->cropButton()->click();
    petest::settle();
    ASSERT_EQ(undoStack()->count(), 1);
    const Step step = steps(undoStack()).at(0);
    EXPECT_EQ(step.text, QStringLiteral("Изменение кадрирования"));
    // The order counts here: the strategy is changed first and the crop follows inside the same
    // macro.
    EXPECT_EQ(step.keys, (QStringList{PK::FrameScaleStrategy, PK::CropRect}));
    // A 320x180 picture in a 16:9 project is framed whole.
    EXPECT_EQ(valueOf(project->photoClip, PK::CropRect).toRectF(), QRectF(0, 0, 1, 1));

    undoStack()->undo();
    EXPECT_EQ(valueOf(project->photoClip, PK::FrameScaleStrategy).toInt(), int(Enums::Fit));
    EXPECT_TRUE(valueOf(project->photoClip, PK::CropRect).toRectF().isEmpty());
}

// Half the scene, at most 10 s.
// A turn of a framed scene is one undo step that names the turn, whatever framing follows it: the
// step a user undoes reads "Изменение поворота/отражения", not the crop's text.
TEST_F(ClipPanelTest, TurningAFramedSceneIsOneStepNamedForTheTurn)
{
    bind(project->photoClip, UiEnums::Prop_Crop);
    // Frames the scene first, so that the turn has a crop to bring along. This adds a step of its
    // own, which is why the count is taken only afterwards and later compared as before + 1.
    qobject_cast<FrameScaleStrategyEditor *>(editor(PK::FrameScaleStrategy)->editorWidget())->cropButton()->click();
    petest::settle();
    const int before = undoStack()->count();
    const QRectF framed = valueOf(project->photoClip, PK::CropRect).toRectF();

    bind(project->photoClip, UiEnums::Prop_General);
    auto *turn = qobject_cast<RotateFlipEditor *>(editor(PK::RotateFlip)->editorWidget());
    ASSERT_TRUE(turn);
    turn->rotateRightButton()->click();
    petest::settle();
    // The crop page is opened again before the count is read. If it reacted to the turned picture
    // by pushing its own framing step, the count would be before + 2 and the top step would carry
    // the crop's text.
    bind(project->photoClip, UiEnums::Prop_Crop);
    ASSERT_EQ(undoStack()->count(), before + 1) << "one step for the turn and the framing it brings";
    EXPECT_EQ(undoStack()->text(undoStack()->count() - 1), QStringLiteral("Изменение поворота/отражения"));
    EXPECT_EQ(undoStack()->undoText(), QStringLiteral("Изменение поворота/отражения"));
    EXPECT_EQ(valueOf(project->photoClip, PK::RotateFlip).value<ClipProperties::RotateFlipStruct>().angle, 90);

    undoStack()->undo();
    petest::settle();
    EXPECT_EQ(valueOf(project->photoClip, PK::RotateFlip).value<ClipProperties::RotateFlipStruct>().angle, 0);
    EXPECT_EQ(valueOf(project->photoClip, PK::CropRect).toRectF(), framed) << "one undo brings both back";
    EXPECT_EQ(undoStack()->count(), before + 1) << "the undo itself pushed nothing";
}

TEST_F(ClipPanelTest, FadesReachHalfTheSceneAndAtMostTenSeconds)
{
    // The bound is the smaller of half the scene and 10 s. Half of 8000 ms is 4000 and half of
    // 3000 is 1500, both under the cap; half of 60000 is 30000 and half of 30000 is 15000, so both
    // stop at 10000.
    const struct
    {
        qint64 sceneMs;
        qint64 boundMs;
    } cases[] = {{8000, 4000}, {60000, 10000}, {30000, 10000}, {3000, 1500}};
    bind(project->videoClip, UiEnums::Prop_Audio);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sceneMs);
        // The duration is written straight to the document while the page stays bound, so the fade
        // editors have to pick up the new bound from the document's change, without setClip()
        // being called again.
        project->doc.setClipProperty(project->videoClip, PK::ClipDuration, QVariant::fromValue(ms(c.sceneMs)),
                                     Enums::DontMerge);
        for (const QString &fade : {QString(PK::FadeIn), QString(PK::FadeOut)}) {
            auto *duration = qobject_cast<DurationEditor *>(editor(fade)->editorWidget());
            ASSERT_TRUE(duration);
            EXPECT_EQ(duration->maximum(), ms(c.boundMs)) << fade.toStdString();
        }
    }
}

TEST_F(ClipPanelTest, UntickingKeepOriginalSoundDisablesTheSoundEditors)
{
    bind(project->videoClip, UiEnums::Prop_Audio);
    // The editors that depend on the original sound. The same list is checked three times: before
    // the click, after it and after the undo.
    const QStringList followers = {PK::Volume, PK::FadeIn, PK::FadeOut, PK::SmartAudioFade, PK::Loop};
    for (const QString &property : followers)
        EXPECT_TRUE(editor(property)->isEnabled()) << property.toStdString();

    // The button shows the opposite of the property: checked means the sound is kept and
    // DetachedAudio is false, so unticking it writes true.
    auto *keep = qobject_cast<CButton *>(editor(PK::DetachedAudio)->editorWidget());
    ASSERT_TRUE(keep->isChecked()) << "the original sound is kept at first";
    keep->click();
    petest::settle();
    EXPECT_TRUE(valueOf(project->videoClip, PK::DetachedAudio).toBool());
    for (const QString &property : followers)
        EXPECT_FALSE(editor(property)->isEnabled()) << property.toStdString();

    // Nothing settles between the undo and the checks, so the editors must be enabled again by the
    // time undo() returns.
    undoStack()->undo();
    for (const QString &property : followers)
        EXPECT_TRUE(editor(property)->isEnabled()) << property.toStdString();
}

// A user who unticks "Оставить оригинальный звук" still reads the captions and values of the sound
// editors: greyed, not gone. Read from the panel's picture after the fade has run to its end. The
// theme greys a disabled label twice (its palette's disabled colour at 60 %, then the label's fade to
// 40 %), about 2.1:1 on the dark panel.
TEST_F(ClipPanelTest, DisabledSoundEditorsStayReadableGreyed)
{
    bind(project->videoClip, UiEnums::Prop_Audio);
    QList<CWidgetText *> texts;
    // Caption and value label of each property, six texts in a fixed order. Both measurements walk
    // this list, so enabled[i] and disabled[i] belong to the same label.
    for (const QLatin1String &property : {PK::Volume, PK::FadeIn, PK::FadeOut})
        texts << editor(property)->captionLabel() << editor(property)->valueLabel();
    // Measures from one picture of the whole panel, so each text is judged against the background
    // it is really drawn on. Every call grabs a new picture, which lets the same lambda serve
    // before and after the click.
    auto contrasts = [&] {
        const QImage picture = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QList<double> values;
        for (CWidgetText *text : qAsConst(texts))
            values << kvtest::drawnContrast(picture, kvtest::rectInWindowPicture(text, picture));
        return values;
    };
    const QList<double> enabled = contrasts();

    qobject_cast<CButton *>(editor(PK::DetachedAudio)->editorWidget())->click();
    petest::settle();
    for (CWidgetText *text : qAsConst(texts)) {
        ASSERT_FALSE(text->isEnabled());
        // Jumps the fade to its last frame instead of waiting for it in real time. A label without
        // such an animation is left alone, and the assertion below then requires it to be fully
        // disabled already.
        if (QPropertyAnimation *fade = text->stateAnimation()->animator()->animation("disabledProgress"))
            fade->setCurrentTime(fade->duration());
        ASSERT_DOUBLE_EQ(text->stateAnimation()->disabledProgress(), 1.0);
    }
    const QList<double> disabled = contrasts();
    for (int i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]->text().toStdString());
        // The three limits work together. A caption at 4.5 when enabled must fall below 3.5 when
        // disabled, but not under 2.0; the 2.1 expected of the theme lies within that range.
        EXPECT_GE(enabled[i], 4.5) << "an enabled caption reads clearly";
        EXPECT_GE(disabled[i], 2.0) << "a disabled caption is still drawn and readable";
        EXPECT_LT(disabled[i], enabled[i] - 1.0) << "and visibly greyed";
    }
}

TEST_F(ClipPanelTest, ResetShowsAndActsPerPageInOneMacro)
{
    bind(project->videoClip, UiEnums::Prop_General);
    EXPECT_FALSE(resetButton()->isVisible()) << "every editor shows its default";

    slider(PK::Contrast)->setValue(30);
    editor(PK::Reverse)->setValue(true);
    petest::settle();
    ASSERT_TRUE(valueOf(project->videoClip, PK::Reverse).toBool());
    EXPECT_TRUE(resetButton()->isVisible());
    // Both changes belong to the general page, so the button must hide on each of the others.
    // Visibility is read right after setPage(), which therefore has to update the button itself.
    for (int page : {int(UiEnums::Prop_Crop), int(UiEnums::Prop_Text), int(UiEnums::Prop_Audio)}) {
        panel->setPage(page);
        EXPECT_FALSE(resetButton()->isVisible()) << page;
    }

    panel->setPage(UiEnums::Prop_General);
    const int before = undoStack()->count();
    resetButton()->click();
    petest::settle();
    ASSERT_EQ(undoStack()->count(), before + 1);
    const Step reset = steps(undoStack()).last();
    EXPECT_EQ(reset.text, QStringLiteral("Сброс основных настроек"));
    // The macro holds only the two properties that differ from their defaults. Brightness is on
    // the same page but was not touched, so it adds no command.
    EXPECT_EQ(reset.keys, (QStringList{PK::Contrast, PK::Reverse}));
    EXPECT_EQ(valueOf(project->videoClip, PK::Contrast).toInt(), 0);
    EXPECT_FALSE(valueOf(project->videoClip, PK::Reverse).toBool());
    EXPECT_FALSE(resetButton()->isVisible());

    panel->setPage(UiEnums::Prop_Audio);
    slider(PK::Volume)->setValue(250);
    petest::settle();
    EXPECT_TRUE(resetButton()->isVisible());
    resetButton()->click();
    petest::settle();
    EXPECT_EQ(undoStack()->text(undoStack()->count() - 1), QStringLiteral("Сброс аудиопараметров"));
    EXPECT_EQ(valueOf(project->videoClip, PK::Volume).toInt(), 100);
}

// What each kind of scene shows, by the properties it carries.
TEST_F(ClipPanelTest, EachKindOfSceneShowsTheEditorsOfItsProperties)
{
    // The properties in a row come from different pages, Brightness from the general one and
    // Volume from the audio one, for instance, so a single row covers the panel as a whole.
    const struct
    {
        const char *name;
        QString *clip;
        QStringList shown;
        QStringList hidden;
    } cases[] = {
        {"video",
         &project->videoClip,
         {PK::Brightness, PK::Speed, PK::Reverse, PK::Volume, PK::FadeIn, PK::DetachedAudio, PK::FrameScaleStrategy},
         {}},
        {"photo",
         &project->photoClip,
         {PK::Brightness, PK::Contrast, PK::RotateFlip, PK::FrameScaleStrategy},
         {PK::Speed, PK::Reverse, PK::Volume, PK::FadeIn, PK::DetachedAudio, PK::Loop}},
        {"audio",
         &project->audioClip,
         {PK::Volume, PK::FadeIn, PK::FadeOut},
         {PK::Brightness, PK::FreeRotate, PK::RotateFlip, PK::Reverse, PK::FrameScaleStrategy, PK::DetachedAudio}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        panel->setClip(project->clip(*c.clip));
        // The page is not switched here, so editors on the other pages are not visible in any
        // case. isHidden() is true only for a widget hidden itself, not for one whose parent is
        // not showing, and so tells the two apart.
        for (const QString &property : c.shown)
            EXPECT_FALSE(editor(property)->isHidden()) << property.toStdString();
        for (const QString &property : c.hidden)
            EXPECT_TRUE(editor(property)->isHidden()) << property.toStdString();
    }
}

TEST_F(ClipPanelTest, AnUndoElsewhereShowsInTheEditorsWithoutANewStep)
{
    bind(project->videoClip, UiEnums::Prop_General);
    // Written to the document directly, as a change made outside the panel would be. The slider
    // must follow both this and the undo.
    project->doc.setClipProperty(project->videoClip, PK::Contrast, 45, Enums::DontMerge);
    EXPECT_EQ(slider(PK::Contrast)->value(), 45);
    undoStack()->undo();
    EXPECT_EQ(slider(PK::Contrast)->value(), 0);
    EXPECT_EQ(undoStack()->count(), 1);
    // The index is what proves that nothing was pushed. A push after the undo would drop the
    // undone step and add its own, leaving the count at 1 but moving the index to 1.
    EXPECT_EQ(undoStack()->index(), 0);
}

TEST_F(ClipPanelTest, TheChangeShowsInThePlayersFrame)
{
    openPlayer();
    player->setCurrentPosition(ms(62000));
    // The photo is a flat grey of 100; brightness lifts it, and the undo puts it back.
    auto centreGrey = [](const QImage &frame) {
        // The photo is grey, so its channels are equal and one of them is enough to read the
        // brightness.
        return frame.pixelColor(frame.width() / 2, frame.height() / 2).green();
    };
    // Waits until the photo itself is on the player before touching it; otherwise a bright frame
    // of another scene could pass for the change. The tolerance accepts 97 to 103, well away from
    // the 130 that the brightened frame must exceed.
    ASSERT_TRUE(waitForFrame([&](const QImage &frame) { return std::abs(centreGrey(frame) - 100) <= 3; }));

    bind(project->photoClip, UiEnums::Prop_General);
    slider(PK::Brightness)->setValue(60);
    EXPECT_TRUE(waitForFrame([&](const QImage &frame) { return centreGrey(frame) > 130; }))
        << "the brighter photo reaches the player";
    undoStack()->undo();
    EXPECT_TRUE(waitForFrame([&](const QImage &frame) { return std::abs(centreGrey(frame) - 100) <= 3; }));
}

} // namespace

// At the panel's own minimum width a page shows every editor whole, its columns one under another,
// and the panel scrolls down to the page's last editor; at a normal width the columns stand side by
// side as before.
TEST_F(ClipPanelTest, ANarrowPanelStacksAPagesColumnsAndScrollsToItsLastEditor)
{
    struct Case
    {
        const char *name;
        int page;
        QString left;  // an editor of the first column
        QString right; // an editor that stands beside it on a wide panel
        bool stacks;   // whether the two go one under another at the panel's minimum width
    };
    // The general page's columns fit side by side in the width the panel's other parts need.
    const Case cases[] = {
        {"general", UiEnums::Prop_General, PK::Brightness, PK::Speed, false},
        {"audio", UiEnums::Prop_Audio, PK::Volume, PK::DetachedAudio, true},
        {"text", UiEnums::Prop_Text, PK::Html, PK::TextPosition, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before left the panel narrow, so the wide size is restored first; bind() then
        // settles the layout before anything is measured.
        panel->resize(1000, 640);
        bind(project->videoClip, c.page);
        QWidget *page = panel->page(c.page);
        // The text page looks up its editors itself, so its properties are not asked of the panel.
        auto editorOf = [&](const QString &property) -> QWidget * {
            return c.page == UiEnums::Prop_Text ? panel->textPage()->editor(property) : editor(property);
        };
        QWidget *left = editorOf(c.left);
        QWidget *right = editorOf(c.right);
        ASSERT_TRUE(left && right);
        // Puts a widget's rectangle into the coordinates of one of its ancestors. Widgets with
        // different parents can be compared only once both are mapped to the same one.
        auto rectIn = [&](QWidget *widget, QWidget *in) {
            return QRect(widget->mapTo(in, QPoint(0, 0)), widget->size());
        };
        EXPECT_GT(rectIn(right, page).left(), rectIn(left, page).right()) << "side by side on a wide panel";
        // Together with the check above this means side by side: the right editor starts past the
        // left one's edge, and also above its bottom, so the two share some height.
        EXPECT_LT(rectIn(right, page).top(), rectIn(left, page).bottom());

        // Read after the page is bound, so it is the minimum that holds with this page showing.
        // The height of 300 is kept small on purpose of the scrolling check further down.
        const int narrow = panel->minimumSizeHint().width();
        EXPECT_LT(narrow, 560) << "narrower than the audio and text pages side by side (569, 595)";
        panel->resize(narrow, 300);
        petest::settle();
        if (c.stacks)
            EXPECT_GT(rectIn(right, page).top(), rectIn(left, page).bottom()) << "one under another at " << narrow;
        else
            EXPECT_GT(rectIn(right, page).left(), rectIn(left, page).right()) << "side by side at " << narrow;
        auto *area = panel->findChild<QAbstractScrollArea *>();
        ASSERT_NE(area, nullptr);
        QWidget *lowest = nullptr;
        for (QWidget *widget : page->findChildren<QWidget *>()) {
            // Editors that do not apply to a video scene are hidden and keep no meaningful place
            // in the layout, so they must neither fail the width check nor count as the lowest.
            if (!widget->isVisibleTo(page) || widget->width() <= 0)
                continue;
            // Measured against the panel and not the page, so a widget cut off at the panel's side
            // is caught. QRect::right() is inclusive, hence the bound of width minus one.
            const QRect inPanel = rectIn(widget, panel.get());
            EXPECT_GE(inPanel.left(), 0) << widget->metaObject()->className();
            EXPECT_LE(inPanel.right(), panel->width() - 1) << widget->metaObject()->className();
            // The last editor is the one whose bottom edge is lowest in page coordinates, which
            // scrolling does not change. The order of findChildren() says nothing about the place
            // on the screen.
            if (qobject_cast<PropertyEditor *>(widget) &&
                (!lowest || rectIn(widget, page).bottom() > rectIn(lowest, page).bottom()))
                lowest = widget;
        }
        ASSERT_NE(lowest, nullptr);
        // Scrolls as far down as the bar goes. The viewport must then hold the whole rectangle of
        // the lowest editor, so a range that is too short by a few pixels fails.
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        petest::settle();
        EXPECT_TRUE(area->viewport()->rect().contains(rectIn(lowest, area->viewport())))
            << "the last editor comes into view";
        area->verticalScrollBar()->setValue(0);
    }
}
