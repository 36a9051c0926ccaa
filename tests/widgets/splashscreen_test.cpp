// The splash as the program shows it at start: the product's picture, the version, the sweeping bar,
// and the hand-over to the main window.
#include "widgets/splashscreen.h"

#include "uilib/app/cstartscreen.h"
#include "uilib/csystemtools.h"
#include "widgets/splashprogressbar.h"

#include <QElapsedTimer>
#include <QLayout>
#include <QPointer>
#include <QSignalSpy>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct SplashFixture : ::testing::Test
{
    void SetUp() override { CSystemTools::instance().setMainWindow(nullptr); }
    void TearDown() override
    {
        delete splash.data();
        CSystemTools::instance().setMainWindow(nullptr);
    }
    QPointer<CStartScreen> splash;
};

// The column of the bar's middle row nearest to the highlight's yellow (#FFEA00, against the
// orange #FFA135 at the far ends of the gradient).
int brightestColumn(const QImage &image)
{
    int best = 0;
    int bestGreen = -1;
    const int y = image.height() / 2;
    for (int x = 0; x < image.width(); ++x) {
        const int green = qGreen(image.pixel(x, y));
        if (green > bestGreen) {
            bestGreen = green;
            best = x;
        }
    }
    return best;
}

} // namespace

TEST_F(SplashFixture, ShowsThePictureTheVersionAndTheBar)
{
    splash = showSplashScreen(60000, true);
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    const QSize pictureSize = QSvgRenderer(QStringLiteral(":/splash.svg")).defaultSize();
    EXPECT_EQ(splash->size(), pictureSize);
    const QImage seen = splash->grab().toImage();
    EXPECT_GE(QColor(seen.pixel(seen.width() - 20, 20)).lightness(), 245) << "the picture's light ground";

    // The version in black, 50 px from the left and 104 px above the bottom; no loading line.
    EXPECT_EQ(splash->versionText(), QStringLiteral("v") + QCoreApplication::applicationVersion());
    EXPECT_EQ(splash->versionRect().left(), 50);
    EXPECT_EQ(splash->versionRect().bottom(), pictureSize.height() - 1 - 104);
    int darkInVersion = 0;
    for (int y = pictureSize.height() - 104 - 40; y < pictureSize.height() - 104; ++y) {
        for (int x = 50; x < 250; ++x)
            darkInVersion += QColor(seen.pixel(x, y)).lightness() < 60 ? 1 : 0;
    }
    EXPECT_GT(darkInVersion, 20);

    auto *bar = splash->findChild<SplashProgressBar *>();
    ASSERT_NE(bar, nullptr);
    // The bar shows on the next turn of the loop, as children added to a shown window do.
    QCoreApplication::processEvents();
    splash->layout()->activate();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(28, pictureSize.height() - 28 - 8, pictureSize.width() - 56, 8));
    EXPECT_EQ(bar->animation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(bar->animation().duration(), 2000);
    EXPECT_EQ(bar->animation().loopCount(), -1);
}

// The highlight sits half a bar right of the gradient's start, which the animation moves from the left
// edge (0) to the right edge (1) every 2 s: at x = (v + 0.5) x width, reflected into the bar.
TEST_F(SplashFixture, HighlightSweepsFromLeftToRight)
{
    SplashProgressBar bar;
    bar.resize(400, 8);
    struct Case
    {
        int ms;
        double at;
    };
    for (const Case c : {Case{0, 200}, Case{250, 250}, Case{500, 300}, Case{900, 380}, Case{2000 + 250, 250}}) {
        SCOPED_TRACE(c.ms);
        bar.animation().setCurrentTime(c.ms);
        EXPECT_NEAR(brightestColumn(bar.grab().toImage()), c.at, 2.0);
    }
}

TEST_F(SplashFixture, HandsOverToTheMainWindowAndGoesWithItsBar)
{
    QWidget mainWindow;
    CSystemTools::instance().setMainWindow(&mainWindow);
    splash = showSplashScreen(0, true);
    ASSERT_FALSE(splash.isNull());
    QPointer<SplashProgressBar> bar = splash->findChild<SplashProgressBar *>();
    ASSERT_FALSE(bar.isNull());
    // The first tick of the start screen finds the minimum time over and the main window there.
    QElapsedTimer bound;
    bound.start();
    while (splash->isVisible() && bound.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(splash->isVisible());
    // Closing deletes it later, from the loop that runs the program; here the test runs that turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_TRUE(bar.isNull());
}
