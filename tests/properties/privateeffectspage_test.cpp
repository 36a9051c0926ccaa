// The filters page on a real document and the real player core, on Qt's offscreen platform: each
// click on a filter as one undo step that adds or removes an effect clip on the effect track, the
// numbered badges, the queued refresh after undo, reset, the list's contents, and the filter in the
// frame the engine composes.
#include "properties/privateeffectspage.h"

#include "document/idocumenthost.h"
#include "foundation/propertykeys.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibrarymodel.h"
#include "library/medialibraryproxymodel.h"
#include "storage/effectrepository.h"
#include "tests/properties/previewtesting.h"
#include "tests/properties/propertyeditortesting.h"
#include "tests/widgets/themetesting.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// These uuids are matched against the UuidRole of the list's items. The first two must be found
// there, and the third must be kept out of it.
const QString BlackAndWhite = QStringLiteral("{149D3B60-FAD2-426D-9543-0096DF5C5FD5}");
const QString Sepia = QStringLiteral("{16F3B270-7C5E-40FD-854C-97C6015967DC}");
const QString NoEffect = QStringLiteral("{248bb39a-17aa-11e9-ab14-d663bd873d93}");

// The application's effect library as the shell answers it, with the project as the current one.
class FiltersHost : public IDocumentHost
{
public:
    // The previous host is read in the initialiser list, before the body registers this one; read
    // later, it would be this object itself, and the destructor would have nothing older to put
    // back.
    explicit FiltersHost(Document *document)
        : m_document(document)
        , m_previous(IDocumentHost::instance())
    {
        EffectRepository effects;
        m_effects.setRepository(&effects);
        IDocumentHost::setInstance(this);
    }
    ~FiltersHost() override { IDocumentHost::setInstance(m_previous); }

    Document *currentDocument() const override { return m_document; }
    void setCurrentDocument(Document *document) override { m_document = document; }
    // The callback is dropped and an empty connection returned, so a listener never hears of a
    // change; a test hands the page its document through setClip instead.
    QMetaObject::Connection connectCurrentDocumentChanged(QObject *, std::function<void(Document *)>) override
    {
        return QMetaObject::Connection();
    }
    // Only effect clips have a library here; other clip types get null. A model set by answerWith
    // takes precedence over the filled one, and the choice is made anew on each call.
    MediaLibraryModel *modelByClipType(Enums::ClipType type) const override
    {
        return type == Enums::EffectClip ? (m_answer ? m_answer : &m_effects) : nullptr;
    }
    // From now on the effect library is another one (null: the filled one again).
    void answerWith(MediaLibraryModel *model) { m_answer = model; }
    void setAutosaveSuspended(bool) override {}

private:
    Document *m_document = nullptr;
    IDocumentHost *m_previous = nullptr;
    // Mutable because the const modelByClipType hands out a non-const pointer to it.
    mutable MediaLibraryModel m_effects;
    // Not owned: the model given to answerWith must outlive its use, or be withdrawn with null
    // first.
    MediaLibraryModel *m_answer = nullptr;
};

// Fixture that ties the page to a real project. The member order matters: host takes the address
// of project.document, so project is declared first, and the page comes last because it works on
// all the others.
class PrivateEffectsPageTest : public themetest::ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        // False when ffmpeg could not write or decode the video, or when the scene clip was not
        // created; the test body is then not run.
        ASSERT_TRUE(project.valid);
        page = std::make_unique<PrivateEffectsPage>();
        page->resize(400, 600);
        page->show();
        ASSERT_NE(page->view(), nullptr);
    }
    void TearDown() override
    {
        // Destroyed here rather than with the members, so that the page is gone before the theme's
        // teardown and while the project and host still stand.
        page.reset();
        ThemeTest::TearDown();
    }

    // Searches the proxy, not the library behind it, so an item that the page filters out gives an
    // invalid index just as an unknown uuid does.
    QModelIndex itemOf(const QString &filter) const
    {
        MediaLibraryProxyModel *proxy = page->proxy();
        for (int row = 0; row < proxy->rowCount(); ++row) {
            const QModelIndex index = proxy->index(row, 0);
            if (index.data(MediaLibraryModel::UuidRole).toString() == filter)
                return index;
        }
        return QModelIndex();
    }

    // An item missing from the list also reads as 0, since an invalid index yields an empty
    // variant. The tests take 0 or less as no badge.
    int badgeOf(const QString &filter) const
    {
        return itemOf(filter).data(MediaLibraryModel::AppliedOrderRole).toInt();
    }
    bool isSelected(const QString &filter) const { return page->view()->selectionModel()->isSelected(itemOf(filter)); }

    // The user clicks the filter's tile in the list.
    void click(const QString &filter)
    {
        QAbstractItemView *view = page->view();
        const QModelIndex index = itemOf(filter);
        // A failed assertion leaves only this helper; the calling test goes on and fails at its
        // own checks.
        ASSERT_TRUE(index.isValid());
        // visualRect is in viewport coordinates, so a tile scrolled out of sight would put the
        // click outside the viewport.
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    }

    // The uuids of the effect clips made for the scene, not those of the library items. Their
    // order gives the badges: the clip at index 0 carries 1, the next one 2.
    QStringList videoEffects() const { return project.clip()->property(PropertyKeys::VideoEffects).toStringList(); }
    QUndoStack *undo() const { return project.document.undoStack(); }

    previewtest::PreviewProject project;
    FiltersHost host{&project.document};
    petest::ListViews views;
    std::unique_ptr<PrivateEffectsPage> page;
};

