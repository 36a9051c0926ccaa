// The editor's modal windows under a real X server with a real window manager (openbox; scripts/test.sh
// runs this suite under xvfb-run): the pointer and the keys come through the X server's test input
// (xdotool), as a user's do. After a click on the main window's title bar, each modal window (the
// export dialog, the settings, the two package dialogs, a message box) is still above the main
// window in the window manager's stacking order and has the keyboard: Escape closes it, and the main
// window takes the mouse again. The same holds for windows run as the editor runs them (exec, their
// own event loop) after a click on the main window's body and after the window manager activates the
// main window (as a task bar does), and for a message box asked from inside a modal dialog.

#include "app/dialogs/exportdocumentdialog.h"
#include "app/dialogs/importdocumentdialog.h"
#include "app/dialogs/settingsdialog.h"
#include "app/export/exportdialog.h"
#include "app/export/exportdialoghost.h"
#include "tests/app/mainwindowtesting.h"
#include "tests/support/processeventsuntil.h"
#include "tests/support/x11windowmanager.h"
#include "uilib/widgets/cwidgeticon.h"
#include "uilib/windows/cdialogmessage.h"
#include "uilib/windows/ctitlebar.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <functional>

namespace {

using kvtest::processEventsUntil;

// The X server's test input: the pointer, its buttons and the keys as a user moves and presses them.
bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The client windows the window manager keeps, bottom to top (_NET_CLIENT_LIST_STACKING).
QList<quint64> stackingOrder()
{
    const QString text =
        kvtest::X11WindowManager::xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<quint64> windows;
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return windows;
    for (const QString &id : text.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        windows << id.trimmed().toULongLong(nullptr, 16);
    return windows;
}

// True when the window manager stacks `upper` above `lower`.
bool stackedAbove(quint64 upper, quint64 lower)
{
    const QList<quint64> order = stackingOrder();
    const int up = order.indexOf(upper);
    const int low = order.indexOf(lower);
    return up >= 0 && low >= 0 && up > low;
}

// The stacking order as the failure message shows it.
std::string describeStacking(quint64 dialog, quint64 main)
{
    QStringList ids;
    for (quint64 id : stackingOrder())
        ids << QString::number(id, 16);
    return QStringLiteral("stacking (bottom to top) %1; dialog %2, main window %3")
        .arg(ids.join(QLatin1Char(' ')), QString::number(dialog, 16), QString::number(main, 16))
        .toStdString();
}

// Counts the mouse presses that reach a window's widgets.
class PressCounter : public QObject
{
public:
    explicit PressCounter(QWidget *window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    ~PressCounter() override { qApp->removeEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window)
                ++presses;
        }
        return false;
    }

private:
    QWidget *m_window;
};

struct ModalCase
{
    const char *name;
    std::function<CDialog *(QWidget *parent)> make;
};

class ModalDialogsOnX11 : public apptest::MainWindowTest
{
protected:
    void SetUp() override
    {
        wm = std::make_unique<kvtest::X11WindowManager>();
        ASSERT_TRUE(wm->failure().isEmpty()) << wm->failure().toStdString();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            << "xdotool is missing (scripts/setup.sh installs it)";
        MainWindowTest::SetUp();
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        wm.reset();
    }

    // A click of the X server's pointer at a global point (logical pixels: the test input is in device
    // pixels).
    static bool clickAt(QWidget *widget, const QPoint &local)
    {
        const QPoint global = widget->mapToGlobal(local);
        const qreal ratio = widget->devicePixelRatioF();
        const int x = qRound(global.x() * ratio);
        const int y = qRound(global.y() * ratio);
        // A synchronous move waits for the pointer to move: from a pixel beside the point, it always does.
        return xdotool({QStringLiteral("mousemove"), QString::number(x + 1), QString::number(y)}) &&
               xdotool(
                   {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(x), QString::number(y)}) &&
               xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    std::unique_ptr<kvtest::X11WindowManager> wm;
};

TEST_F(ModalDialogsOnX11, AClickOnTheMainWindowLeavesEachModalWindowOnTopAndEscapeClosesIt)
{
    MainWindow *w = showWindow(QSize(1000, 640));
    w->move(0, 0);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 10000));
    ExportDialogHost exportHost;
    QTemporaryDir packages;
    ASSERT_TRUE(packages.isValid());
    const QString package = packages.filePath(QStringLiteral("trip.zep"));
    ASSERT_TRUE(apptest::writeAll(package, "not read here"));

