// What a timeline tile offers a user besides its picture: the property buttons that come and go with
// the clip's effects and framing, the context menu of each clip kind with its texts, the tooltips,
// the selection handles, the page requests of a double click and the range a looping strip spans.

#include "tests/support/userclick.h"
#include "tests/timeline/tilefixture.h"
#include "uilib/popup/cwindowmenu.h"
#include "uilib/widgets/cbutton.h"

#include <QBoxLayout>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace tiletest;

namespace {

// Reads the buttons in layout order, so comparing the result also checks the order of the entries.
// Layout items that hold something other than a CButton are skipped, and a widget that is null or
// no CWindowMenu gives an empty list.
QStringList menuTexts(QWidget *menuWidget)
{
    QStringList texts;
    auto *menu = qobject_cast<CWindowMenu *>(menuWidget);
    if (!menu)
        return texts;
    for (int i = 0; i < menu->itemLayout()->count(); ++i) {
        if (auto *button = qobject_cast<CButton *>(menu->itemLayout()->itemAt(i)->widget()))
            texts << button->text();
    }
    return texts;
}

// Finds the first button whose whole text matches, or null. A null or foreign menuWidget makes
// menu null, which ends the loop before its first step, so callers need to test only the result.
CButton *menuItem(QWidget *menuWidget, const QString &text)
{
    auto *menu = qobject_cast<CWindowMenu *>(menuWidget);
    for (int i = 0; menu && i < menu->itemLayout()->count(); ++i) {
        auto *button = qobject_cast<CButton *>(menu->itemLayout()->itemAt(i)->widget());
        if (button && button->text() == text)
            return button;
    }
    return nullptr;
}

// Brings the widgets to rest after a change: queued events run first, then the objects waiting for
// deleteLater() are deleted, then whatever those deletions queued is handled. The middle step is
// explicit because processEvents() alone does not carry out a deleteLater() called outside a
// running event loop.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class ClipTile : public TileFixture
{
};

TEST_F(ClipTile, PropertyButtonsFollowEffectsAndFraming)
{
    // A 4:3 photo in a 16:9 project shows how it is framed; a motion and a filter add their buttons.
    Document::PropertyHash properties;
    // No clips with these uuids are created here: a non-empty list is enough for the tile to show
    // the button.
    properties.insert(PropertyKeys::MotionEffects, QStringList{QStringLiteral("{motion-clip}")});
    properties.insert(PropertyKeys::VideoEffects, QStringList{QStringLiteral("{filter-clip}")});
    properties.insert(PropertyKeys::TextEffects, QStringList{QStringLiteral("{text-clip}")});
    const DocClipPtr clip = addClip(Enums::PhotoClip, photoItem, 0, 3000, properties);
    SimpleTimelineClipWidget *t = tile(clip);
    picture(t);
    ASSERT_TRUE(t->cropButton());
    ASSERT_TRUE(t->motionButton());
    ASSERT_TRUE(t->filterButton());
    EXPECT_TRUE(t->durationButton()) << "photos choose their length on the tile";
    EXPECT_TRUE(t->transitionButton());

    // Right to left along the bottom edge, 6 pixels in, 4 apart: crop, motion, filter.
    const QRect crop = t->cropButton()->geometry();
    const QRect motion = t->motionButton()->geometry();
    const QRect filter = t->filterButton()->geometry();
    // QRect::right() and bottom() name the last pixel inside, so 1 is added to get the edge. On a
    // tile of 180 by 220 the crop button therefore ends at 174 and 214, and each further button
    // ends 4 pixels left of the one before it.
    EXPECT_EQ(crop.right() + 1, 180 - 6);
    EXPECT_EQ(crop.bottom() + 1, 220 - 6);
    EXPECT_EQ(motion.right() + 1, crop.left() - 4);
    EXPECT_EQ(filter.right() + 1, motion.left() - 4);
    EXPECT_EQ(t->motionButton()->toolTip(), QStringLiteral("Изменить анимацию"));
    EXPECT_EQ(t->filterButton()->toolTip(), QStringLiteral("Изменить фильтр"));
    EXPECT_EQ(t->durationButton()->toolTip(), QStringLiteral("Изменить длительность"));
    EXPECT_EQ(t->transitionButton()->toolTip(), QStringLiteral("Сменить переход"));

    // Effects removed: their buttons go, and the crop button moves nowhere.
    set(clip, PropertyKeys::MotionEffects, QStringList());
    t->onClipPropertyChanged(QStringLiteral("MotionEffects"), QStringList());
    settle();
    EXPECT_FALSE(t->motionButton());
    ASSERT_TRUE(t->filterButton());
    // With the motion button gone the filter button closes up to the crop button, keeping the 4
    // pixels between them.
    EXPECT_EQ(t->filterButton()->geometry().right() + 1, t->cropButton()->geometry().left() - 4);
    // Only the tile is told this time, the document keeps its filter list: the button has to
    // follow the value passed in the call.
    t->onClipPropertyChanged(QStringLiteral("VideoEffects"), QStringList());
    settle();
    EXPECT_FALSE(t->filterButton());

    // The project takes the photo's own shape: nothing left to show about the framing.
    doc->setAspectRatio(4.0 / 3.0);
    // The test calls nothing on the tile here; the new ratio has to reach it through the document.
    settle();
    EXPECT_FALSE(t->cropButton());
}

TEST_F(ClipTile, ButtonsByClipKind)
{
    const struct
    {
        const char *name;
        Enums::ClipType type;
        bool durationButton;
        bool transitionButton;
        bool moveHandle;
    } cases[] = {
        {"video", Enums::VideoClip, false, true, false},
        {"photo", Enums::PhotoClip, true, true, false},
        {"colour", Enums::ColorClip, true, true, false},
        {"audio", Enums::AudioClip, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = c.type == Enums::VideoClip   ? videoItem
                             : c.type == Enums::PhotoClip ? photoItem
                             : c.type == Enums::ColorClip ? colourUuid
                                                          : soundItem;
        const DocClipPtr clip = addClip(c.type, item, 0, 3000);
        ASSERT_TRUE(clip);
        SimpleTimelineClipWidget *t = tile(clip, 0, c.type == Enums::AudioClip ? 300 : -1);
        picture(t);
        EXPECT_EQ(t->durationButton() != nullptr, c.durationButton);
        EXPECT_EQ(t->transitionButton() != nullptr, c.transitionButton);
        EXPECT_EQ(t->moveHandle() != nullptr, c.moveHandle);
        EXPECT_EQ(t->isPictureTile(), c.type != Enums::AudioClip);
        // The hints depend on the kind and not on the width given above: a strip asks for 168 by
        // 26 though it is laid out at 300, and may shrink to a single pixel in width. A picture
        // tile keeps its 180 but may lose height, from 220 down to 55.
        EXPECT_EQ(t->sizeHint(), c.type == Enums::AudioClip ? QSize(168, 26) : QSize(180, 220));
        EXPECT_EQ(t->minimumSizeHint(), c.type == Enums::AudioClip ? QSize(1, 26) : QSize(180, 55));
        // Each tile is removed before the next one takes its place at x = 0.
        delete t;
    }
}

TEST_F(ClipTile, ContextMenuMatchesTheClip)
{
    const QString trash = QStringLiteral("Удалить с таймлайна");
    const QString copy = QStringLiteral("Создать копию");
    const QString trim = QStringLiteral("Обрезать");
    // A missing file overrules the kind and leaves only the deletion. Looping turns the text of
    // the first entry round and takes the copy entry away. Photos and colours have no entry for
    // trimming.
    const struct
    {
        const char *name;
        Enums::ClipType type;
        bool missingFile;
        bool loop;
        QStringList entries;
    } cases[] = {
        {"video", Enums::VideoClip, false, false, {trim, copy, trash}},
        {"photo", Enums::PhotoClip, false, false, {copy, trash}},
        {"colour", Enums::ColorClip, false, false, {copy, trash}},
        {"audio", Enums::AudioClip, false, false, {QStringLiteral("Зацикливать аудио"), trim, copy, trash}},
        {"looping audio", Enums::AudioClip, false, true, {QStringLiteral("Не зацикливать аудио"), trim, trash}},
        {"missing video", Enums::VideoClip, true, false, {trash}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = c.missingFile                ? missing.uuid
                             : c.type == Enums::VideoClip ? videoItem
                             : c.type == Enums::PhotoClip ? photoItem
                             : c.type == Enums::ColorClip ? colourUuid
                                                          : soundItem;
        Document::PropertyHash properties;
        if (c.loop)
            properties.insert(PropertyKeys::Loop, true);
        const DocClipPtr clip = addClip(c.type, item, 0, 3000, properties);
        SimpleTimelineClipWidget *t = tile(clip, 0, c.type == Enums::AudioClip ? 300 : -1);
        QSignalSpy clicked(t, &AbstractClipWidget::clicked);
        // Emitting the signal stands for a right click at that point. The menu must exist as soon
        // as the signal returns, since it is read without running the event loop.
        emit t->customContextMenuRequested(QPoint(5, 5));
        ASSERT_TRUE(t->contextMenu());
        EXPECT_EQ(menuTexts(t->contextMenu()), c.entries);
        EXPECT_EQ(clicked.count(), 1) << "an unselected tile is selected first";
        // Closed and settled while the tile still lives, so that the menu is dealt with before the
        // widget that opened it is deleted.
        t->contextMenu()->close();
        settle();
        delete t;
    }
}

TEST_F(ClipTile, MenuEntriesSendTheirRequests)
{
    const DocClipPtr clip = addClip(Enums::AudioClip, soundItem, 0, 3000);
    SimpleTimelineClipWidget *t = tile(clip, 0, 300);
    QSignalSpy requests(t, &SimpleTimelineClipWidget::changeClipPropertyRequest);
    QSignalSpy pages(t, &SimpleTimelineClipWidget::showPropertyPageRequest);
    QSignalSpy closes(t, &AbstractClipWidget::closeClicked);

    // Opens a fresh menu for each choice and clicks the entry. The ASSERT inside leaves only the
    // lambda, so a missing entry does not stop the test by itself; the counts asserted after the
    // first three choices do.
    const auto choose = [&](const QString &text) {
        emit t->customContextMenuRequested(QPoint(5, 5));
        CButton *entry = menuItem(t->contextMenu(), text);
        ASSERT_TRUE(entry) << text.toStdString();
        kvtest::userClick(entry);
        settle();
    };
    choose(QStringLiteral("Зацикливать аудио"));
    // The click only sends a request and does not make the strip loop: the next choice still finds
    // the copy entry, which the menu of a looping strip lacks.
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), clip->uuid());
    EXPECT_EQ(requests.at(0).at(1).toString(), QStringLiteral("Loop"));
    EXPECT_EQ(requests.at(0).at(2), QVariant(true));

    choose(QStringLiteral("Создать копию"));
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(1).at(1).toString(), QStringLiteral("DuplicateHelper"));
    // Copying goes through the same signal under a helper's name, with an invalid value because
    // there is nothing to set.
    EXPECT_FALSE(requests.at(1).at(2).value<QVariant>().isValid());

