/*
 * Paints a splash picture with two lines of text and runs it from a single-shot timer that is
 * started again tick by tick. A tick advances the dots, repaints and checks the elapsed time. The
 * one that first finds the minimum time over closes the splash, or hands over to the main window
 * if that is wanted and there is one. If there is none yet, ticking goes on until finishOn() is
 * called.
 */
#include "uilib/app/cstartscreen.h"

#include "uilib/csystemtools.h"
#include "uilib/windows/cwindow.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cmath>

class CStartScreen::Private
{
public:
    QString loadingText;
    QColor loadingColor;
    QRect loadingRect;
    QString versionText;
    QColor versionColor;
    QRect versionRect;
    bool versionOnLeft = false;
    QTimer tickTimer;
    QElapsedTimer shownSince;
    int tickMs = 0;
    int minimumDisplayMs = 0;
    int dotsMin = 0;
    int dotsMax = 0;
    int dots = 0;
    bool finishOnMainWindow = false;
    bool minimumTimeReached = false;
};

namespace {

// Finds the screen whose available area holds the target's centre. When no screen does, the target
// itself is replaced by the primary screen's available area, or by a null rectangle without a
// primary screen, so callers must go on with the changed value.
QScreen *screenHolding(QRect &target, double &ratio)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().contains(target.center())) {
            ratio = screen->devicePixelRatio();
            return screen;
        }
    }
    QScreen *primary = QGuiApplication::primaryScreen();
    target = primary ? primary->availableGeometry() : QRect();
    ratio = primary ? primary->devicePixelRatio() : 1.0;
    return primary;
}

} // namespace

CStartScreen::CStartScreen(const QRect &target, const QPixmap &picture, const QString &version, int minimumDisplayMs,
                           int tickMs, int dotsMin, int dotsMax, bool finishOnMainWindow, QPoint loadingOffset,
                           QPoint versionOffset, const QColor &loadingColor, const QColor &versionColor,
                           bool versionOnLeft)
    : QSplashScreen(picture)
    , d(std::make_unique<Private>())
{
    QRect placed = target;
    double ratio = 1.0;
    screenHolding(placed, ratio);
    // The picture's size is in device pixels, the text layout in logical ones: 1200 x 600 at ratio
    // 2 gives an area of 600 x 300.
    const QRect area = QRectF(0, 0, picture.width() / ratio, picture.height() / ratio).toAlignedRect();

    d->loadingColor = loadingColor.isValid() ? loadingColor : QColor(Qt::white);
    // A zero offset selects the default: in a 600 x 300 area the text then starts 105 from the
    // left and rests 46 above the bottom.
    const QPoint loading = loadingOffset.isNull() ? QPoint(105, 46) : loadingOffset;
    d->loadingRect = area.adjusted(loading.x(), 0, 0, -loading.y());

    d->versionText = QStringLiteral("v%1").arg(version);
    d->versionColor = versionColor.isValid() ? versionColor : QColor(Qt::white);
    d->versionOnLeft = versionOnLeft;
    d->versionRect = area;
    if (versionOffset.isNull()) {
        d->versionRect.adjust(0, 0, -20, -20);
    } else {
        d->versionRect.setBottom(area.bottom() - versionOffset.y());
        if (versionOnLeft)
            d->versionRect.setLeft(area.left() + versionOffset.x());
        else
            d->versionRect.setRight(area.right() - versionOffset.x());
    }

    d->tickMs = tickMs;
    d->minimumDisplayMs = minimumDisplayMs;
    d->dotsMin = dotsMin;
    d->dotsMax = dotsMax;
    d->dots = dotsMin;
    d->finishOnMainWindow = finishOnMainWindow;
    d->loadingText = QStringLiteral("Loading");
    d->shownSince.start();
    d->tickTimer.setSingleShot(true);
    connect(&d->tickTimer, &QTimer::timeout, this, &CStartScreen::tick, Qt::DirectConnection);
    d->tickTimer.start(0);

    setAttribute(Qt::WA_DeleteOnClose);
    if (placed.isValid()) {
        QRect frame = geometry();
        frame.moveCenter(placed.center());
        setGeometry(frame);
    }
}

CStartScreen::~CStartScreen() = default;

QString CStartScreen::loadingText() const
{
    return d->loadingText;
}

QRect CStartScreen::loadingRect() const
{
    return d->loadingRect;
}

QString CStartScreen::versionText() const
{
    return d->versionText;
}

QRect CStartScreen::versionRect() const
{
    return d->versionRect;
}

bool CStartScreen::isMinimumTimeReached() const
{
    return d->minimumTimeReached;
}

void CStartScreen::tick()
{
    // With a range of 1 to 3 the dots run 1, 2, 3, then 1 again.
    d->loadingText = QStringLiteral("Loading%1").arg(QString(d->dots, QLatin1Char('.')));
    if (++d->dots > d->dotsMax)
        d->dots = d->dotsMin;
    repaint();
    emit ticked();
    // Entered once only. With a minimum of 1000 ms and a tick every 300 ms it is about the fifth
    // tick, near 1200 ms, that gets in.
    if (d->shownSince.elapsed() >= d->minimumDisplayMs && !d->minimumTimeReached) {
        d->minimumTimeReached = true;
        if (!d->finishOnMainWindow) {
            d->tickTimer.stop();
            close();
            return;
        }
        if (QWidget *window = CSystemTools::instance().mainWindow()) {
            handOver(window);
            return;
        }
    }
    d->tickTimer.start(d->tickMs);
}

void CStartScreen::finishOn(QWidget *window)
{
    // An early call is dropped, not remembered; tick() looks up the main window itself when the
    // time is over.
    if (!d->minimumTimeReached)
        return;
    if (window) {
        handOver(window);
        return;
    }
    d->tickTimer.stop();
    close();
}

void CStartScreen::handOver(QWidget *window)
{
    // Stopped first, because finish() waits for the window to appear and a tick could otherwise
    // run in the meantime.
    d->tickTimer.stop();
    if (auto *libraryWindow = qobject_cast<CWindow *>(window)) {
        libraryWindow->showWithStrategy(CWindow::NoChange);
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
    finish(window);
}

void CStartScreen::drawContents(QPainter *painter)
{
    QSplashScreen::drawContents(painter);
    // A fully transparent colour hides the line; an invalid one was turned into white by the
    // constructor.
    if (d->loadingColor.alpha() > 0) {
        painter->setPen(d->loadingColor);
        painter->drawText(d->loadingRect, Qt::AlignLeft | Qt::AlignBottom, d->loadingText);
    }
    if (d->versionColor.alpha() > 0) {
        painter->setPen(d->versionColor);
        painter->drawText(d->versionRect, (d->versionOnLeft ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom,
                          d->versionText);
    }
}
