// The hand cursor of draggable widgets: open while the pointer rests on the widget, closed while the
// owner's drag runs, set on the window, and given back only by the filter that set it.
#include "widgets/handcursoreventfilter.h"

#include "storage/customcursor.h"
#include "uilib/csystemtools.h"

#include <QApplication>
#include <QHoverEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class HandCursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(300, 200);
        target = new QWidget(&window);
        target->setAttribute(Qt::WA_Hover);
        target->setGeometry(20, 20, 100, 40);
        window.show();
        QApplication::processEvents();
        // The cursor pictures are made once, at the main window's pixel ratio.
        if (!CSystemTools::instance().mainWindow())
            CSystemTools::instance().setMainWindow(&window);
        ASSERT_EQ(customCursor(OpenHandCursor).shape(), Qt::BitmapCursor);
    }

    // What Qt's enter and leave dispatch does for a pointer that comes or goes.
    void hover(bool entered)
    {
        target->setAttribute(Qt::WA_UnderMouse, entered);
        const QPoint at = entered ? QPoint(10, 10) : QPoint(-1, -1);
        QHoverEvent event(entered ? QEvent::HoverEnter : QEvent::HoverLeave, at, QPoint(-1, -1));
        QApplication::sendEvent(target, &event);
    }

    bool windowShows(CustomCursorId id) const
    {
        return window.cursor().shape() == Qt::BitmapCursor &&
               window.cursor().pixmap().cacheKey() == customCursor(id).pixmap().cacheKey();
    }
    bool windowShowsItsOwnArrow() const { return window.cursor().shape() == Qt::ArrowCursor; }

    QWidget window;
    QWidget *target = nullptr;
};

} // namespace

TEST_F(HandCursorTest, OpenOnHoverClosedWhileActiveAndGivenBackOnLeave)
{
    HandCursorEventFilter filter(target);
    EXPECT_TRUE(windowShowsItsOwnArrow());
    hover(true);
    EXPECT_TRUE(windowShows(OpenHandCursor));
    filter.setActive(true);
    EXPECT_TRUE(windowShows(ClosedHandCursor));
    filter.setActive(false);
    EXPECT_TRUE(windowShows(OpenHandCursor));
    hover(false);
    EXPECT_TRUE(windowShowsItsOwnArrow());
}

TEST_F(HandCursorTest, AFilterThatSetNothingLeavesTheWindowsCursorAlone)
{
    window.setCursor(Qt::IBeamCursor);
    auto *filter = new HandCursorEventFilter(target);
    Q_UNUSED(filter)
    hover(false);
    EXPECT_EQ(window.cursor().shape(), Qt::IBeamCursor);
}

// A drag that leaves the widget with the button held keeps its cursor until a later event.
TEST_F(HandCursorTest, LeavingWithAButtonHeldKeepsTheCursor)
{
    HandCursorEventFilter filter(target);
    hover(true);
    filter.setActive(true);
    filter.setActive(false);
    QTest::mousePress(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
    ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
    hover(false);
    EXPECT_TRUE(windowShows(OpenHandCursor));
    QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
    hover(false);
    EXPECT_TRUE(windowShowsItsOwnArrow());
}
