// The transition button of a picture tile and the one transition popup: the popup holds every
// built-in transition of the repository in its order with the Slides folder as a submenu, checks the
// edge's transition and its folder, names it in the apply-to-all entry, stays silent when the current
// transition is chosen again, and squeezes its items evenly onto a short screen. Choices reach the
// tile's requests as the timeline receives them.

#include "library/builtinnames.h"
#include "library/mediaitemsuuids.h"
#include "library/medialibraryitem.h"
#include "storage/transitionsrepository.h"
#include "tests/support/userclick.h"
#include "tests/timeline/tilefixture.h"
#include "timeline/simpletimelinetransitionbutton.h"
#include "timeline/transitionpopup.h"
#include "uilib/popup/cbuttonmenuitem.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/windows/cborder.h"
#include "widgets/slidebutton.h"

#include <QBoxLayout>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <algorithm>

using namespace tiletest;

namespace {

const QString kSlides = QString(MediaItemsUuids::SlidesFolder);

QVector<MediaLibraryItem> repositoryItems()
{
    TransitionsRepository repository;
    QVector<MediaLibraryItem> items;
    repository.loadItems(items);
    return items;
}

bool inSlides(const MediaLibraryItem &item)
{
    return item.folders.contains(kSlides);
}

} // namespace

class TransitionPopupTest : public TileFixture
{
protected:
    void SetUp() override
    {
        TileFixture::SetUp();
        popup = TransitionPopup::instance();
        ASSERT_TRUE(popup);
        items = repositoryItems();
        ASSERT_GT(items.size(), 3);
        const auto slide = std::find_if(items.cbegin(), items.cend(), inSlides);
        ASSERT_NE(slide, items.cend()) << "the shipped transitions have a Slides folder";
        slideItem = *slide;
        const auto plain = std::find_if(items.cbegin(), items.cend(), [](const MediaLibraryItem &i) {
            return !inSlides(i) && i.uuid != SimpleTimelineTransitionButton::NoneUuid &&
                   i.uuid != SimpleTimelineTransitionButton::RandomUuid;
        });
        ASSERT_NE(plain, items.cend());
        plainItem = *plain;
        scene = addClip(Enums::PhotoClip, photoItem, 0, 3000);
        t = tile(scene, 100);
        button = qobject_cast<SimpleTimelineTransitionButton *>(t->transitionButton());
        ASSERT_TRUE(button);
    }

    void TearDown() override
    {
        popup->hide();
        TileFixture::TearDown();
    }

    TransitionPopup *popup = nullptr;
    QVector<MediaLibraryItem> items;
    MediaLibraryItem slideItem;
    MediaLibraryItem plainItem;
    DocClipPtr scene;
    SimpleTimelineClipWidget *t = nullptr;
    SimpleTimelineTransitionButton *button = nullptr;
};

TEST_F(TransitionPopupTest, HoldsTheRepositoryInItsOrderWithFolderSubmenus)
{
    // Rows of the menu: the items outside folders in the repository's order, one folder entry where
    // its first item would be, the apply-to-all entry last.
    QStringList expected;
    bool slidesListed = false;
    for (const MediaLibraryItem &item : qAsConst(items)) {
        if (inSlides(item)) {
            if (!slidesListed)
                expected << translateBuiltinName(QStringLiteral("Repositories_Transitions"), QStringLiteral("Slides"));
            slidesListed = true;
            continue;
        }
        expected << translateBuiltinName(item.translationContext, item.untranslatedTitle);
    }
    QStringList rows;
    for (int i = 0; i < popup->itemLayout()->count(); ++i) {
        if (auto *row = qobject_cast<CButton *>(popup->itemLayout()->itemAt(i)->widget()))
            rows << row->text();
    }
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.mid(0, rows.size() - 1), expected);
    EXPECT_EQ(popup->itemLayout()->itemAt(popup->itemLayout()->count() - 1)->widget(), popup->applyToAllButton());

    auto *folder = qobject_cast<CButtonMenuItem *>(popup->folderButton(kSlides));
    ASSERT_TRUE(folder);
    int inFolder = 0;
    for (const MediaLibraryItem &item : qAsConst(items)) {
        CButton *entry = popup->itemButton(item.uuid);
        ASSERT_TRUE(entry) << item.uuid.toStdString();
        if (inSlides(item)) {
            ++inFolder;
            EXPECT_EQ(entry->window(), folder->menu()->window()) << "Slides items live in the submenu";
        }
    }
    EXPECT_EQ(folder->menu()->itemLayout()->count(), inFolder);
    // Built once: building again adds nothing.
    const int count = popup->itemLayout()->count();
    popup->build();
    EXPECT_EQ(popup->itemLayout()->count(), count);
}

