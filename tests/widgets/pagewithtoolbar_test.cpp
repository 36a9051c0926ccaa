// The page frame as a user sees it laid out: toolbar on top, content, and the footer built once.
#include "widgets/pagewithtoolbar.h"

#include "tests/widgets/themetesting.h"

#include "uilib/style/cpalette.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cwidgettext.h"
#include "widgets/pagetoolbar.h"

#include <QBoxLayout>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Gives the widget's top left corner in the page's coordinates. Its own x() and y() would be
// relative to its direct parent, which may be nested deeper. The page has to be an ancestor of the
// widget.
QPoint placeIn(QWidget *widget, QWidget *page)
{
    return widget->mapTo(page, QPoint(0, 0));
}

// Settles the geometry at once, without running the event loop. The page's layout goes first,
// since it sizes the child widgets whose layouts are activated after it.
void layOut(QWidget &page)
{
    page.resize(640, 420);
    page.show();
    page.layout()->activate();
    for (QLayout *layout : page.findChildren<QLayout *>())
        layout->activate();
}

} // namespace

TEST(PageWithToolbar, ToolbarOnTopContentBelowFooterAtTheBottom)
{
    PageWithToolbar page(-1, PageToolbar::WithTitle);
    page.toolbar()->setTitle(QStringLiteral("Медиатека"));
    page.setFooterButtons(PageWithToolbar::Cancel | PageWithToolbar::Apply);
    layOut(page);

    EXPECT_EQ(page.toolbar()->titleLabel()->text(), QStringLiteral("Медиатека"));
    EXPECT_EQ(page.toolbar()->geometry().top(), 0);
    EXPECT_LE(page.toolbar()->geometry().bottom(), page.contentWidget()->geometry().top());
    EXPECT_LE(page.contentWidget()->geometry().bottom(), page.footer()->geometry().top());
    // QRect::bottom() is the last row inside the rectangle, so a footer that reaches the lower
    // edge of the 420 px page ends at row 419.
    EXPECT_EQ(page.footer()->geometry().bottom(), page.height() - 1);

    // The frame's spacing comes from the theme by the ids the pages share.
    const Cpalette *palette = Cpalette::current();
    const QMargins toolbarMargins = page.toolbar()->layout()->contentsMargins();
    // The expected spacing is read from the current palette, so the check follows the theme's
    // values instead of repeating them.
    EXPECT_EQ(toolbarMargins, QMargins(palette->metric(1010), 0, palette->metric(1010), 0));
    EXPECT_EQ(page.toolbar()->layout()->spacing(), palette->metric(1012));
    EXPECT_EQ(page.toolbar()->buttonsLayout()->contentsMargins(), QMargins(0, 3, 0, 0));
    EXPECT_EQ(page.footerLayout()->contentsMargins(), palette->margins(1012));
    EXPECT_EQ(page.footerLayout()->spacing(), palette->metric(1044));
}

// Cancel and Apply stand together at the right end; Reset, when asked for, alone at the left.
TEST(PageWithToolbar, FooterButtonsInTheirPlaces)
{
    // Flags passed to setFooterButtons, then which of the three buttons should exist afterwards.
    struct Case
    {
        int flags;
        bool reset, cancel, apply;
    };
    for (const Case c :
         {Case{PageWithToolbar::Cancel | PageWithToolbar::Apply, false, true, true},
          Case{PageWithToolbar::Reset | PageWithToolbar::Cancel | PageWithToolbar::Apply, true, true, true},
          Case{PageWithToolbar::Apply, false, false, true}, Case{0, false, false, false}}) {
        SCOPED_TRACE(c.flags);
        PageWithToolbar page(-1, 0);
        page.setFooterButtons(c.flags);
        for (const int button : {PageWithToolbar::Reset, PageWithToolbar::Cancel, PageWithToolbar::Apply}) {
            // footerButton() gives null for a button that was not asked for, so only those that
            // were made get a text.
            if (CButton *made = page.footerButton(button))
                made->setText(QStringLiteral("Кнопка %1").arg(button));
        }
        layOut(page);
        CButton *reset = page.footerButton(PageWithToolbar::Reset);
        CButton *cancel = page.footerButton(PageWithToolbar::Cancel);
        CButton *apply = page.footerButton(PageWithToolbar::Apply);
        EXPECT_EQ(reset != nullptr, c.reset);
        EXPECT_EQ(cancel != nullptr, c.cancel);
        EXPECT_EQ(apply != nullptr, c.apply);
        // Counts the buttons really in the footer, so an extra one would be noticed even if
        // footerButton() did not report it. With flags 0 the footer still exists and holds none.
        EXPECT_EQ(page.footer()->findChildren<CButton *>().size(), int(c.reset) + int(c.cancel) + int(c.apply));
        // The x coordinate just past the last pixel available to buttons. Apply's x plus its width
        // has to hit it exactly, with or without the other buttons.
        const int right = page.footer()->width() - page.footerLayout()->contentsMargins().right();
        if (apply) {
            EXPECT_EQ(placeIn(apply, page.footer()).x() + apply->width(), right);
            EXPECT_EQ(apply->styleType(), 1000);
        }
        if (cancel && apply) {
            EXPECT_LT(placeIn(cancel, page.footer()).x(), placeIn(apply, page.footer()).x());
            EXPECT_EQ(cancel->styleType(), 1001);
        }
        if (reset) {
            EXPECT_EQ(placeIn(reset, page.footer()).x(), page.footerLayout()->contentsMargins().left());
        }
    }
}

