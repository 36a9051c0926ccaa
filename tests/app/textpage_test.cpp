// The title page on a real project and the real preview player: what typing, emptying the text and
// choosing presets leave on the undo stack and in the project, the colours kept per preset in the
// settings file, the background opacity, and the frame the preview stops on.
#include "properties/clearablecoloreditor.h"
#include "properties/privatetextpage.h"

#include "tests/app/paneltesting.h"
#include "widgets/slidebutton.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace paneltest;

// Preset uuids are compared as text: they are the preset editor's value, the title's TextPreset
// property and the last part of the settings keys for user colours. Their letter case therefore
// has to stay as it is.
const QString kNoPreset = QStringLiteral("{e3e9cb90-6db2-4a96-884b-9103fbcd62c0}");
const QString kClassic = QStringLiteral("{443A2A1F-F836-4EE8-BF3D-85B0A264E1D8}");
const QString kAdventure = QStringLiteral("{20011B43-75A9-4C15-9A50-D7061F26D4FD}");
const QString kTextMacro = QStringLiteral("Изменение текста");
// The colours the shipped presets define: "No preset" a white text on black at alpha 0x10.
const QColor kPresetWhite(255, 255, 255);
const QColor kPresetBack(0, 0, 0, 0x10);

// Adds a page in a window of its own to the project, settings and player of PanelTest. Cases act
// through the page's editors and then check the undo stack, the document and the settings file.
class TextPageTest : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal failure in the base SetUp only returns from that method; without this check the
        // page would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        makePage();
    }

    void TearDown() override
    {
        // The page was handed a pointer to the project's document, so it goes before the base
        // fixture takes its own objects down.
        window.reset();
        PanelTest::TearDown();
    }

    // A page built now reads the user colours the settings hold now.
    void makePage()
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        // The window is the parent and deletes the page with itself. The page member is a plain
        // pointer that is valid only as long as the window lives, and calling makePage again
        // replaces both.
        page = new PrivateTextPage(window.get());
        page->resize(900, 600);
        window->show();
        petest::settle();
    }

    void bind(const QString &clipUuid) { page->setClip(&project->doc, project->clip(clipUuid)); }

    // Relies on the Html editor being built on a QPlainTextEdit. With another widget the cast
    // gives null, and the cases that type or select text have to change with it.
    QPlainTextEdit *textBox() const
    {
        return qobject_cast<QPlainTextEdit *>(page->editor(PropertyKeys::Html)->editorWidget());
    }

    // Sends a key click for each character, so the page sees a series of edits as from a user and
    // not one replaced text. The merging of undo steps depends on that.
    void type(const QString &text) { QTest::keyClicks(textBox(), text); }

    void choosePreset(const QString &uuid) { page->editor(PropertyKeys::TextPreset)->setValue(uuid); }

    // A scene does not contain its title: the TextEffects property lists uuids, and the title is a
    // clip of its own in the document.
    QStringList titlesOf(const QString &clipUuid) const
    {
        return project->clip(clipUuid)->property(PropertyKeys::TextEffects).toStringList();
    }

    // Null when the scene has no title; with several, the first one listed.
    DocClipPtr titleOf(const QString &clipUuid) const
    {
        const QStringList titles = titlesOf(clipUuid);
        return titles.isEmpty() ? DocClipPtr() : project->doc.clip(titles.first());
    }

    std::unique_ptr<QWidget> window;
    PrivateTextPage *page = nullptr;
};

TEST_F(TextPageTest, FirstCharacterCreatesTheTitleInOneStepAndTypingMerges)
{
    bind(project->videoClip);
    choosePreset(kClassic);
    // The choice is held by the page until there is a title to carry it. The first character below
    // then writes it together with the text.
    EXPECT_EQ(undoStack()->count(), 0) << "choosing a preset without a title writes nothing";

    type(QStringLiteral("H"));
    ASSERT_EQ(undoStack()->count(), 1);
    // Creation has to be one step that holds the link from the scene, the text and the preset's
    // values, so that a single undo leaves nothing behind.
    const Step created = steps(undoStack()).at(0);
    EXPECT_EQ(created.text, kTextMacro);
    EXPECT_EQ(created.keys,
              (QStringList{"TextEffects", "Html", "TextAnimationSpeed", "TextPosition", "TextPreset", "TextSize"}));
    const DocClipPtr title = titleOf(project->videoClip);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->type(), Enums::TextClip);
    EXPECT_EQ(project->doc.trackOfClip(title->uuid()), project->doc.textTrackAbove(project->mainTrack));
    EXPECT_EQ(title->clipPos(), Time(0));
    // The title spans its whole scene, from 0 to 60 s.
    EXPECT_EQ(title->clipDuration(), ms(60000));
    EXPECT_EQ(title->property(PropertyKeys::TextPreset).toString(), kClassic);

    // Ten keystrokes in two calls. They merge with each other but not with the step that made the
    // title, so the count goes from 1 to 2.
    type(QStringLiteral("ello"));
    type(QStringLiteral(" world"));
    ASSERT_EQ(undoStack()->count(), 2) << "the keystrokes after the first fold into one step";
    EXPECT_EQ(steps(undoStack()).at(1).keys, QStringList{"Html"});
    EXPECT_EQ(title->property(PropertyKeys::Html).toString(), QStringLiteral("Hello world"));

    // One undo takes back all ten characters and leaves the "H"; the next one removes the title
    // itself.
    undoStack()->undo();
    EXPECT_EQ(title->property(PropertyKeys::Html).toString(), QStringLiteral("H"));
    undoStack()->undo();
    EXPECT_TRUE(titlesOf(project->videoClip).isEmpty());
    // The test's own pointer keeps the clip object readable, but the document no longer finds it
    // by uuid.
    EXPECT_FALSE(project->doc.clip(title->uuid()));
    EXPECT_EQ(textBox()->toPlainText(), QString()) << "the page follows the undo";
}

