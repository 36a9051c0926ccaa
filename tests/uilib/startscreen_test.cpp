// The start screen: where it goes, what it draws, its dots and its minimum time.
#include "uilib/app/cstartscreen.h"
#include "uilib/capplicaiton.h"
#include "uilib/csettingsstorage.h"
#include "uilib/csystemtools.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One flat colour, so that any text drawn over the picture shows up as a difference between
// images.
QPixmap picture()
{
    QPixmap pixmap(320, 180);
    pixmap.fill(QColor(0x20, 0x40, 0x60));
    return pixmap;
}

// The caller gets a bare pointer. Tests in which the screen outlives the checks hold it in a
// unique_ptr; those in which it closes use a QPointer, because a finished screen deletes itself
// and a second delete would follow.
CStartScreen *makeScreen(const QRect &target, int minimumMs, bool finishOnMainWindow, const QColor &loading = QColor(),
                         const QColor &version = QColor())
{
    return new CStartScreen(target, picture(), QStringLiteral("1.2.3"), minimumMs, 1, 0, 3, finishOnMainWindow,
                            QPoint(), QPoint(), loading, version, false);
}

} // namespace

TEST(StartScreen, StoredScreenOutsideTheListFallsBackToThePrimary)
{
    auto *app = qobject_cast<CApplicaiton *>(QCoreApplication::instance());
    QTemporaryDir dir;
    CSettingsStorage settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    app->setSettings(&settings);
    // Stored numbers count from 0, so the number of screens plus one lies outside the list however
    // many screens there are.
    settings.setLastScreen(int(QGuiApplication::screens().size()) + 1);
    EXPECT_EQ(app->lastScreen(), QGuiApplication::primaryScreen());
    settings.setLastScreen(0);
    EXPECT_EQ(app->lastScreen(), QGuiApplication::screens().first());

    QPointer<CStartScreen> shown = app->showStartScreen(QString(), 0, 10, 0, 3, QStringLiteral("Tahoma"), 14, false,
                                                        QPoint(), QPoint(), Qt::white, Qt::white, false);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(app->startScreen(), shown.data());
    EXPECT_EQ(shown->font().pixelSize(), 14);
    delete shown.data();
    // The settings object is local to the test, so the application has to let go of it before it
    // is destroyed.
    app->setSettings(nullptr);
}

TEST(StartScreen, TargetOnNoScreenCentresOnThePrimaryScreen)
{
    // The minimum time of 60 seconds keeps the screen from closing by itself while the test looks
    // at it.
    std::unique_ptr<CStartScreen> splash(makeScreen(QRect(-100000, -100000, 50, 50), 60000, false));
    EXPECT_EQ(splash->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

TEST(StartScreen, TextPlacesAndVersion)
{
    std::unique_ptr<CStartScreen> splash(makeScreen(QRect(), 60000, false));
    EXPECT_EQ(splash->versionText(), QStringLiteral("v1.2.3"));
    // The version ends 20 pixels from the right and bottom edges of the 320 x 180 picture.
    EXPECT_EQ(splash->versionRect(), QRect(0, 0, 300, 160));
    // The loading line starts at x 105 and reaches the right edge (105 + 215 = 320); its box ends
    // 46 pixels above the bottom of the picture.
    EXPECT_EQ(splash->loadingRect(), QRect(105, 0, 215, 134));

    // Transparent colours hide their line.
    std::unique_ptr<CStartScreen> quiet(makeScreen(QRect(), 60000, false, Qt::transparent, Qt::transparent));
    std::unique_ptr<CStartScreen> loud(makeScreen(QRect(), 60000, false, Qt::white, Qt::white));
    const QImage plain = quiet->grab().toImage();
    const QImage written = loud->grab().toImage();
    // Images of different formats don't compare equal, so the picture is first converted to the
    // format of the grab.
    EXPECT_EQ(plain, picture().toImage().convertToFormat(plain.format()));
    EXPECT_NE(written, plain);
}

TEST(StartScreen, DotsGrowAndWrap)
{
    std::unique_ptr<CStartScreen> splash(makeScreen(QRect(), 60000, false));
    QSignalSpy ticks(splash.get(), &CStartScreen::ticked);
    QStringList seen;
    // Each wait ends at the next tick, and five ticks cover the four texts and the return to the
    // first. If the ticks stop, the wait times out and the short list fails the comparison.
    while (seen.size() < 5 && ticks.wait(5000))
        seen << splash->loadingText();
    EXPECT_EQ(seen, QStringList({QStringLiteral("Loading"), QStringLiteral("Loading."), QStringLiteral("Loading.."),
                                 QStringLiteral("Loading..."), QStringLiteral("Loading")}));
}

TEST(StartScreen, KeepsItsMinimumTimeAndThenCloses)
{
    std::unique_ptr<CStartScreen> early(makeScreen(QRect(), 60000, false));
    early->show();
    QSignalSpy earlyTicks(early.get(), &CStartScreen::ticked);
    // Waiting for a tick first shows that ticking alone doesn't close the screen early either.
    ASSERT_TRUE(earlyTicks.wait(5000));
    early->finishOn(nullptr);
    EXPECT_TRUE(early->isVisible()) << "before the minimum time finishOn does nothing";

    QElapsedTimer since;
    // The clock starts before the screen is made, so the measured time can't come out shorter than
    // the screen's own.
    since.start();
    QPointer<CStartScreen> splash = makeScreen(QRect(), 100, false);
    splash->show();
    QSignalSpy ticks(splash.data(), &CStartScreen::ticked);
    // Nobody calls finishOn here: the screen closes by itself on a tick after 100 ms. The pointer
    // is tested first because the screen may already be deleted.
    while (splash && splash->isVisible() && ticks.wait(5000)) {
    }
    ASSERT_FALSE(splash && splash->isVisible());
    EXPECT_GE(since.elapsed(), 100);
}

TEST(StartScreen, WithoutAMainWindowItWaitsForFinishOn)
{
    CSystemTools::instance().setMainWindow(nullptr);
    // The minimum time is 0 and the screen is told to finish on the main window. As none is set,
    // reaching the minimum time is not enough to close it.
    QPointer<CStartScreen> splash = makeScreen(QRect(), 0, true);
    splash->show();
    QSignalSpy ticks(splash.data(), &CStartScreen::ticked);
    ASSERT_TRUE(ticks.wait(5000));
    EXPECT_TRUE(splash->isMinimumTimeReached());
    EXPECT_TRUE(splash->isVisible());

    QWidget mainWindow;
    QSignalSpy destroyed(splash.data(), &QObject::destroyed);
    // finishOn shows the main window itself. The screen is deleted later, from the event loop,
    // which is why the test has to wait for destroyed.
    splash->finishOn(&mainWindow);
    EXPECT_TRUE(mainWindow.isVisible());
    ASSERT_TRUE(destroyed.wait(5000));
}
