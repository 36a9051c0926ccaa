// The player on a whole screen, on a real X server (the xvfb job runs these; elsewhere they skip):
// the picture and the toolbar are borrowed and given back, the main window keeps its size, the
// toolbar hides after the mouse rests, and the keys leave full screen or toggle playback.

#include "pages/fullscreencontainer.h"
#include "pages/rendercontainer.h"
#include "tests/pages/playertesting.h"
#include "uilib/anim/canimateionprop.h"
#include "uilib/cicon.h"
#include "uilib/widgets/cbutton.h"
#include "uilib/widgets/cpanel.h"
#include "widgets/popupoverlay.h"
#include "widgets/timeslider.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopWidget>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class FullscreenPlayer : public playertest::PlayerTest
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            FAIL() << "needs a real X server: the xvfb job runs it";
        PlayerTest::SetUp();
        project = std::make_unique<playertest::ThreeClipProject>(folder.path());
        ASSERT_TRUE(project->valid);
        makePlayer();
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(player.get());
        window->resize(900, 600);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        player->rebind(&project->doc);
        QCursor::setPos(window->mapToGlobal(QPoint(10, 10)));
    }
    void TearDown() override
    {
        if (window) {
            window->layout()->removeWidget(player.get());
            player->setParent(nullptr);
        }
        player.reset();
        window.reset();
        PlayerTest::TearDown();
    }

    QBoxLayout *playerLayout() const { return qobject_cast<QBoxLayout *>(player->layout()); }

    void enter()
    {
        player->toggleFullscreen();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(player->fullscreenContainer()));
    }

    static void fireHideTimer(FullscreenContainer *container)
    {
        QMetaObject::invokeMethod(container->hideTimer(), "timeout");
    }

    bool toolbarShowing() const
    {
        CPanel *toolbar = player->toolbar();
        return !toolbar->visibilityAnimator() || toolbar->visibilityAnimator()->pos() == CAnimateionProp::End;
    }

    std::unique_ptr<QWidget> window;
};