TEST_F(TextPageTest, EmptyingTheTextDeletesTheTitleInOneStep)
{
    bind(project->videoClip);
    choosePreset(kClassic);
    type(QStringLiteral("Hi"));
    const DocClipPtr title = titleOf(project->videoClip);
    ASSERT_TRUE(title);

    // The count before the edit is also the index of the next step, so text(before) below names
    // the step this edit adds.
    const int before = undoStack()->count();
    // Selecting all and pressing one key empties the text in a single edit; deleting letter by
    // letter would pass through "H" first.
    textBox()->selectAll();
    QTest::keyClick(textBox(), Qt::Key_Backspace);
    ASSERT_EQ(undoStack()->count(), before + 1);
    EXPECT_EQ(undoStack()->text(before), kTextMacro);
    EXPECT_TRUE(titlesOf(project->videoClip).isEmpty());
    EXPECT_FALSE(project->doc.clip(title->uuid()));
    EXPECT_FALSE(page->textClip());

    undoStack()->undo();
    // Undo brings back the same clip with its old uuid, not a new title with the same text.
    EXPECT_EQ(titlesOf(project->videoClip), QStringList{title->uuid()});
    EXPECT_EQ(textBox()->toPlainText(), QStringLiteral("Hi"));
}

TEST_F(TextPageTest, AnotherPresetReplacesTheTitleInTwoSteps)
{
    bind(project->videoClip);
    choosePreset(kClassic);
    type(QStringLiteral("Hi"));
    const DocClipPtr first = titleOf(project->videoClip);
    ASSERT_TRUE(first);

    const int before = undoStack()->count();
    // The old title is deleted in one step and a new one made in the next. The text "Hi" is
    // carried over, but the uuid changes, so a pointer to the old title no longer refers to a clip
    // in the document.
    choosePreset(kAdventure);
    ASSERT_EQ(undoStack()->count(), before + 2);
    EXPECT_EQ(undoStack()->text(before), kTextMacro);
    EXPECT_EQ(undoStack()->text(before + 1), kTextMacro);
    const DocClipPtr second = titleOf(project->videoClip);
    ASSERT_TRUE(second);
    EXPECT_NE(second->uuid(), first->uuid());
    EXPECT_EQ(second->property(PropertyKeys::TextPreset).toString(), kAdventure);
    EXPECT_EQ(second->property(PropertyKeys::Html).toString(), QStringLiteral("Hi"));
    EXPECT_FALSE(project->doc.clip(first->uuid()));

    // Only the second step is undone here, which leaves the state between the two: the old title
    // gone and the new one not yet made.
    undoStack()->undo();
    EXPECT_TRUE(titlesOf(project->videoClip).isEmpty()) << "one undo leaves the scene without a title";
}

