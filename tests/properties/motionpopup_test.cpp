// The motion popup as a user opens it from a scene's button: the entries it lists from the shipped
// effects, which one it checks, the request each click sends (or not), apply to all, and the icons
// it answers for the tiles. Offscreen, under the editor's theme.
#include "properties/motionpopup.h"
#include "properties/motionpopupbutton.h"

#include "document/idocumenthost.h"
#include "storage/effectrepository.h"
#include "tests/properties/popuptesting.h"
#include "uilib/cicon.h"

namespace {

using namespace poptest;

// Ids of shipped effects, compared as plain text against requests and icon lookups, so their
// letter case matters.
const QString kNoEffect = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");
const QString kRandom = QStringLiteral("{4809C2DA-E18D-44F5-8F25-F8298C3D3EEB}");
const QString kPanLeft = QStringLiteral("{1B0D2D91-2717-4C1B-953F-E589F74FE762}");
const QString kTiltUp = QStringLiteral("{5173DC9B-C84A-4AC5-A007-E8131CAF74D9}");

// Fixture for one motion button, a photo scene of four seconds and a spy on the button's change
// requests. A case may first give the scene a motion, then opens the shared popup and clicks
// entries. The spy just records, so a request does not alter the scene in these cases.
class MotionPopupTest : public PopupTest
{
protected:
    void SetUp() override
    {
        PopupTest::SetUp();
        // The application's effect library holds the shipped effects, as the editor's does.
        QVector<MediaLibraryItem> effects;
        EffectRepository().loadItems(effects);
        // giveMotion() creates its effect clips from the uuids of these library items.
        IDocumentHost::instance()->modelByClipType(Enums::EffectClip)->mergeItems(effects);
        button = place(new MotionPopupButton(1017, ":/svg/motion-toolbar-20.svg"));
        spy = std::make_unique<QSignalSpy>(button, &MotionPopupButton::changeClipPropertyRequest);
        scene = addPhoto(ms(0), ms(4000));
    }

    // Gives the scene an effect clip of that motion, as the timeline does.
    QString giveMotion(const QString &effectUuid)
    {
        // A motion takes two steps: an effect clip over the scene's 0 to 4000 ms on the track
        // above, then that clip's uuid in the scene's property. The property therefore holds the
        // uuid of a clip, while the popup's requests carry the uuid of the effect itself.
        const QString effectClip =
            doc->createClip(Enums::EffectClip, doc->effectTrackAbove(videoTrack), effectUuid, ms(0), ms(4000));
        doc->setClipProperty(scene->uuid(), PropertyKeys::MotionEffects, QStringList{effectClip}, Enums::DontMerge);
        return effectClip;
    }

    void open()
    {
        // Binding again on each open comes after any change a case made to the scene, so the popup
        // opens on the scene's present state.
        button->setClip(doc.get(), scene);
        click(button);
        ASSERT_TRUE(MotionPopup::instance()->isVisible());
    }

    QList<CButton *> entries() const { return menuButtons(MotionPopup::instance()); }
    // Matches the full text, so the apply-to-all item, which quotes the current motion's name
    // inside a longer text, is not mistaken for the entry. Gives nullptr when no entry has that
    // name.
    CButton *entryNamed(const QString &text) const
    {
        for (CButton *entry : entries()) {
            if (entry->text() == text)
                return entry;
        }
        return nullptr;
    }
    // Returns every checked name rather than the first, so that a second entry left checked by
    // mistake fails the comparison.
    QStringList checkedNames() const
    {
        QStringList names;
        for (CButton *entry : entries()) {
            if (entry->isChecked())
                names << entry->text();
        }
        return names;
    }
    // Relies on apply to all being the last button and on the list not being empty.
    CButton *applyToAllItem() const { return entries().last(); }

    MotionPopupButton *button = nullptr;
    std::unique_ptr<QSignalSpy> spy;
    DocClipPtr scene;
};

TEST_F(MotionPopupTest, ListsNoEffectRandomAndTheShippedMotionsInOrder)
{
    open();
    QStringList names;
    for (CButton *entry : entries())
        names << entry->text();
    // Drops the apply-to-all item, whose text depends on the current motion, and leaves the twelve
    // entries to compare.
    names.removeLast();
    EXPECT_EQ(names, QStringList({"Без эффекта", "Случайный переход", "Сдвиг влево", "Сдвиг вправо", "Сдвиг вниз",
                                  "Сдвиг наверх", "Увеличение центра", "Увеличение слева", "Увеличение справа",
                                  "Уменьшение центра", "Уменьшение слева", "Уменьшение справа"}));
    // The entries' icons are the presets' own, readable.
    EXPECT_EQ(entries()[0]->icon()->name(), QStringLiteral(":/svg/transition-icon-none.svg"));
    EXPECT_EQ(entries()[2]->icon()->name(), QStringLiteral(":/svg/motion-icon-pan-left.svg"));
    // This loop also covers the apply-to-all item, which the name comparison left out.
    for (CButton *entry : entries())
        EXPECT_TRUE(entry->icon() && entry->icon()->isValid()) << entry->text().toStdString();
}

TEST_F(MotionPopupTest, ASceneWithoutMotionOpensOnNoEffect)
{
    open();
    EXPECT_EQ(checkedNames(), QStringList{"Без эффекта"});
    EXPECT_EQ(applyToAllItem()->text(), QStringLiteral("Применить «Без эффекта» ко всем"));
    // Opening the popup pauses the preview, and does so once.
    EXPECT_EQ(player.pauses, 1);
}

TEST_F(MotionPopupTest, ASceneOpensOnItsMotionAndApplyToAllSendsItForEveryScene)
{
    giveMotion(kPanLeft);
    open();
    EXPECT_EQ(checkedNames(), QStringList{"Сдвиг влево"});
    EXPECT_EQ(applyToAllItem()->text(), QStringLiteral("Применить «Сдвиг влево» ко всем"));
    click(applyToAllItem());
    EXPECT_FALSE(MotionPopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].clipUuid.isEmpty());
    EXPECT_EQ(sent[0].property, QStringLiteral("MotionEffects"));
    // toString() would also turn a list of one string into that string, so the type check is what
    // proves a plain effect uuid is sent and not a list like the one the scene's property holds.
    EXPECT_EQ(sent[0].value.userType(), int(QMetaType::QString));
    EXPECT_EQ(sent[0].value.toString(), kPanLeft);
}