TEST_F(TransitionPopupTest, ShowsTheEdgesTransitionAndItsFolderChecked)
{
    const struct
    {
        const char *name;
        QString transition;
        QString checkedItem;
        bool folderChecked;
    } cases[] = {
        {"no transition", QString(), SimpleTimelineTransitionButton::NoneUuid, false},
        {"a plain one", plainItem.uuid, plainItem.uuid, false},
        {"one of the Slides", slideItem.uuid, slideItem.uuid, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        button->setTransition(c.transition);
        popup->showFor(button);
        ASSERT_TRUE(popup->isVisible());
        for (const MediaLibraryItem &item : qAsConst(items))
            EXPECT_EQ(popup->itemButton(item.uuid)->isChecked(), item.uuid == c.checkedItem) << item.uuid.toStdString();
        EXPECT_EQ(popup->folderButton(kSlides)->isChecked(), c.folderChecked);
        const QString name = popup->itemButton(c.checkedItem)->text();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_EQ(popup->applyToAllButton()->text(), QStringLiteral("Применить «%1» ко всем").arg(name));
        popup->hide();
    }
}

TEST_F(TransitionPopupTest, ChoicesReachTheTileAsRequests)
{
    QSignalSpy requests(t, &SimpleTimelineClipWidget::changeClipPropertyRequest);
    QSignalSpy chosen(button, &SimpleTimelineTransitionButton::transitionClicked);
    const QString transition = QStringLiteral("RightTransition");

    // The user checks the button: the popup opens for it.
    kvtest::userClick(button);
    QCoreApplication::processEvents();
    ASSERT_TRUE(popup->isVisible());
    ASSERT_EQ(popup->button(), button);

    kvtest::userClick(popup->itemButton(plainItem.uuid));
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(button->isChecked()) << "the button pops out when its popup hides";
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), scene->uuid());
    EXPECT_EQ(requests.at(0).at(1).toString(), transition);
    EXPECT_EQ(requests.at(0).at(2).value<QVariant>().toString(), plainItem.uuid);
    EXPECT_EQ(button->iconPath(), plainItem.properties.value(QStringLiteral("IconPath")).toString());
    // After a choice the preview stays out two seconds; then its usual 750 ms come back.
    EXPECT_EQ(button->previewButton()->hideTimer()->interval(), 2000);

    // The same transition again: the popup closes, nothing is sent.
    popup->showFor(button);
    kvtest::userClick(popup->itemButton(plainItem.uuid));
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(requests.count(), 1);

    // Random is a new draw every time.
    for (int i = 0; i < 2; ++i) {
        popup->showFor(button);
        kvtest::userClick(popup->itemButton(SimpleTimelineTransitionButton::RandomUuid));
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(chosen.count(), 3);

    // Apply to all: an empty clip uuid and the edge's transition.
    popup->showFor(button);
    kvtest::userClick(popup->applyToAllButton());
    QCoreApplication::processEvents();
    ASSERT_EQ(requests.count(), 4);
    EXPECT_EQ(requests.at(3).at(0).toString(), QString());
    EXPECT_EQ(requests.at(3).at(1).toString(), transition);
    EXPECT_EQ(requests.at(3).at(2).value<QVariant>().toString(), SimpleTimelineTransitionButton::RandomUuid);
}

TEST_F(TransitionPopupTest, NoneKeepsThePlusAndNoPreview)
{
    button->setTransition(plainItem.uuid);
    EXPECT_NE(button->iconPath(), QStringLiteral(":/svg/transition-icon-add.svg"));
    button->setTransition(SimpleTimelineTransitionButton::NoneUuid);
    EXPECT_EQ(button->iconPath(), QStringLiteral(":/svg/transition-icon-add.svg"));
    button->previewButton()->updateSlide();
    EXPECT_FALSE(button->previewButton()->isVisible());
    EXPECT_EQ(button->previewButton()->hideTimer()->interval(), 750);
}

TEST_F(TransitionPopupTest, ItemsShrinkEvenlyOnAShortScreen)
{
    const QList<CButton *> rows = [&] {
        QList<CButton *> list;
        for (int i = 0; i < popup->itemLayout()->count(); ++i)
            if (auto *row = qobject_cast<CButton *>(popup->itemLayout()->itemAt(i)->widget()))
                list << row;
        return list;
    }();
    ASSERT_FALSE(rows.isEmpty());
    const int n = rows.size();
    const int smallest = rows.first()->sizeHint().height();

    popup->fitItemHeights(10000);
    for (CButton *row : rows)
        EXPECT_EQ(row->minimumHeight(), 40);

    // Room for a little more than the smallest row besides the window's shadow and border on both
    // sides: every row, submenu items too, that high.
    ASSERT_TRUE(popup->border());
    const int frame = 2 * (popup->border()->shadowSize() + popup->border()->width());
    ASSERT_LT(smallest, 39);
    const int room = smallest + 1;
    popup->fitItemHeights(frame + n * room);
    for (CButton *row : rows)
        EXPECT_EQ(row->minimumHeight(), room);
    EXPECT_EQ(popup->itemButton(slideItem.uuid)->minimumHeight(), room);

    // Never below the first row's own height.
    popup->fitItemHeights(n * 2);
    EXPECT_EQ(rows.first()->minimumHeight(), smallest);
}