// The colour a new title of "No preset" gets, with and without colours the user chose before (in
// the settings file the page reads when it is built).
TEST_F(TextPageTest, NewTitlesTakeTheUsersColoursOfThePreset)
{
    struct Case
    {
        const char *name;
        QColor storedText;
        QColor storedBack;
        QColor expectedText;
        QColor expectedBack;
    };
    const QColor userBack(20, 40, 200, 153);
    // An invalid QColor in a stored column means that the key is left out of the settings file.
    // Each colour falls back to the preset on its own, as the second row shows.
    const Case cases[] = {
        {"nothing stored", QColor(), QColor(), kPresetWhite, kPresetBack},
        {"text colour stored", QColor(250, 200, 0), QColor(), QColor(250, 200, 0), kPresetBack},
        {"both stored", QColor(0, 128, 0), userBack, QColor(0, 128, 0), userBack},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The host and the page both hold pointers to the project's document, so they are dropped
        // before the project is replaced.
        host.reset();
        window.reset();
        project = std::make_unique<PanelProject>();
        host = std::make_unique<ProjectHost>(&project->doc);
        // Application lets go of the settings before they are destroyed, and they are closed
        // before the file is written behind them.
        Application::instance()->setSettings(nullptr);
        settings.reset();
        {
            // The inner block matters: QSettings writes its changes out at the latest when it is
            // destroyed, so the file is complete before SettingsProvider opens it.
            QSettings file(settingsFile(), QSettings::IniFormat);
            // Drops what the previous row left in the file.
            file.clear();
            if (c.storedText.isValid())
                file.setValue(QStringLiteral("UserTextColors/") + kNoPreset, c.storedText);
            if (c.storedBack.isValid())
                file.setValue(QStringLiteral("UserBackColors/") + kNoPreset, c.storedBack);
        }
        settings = std::make_unique<SettingsProvider>(settingsFile(), QSettings::IniFormat);
        Application::instance()->setSettings(settings.get());
        // The page is rebuilt only now because it reads the user colours while it is being built.
        makePage();
        bind(project->videoClip);
        choosePreset(kNoPreset);
        type(QStringLiteral("A"));
        ASSERT_EQ(undoStack()->count(), 1) << "the colours are set in the step that makes the title";
        const DocClipPtr title = titleOf(project->videoClip);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->property(PropertyKeys::TextColor).value<QColor>(), c.expectedText);
        EXPECT_EQ(title->property(PropertyKeys::BackColor).value<QColor>(), c.expectedBack);
    }
}

TEST_F(TextPageTest, OpacityFortyStoresAndAppliesAlpha102)
{
    bind(project->videoClip);
    choosePreset(kNoPreset);
    type(QStringLiteral("A"));
    ASSERT_TRUE(page->opacityEditor()->isVisibleTo(page));
    EXPECT_EQ(page->opacityEditor()->value().toInt(), 6) << "0x10 of 255 is 6 %";

    // 40 % of 255 is 102. Only the alpha changes, so the preset's black stays. The result goes
    // both to the title and to the settings under the preset's uuid.
    page->opacityEditor()->setValue(40);
    const QColor applied = titleOf(project->videoClip)->property(PropertyKeys::BackColor).value<QColor>();
    EXPECT_EQ(applied, QColor(0, 0, 0, 102));
    EXPECT_EQ(storedValue(QStringLiteral("UserBackColors/") + kNoPreset).value<QColor>(), QColor(0, 0, 0, 102));
    EXPECT_EQ(undoStack()->text(undoStack()->count() - 1), QStringLiteral("Изменение цвета фона"));
}

TEST_F(TextPageTest, ClearButtonRestoresThePresetsColour)
{
    bind(project->videoClip);
    choosePreset(kNoPreset);
    type(QStringLiteral("A"));
    SlideButton *clear = page->textColorEditor()->clearButton();

    // Differs from the preset's white, so that the clear button has something to restore.
    const QColor red(230, 20, 20);
    page->textColorEditor()->setValue(red);
    const DocClipPtr title = titleOf(project->videoClip);
    EXPECT_EQ(title->property(PropertyKeys::TextColor).value<QColor>(), red);
    EXPECT_EQ(storedValue(QStringLiteral("UserTextColors/") + kNoPreset).value<QColor>(), red);

    const int before = undoStack()->count();
    clear->click();
    petest::settle();
    EXPECT_EQ(title->property(PropertyKeys::TextColor).value<QColor>(), kPresetWhite);
    // Clearing stores the preset's colour as the user's colour; it does not remove the key.
    EXPECT_EQ(storedValue(QStringLiteral("UserTextColors/") + kNoPreset).value<QColor>(), kPresetWhite);
    EXPECT_EQ(page->textColorEditor()->value().value<QColor>(), kPresetWhite) << "the swatch shows it";
    EXPECT_EQ(undoStack()->count(), before + 1);
}

TEST_F(TextPageTest, PresentationFrameOfAdventureIsThreePointSixSecondsIn)
{
    openPlayer();
    bind(project->videoClip);
    choosePreset(kAdventure);
    type(QStringLiteral("A"));
    ASSERT_TRUE(page->textClip());
    // A 60 s scene without a transition on its left, at speed 1: 6 s of animation, shown at 0.6.
    EXPECT_EQ(player->state(), Player::Paused);
    // The scene starts at 0, so the time within the title is also the position in the project.
    EXPECT_EQ(player->currentPosition(), ms(3600));
}