TEST_F(MotionPopupTest, AnEffectClipThatIsGoneReadsAsNoEffect)
{
    const QString effectClip = giveMotion(kTiltUp);
    // The case deletes just the effect clip and does not touch the scene's property itself, so the
    // popup has to cope with a motion it can no longer find.
    doc->deleteClip(effectClip);
    open();
    EXPECT_EQ(checkedNames(), QStringList{"Без эффекта"});
}

TEST_F(MotionPopupTest, ChoosingAnEntrySendsItForTheScene)
{
    open();
    click(entryNamed(QStringLiteral("Сдвиг наверх")));
    EXPECT_FALSE(MotionPopup::instance()->isVisible());
    EXPECT_FALSE(button->isChecked());
    const QList<Request> sent = requests(*spy);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].clipUuid, scene->uuid());
    EXPECT_EQ(sent[0].property, QStringLiteral("MotionEffects"));
    EXPECT_EQ(sent[0].value.toString(), kTiltUp);
}

// Choosing the motion already in force sends no request and keeps the popup open; the random entry
// in the next case is the exception.
TEST_F(MotionPopupTest, TheCheckedEntryOfTheCurrentMotionDoesNothing)
{
    giveMotion(kPanLeft);
    open();
    click(entryNamed(QStringLiteral("Сдвиг влево")));
    EXPECT_TRUE(MotionPopup::instance()->isVisible());
    EXPECT_EQ(checkedNames(), QStringList{"Сдвиг влево"});
    EXPECT_EQ(spy->count(), 0);
}

TEST_F(MotionPopupTest, RandomWhileCheckedDrawsAgain)
{
    giveMotion(kRandom);
    open();
    EXPECT_EQ(checkedNames(), QStringList{"Случайный переход"});
    click(entryNamed(QStringLiteral("Случайный переход")));
    EXPECT_FALSE(MotionPopup::instance()->isVisible());
    // The entry stays checked after the click that closed the popup, so it does not toggle off.
    EXPECT_TRUE(entryNamed(QStringLiteral("Случайный переход"))->isChecked());
    open();
    click(entryNamed(QStringLiteral("Случайный переход")));
    const QList<Request> sent = requests(*spy);
    // Both clicks count even though the scene's motion is random throughout: each is a request for
    // a new draw, not a repeat to be skipped.
    ASSERT_EQ(sent.size(), 2);
    for (const Request &request : sent) {
        EXPECT_EQ(request.clipUuid, scene->uuid());
        EXPECT_EQ(request.value.toString(), kRandom);
    }
}

TEST_F(MotionPopupTest, AButtonThatWentAwaySendsNothing)
{
    open();
    // Looked up before the button is deleted, since the entry belongs to the popup and remains
    // clickable afterwards.
    CButton *panLeft = entryNamed(QStringLiteral("Сдвиг влево"));
    delete button;
    button = nullptr;
    click(panLeft);
    EXPECT_FALSE(MotionPopup::instance()->isVisible());
    EXPECT_EQ(spy->count(), 0);
}

// Runs without the fixture, on a main window of its own, so that it can start from a state where
// the window has no popup. The theme owner is declared before the window and is therefore
// destroyed after it.
TEST(MotionPopupIcons, AnswerFromTheShippedPresetsAndMakeTheHiddenPopup)
{
    QObject themeOwner;
    ThemeInstaller::install(&themeOwner);
    QWidget mainWindow;
    CSystemTools::instance().setMainWindow(&mainWindow);
    EXPECT_EQ(mainWindow.findChildren<MotionPopup *>().size(), 0);
    // The first icon lookup creates the popup as a child of the main window, which is why the
    // window has to be registered before this call.
    EXPECT_EQ(MotionPopup::iconPathForEffect(kNoEffect), QStringLiteral(":/svg/transition-icon-none.svg"));
    EXPECT_EQ(MotionPopup::iconPathForEffect(kPanLeft), QStringLiteral(":/svg/motion-icon-pan-left.svg"));
    // An id that matches no preset gives an empty path.
    EXPECT_EQ(MotionPopup::iconPathForEffect(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), QString());
    const QList<MotionPopup *> made = mainWindow.findChildren<MotionPopup *>();
    // Three lookups leave one popup, so the later ones reuse the first.
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(made[0]->isVisible());
    // The window is a local that ends with this case, so the singleton must let go of it before
    // then.
    CSystemTools::instance().setMainWindow(nullptr);
}

} // namespace