TEST_F(PrivateEffectsPageTest, OffersTheFiltersAloneAndWaitsForAClip)
{
    EXPECT_FALSE(page->isEnabled());
    EXPECT_TRUE(itemOf(BlackAndWhite).isValid());
    EXPECT_TRUE(itemOf(Sepia).isValid());
    EXPECT_FALSE(itemOf(NoEffect).isValid()) << "\"No effect\" is no filter";
    for (int row = 0; row < page->proxy()->rowCount(); ++row) {
        const QStringList folders = page->proxy()->index(row, 0).data(MediaLibraryModel::FoldersRole).toStringList();
        EXPECT_FALSE(folders.contains(QString(MediaItemsUuids::HiddenFolder)));
        EXPECT_FALSE(folders.contains(QString(MediaItemsUuids::MotionFolder))) << "no motion preset";
    }
    page->setClip(&project.document, project.clip());
    EXPECT_TRUE(page->isEnabled());
    page->setClip(nullptr, DocClipPtr());
    EXPECT_FALSE(page->isEnabled());
}

TEST_F(PrivateEffectsPageTest, EachClickIsOneUndoStepAndTheBadgesFollowTheListsOrder)
{
    page->setClip(&project.document, project.clip());
    const QString effectTrack = project.document.effectTrackAbove(project.document.mainVideoTrack(false));
    // Steps are counted from here, so whatever setting up the project left on the stack does not
    // matter.
    const int steps = undo()->count();

    click(BlackAndWhite);
    ASSERT_EQ(undo()->count(), steps + 1);
    EXPECT_EQ(undo()->undoText(), QStringLiteral("Изменение фильтров"));
    ASSERT_EQ(videoEffects().size(), 1);
    const DocClipPtr filterClip = project.document.clip(videoEffects().at(0));
    ASSERT_TRUE(filterClip);
    EXPECT_EQ(filterClip->type(), Enums::EffectClip);
    EXPECT_EQ(filterClip->libUuid(), BlackAndWhite);
    EXPECT_EQ(project.document.trackOfClip(filterClip->uuid()), effectTrack);
    // The filter spans exactly the scene it belongs to, here 0 to 1000 ms.
    EXPECT_EQ(filterClip->clipPos(), project.clip()->clipPos());
    EXPECT_EQ(filterClip->clipDuration(), project.clip()->clipDuration());
    EXPECT_EQ(badgeOf(BlackAndWhite), 1);

    click(Sepia);
    ASSERT_EQ(undo()->count(), steps + 2);
    EXPECT_EQ(badgeOf(BlackAndWhite), 1);
    EXPECT_EQ(badgeOf(Sepia), 2);
    // value() gives an empty string when the second entry is missing, so a failure shows in the
    // comparisons below instead of stopping the program.
    const QString sepiaClip = videoEffects().value(1);

    // A click on a filter already applied takes it off: the list goes from two entries to Sepia's
    // alone, whose badge drops from 2 to 1.
    click(BlackAndWhite);
    ASSERT_EQ(undo()->count(), steps + 3);
    EXPECT_EQ(undo()->undoText(), QStringLiteral("Изменение фильтров"));
    EXPECT_EQ(videoEffects(), QStringList{sepiaClip});
    EXPECT_FALSE(project.document.clip(filterClip->uuid())) << "the filter clip left the document";
    EXPECT_EQ(badgeOf(Sepia), 1) << "renumbered";
    EXPECT_LE(badgeOf(BlackAndWhite), 0);
    QApplication::processEvents();
    EXPECT_TRUE(isSelected(Sepia));
    EXPECT_FALSE(isSelected(BlackAndWhite));

    // Undo brings the list back; the page reads it on the next turn of the event loop.
    undo()->undo();
    EXPECT_EQ(videoEffects().size(), 2);
    EXPECT_EQ(badgeOf(Sepia), 1) << "not before the queued change arrives";
    QApplication::processEvents();
    EXPECT_EQ(badgeOf(BlackAndWhite), 1);
    EXPECT_EQ(badgeOf(Sepia), 2);
    EXPECT_TRUE(isSelected(BlackAndWhite));
    EXPECT_TRUE(isSelected(Sepia));
}

