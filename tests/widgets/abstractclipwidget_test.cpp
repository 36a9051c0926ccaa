// The clip tile base as a user drives it with the mouse: which signals a press, a second press, a
// double click and the close button give, in which order, and when the close button shows.

#include "tests/support/userclick.h"
#include "tests/widgets/themetesting.h"
#include "uilib/widgets/cbutton.h"
#include "widgets/abstractclipwidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>

using namespace themetest;

namespace cliptiletest {

// A tile as the pages make them: a kind, the theme read, a size.
class Tile : public AbstractClipWidget
{
public:
    // The kind defaults to a picture tile; the audio case passes its own to get the other close
    // button.
    explicit Tile(QWidget *parent, int kind = PictureTile)
        : AbstractClipWidget(parent)
    {
        setTileKind(kind);
        updateStyle();
        retranslate();
    }
};

// The tile's signals in the order they came.
QStringList *record(AbstractClipWidget &tile)
{
    // The log belongs to the tile: destroyed frees it, late enough that signals sent while the
    // derived parts are torn down still find it. The pointer must not be used once the tile is
    // gone.
    auto *log = new QStringList;
    QObject::connect(&tile, &QObject::destroyed, [log] { delete log; });
    QObject::connect(&tile, &AbstractClipWidget::focused, [log] { *log << "focused"; });
    QObject::connect(&tile, &AbstractClipWidget::focusLost, [log] { *log << "focusLost"; });
    QObject::connect(&tile, &AbstractClipWidget::hovered, [log] { *log << "hovered"; });
    QObject::connect(&tile, &AbstractClipWidget::leaved, [log] { *log << "leaved"; });
    QObject::connect(&tile, &AbstractClipWidget::checkedChanged,
                     [log](bool checked) { *log << (checked ? "checkedChanged(true)" : "checkedChanged(false)"); });
    QObject::connect(&tile, &AbstractClipWidget::clicked, [log] { *log << "clicked"; });
    QObject::connect(&tile, &AbstractClipWidget::doubleClicked, [log] { *log << "doubleClicked"; });
    QObject::connect(&tile, &AbstractClipWidget::closeClicked, [log] { *log << "closeClicked"; });
    return log;
}

// Delivers one event to the widget's centre before returning, so its direct effects can be checked
// at once. As in Qt, button is the one that changed and buttons are those held afterwards: a left
// press carries LeftButton in both, the matching release has NoButton as its buttons.
void send(QWidget &widget, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPoint at(widget.width() / 2, widget.height() / 2);
    QMouseEvent event(type, at, widget.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

// A press goes through the application as a real one does: the widget under it takes the focus
// its policy allows first.
void press(QWidget &widget)
{
    QTest::mousePress(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget.width() / 2, widget.height() / 2));
}

void release(QWidget &widget)
{
    QTest::mouseRelease(&widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget.width() / 2, widget.height() / 2));
}

// Several passes, so that work queued by a handler in one pass gets its turn in a later one.
void turnEventLoop()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Puts a tile and a second focusable widget into one active window. The window has to be active
// because focus moves, and the signals that follow them, are part of what the cases compare.
class ClipTile : public ThemeTest
{
protected:
    void SetUp() override
    {
        ThemeTest::SetUp();
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 300);
        m_tile = new Tile(m_window.get());
        m_tile->setGeometry(20, 20, 160, 120);
        m_other = new QWidget(m_window.get());
        m_other->setFocusPolicy(Qt::StrongFocus);
        m_other->setGeometry(200, 20, 100, 100);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get(), 5000));
        // Attached last, so signals from building and showing the tile stay out of the log.
        m_log = record(*m_tile);
    }
    void TearDown() override
    {
        // Deletes the tile and its neighbour as children, and with the tile the log, so m_log
        // dangles from here on.
        m_window.reset();
        ThemeTest::TearDown();
    }

    std::string logged() const { return m_log->join(QStringLiteral(", ")).toStdString(); }

    std::unique_ptr<QWidget> m_window;
    Tile *m_tile = nullptr;
    QWidget *m_other = nullptr;
    QStringList *m_log = nullptr;
};

TEST_F(ClipTile, APressOnAnUncheckedTileChecksItClicksAndTakesTheFocus)
{
    press(*m_tile);
    // The tile's own answer to clicked, connected when it was made, gives it the focus before later
    // receivers of clicked hear of it.
    EXPECT_EQ(logged(), "checkedChanged(true), focused, clicked");
    release(*m_tile);
    EXPECT_TRUE(m_tile->isChecked());
    EXPECT_TRUE(m_tile->hasFocus());
    EXPECT_EQ(m_tile->focusPolicy(), Qt::StrongFocus);
}

TEST_F(ClipTile, APressThatOnlyBringsTheFocusToACheckedTileClicksNothing)
{
    // Checking gives the tile the StrongFocus policy, so the application can focus it before the
    // tile handles the press. That press is used up by the focus change.
    m_tile->setChecked(true);
    m_other->setFocus();
    // Drops the checkedChanged(true) that the preparation caused.
    m_log->clear();
    press(*m_tile);
    release(*m_tile);
    EXPECT_EQ(logged(), "focused");
    // The focus is already here, so this press counts as a click.
    press(*m_tile);
    EXPECT_EQ(logged(), "focused, clicked");
    release(*m_tile);
}

