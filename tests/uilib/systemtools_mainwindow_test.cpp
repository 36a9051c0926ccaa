// The main window made by the system tools and the signals of its first appearance, and the hover
// correction fed by the application with the mouse moves of its windows.
#include "tests/uilib/windows_fixture.h"
#include "uilib/app/hoverleaveworkaround.h"
#include "uilib/capplicaiton.h"
#include "uilib/csystemtools.h"
#include "uilib/windows/cwindow.h"

#include <QApplication>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// Tools whose main window is a plain library window; counts the windows it was asked for.
class WindowTools : public CSystemTools
{
public:
    int made = 0;

protected:
    CWindow *createMainWindow() override
    {
        ++made;
        auto *window = new CWindow(CWindow::Movable, nullptr, CWindow::Default, true);
        window->resize(320, 200);
        return window;
    }
};

CApplicaiton *app()
{
    return qobject_cast<CApplicaiton *>(QCoreApplication::instance());
}

// Turns the event loop until the queued first-show handler has run.
void letQueuedCallsRun()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
}

} // namespace

using SystemToolsMainWindow = WindowsTest;

TEST_F(SystemToolsMainWindow, IsMadeOnceAndAnnounced)
{
    WindowTools tools;
    QSignalSpy created(&tools, &CSystemTools::mainWindowCreated);
    tools.ensureMainWindow();
    tools.ensureMainWindow();
    EXPECT_EQ(tools.made, 1);
    ASSERT_EQ(created.count(), 1) << "a second call is silent";
    ASSERT_NE(tools.mainWindow(), nullptr);
    EXPECT_EQ(created.at(0).at(0).value<CWindow *>(), tools.mainWindow());

    CSystemTools plain;
    QSignalSpy none(&plain, &CSystemTools::mainWindowCreated);
    plain.ensureMainWindow();
    ASSERT_EQ(none.count(), 1) << "the library has no main window, and says so";
    EXPECT_EQ(none.at(0).at(0).value<CWindow *>(), nullptr);
}

TEST_F(SystemToolsMainWindow, FirstShowSignalsComeOncePerRunAndFirstEverOnlyOnce)
{
    ASSERT_TRUE(settings()->showFirstStartWizard());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        WindowTools tools;
        QSignalSpy ever(&tools, &CSystemTools::mainWindowShowedFirstTimeEver);
        QSignalSpy session(&tools, &CSystemTools::mainWindowShowedFirstTimeInCurrentSession);
        tools.ensureMainWindow();
        tools.mainWindow()->show();
        EXPECT_EQ(session.count(), 0) << "the handler runs queued after the show";
        letQueuedCallsRun();
        tools.mainWindow()->hide();
        tools.mainWindow()->show();
        letQueuedCallsRun();
        EXPECT_EQ(session.count(), 1);
        EXPECT_EQ(ever.count(), run == 0 ? 1 : 0);
        EXPECT_FALSE(settings()->showFirstStartWizard());
    }
}

TEST_F(SystemToolsMainWindow, ASecondStartBringsTheWindowBack)
{
    WindowTools tools;
    tools.ensureMainWindow();
    QWidget *window = tools.mainWindow();
    ASSERT_FALSE(window->isVisible());
    emit app()->messageReceived(QStringLiteral("--second"));
    EXPECT_TRUE(window->isVisible());
}

TEST_F(SystemToolsMainWindow, GoesWithItsTools)
{
    QPointer<QWidget> window;
    {
        WindowTools tools;
        tools.ensureMainWindow();
        window = tools.mainWindow();
        ASSERT_FALSE(window.isNull());
    }
    EXPECT_TRUE(window.isNull());
}

namespace {

// A child that counts the Enter and Leave events it receives.
class HoverProbe : public QWidget
{
public:
    using QWidget::QWidget;
    int enters = 0;
    int leaves = 0;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Enter)
            ++enters;
        else if (event->type() == QEvent::Leave)
            ++leaves;
        return QWidget::event(event);
    }
};

// A window with two probes side by side, under the offscreen platform's cursor.
class HoverWindow
{
public:
    HoverWindow()
    {
        window.setGeometry(100, 100, 200, 100);
        left = new HoverProbe(&window);
        left->setGeometry(0, 0, 100, 100);
        right = new HoverProbe(&window);
        right->setGeometry(100, 0, 100, 100);
        window.show();
        QCoreApplication::processEvents();
    }
    // The platform turns the cursor move into a mouse move of the window under it.
    void moveTo(const QPoint &local)
    {
        QCursor::setPos(window.mapToGlobal(local));
        QCoreApplication::processEvents();
    }

    QWidget window;
    HoverProbe *left = nullptr;
    HoverProbe *right = nullptr;
};

// Turns the event loop until done answers true, for at most a generous bound.
bool waitFor(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

HoverLeaveWorkaround *hoverOf(CSystemTools &tools)
{
    return tools.findChild<HoverLeaveWorkaround *>();
}

} // namespace

TEST(HoverCorrection, RestoresTheHoverQtLost)
{
    HoverWindow view;
    HoverLeaveWorkaround *hover = hoverOf(CSystemTools::instance());
    ASSERT_NE(hover, nullptr);
    view.moveTo(QPoint(20, 30));
    ASSERT_TRUE(view.left->testAttribute(Qt::WA_UnderMouse));
    EXPECT_EQ(CSystemTools::instance().widgetUnderCursor(), view.left);
    EXPECT_EQ(hover->trackedWidget(), view.left);

    // Qt forgets the state while the pointer rests on the widget; the next move gives it back.
    view.left->setAttribute(Qt::WA_UnderMouse, false);
    const int entersBefore = view.left->enters;
    view.moveTo(QPoint(21, 30));
    EXPECT_TRUE(view.left->testAttribute(Qt::WA_UnderMouse));
    EXPECT_EQ(view.left->enters, entersBefore + 1);

    view.moveTo(QPoint(150, 30));
    EXPECT_FALSE(view.left->testAttribute(Qt::WA_UnderMouse));
    EXPECT_TRUE(view.right->testAttribute(Qt::WA_UnderMouse));
    EXPECT_EQ(hover->trackedWidget(), view.right);
}

TEST(HoverCorrection, ALeaveWhileThePointerStaysIsUndone)
{
    HoverWindow view;
    HoverLeaveWorkaround *hover = hoverOf(CSystemTools::instance());
    ASSERT_NE(hover, nullptr);
    view.moveTo(QPoint(150, 40));
    ASSERT_EQ(hover->trackedWidget(), view.right);

    // A Leave that the pointer did not make (the pointer is still over the widget).
    view.right->setAttribute(Qt::WA_UnderMouse, false);
    const int entersBefore = view.right->enters;
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(view.right, &leave);
    ASSERT_TRUE(waitFor([&] { return view.right->testAttribute(Qt::WA_UnderMouse); }));
    EXPECT_EQ(view.right->enters, entersBefore + 1);

    // Hidden, it is forgotten and loses the state.
    view.right->hide();
    EXPECT_FALSE(view.right->testAttribute(Qt::WA_UnderMouse));
    EXPECT_EQ(hover->trackedWidget(), nullptr);
}