TEST_F(TextPageTest, ClickingAnAnimatedPresetTwiceTogglesThePreviewAndNoPresetNever)
{
    openPlayer();
    bind(project->videoClip);
    choosePreset(kNoPreset);
    type(QStringLiteral("A"));
    auto *view = qobject_cast<QAbstractItemView *>(page->editor(PropertyKeys::TextPreset)->editorWidget());
    ASSERT_TRUE(view);
    // Clicks the preset's cell as a user would. An item view takes the mouse on its viewport, and
    // visualRect is given in the viewport's coordinates, so the point needs no mapping.
    auto clickPreset = [&](const QString &uuid) {
        const QModelIndex index = qobject_cast<MediaLibraryModel *>(view->model())->indexByUuid(uuid);
        const QPoint at = view->visualRect(index).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        petest::settle();
    };
    // "No preset" is already chosen, so both clicks hit the current item and still must not start
    // the preview.
    clickPreset(kNoPreset);
    clickPreset(kNoPreset);
    EXPECT_EQ(player->state(), Player::Paused);

    clickPreset(kAdventure);
    EXPECT_EQ(player->state(), Player::Paused) << "the first click only chooses";
    clickPreset(kAdventure);
    EXPECT_EQ(player->state(), Player::Playing);
    // A third click on the playing preset pauses it, so further clicks toggle and do not start it
    // over.
    clickPreset(kAdventure);
    EXPECT_EQ(player->state(), Player::Paused);
}

TEST_F(TextPageTest, TheTitleShowsInThePlayersFrame)
{
    openPlayer();
    // One second past the end of the 60 s video scene, where the photo is shown.
    player->setCurrentPosition(ms(61000));
    // Looks at the centre pixel only and allows 3 levels either way: red and green from 97 to 103
    // pass.
    auto isFlatGrey = [](const QImage &frame) {
        const QColor centre = frame.pixelColor(frame.width() / 2, frame.height() / 2);
        return std::abs(centre.red() - 100) <= 3 && std::abs(centre.green() - 100) <= 3;
    };
    ASSERT_TRUE(waitForFrame(isFlatGrey)) << "the grey photo shows first";

    bind(project->photoClip);
    choosePreset(kNoPreset);
    // The colour is set while there is no title yet; the title made by the typing below has to
    // take it.
    page->textColorEditor()->setValue(QColor(255, 255, 0));
    type(QStringLiteral("WWWWWWWW"));
    player->setCurrentPosition(ms(62000));
    // Samples every second pixel in both directions and stops at the first hit. The wide limits
    // accept a yellow that blending or colour conversion has shifted a little.
    auto showsYellow = [](const QImage &frame) {
        for (int y = 0; y < frame.height(); y += 2) {
            for (int x = 0; x < frame.width(); x += 2) {
                const QColor pixel = frame.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() < 80)
                    return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(waitForFrame(showsYellow)) << "the yellow title is drawn over the photo";

    textBox()->selectAll();
    QTest::keyClick(textBox(), Qt::Key_Backspace);
    // Both conditions are needed: the centre could be grey while yellow remains elsewhere in the
    // frame.
    EXPECT_TRUE(waitForFrame([&](const QImage &frame) { return !showsYellow(frame) && isFlatGrey(frame); }))
        << "the emptied title leaves the photo alone";
}

} // namespace

// The background opacity beside "Цвет фона" takes the room its row has to spare: a slider a user can
// drag, with its value whole, on the page as wide as a laptop's panel at 100 % and a desktop's.
TEST_F(TextPageTest, TheOpacitySliderBesideTheBackgroundColourKeepsRoomToDrag)
{
    bind(project->videoClip);
    choosePreset(kNoPreset);
    type(QStringLiteral("A"));
    PropertyEditor *opacity = page->opacityEditor();
    ASSERT_TRUE(opacity->isVisibleTo(page));
    auto *slider = qobject_cast<QAbstractSlider *>(opacity->editorWidget());
    ASSERT_NE(slider, nullptr);
    // Both widths are tried on the same page, so the row also has to lay itself out again after a
    // resize.
    for (const int width : {700, 900}) {
        SCOPED_TRACE(width);
        window->resize(width, 600);
        page->resize(width, 600);
        petest::settle();
        // Room for the handle to travel: several handles' width.
        EXPECT_GE(slider->width(), 3 * slider->height()) << "the slider is " << slider->width() << " wide";
        // A label narrower than its size hint cannot show its whole text. Hidden and empty labels
        // are passed over since they have nothing to cut.
        for (QLabel *label : opacity->findChildren<QLabel *>()) {
            if (label->isVisibleTo(page) && !label->text().isEmpty())
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
        }
        // The slider's rectangle is relative to its own parent, so its corner is mapped to the
        // page before the two are compared.
        const QRect inPage(slider->mapTo(page, QPoint()), slider->size());
        EXPECT_TRUE(page->rect().contains(inPage)) << "the slider sticks out of the page";
    }
}
