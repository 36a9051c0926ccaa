// What the storyboard paints behind its rows, read off the pixels a user sees: the ruler's labels
// over the tile edges, the ticks, the separators of empty cells, the hints of empty rows, and the
// fading labels during a drag. The suite runs twice, on a plain screen and on one of ratio 1.5
// (tests/CMakeLists.txt), where every line must cover whole device pixels. The expected places are
// the Part's: a cell is 181 pixels, the first tile's left edge 16, the ruler line at 22 and its
// ticks down to 28.

#include "tests/timeline/tilefixture.h"
#include "timeline/simpletimelinecontentcontainer.h"

#include <QPicture>

#include <cmath>

using namespace tiletest;

namespace {

const QColor kBackground(0x10, 0x12, 0x15);
const QColor kRulerLine(0x33, 0x39, 0x42);
const QColor kSeparator(0x17, 0x1A, 0x1E);
const QColor kAudioBand(0x22, 0x26, 0x2C);
constexpr int kWidth = 1000;
constexpr int kHeight = 400;

class ContentContainer : public TileFixture
{
protected:
    void SetUp() override
    {
        TileFixture::SetUp();
        host->resize(kWidth, kHeight);
        container = new SimpleTimelineContentContainer(host.get());
        container->setGeometry(0, 0, kWidth, kHeight);
        container->show();
        ratio = container->devicePixelRatioF();
    }

    // Boundaries of n tiles of three seconds each (the leading 0 included, as the timeline hands it).
    static QVector<Time> tiles(int n)
    {
        QVector<Time> out{Time(0)};
        for (int i = 1; i <= n; ++i)
            out << Time::fromMsecs(3000 * i);
        return out;
    }

    QImage picture() const { return container->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    int device(double logical) const { return int(std::floor(logical * ratio)); }

    // Device columns of a logical row whose pixel is exactly the colour, as runs (first, length).
    QList<QPair<int, int>> runsOf(const QImage &image, int logicalY, const QColor &colour) const
    {
        QList<QPair<int, int>> runs;
        const int y = device(logicalY);
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != colour)
                continue;
            if (!runs.isEmpty() && runs.last().first + runs.last().second == x)
                ++runs.last().second;
            else
                runs << qMakePair(x, 1);
        }
        return runs;
    }