TEST_F(FullscreenPlayer, BorrowsThePictureAndToolbarAndGivesThemBackAsTheyWere)
{
    RenderContainer *render = player->renderContainer();
    CPanel *toolbar = player->toolbar();
    const QSize windowSize = window->size();
    const QMargins renderMargins = render->contentsMargins();
    const QMargins toolbarMargins = toolbar->layout()->contentsMargins();
    const CStateColors borders = toolbar->borderColors();
    const QSize placeholderSize(render->width(), render->height() + toolbar->height());
    QSignalSpy toggled(player.get(), &Player::fullscreenToggled);

    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    EXPECT_EQ(toggled.count(), 1);
    EXPECT_EQ(render->parentWidget(), container);
    EXPECT_EQ(toolbar->parentWidget(), container);
    EXPECT_EQ(container->geometry(), QApplication::desktop()->screenGeometry(player.get()));
    EXPECT_EQ(render->geometry(), QRect(QPoint(0, 0), container->size()));
    EXPECT_EQ(toolbar->geometry(), QRect(0, container->height() - 48, container->width(), 48));
    EXPECT_EQ(render->contentsMargins(), QMargins());
    EXPECT_EQ(toolbar->layout()->contentsMargins(), QMargins(0, 8, 0, 8));
    ASSERT_NE(container->placeholder(), nullptr);
    EXPECT_EQ(playerLayout()->indexOf(container->placeholder()), 0);
    EXPECT_EQ(container->placeholder()->size(), placeholderSize);
    EXPECT_EQ(player->fullscreenButton()->icon()->name(), QStringLiteral(":/svg/fullscreen-off.svg"));
    EXPECT_EQ(container->hintOverlay()->text(), QStringLiteral("Нажмите ESC для выхода из полноэкранного режима"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), windowSize);

    QTest::keyClick(container, Qt::Key_Escape);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
    EXPECT_FALSE(container->isVisible());
    EXPECT_EQ(playerLayout()->count(), 2);
    EXPECT_EQ(playerLayout()->itemAt(0)->widget(), render);
    EXPECT_EQ(playerLayout()->itemAt(1)->widget(), toolbar);
    EXPECT_EQ(container->placeholder(), nullptr);
    EXPECT_EQ(render->contentsMargins(), renderMargins);
    EXPECT_EQ(toolbar->layout()->contentsMargins(), toolbarMargins);
    EXPECT_EQ(toolbar->borderColors(), borders);
    EXPECT_EQ(player->fullscreenButton()->icon()->name(), QStringLiteral(":/svg/fullscreen.svg"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->size(), windowSize);
}

TEST_F(FullscreenPlayer, KeysLeaveOrToggleAndAreIgnoredWhileAButtonIsHeld)
{
    struct KeyCase
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const KeyCase leaving[] = {{Qt::Key_Escape, Qt::NoModifier},
                               {Qt::Key_Enter, Qt::KeypadModifier},
                               {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier},
                               {Qt::Key_Return, Qt::ControlModifier},
                               {Qt::Key_Return, Qt::AltModifier}};
    for (const KeyCase &key : leaving) {
        enter();
        FullscreenContainer *container = player->fullscreenContainer();
        QTest::keyClick(container, key.key, key.modifiers);
        EXPECT_FALSE(container->isVisible()) << key.key << " " << int(key.modifiers);
    }

    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    QTest::keyClick(container, Qt::Key_Space);
    EXPECT_EQ(player->state(), Player::Playing);
    QTest::keyClick(container, Qt::Key_Space);
    EXPECT_EQ(player->state(), Player::Paused);
    QTest::keyClick(container, Qt::Key_Return);
    EXPECT_TRUE(container->isVisible()) << "Return alone does not leave";

    const QPoint centre = container->rect().center();
    QTest::mousePress(container->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    ASSERT_EQ(QApplication::mouseButtons(), Qt::LeftButton);
    QTest::keyClick(container, Qt::Key_Escape);
    QTest::keyClick(container, Qt::Key_Space);
    EXPECT_TRUE(container->isVisible());
    EXPECT_EQ(player->state(), Player::Paused);
    QTest::mouseRelease(container->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::keyClick(container, Qt::Key_Escape);
    EXPECT_FALSE(container->isVisible());
}

TEST_F(FullscreenPlayer, TheToolbarHidesWhenTheMouseRestsUnlessTheUserWorksWithIt)
{
    enter();
    FullscreenContainer *container = player->fullscreenContainer();
    QTimer *hide = container->hideTimer();
    EXPECT_TRUE(hide->isActive());
    EXPECT_EQ(hide->interval(), 2500);
    QCursor::setPos(container->mapToGlobal(QPoint(container->width() / 2, 50)));

    // Over the toolbar: it stays, and the timer tries again.
    QCursor::setPos(player->toolbar()->mapToGlobal(player->toolbar()->rect().center()));
    hide->stop();
    fireHideTimer(container);
    EXPECT_TRUE(toolbarShowing());
    EXPECT_TRUE(hide->isActive());

    // A trim being edited keeps it too.
    QCursor::setPos(container->mapToGlobal(QPoint(container->width() / 2, 50)));
    player->slider()->setTrimEnabled(true);
    hide->stop();
    fireHideTimer(container);
    EXPECT_TRUE(toolbarShowing());
    EXPECT_TRUE(hide->isActive());
    player->slider()->setTrimEnabled(false);

    // Resting elsewhere: it hides.
    hide->stop();
    fireHideTimer(container);
    EXPECT_FALSE(toolbarShowing());
    EXPECT_FALSE(hide->isActive());

    // The next movement shows it and starts the count again.
    QTest::mouseMove(container->windowHandle(), QPoint(container->width() / 2, 80));
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbarShowing());
    EXPECT_TRUE(hide->isActive());
    player->toggleFullscreen();
}

} // namespace