    choose(QStringLiteral("Обрезать"));
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.at(0).at(1).value<UiEnums::Page>(), UiEnums::Prop_Trim);

    choose(QStringLiteral("Удалить с таймлайна"));
    EXPECT_EQ(closes.count(), 1);

    // The Delete key does the same.
    QTest::keyClick(t, Qt::Key_Delete);
    // The count runs on from the menu choice above, so the key has added exactly one request.
    EXPECT_EQ(closes.count(), 2);
}

TEST_F(ClipTile, TooltipsFollowTheRules)
{
    const QString longTitle = QStringLiteral("A rather long name of a recording that no narrow strip can hold");
    const QString item = addItem(Enums::AudioClip, tone(), longTitle, 4000, QSize());
    const DocClipPtr narrow = addClip(Enums::AudioClip, item, 0, 4000);
    SimpleTimelineClipWidget *cut = tile(narrow, 0, 160);
    picture(cut);
    EXPECT_EQ(cut->toolTipText(QPoint(80, 13)), longTitle) << "the elided title becomes the tooltip";

    const DocClipPtr wide = addClip(Enums::AudioClip, soundItem, 4000, 4000);
    SimpleTimelineClipWidget *whole = tile(wide, 0, 800);
    picture(whole);
    EXPECT_EQ(whole->toolTipText(QPoint(80, 13)), QString()) << "a title shown whole needs no tooltip";

    const DocClipPtr gone = addClip(Enums::VideoClip, missing.uuid, 0, 5000);
    SimpleTimelineClipWidget *lost = tile(gone, 200);
    picture(lost);
    // The path is expected with the platform's own separators, so the comparison holds on Windows
    // as well as elsewhere.
    EXPECT_EQ(lost->toolTipText(QPoint(90, 100)), QStringLiteral("Файл был переименован или перемещен:\n") +
                                                      QDir::toNativeSeparators(missing.file.filePath()));
}