TEST_F(ClipTile, OtherButtonsAndDisabledTilesAreNotClicked)
{
    send(*m_tile, QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    // The left button goes down while the right one is held: button alone would look like an
    // ordinary click, only buttons tells them apart.
    send(*m_tile, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton | Qt::RightButton);
    m_tile->setEnabled(false);
    send(*m_tile, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(m_log->isEmpty()) << m_log->join(", ").toStdString();
    EXPECT_FALSE(m_tile->isChecked());
}

TEST_F(ClipTile, ADoubleClickIsAnnouncedOnceAfterTheSecondRelease)
{
    // Checked and focused beforehand, so the first press clicks instead of only bringing the
    // focus.
    m_tile->setChecked(true);
    m_tile->setFocus();
    m_log->clear();
    // The order the window system delivers a double click in.
    send(*m_tile, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    send(*m_tile, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    // Takes the place of the second press and adds no second clicked to the log.
    send(*m_tile, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(logged(), "clicked");
    send(*m_tile, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(logged(), "clicked") << "not from inside the release";
    turnEventLoop();
    EXPECT_EQ(logged(), "clicked, doubleClicked");
    // A further release without a double click before it must not announce again: the pending
    // state is used up by the first.
    send(*m_tile, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    turnEventLoop();
    EXPECT_EQ(m_log->count("doubleClicked"), 1);
}

TEST_F(ClipTile, TheCloseButtonShowsOnHoverAndClicksTheTileBeforeClosingIt)
{
    ASSERT_TRUE(m_tile->hasCloseButton());
    auto *button = m_tile->findChild<CButton *>();
    ASSERT_TRUE(button);
    // 25 x 25 at the top right inside the theme's 5-pixel margins of a 160 x 120 tile.
    EXPECT_EQ(m_tile->closeButtonRect(), QRect(130, 5, 25, 25));
    // The left edge is 160 - 5 - 25 = 130, and the top is the margin of 5. The real button has to
    // agree with the rectangle the tile reports.
    EXPECT_EQ(button->geometry(), QRect(130, 5, 25, 25));
    EXPECT_FALSE(m_tile->isCloseButtonVisible());

    // Sent by hand, so hovering does not depend on where the pointer really is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(m_tile, &enter);
    EXPECT_TRUE(m_tile->isCloseButtonVisible());
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(logged(), "hovered");

    kvtest::userClick(button);
    EXPECT_EQ(logged(), "hovered") << "buttons answer on the next turn of the event loop";
    turnEventLoop();
    // The tile's usual answer to clicked brings the focus before the log hears of the click, and
    // closeClicked comes last. There is no checkedChanged, although the tile was unchecked:
    // closing does not check it.
    EXPECT_EQ(logged(), "hovered, focused, clicked, closeClicked");

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_tile, &leave);
    EXPECT_FALSE(m_tile->isCloseButtonVisible());
    EXPECT_EQ(m_log->last(), QStringLiteral("leaved"));
}

TEST_F(ClipTile, ATileWithNoRoomInsideItsMarginsNeverShowsTheCloseButton)
{
    // Margins of 5 on both sides leave 10 - 5 - 5 = 0 pixels for the button.
    m_tile->resize(10, 10);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(m_tile, &enter);
    EXPECT_FALSE(m_tile->isCloseButtonVisible());
    EXPECT_FALSE(m_tile->findChild<CButton *>()->isVisible());
    // Grown again under the pointer, it shows.
    m_tile->resize(60, 60);
    // No second Enter was sent: the tile still counts as hovered, and the resize alone brings the
    // button back. Now 60 - 5 - 5 = 50 pixels are free, enough for its 25.
    EXPECT_TRUE(m_tile->isCloseButtonVisible());
}

TEST_F(ClipTile, BecomingDisabledUnderThePointerLeavesTheTile)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(m_tile, &enter);
    // No Leave event is sent here; the tile itself has to end the hover when it is disabled, or
    // the close button would stay up.
    m_tile->setEnabled(false);
    EXPECT_EQ(logged(), "hovered, leaved");
    EXPECT_FALSE(m_tile->isCloseButtonVisible());
    // A disabled tile does not take the pointer.
    QApplication::sendEvent(m_tile, &enter);
    EXPECT_EQ(m_log->count("hovered"), 1);
}

TEST_F(ClipTile, CheckingSilentlyChangesTheStateAndTheFocusPolicyWithoutASignal)
{
    m_tile->setCheckedSilently(true);
    EXPECT_TRUE(m_tile->isChecked());
    EXPECT_EQ(m_tile->focusPolicy(), Qt::StrongFocus);
    // The state is already true, so this is no change and gives no signal; the next call does
    // change it and is announced.
    m_tile->setChecked(true);
    EXPECT_TRUE(m_log->isEmpty());
    m_tile->setChecked(false);
    EXPECT_EQ(logged(), "checkedChanged(false)");
    EXPECT_EQ(m_tile->focusPolicy(), Qt::NoFocus);
}

TEST_F(ClipTile, AudioTilesTakeTheSmallCloseButton)
{
    // Lives on the stack with m_window as parent. It is destroyed at the end of the case and
    // leaves the parent's children then, before TearDown deletes the window, so it is not deleted
    // twice.
    Tile audio(m_window.get(), AbstractClipWidget::AudioTile);
    auto *button = audio.findChild<CButton *>();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->styleType(), 1038);
    // The fixture's picture tile serves as the counterpart, showing that the style depends on the
    // kind.
    EXPECT_EQ(m_tile->findChild<CButton *>()->styleType(), 1037);
}

} // namespace cliptiletest
