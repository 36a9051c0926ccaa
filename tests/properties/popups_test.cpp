// What the four toolbar popups share: one popup of each kind for every button that opens it, owned
// by the main window, and the preview paused whenever the leading-silence, duration or motion popup
// opens (the crop presets leave it playing). Offscreen, under the editor's theme.
#include "properties/audiosilencepopup.h"
#include "properties/audiosilencepopupbutton.h"
#include "properties/croppopup.h"
#include "properties/croppopupbutton.h"
#include "properties/durationpopup.h"
#include "properties/durationpopupbutton.h"
#include "properties/motionpopup.h"
#include "properties/motionpopupbutton.h"

#include "tests/properties/popuptesting.h"

#include <functional>

namespace {

using namespace poptest;

struct PopupKind
{
    const char *name;
    std::function<CButton *()> makeButton;
    std::function<QWidget *()> popup;
    std::function<int(QWidget *)> countIn;
    int pausesPerOpening;
};

QList<PopupKind> popupKinds()
{
    return {
        {"leading silence", [] { return new AudioSilencePopupButton(1017, QStringLiteral(":/svg/duration.svg")); },
         [] { return AudioSilencePopup::instance(); },
         [](QWidget *window) { return window->findChildren<AudioSilencePopup *>().size(); }, 1},
        {"crop preset", [] { return new CropPopupButton; }, [] { return CropPopup::instance(); },
         [](QWidget *window) { return window->findChildren<CropPopup *>().size(); }, 0},
        {"duration", [] { return new DurationPopupButton(1017, ":/svg/duration.svg"); },
         [] { return DurationPopup::instance(); },
         [](QWidget *window) { return window->findChildren<DurationPopup *>().size(); }, 1},
        {"motion", [] { return new MotionPopupButton(1017, ":/svg/motion-toolbar-20.svg"); },
         [] { return MotionPopup::instance(); },
         [](QWidget *window) { return window->findChildren<MotionPopup *>().size(); }, 1},
    };
}

class ToolbarPopups : public PopupTest
{
};

TEST_F(ToolbarPopups, EachKindIsOnePopupOfTheMainWindowForEveryButton)
{
    for (const PopupKind &kind : popupKinds()) {
        SCOPED_TRACE(kind.name);
        CButton *first = place(kind.makeButton(), 100, 500);
        CButton *second = place(kind.makeButton(), 600, 500);
        click(first);
        QWidget *opened = QApplication::activePopupWidget();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened, kind.popup());
        opened->hide();
        settle();
        click(second);
        EXPECT_EQ(QApplication::activePopupWidget(), opened) << "the second button opens the same popup";
        EXPECT_EQ(kind.countIn(mainWindow.get()), 1);
        EXPECT_EQ(opened->parentWidget(), mainWindow.get());
        opened->hide();
        settle();
        EXPECT_FALSE(first->isChecked());
        EXPECT_FALSE(second->isChecked());
    }
}

TEST_F(ToolbarPopups, OpeningPausesThePlayerOnceEachTime)
{
    for (const PopupKind &kind : popupKinds()) {
        SCOPED_TRACE(kind.name);
        player.pauses = 0;
        CButton *button = place(kind.makeButton());
        for (int opening = 1; opening <= 2; ++opening) {
            click(button);
            ASSERT_TRUE(kind.popup()->isVisible());
            EXPECT_EQ(player.pauses, kind.pausesPerOpening * opening);
            kind.popup()->hide();
            settle();
        }
        delete button;
    }
}

TEST_F(ToolbarPopups, WithoutAShellNothingIsPausedAndNothingBreaks)
{
    IPlayerPause::setInstance(nullptr);
    for (const PopupKind &kind : popupKinds()) {
        SCOPED_TRACE(kind.name);
        CButton *button = place(kind.makeButton());
        click(button);
        EXPECT_TRUE(kind.popup()->isVisible());
        kind.popup()->hide();
        settle();
        delete button;
    }
    EXPECT_EQ(player.pauses, 0);
}

} // namespace

namespace {

// Where each popup stands against the button that opened it: the theme's offset is the gap between
// them (8 px for the silence and duration popups, 6 px for the crop presets); the silence popup
// stands centred below the button, the crop presets below it from its left edge, the duration popup
// centred above it.
TEST_F(ToolbarPopups, EachPopupStandsBesideItsButtonByTheThemesGap)
{
    struct Case
    {
        int kind;     // in popupKinds()
        bool below;   // else above
        bool centred; // else from the left edge
        int gap;
    };
    const Case cases[] = {{0, true, true, 8}, {1, true, false, 6}, {2, false, true, 8}};
    const QList<PopupKind> kinds = popupKinds();
    for (const Case &c : cases) {
        const PopupKind &kind = kinds[c.kind];
        SCOPED_TRACE(kind.name);
        CButton *button = place(kind.makeButton(), 300, c.below ? 100 : 450);
        click(button);
        QWidget *popup = kind.popup();
        ASSERT_TRUE(popup->isVisible());
        const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
        const QRect placed = popup->geometry();
        if (c.below)
            EXPECT_EQ(placed.top(), anchor.bottom() + 1 + c.gap);
        else
            EXPECT_EQ(placed.bottom(), anchor.top() - 1 - c.gap);
        if (c.centred)
            EXPECT_NEAR(placed.center().x(), anchor.center().x(), 1);
        else
            EXPECT_EQ(placed.left(), anchor.left());
        popup->hide();
        settle();
        delete button;
    }
}

} // namespace