TEST_F(ClipTile, SelectionHandles)
{
    const DocClipPtr photo = addClip(Enums::PhotoClip, photoItem, 0, 3000);
    const DocClipPtr sound = addClip(Enums::AudioClip, soundItem, 0, 3000);
    // The expected number is a sum: 1 for the left handle, present from x = 32 on, and 2 for the
    // right one, which needs the transition button. At 32 with the button shown that makes 1 + 2 =
    // 3, at 31 only 2 is left, and at 200 without the button only 1. The audio strip gives 0
    // although its position and button would count for both on a picture tile.
    const struct
    {
        const char *name;
        bool audio;
        int x;
        bool transitionShown;
        int handles;
    } cases[] = {
        {"first tile", false, 0, true, 2},
        {"first tile without its transition button", false, 0, false, 0},
        {"tile further right", false, 32, true, 3},
        {"just short of the left handle", false, 31, true, 2},
        {"further right, last tile", false, 200, false, 1},
        {"audio strip", true, 200, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SimpleTimelineClipWidget *t = tile(c.audio ? sound : photo, c.x, c.audio ? 300 : -1);
        t->setTransitionButtonShown(c.transitionShown);
        EXPECT_EQ(t->selectionHandles(), c.handles);
        delete t;
    }
}

TEST_F(ClipTile, DoubleClickOpensThePageOfTheClipKind)
{
    // Where pageRequests is 0 the page column is only a filler and is not compared.
    const struct
    {
        const char *name;
        Enums::ClipType type;
        bool missingFile;
        int pageRequests;
        UiEnums::Page page;
    } cases[] = {
        {"video", Enums::VideoClip, false, 1, UiEnums::Prop_General},
        {"photo", Enums::PhotoClip, false, 1, UiEnums::Prop_General},
        {"colour", Enums::ColorClip, false, 0, UiEnums::Prop_General},
        {"audio", Enums::AudioClip, false, 1, UiEnums::Prop_Audio},
        {"missing video", Enums::VideoClip, true, 0, UiEnums::Prop_General},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString item = c.missingFile                ? missing.uuid
                             : c.type == Enums::VideoClip ? videoItem
                             : c.type == Enums::PhotoClip ? photoItem
                             : c.type == Enums::ColorClip ? colourUuid
                                                          : soundItem;
        const DocClipPtr clip = addClip(c.type, item, 0, 3000);
        SimpleTimelineClipWidget *t = tile(clip, 0, c.type == Enums::AudioClip ? 300 : -1);
        QSignalSpy pages(t, &SimpleTimelineClipWidget::showPropertyPageRequest);
        emit t->doubleClicked();
        // This has to be an ASSERT: with an empty spy the reads of at(0) below would be out of
        // range.
        ASSERT_EQ(pages.count(), c.pageRequests);
        if (c.pageRequests) {
            EXPECT_EQ(pages.at(0).at(0).value<DocClipPtr>(), clip);
            EXPECT_EQ(pages.at(0).at(1).value<UiEnums::Page>(), c.page);
        }
        delete t;
    }
}

TEST_F(ClipTile, ALoopingStripSpansTheProject)
{
    addClip(Enums::PhotoClip, photoItem, 0, 3000);
    // The scenes run from 0 to 3000 and from 3000 to 7000, so the project ends at 7000, two
    // seconds after the strip's own end.
    addClip(Enums::PhotoClip, photoItem, 3000, 4000);
    // The tone is 4 s long: a strip from 1 s to 5 s.
    const DocClipPtr sound = addClip(Enums::AudioClip, soundItem, 1000, 4000);
    SimpleTimelineClipWidget *t = tile(sound, 0, 300);
    EXPECT_FALSE(t->isLoop());
    EXPECT_EQ(t->visibleStart(), Time::fromMsecs(1000));
    EXPECT_EQ(t->visibleEnd(), Time::fromMsecs(5000));

    set(sound, PropertyKeys::Loop, true);
    // The document is changed first and the tile told second. Looping then replaces the strip's
    // own range of 1000 to 5000 by the whole project's, 0 to 7000.
    t->onClipPropertyChanged(QStringLiteral("Loop"), true);
    EXPECT_TRUE(t->isLoop());
    EXPECT_EQ(t->visibleStart(), Time::fromMsecs(0));
    EXPECT_EQ(t->visibleEnd(), Time::fromMsecs(7000)) << "the end of the last scene";
    picture(t);
    // The handle is hidden and not deleted, unlike the property buttons of a picture tile, so the
    // pointer can still be followed here.
    EXPECT_FALSE(t->moveHandle()->isVisible()) << "a looping strip does not move";
}