// The first setFooterButtons() call decides the buttons. The second, asking for Reset, changes
// nothing: the footer and Cancel are the same objects as before, and Reset is not created.
TEST(PageWithToolbar, FooterIsBuiltOnce)
{
    PageWithToolbar page(-1, 0);
    page.setFooterVisible(true); // no footer yet: nothing happens
    EXPECT_EQ(page.footer(), nullptr);
    page.setFooterButtons(PageWithToolbar::Cancel | PageWithToolbar::Apply);
    CPanel *footer = page.footer();
    CButton *cancel = page.footerButton(PageWithToolbar::Cancel);
    page.setFooterButtons(PageWithToolbar::Reset);
    EXPECT_EQ(page.footer(), footer);
    EXPECT_EQ(page.footerButton(PageWithToolbar::Cancel), cancel);
    EXPECT_EQ(page.footerButton(PageWithToolbar::Reset), nullptr);
    EXPECT_EQ(page.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).size(), 3)
        << "toolbar, content and one footer";
    // The lookup has to match a button's value exactly. In -1 all bits are set, so testing bits
    // instead would find the existing Cancel button.
    for (const int other : {int(PageWithToolbar::NoButton), 3, 8, -1})
        EXPECT_EQ(page.footerButton(other), nullptr) << other;
}

TEST(PageWithToolbar, HidingTheFooterGivesItsRoomToTheContent)
{
    PageWithToolbar page(-1, 0);
    page.setFooterButtons(PageWithToolbar::Apply);
    // A footer as high as its button, which the content does not take from it.
    page.footerButton(PageWithToolbar::Apply)->setText(QStringLiteral("Готово"));
    layOut(page);
    // Taken after layOut(), so it is a settled height that the last check can expect back exactly.
    const int withFooter = page.contentWidget()->height();
    EXPECT_GE(page.footer()->height(), page.footerButton(PageWithToolbar::Apply)->sizeHint().height());
    page.setFooterVisible(false);
    // Hiding the footer merely marks the layout as outdated; activating it applies the new heights
    // now instead of at a later event.
    page.layout()->activate();
    EXPECT_FALSE(page.footer()->isVisible());
    EXPECT_GT(page.contentWidget()->height(), withFooter);
    page.setFooterVisible(true);
    page.layout()->activate();
    EXPECT_EQ(page.contentWidget()->height(), withFooter);
}

// Without the WithTitle flag there is no title label. setTitle() has to cope with that and must
// not create one on demand.
TEST(PageWithToolbar, ToolbarWithoutTitleIgnoresTitles)
{
    PageWithToolbar page(-1, 0);
    EXPECT_EQ(page.toolbar()->titleLabel(), nullptr);
    page.toolbar()->setTitle(QStringLiteral("Проекты"));
    EXPECT_TRUE(page.toolbar()->findChildren<CWidgetText *>().isEmpty());
}

TEST(PageWithToolbar, ContentDeletedByAPageIsForgotten)
{
    PageWithToolbar page(-1, 0);
    ASSERT_NE(page.contentLayout(), nullptr);
    // Deletes the widget behind the page's back. Its layout dies with it, so both getters have to
    // give null instead of dangling pointers, and the page itself must still be destroyed without
    // trouble at the end of the test.
    delete page.contentWidget();
    EXPECT_EQ(page.contentWidget(), nullptr);
    EXPECT_EQ(page.contentLayout(), nullptr);
}

// Gives the test below the theme set-up of ThemeTest, which the plain TEST cases above run
// without.
class ThemedPageWithToolbar : public themetest::ThemeTest
{
};

// The media library's page (kind 1029) under the editor's theme: the toolbar row at the theme's height
// and colour over the page's own colour.
TEST_F(ThemedPageWithToolbar, MediaLibraryPageTakesTheThemeLook)
{
    PageWithToolbar page(1029, PageToolbar::WithTitle);
    page.toolbar()->setTitle(QStringLiteral("Медиатека"));
    layOut(page);
    const Cpalette *palette = Cpalette::current();
    EXPECT_EQ(page.toolbar()->height(), palette->metric(1021));
    const QImage image = themetest::picture(page, themetest::kBackdrop);
    // A row 20 px below the toolbar, so the second sample shows the page's colour and the one at y
    // = 4 the toolbar's.
    const int belowToolbar = page.toolbar()->height() + 20;
    EXPECT_TRUE(themetest::nearColor(themetest::pixelAt(image, 300, 4), palette->color(2)))
        << themetest::pixelAt(image, 300, 4).name().toStdString();
    EXPECT_TRUE(themetest::nearColor(themetest::pixelAt(image, 300, belowToolbar), palette->color(1014)))
        << themetest::pixelAt(image, 300, belowToolbar).name().toStdString();
}