    const ModalCase cases[] = {
        {"export dialog",
         [&](QWidget *parent) { return new ExportDialog(QStringLiteral("Поездка"), parent, &exportHost); }},
        {"settings", [](QWidget *parent) { return new SettingsDialog(parent, 0); }},
        {"package export", [](QWidget *parent) { return new ExportDocumentDialog(QStringLiteral("Поездка"), parent); }},
        {"package import", [&](QWidget *parent) { return new ImportDocumentDialog(package, parent); }},
        {"message box",
         [](QWidget *parent) {
             auto *box = new CDialogMessage(parent);
             box->setText(QStringLiteral("Удалить выбранные файлы?"));
             return box;
         }},
    };
    CTitleBar *bar = w->titleBar();
    ASSERT_NE(bar, nullptr);
    QWidget *icon = bar->iconWidget();
    ASSERT_NE(icon, nullptr);
    for (const ModalCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings dialog deletes itself once closed; the others are deleted here.
        QPointer<CDialog> dialog(c.make(w));
        dialog->showDialog(CWindow::CenteredOnParent);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.data()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data(), 10000));
        ASSERT_EQ(QApplication::activeModalWidget(), dialog.data());
        const quint64 dialogId = dialog->winId();
        const quint64 mainId = w->winId();
        ASSERT_TRUE(processEventsUntil([&] { return stackedAbove(dialogId, mainId); }))
            << describeStacking(dialogId, mainId);

        // The user clicks the main window's title bar, beside its icon: the window manager raises and
        // activates the main window, and the modal window must come back above it with the keyboard.
        ASSERT_TRUE(clickAt(icon, icon->rect().center()));
        EXPECT_TRUE(processEventsUntil([&] { return stackedAbove(dialogId, mainId) && dialog->isActiveWindow(); }))
            << "the modal window is " << (stackedAbove(dialogId, mainId) ? "above" : "below") << " the main window and "
            << (dialog->isActiveWindow() ? "active" : "not active");

        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        EXPECT_TRUE(processEventsUntil([&] { return !dialog || dialog->isHidden(); }))
            << "Escape closes the modal window";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        if (dialog && !dialog->isHidden())
            dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog.data();

        // The main window answers the mouse again.
        PressCounter counter(w);
        ASSERT_TRUE(clickAt(w, QPoint(w->width() / 2, w->height() / 2)));
        EXPECT_TRUE(processEventsUntil([&] { return counter.presses > 0; })) << "the main window takes the click";
        EXPECT_TRUE(processEventsUntil([&] { return w->isActiveWindow(); }));
    }
}

// What a modal window must do while the user reaches for the main window it blocks: come back above
// it with the keyboard. Answers why not, empty when it did.
std::string cameBackAbove(CDialog *dialog, QWidget *main)
{
    const quint64 dialogId = dialog->winId();
    const quint64 mainId = main->winId();
    if (processEventsUntil([&] { return stackedAbove(dialogId, mainId) && dialog->isActiveWindow(); }))
        return std::string();
    return std::string("the modal window is ") + (stackedAbove(dialogId, mainId) ? "above" : "below") +
           " the main window and " + (dialog->isActiveWindow() ? "active" : "not active") + "; " +
           describeStacking(dialogId, mainId);
}

// A point of the main window's body that the dialog does not cover (the left or right margin beside
// it, half way down), in the main window's coordinates.
QPoint uncoveredBodyPoint(QWidget *main, QWidget *dialog)
{
    const QRect covered(main->mapFromGlobal(dialog->frameGeometry().topLeft()), dialog->frameGeometry().size());
    const int y = main->height() / 2;
    const int left = covered.left() / 2;
    const int right = (covered.right() + main->width()) / 2;
    return covered.left() - left >= main->width() - right ? QPoint(left, y) : QPoint(right, y);
}

// Runs the dialog as the editor does (exec, with its own event loop) and the steps inside that run;
// the dialog is closed after them in any case, so that the run ends. Returns exec's result.
int execWithSteps(CDialog *dialog, const std::function<void()> &steps)
{
    QPointer<CDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard, steps] {
        steps();
        if (guard && guard->isVisible())
            guard->done(-1);
    });
    return dialog->exec(CWindow::CenteredOnParent);
}

