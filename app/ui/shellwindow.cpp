#include "app/ui/shellwindow.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

ShellWindow::ShellWindow(QWidget *parent)
    : CWindow(Movable | Resizable | MinimizeButton | MaximizeButton | TitleBar, parent, Default, false,
              QStringLiteral("MainWindow"))
{
    setMinimumSize(800, 500);
    retranslateUi();
    // Where the user left it, else three quarters of the screen: a resizable window is never sized
    // from its (empty) content.
    restoreSavedGeometry();
}

void ShellWindow::retranslateUi()
{
    CWindow::retranslateUi();
    setTitle(QCoreApplication::applicationName());
    setWindowTitle(QCoreApplication::applicationName());
}

void ShellWindow::placeDefault()
{
    // Three quarters of the screen, centred: room for the pages without covering the desktop.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    QRect placed(0, 0, qMax(minimumWidth(), area.width() * 3 / 4), qMax(minimumHeight(), area.height() * 3 / 4));
    placed.moveCenter(area.center());
    setGeometry(placed);
}