TEST_F(PrivateEffectsPageTest, ResetTakesEveryFilterOffInOneStepAndNothingWithoutFilters)
{
    page->setClip(&project.document, project.clip());
    const int steps = undo()->count();
    page->resetFilters();
    EXPECT_EQ(undo()->count(), steps) << "no filters, no step";

    click(BlackAndWhite);
    click(Sepia);
    const QStringList applied = videoEffects();
    ASSERT_EQ(applied.size(), 2);
    page->resetFilters();
    // Two clicks and one reset make three steps, although the reset removed two clips.
    EXPECT_EQ(undo()->count(), steps + 3);
    EXPECT_EQ(undo()->undoText(), QStringLiteral("Сброс фильтров"));
    EXPECT_TRUE(videoEffects().isEmpty());
    for (const QString &uuid : applied)
        EXPECT_FALSE(project.document.clip(uuid));
    QApplication::processEvents();
    EXPECT_LE(badgeOf(BlackAndWhite), 0);
    EXPECT_LE(badgeOf(Sepia), 0);

    undo()->undo();
    // Undo restores the same clip uuids in the same order, not fresh clips of the same filters.
    EXPECT_EQ(videoEffects(), applied);
    EXPECT_TRUE(project.document.clip(applied.at(0)));
}

TEST_F(PrivateEffectsPageTest, AFilterClipThatCannotBeMadeIsNotNamedInTheList)
{
    page->setClip(&project.document, project.clip());
    // The effect library the document makes clips from no longer knows the item the list shows.
    const int steps = undo()->count();
    MediaLibraryModel empty;
    // Switched only after the page has filled its list, so the tile is still there to be clicked.
    host.answerWith(&empty);
    click(BlackAndWhite);
    EXPECT_EQ(undo()->count(), steps) << "no step that does nothing";
    // Withdrawn before the local model goes out of scope, because the host outlives the test body.
    host.answerWith(nullptr);
    EXPECT_TRUE(videoEffects().isEmpty()) << "no empty uuid in the list";
    EXPECT_EQ(project.document.clips().size(), 1) << "the scene alone";
}

TEST_F(PrivateEffectsPageTest, TheComposedFrameShowsTheFilterTheUserSwitchedOn)
{
    project.startCore();
    const auto saturated = [](const QImage &frame) {
        // A quarter of the way in and down is the middle of the top left quadrant at any frame
        // size. Its source colour is 220, 40, 40, so red exceeds green by about 180, well over
        // 100.
        const QColor centre = frame.pixelColor(frame.width() / 4, frame.height() / 4);
        return centre.red() - centre.green() > 100;
    };
    // Seeing red first shows that the engine composes the video, so the later grey must come from
    // the filter.
    ASSERT_TRUE(project.waitForFrontFrame(saturated)) << "the red quadrant before the filter";

    page->setClip(&project.document, project.clip());
    click(BlackAndWhite);
    project.core->invalidate();
    // Black and white: the red quadrant as a grey, its three channels equal.
    const auto grey = [](const QImage &frame) {
        const QColor centre = frame.pixelColor(frame.width() / 4, frame.height() / 4);
        // Black has equal channels too, so the brightness floor of 20 keeps an empty frame from
        // passing. Frames still red when polled merely fail the condition, and the wait goes on
        // for up to ten seconds.
        return centre.value() > 20 && std::abs(centre.red() - centre.green()) <= 3 &&
               std::abs(centre.green() - centre.blue()) <= 3;
    };
    EXPECT_TRUE(project.waitForFrontFrame(grey));
}

} // namespace