TEST_F(ModalDialogsOnX11, ARunningModalWindowComesBackAfterAClickOnTheBodyAndAnActivationOfTheMainWindow)
{
    MainWindow *w = showWindow(QSize(1000, 640));
    w->move(0, 0);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 10000));
    ExportDialogHost exportHost;
    const QString mainId = QString::number(w->winId());

    const ModalCase cases[] = {
        {"export dialog",
         [&](QWidget *parent) { return new ExportDialog(QStringLiteral("Поездка"), parent, &exportHost); }},
        {"settings", [](QWidget *parent) { return new SettingsDialog(parent, 0); }},
        {"package export", [](QWidget *parent) { return new ExportDocumentDialog(QStringLiteral("Поездка"), parent); }},
        {"message box",
         [](QWidget *parent) {
             auto *box = new CDialogMessage(parent);
             box->setText(QStringLiteral("Удалить выбранные файлы?"));
             return box;
         }},
    };
    for (const ModalCase &c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<CDialog> dialog(c.make(w));
        bool escapeClosed = false;
        const int result = execWithSteps(dialog, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.data(), 10000));
            // A click on the main window's pages beside the dialog.
            const QPoint beside = uncoveredBodyPoint(w, dialog);
            ASSERT_FALSE(dialog->frameGeometry().contains(w->mapToGlobal(beside)));
            ASSERT_TRUE(clickAt(w, beside));
            EXPECT_EQ(cameBackAbove(dialog, w), "") << "after a click on the main window's body";
            // The window manager activates the main window, as a task bar or a window list does.
            ASSERT_TRUE(xdotool({QStringLiteral("windowactivate"), mainId}));
            EXPECT_EQ(cameBackAbove(dialog, w), "") << "after the main window was activated";
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            escapeClosed = processEventsUntil([&] { return !dialog || dialog->isHidden(); });
        });
        EXPECT_TRUE(escapeClosed) << "Escape closes the modal window";
        EXPECT_EQ(result, 0) << "and its run ends as cancelled";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete dialog.data();

        PressCounter counter(w);
        ASSERT_TRUE(clickAt(w, QPoint(w->width() / 2, w->height() / 2)));
        EXPECT_TRUE(processEventsUntil([&] { return counter.presses > 0; })) << "the main window takes the click";
        EXPECT_TRUE(processEventsUntil([&] { return w->isActiveWindow(); }));
    }
}

TEST_F(ModalDialogsOnX11, AMessageBoxAskedFromADialogStaysOnTopOfBothAndEachEscapeClosesOne)
{
    MainWindow *w = showWindow(QSize(1000, 640));
    w->move(0, 0);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 10000));
    CTitleBar *bar = w->titleBar();
    ASSERT_NE(bar, nullptr);
    QWidget *icon = bar->iconWidget();
    ASSERT_NE(icon, nullptr);

    QPointer<CDialog> settings(new SettingsDialog(w, 0));
    bool boxClosed = false;
    bool settingsBackOnTop = false;
    int boxResult = -2;
    const int settingsResult = execWithSteps(settings, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings.data(), 10000));
        QPointer<CDialogMessage> box(new CDialogMessage(settings));
        box->setText(QStringLiteral("Сбросить настройки?"));
        boxResult = execWithSteps(box, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(box.data(), 10000));
            ASSERT_TRUE(clickAt(icon, icon->rect().center()));
            EXPECT_EQ(cameBackAbove(box, w), "") << "the message box, over the main window";
            EXPECT_TRUE(stackedAbove(box->winId(), settings->winId())) << "and over the dialog that asked it";
            ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
            boxClosed = processEventsUntil([&] { return !box || box->isHidden(); });
        });
        delete box.data();
        // The dialog below has the keyboard again: the next Escape is its own.
        settingsBackOnTop = cameBackAbove(settings, w).empty();
        ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
        processEventsUntil([&] { return !settings || settings->isHidden(); });
    });
    EXPECT_TRUE(boxClosed) << "the first Escape closes the message box";
    EXPECT_EQ(boxResult, 0);
    EXPECT_TRUE(settingsBackOnTop) << "the dialog is above the main window with the keyboard again";
    EXPECT_EQ(settingsResult, 0) << "the second Escape closes the dialog";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete settings.data();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    PressCounter counter(w);
    ASSERT_TRUE(clickAt(w, QPoint(w->width() / 2, w->height() / 2)));
    EXPECT_TRUE(processEventsUntil([&] { return counter.presses > 0; })) << "the main window takes the click";
}

} // namespace
