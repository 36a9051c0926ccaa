// The editor's main window under a real X server with a real window manager (scripts/test.sh runs
// these suites under xvfb-run): the default placement on a wide screen, read back with xwininfo
// where the window manager put it (MainWindowOnWideX11 runs on an X server of 1920x1080 of its own:
// tests/CMakeLists.txt starts it), and the shade over the whole window while one of the editor's own
// modal windows blocks it, read back from the screen's pixels.
#include "tests/app/mainwindowtesting.h"
#include "tests/support/processeventsuntil.h"
#include "tests/support/x11windowmanager.h"
#include "uilib/windows/cdialogmessage.h"
#include "widgets/dndvisualizer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

namespace {

using kvtest::processEventsUntil;

// Where the X server has the window, as xwininfo reads it: its place on the root window and its size.
QRect xGeometry(quint64 window)
{
    QProcess xwininfo;
    xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    if (!xwininfo.waitForFinished(10000))
        return QRect();
    const QString text = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
    const auto field = [&text](const char *name) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(name)));
        const QRegularExpressionMatch match = line.match(text);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// What the window manager draws around a window (its frame: title bar and borders), as it announces
// it in _NET_FRAME_EXTENTS: left, right, top, bottom.
QMargins frameExtents(quint64 window)
{
    const QString text = kvtest::X11WindowManager::xprop(
        {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)")).match(text);
    if (!match.hasMatch())
        return QMargins();
    return QMargins(match.captured(1).toInt(), match.captured(3).toInt(), match.captured(2).toInt(),
                    match.captured(4).toInt());
}

// The screen's pixels of a rectangle in global coordinates, as the user sees them.
QImage screenPixels(const QRect &rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// How many of the sampled points of `after` are not `before` under the dim layer (black at alpha
// 128: each channel keeps 127/255 of itself), or not `before` itself when `dimmed` is false. Points
// inside `skip` (the modal window, in the images' coordinates) are left out.
int pointsOff(const QImage &before, const QImage &after, bool dimmed, const QRect &skip)
{
    int off = 0;
    for (int y = 0; y < before.height(); y += 7) {
        for (int x = 0; x < before.width(); x += 7) {
            if (skip.contains(x, y))
                continue;
            const QRgb was = before.pixel(x, y);
            const QRgb is = after.pixel(x, y);
            const auto near = [dimmed](int original, int shown) {
                const int expected = dimmed ? original * 127 / 255 : original;
                return qAbs(expected - shown) <= 2;
            };
            if (!near(qRed(was), qRed(is)) || !near(qGreen(was), qGreen(is)) || !near(qBlue(was), qBlue(is)))
                ++off;
        }
    }
    return off;
}

} // namespace

class MainWindowOnWideX11 : public apptest::MainWindowTest
{
};

// A first start: nothing saved, a screen wider than the theme's window width of 1400 pixels. The
// window is 1400 wide and 1400 / 1.618 (865) high, in the middle of the screen, not maximised.
TEST_F(MainWindowOnWideX11, AFirstStartOnAWideScreenIsTheThemesWidthAtTheGoldenRatioInTheMiddle)
{
    kvtest::X11WindowManager wm;
    ASSERT_TRUE(wm.failure().isEmpty()) << wm.failure().toStdString();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_GE(screen.width(), 1400) << "needs a screen wider than 1400 pixels (tests/CMakeLists.txt starts one)";
    ASSERT_GE(screen.height(), 900);

    forgetWindowGeometry();
    ui->ensureMainWindow();
    window = qobject_cast<MainWindow *>(ui->mainWindow());
    ASSERT_NE(window, nullptr);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const quint64 id = window->winId();
    const QSize expected(1400, 865);
    QRect placed;
    EXPECT_TRUE(processEventsUntil([&] {
        placed = xGeometry(id);
        return placed.size() == expected;
    })) << "xwininfo reads "
        << placed.width() << "x" << placed.height();
    // In the middle: as much room on either side, to the pixel.
    EXPECT_LE(qAbs(placed.left() - (screen.right() - placed.right())), 1) << placed.left();
    EXPECT_LE(qAbs(placed.top() - (screen.bottom() - placed.bottom())), 1) << placed.top();
    const QStringList state = kvtest::X11WindowManager::netWmState(id);
    EXPECT_FALSE(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")))
        << state.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));
}

class MainWindowOnX11 : public apptest::MainWindowTest
{
};

// One of the editor's own modal windows (a message box, which is not a QDialog) dims the whole main
// window until it closes; a QDialog leaves the window as it is (it brings its own look).
TEST_F(MainWindowOnX11, AModalWindowOfTheEditorShadesTheWholeWindowAndADialogDoesNot)
{
    kvtest::X11WindowManager wm;
    ASSERT_TRUE(wm.failure().isEmpty()) << wm.failure().toStdString();
    MainWindow *w = showWindow(QSize(1000, 640));
    w->move(0, 0);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 10000));
    // An empty project: nothing in the window moves, so what changes on the screen is the shade.
    QRect area;
    ASSERT_TRUE(processEventsUntil([&] {
        area = xGeometry(w->winId());
        return area.size() == QSize(1000, 640);
    }));
    // Painted once two looks in a row find the same pixels.
    QImage before = screenPixels(area);
    ASSERT_TRUE(processEventsUntil([&] {
        const QImage again = screenPixels(area);
        const bool same = again == before;
        before = again;
        return same;
    }));
    ASSERT_EQ(before.size(), area.size());

    struct Row
    {
        const char *name;
        bool shades;
    };
    for (const Row &row : {Row{"message box", true}, Row{"dialog", false}}) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QWidget> modal;
        if (row.shades) {
            auto *box = new CDialogMessage(w);
            box->setText(QStringLiteral("Удалить выбранные файлы?"));
            modal.reset(box);
        } else {
            auto *dialog = new QDialog(w);
            dialog->setWindowModality(Qt::WindowModal);
            modal.reset(dialog);
        }
        modal->resize(360, 160);
        modal->move(area.topLeft() + QPoint(40, 40));
        modal->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(modal.get()));
        ASSERT_EQ(QApplication::activeModalWidget(), modal.get());
        // The modal window with the frame the window manager gives it, and a little room for its shadow.
        const QRect covered = xGeometry(modal->winId())
                                  .marginsAdded(frameExtents(modal->winId()))
                                  .translated(-area.topLeft())
                                  .adjusted(-8, -8, 8, 8);

        QImage shown;
        const bool settled = processEventsUntil([&] {
            shown = screenPixels(area);
            return pointsOff(before, shown, row.shades, covered) == 0;
        });
        EXPECT_TRUE(settled) << pointsOff(before, shown, row.shades, covered) << " points are not as expected";
        EXPECT_EQ(DndVisualizer::instance()->isDropIndicatorVisible(), row.shades);

        modal->close();
        modal.reset();
        // The shade fades out, then goes.
        EXPECT_TRUE(processEventsUntil([&] {
            shown = screenPixels(area);
            return pointsOff(before, shown, false, QRect()) == 0 &&
                   !DndVisualizer::instance()->isDropIndicatorVisible();
        })) << "the window comes back as it was";
    }
}