    // Centres (logical) of the groups of light pixels in the label band above the ruler line.
    QList<double> labelCentres(const QImage &image, int threshold = 110) const
    {
        QList<double> centres;
        int first = -1;
        int last = -1;
        const auto close = [&] {
            if (first >= 0)
                centres << (first + last + 1) / 2.0 / ratio;
            first = last = -1;
        };
        for (int x = 0; x < image.width(); ++x) {
            bool light = false;
            for (int y = 0; y < device(20) && !light; ++y)
                light = qGray(image.pixel(x, y)) > threshold;
            if (light) {
                if (first >= 0 && x - last > device(12))
                    close();
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        close();
        return centres;
    }

    int lightPixels(const QImage &image, const QRectF &logical, int threshold = 60) const
    {
        int count = 0;
        const QRect r(device(logical.left()), device(logical.top()), device(logical.width()), device(logical.height()));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                count += qGray(image.pixel(x, y)) > threshold ? 1 : 0;
        return count;
    }

    SimpleTimelineContentContainer *container = nullptr;
    double ratio = 1.0;
};

TEST_F(ContentContainer, TheRulerLabelsEveryTileEdgeAndSeparatorsMarkTheEmptyCells)
{
    const struct
    {
        int tiles;
        QList<int> ticks;      // cell indexes with a tick
        QList<int> separators; // cell indexes with a separator
    } cases[] = {
        {0, {0}, {0, 1, 2, 3, 4, 5}},
        {3, {0, 1, 2, 3}, {3, 4, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tiles);
        container->setBoundaries(tiles(c.tiles));
        const QImage image = picture();

        // One label over the right edge of each tile (x = 15 + 181 (j + 1)).
        const QList<double> centres = labelCentres(image);
        ASSERT_EQ(centres.size(), c.tiles);
        for (int j = 0; j < c.tiles; ++j)
            EXPECT_NEAR(centres[j], 15 + 181 * (j + 1), 2.0) << j;

        // Ticks just right of each cell edge, between the ruler line and 28; whole device pixels.
        const QList<QPair<int, int>> ticks = runsOf(image, 25, kRulerLine);
        ASSERT_EQ(ticks.size(), c.ticks.size());
        for (int i = 0; i < c.ticks.size(); ++i) {
            EXPECT_NEAR(ticks[i].first, (16 + 181 * c.ticks[i]) * ratio, 1.0) << i;
            EXPECT_EQ(ticks[i].second, int(std::round(ratio))) << "one logical pixel on the device grid";
        }
        // The ruler line itself: from the first edge to 15 pixels short of the right side.
        const QList<QPair<int, int>> ruler = runsOf(image, 22, kRulerLine);
        ASSERT_FALSE(ruler.isEmpty());
        EXPECT_NEAR(ruler.first().first, 15 * ratio, 1.0);
        EXPECT_NEAR(ruler.last().first + ruler.last().second, (kWidth - 15) * ratio, 1.0);

        // Separators: the right edge of the last tile and of every empty cell, one device pixel each.
        const QList<QPair<int, int>> separators = runsOf(image, 200, kSeparator);
        ASSERT_EQ(separators.size(), c.separators.size());
        for (int i = 0; i < c.separators.size(); ++i) {
            EXPECT_NEAR(separators[i].first, (15 + 181 * c.separators[i]) * ratio, 1.0) << i;
            EXPECT_EQ(separators[i].second, 1);
        }
        // They run from the video row's top margin down to its bottom margin, not into the ruler.
        const int x = separators.last().first;
        EXPECT_EQ(image.pixelColor(x, device(45)), kSeparator);
        EXPECT_EQ(image.pixelColor(x, device(35)), kBackground);
        EXPECT_EQ(image.pixelColor(x, device(330)), kBackground);

        // The audio band: the bottom 56 rows (band 42 over the spacer of 14).
        EXPECT_EQ(image.pixelColor(device(5), device(kHeight - 50)), kAudioBand);
        EXPECT_EQ(image.pixelColor(device(5), device(kHeight - 60)), kBackground);
    }
}

TEST_F(ContentContainer, LabelsFadeDuringADragButTheLinesStay)
{
    container->setBoundaries(tiles(3));
    const QList<QPair<int, int>> ticks = runsOf(picture(), 25, kRulerLine);
    int brightest = 0;
    const auto brightness = [&](const QImage &image) {
        int most = 0;
        for (int y = 0; y < device(20); ++y)
            for (int x = 0; x < image.width(); ++x)
                most = std::max(most, qGray(image.pixel(x, y)));
        return most;
    };
    brightest = brightness(picture());
    container->setDndActivateProgress(0.5);
    EXPECT_EQ(container->rulerOpacity(), 0.5);
    const int half = brightness(picture());
    EXPECT_LT(half, brightest - 40);
    EXPECT_GT(half, qGray(kBackground.rgb()) + 40);
    container->setDndActivateProgress(1.0);
    const QImage faded = picture();
    EXPECT_EQ(labelCentres(faded, qGray(kBackground.rgb()) + 2).size(), 0) << "no label at all";
    EXPECT_EQ(runsOf(faded, 25, kRulerLine), ticks);
    EXPECT_FALSE(runsOf(faded, 22, kRulerLine).isEmpty());
}

TEST_F(ContentContainer, HintsInviteDropsIntoEmptyRowsOnly)
{
    // The video hint is centred on the video area (40 to 321), the audio hint on the audio band.
    const QRectF videoHint(kWidth / 2 - 100, 180 - 10, 200, 20);
    const QRectF audioHint(kWidth / 2 - 100, kHeight - 56 + 21 - 6, 200, 12);
    const struct
    {
        const char *what;
        bool libraryEmpty, videoEmpty, audioEmpty, placingVisual, placingAudio;
        bool video, audio;
    } cases[] = {
        {"an empty library", true, true, true, false, false, false, false},
        {"both rows empty", false, true, true, false, false, true, true},
        {"pictures on the way", false, true, true, true, false, false, true},
        {"sounds on the way", false, true, true, false, true, true, false},
        {"scenes but no sound", false, false, true, false, false, false, true},
        {"sound but no scenes", false, true, false, false, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        container->setLibraryEmpty(c.libraryEmpty);
        container->setVideoRowEmpty(c.videoEmpty);
        container->setAudioRowEmpty(c.audioEmpty);
        container->setPlacingVisual(c.placingVisual);
        container->setPlacingAudio(c.placingAudio);
        const QImage image = picture();
        EXPECT_EQ(lightPixels(image, videoHint) > 20, c.video);
        EXPECT_EQ(lightPixels(image, audioHint) > 20, c.audio);
    }
    EXPECT_EQ(container->videoHintText(), QStringLiteral("Перетащите файлы сюда"));
    EXPECT_EQ(container->audioHintText(), QStringLiteral("Перетащите аудиофайлы сюда"));
}

TEST_F(ContentContainer, APartialRepaintMatchesTheWholePicture)
{
    container->setBoundaries(tiles(4));
    const QImage whole = picture();
    // Strips that a scroll exposes, one of them holding a label whose cell begins left of it.
    for (const QRect strip : {QRect(500, 0, 100, kHeight), QRect(190, 0, 15, kHeight), QRect(700, 0, 300, kHeight)}) {
        SCOPED_TRACE(strip.left());
        QImage part(whole.size(), QImage::Format_RGB32);
        part.setDevicePixelRatio(ratio);
        part.fill(Qt::magenta);
        container->render(&part, strip.topLeft(), QRegion(strip));
        const QRect inside(device(strip.left()) + 1, 0, device(strip.width()) - 2, device(kHeight));
        int differing = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                differing += part.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(ContentContainer, OnlyTheCellsOfTheRepaintedAreaArePainted)
{
    // The same first cells, once followed by 6 more tiles and once by 9,996: the paint commands of
    // the first two cells must not grow with the project.
    const QRect start(0, 0, 200, kHeight);
    QByteArray recorded[2];
    const int counts[2] = {8, 10000};
    for (int i = 0; i < 2; ++i) {
        container->setBoundaries(tiles(counts[i]));
        QPicture commands;
        container->render(&commands, QPoint(), QRegion(start));
        recorded[i] = QByteArray(commands.data(), int(commands.size()));
    }
    EXPECT_GT(recorded[0].size(), 0);
    EXPECT_EQ(recorded[0].size(), recorded[1].size());
}

} // namespace
