#include "widgets/splashscreen.h"

#include "uilib/app/cstartscreen.h"
#include "uilib/capplicaiton.h"
#include "widgets/splashprogressbar.h"

#include <QVBoxLayout>

namespace {

constexpr int BarMargin = 28;
constexpr int SplashTickMs = 16;

} // namespace

CStartScreen *showSplashScreen(int minimumDisplayMs, bool finishOnMainWindow)
{
    auto *application = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    if (!application)
        return nullptr;
    // No loading line (transparent); the version in black, 50 px from the left, 104 px above the bottom.
    // The screen ticks once a frame: a zero tick would repaint it back to back and take a whole core
    // from the start-up it is shown for, while the sweep animates on its own timer anyway.
    CStartScreen *splash = application->showStartScreen(
        QStringLiteral(":/splash.svg"), minimumDisplayMs, SplashTickMs, 0, 0, QStringLiteral("Segoe UI Semibold"), 28,
        finishOnMainWindow, QPoint(0, 0), QPoint(50, 104), Qt::transparent, Qt::black, true);
    // Without a screen nothing is shown, so there is nothing to sweep: no bar is made.
    if (!splash)
        return nullptr;

    auto *column = new QVBoxLayout(splash);
    column->addStretch();
    column->setContentsMargins(BarMargin, 0, BarMargin, BarMargin);
    auto *bar = new SplashProgressBar(splash);
    bar->animation().start();
    QObject::connect(&bar->animation(), &QVariantAnimation::valueChanged, bar, [bar] { bar->update(); });
    column->addWidget(bar);
    return splash;
}
