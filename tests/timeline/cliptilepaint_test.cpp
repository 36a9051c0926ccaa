// What timeline tiles draw, read back from offscreen renders: the thumbnail taken at the first time
// the viewer sees (checked against ffmpeg's own decode of the same instant), the speed and reverse
// badges above the duration label, the hatch of the silence strip, the audio grid's phase in the row,
// the placeholder of a missing file and the dark band under a scene's text.

#include "tests/support/thumbmedia.h"
#include "tests/timeline/tilefixture.h"
#include "widgets/clippainter.h"

#include <QPainter>

#include <cmath>

using namespace tiletest;

namespace {

QColor pixelAt(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

bool near(const QColor &a, const QColor &b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor &c)
{
    return c.name().toStdString();
}

// A painter set up as the theme sets up every tile's labels.
ClipPainter &themedPainter()
{
    static ClipPainter painter;
    painter.updateStyle();
    painter.retranslate();
    return painter;
}

// Every opaque pixel of the label, drawn at the place, matches the render there.
double labelMismatch(const QImage &render, const QPixmap &label, const QPoint &at)
{
    const QImage l = label.toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < l.height(); ++y) {
        for (int x = 0; x < l.width(); ++x) {
            const QRgb p = l.pixel(x, y);
            if (qAlpha(p) != 255)
                continue;
            const QPoint q = at + QPoint(x, y);
            if (!render.rect().contains(q))
                return 255;
            const QRgb r = render.pixel(q);
            sum +=
                (std::abs(qRed(p) - qRed(r)) + std::abs(qGreen(p) - qGreen(r)) + std::abs(qBlue(p) - qBlue(r))) / 3.0;
            ++count;
        }
    }
    return count ? sum / count : 255;
}

} // namespace

class ClipTilePaint : public TileFixture
{
};

TEST_F(ClipTilePaint, ThumbnailIsTheFrameTheViewerSeesFirst)
{
    struct Case
    {
        const char *name;
        qint64 leftTrimMs;
        qint64 rightTrimMs;
        bool reverse;
        double expectedSeconds;
    };
    // An untrimmed clip shows the frame at a tenth of its length; a trimmed one the first frame after
    // its leading trim, which for a reversed clip is the right trim, counted back from the end.
    const Case cases[] = {
        {"untrimmed", 0, 0, false, 0.8},
        {"left trim", 3000, 0, false, 3.0},
        {"reversed, right trim", 0, 2000, true, 6.0},
        {"reversed, left trim only", 2000, 0, true, 8.0 - 0.6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 length = 8000 - c.leftTrimMs - c.rightTrimMs;
        Document::PropertyHash properties;
        properties.insert(PropertyKeys::LeftTrimSize, QVariant::fromValue(Time::fromMsecs(c.leftTrimMs)));
        properties.insert(PropertyKeys::RightTrimSize, QVariant::fromValue(Time::fromMsecs(c.rightTrimMs)));
        properties.insert(PropertyKeys::Reverse, c.reverse);
        const DocClipPtr clip = addClip(Enums::VideoClip, videoItem, 0, length, properties);
        ASSERT_TRUE(clip);
        SimpleTimelineClipWidget *t = tile(clip);
        ASSERT_TRUE(waitForThumbnail(t));
        const double seen = centreGrey(picture(t));
        const double reference = centreGrey(kvtest::ffmpegFrame(rampVideo(), c.expectedSeconds, QString()));
        // 25 grey levels a second: within a fifth of a second of ffmpeg's frame.
        EXPECT_NEAR(seen, reference, 5.0) << "seen " << seen << ", ffmpeg " << reference;
        delete t;
        doc->deleteClip(clip->uuid());
    }
}

TEST_F(ClipTilePaint, SpeedAndReverseBadgesStandAboveTheDurationLabel)
{
    struct Case
    {
        const char *name;
        double speed;
        bool reverse;
        const char *speedText; // null: no speed badge
    };
    const Case cases[] = {
        {"normal speed", 1.0, false, nullptr},
        {"half speed", 0.5, false, "x0.5"},
        {"double speed, reversed", 2.0, true, "x2"},
        {"normal speed, reversed", 1.0, true, nullptr},
    };
    ClipPainter &painter = themedPainter();
    const QSize reverseIcon(20, 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Document::PropertyHash properties;
        properties.insert(PropertyKeys::Speed, c.speed);
        properties.insert(PropertyKeys::Reverse, c.reverse);
        const DocClipPtr clip = addClip(Enums::VideoClip, videoItem, 0, 4000, properties);
        SimpleTimelineClipWidget *t = tile(clip);
        // The dark frame of the ramp behind the badges, not the placeholder.
        ASSERT_TRUE(waitForThumbnail(t));
        const QImage render = picture(t);
        const QRect label = t->durationLabelRect();
        ASSERT_FALSE(label.isEmpty());
        // The label sits in the bottom-left corner inside the 8-pixel picture margins.
        EXPECT_EQ(label.left(), 8);
        EXPECT_EQ(label.bottom(), 220 - 8 - 1);

        QRect speedRect;
        if (c.speedText) {
            const QPixmap badge = painter.nameLabel(QString::fromLatin1(c.speedText), QSize());
            const QSize size = (QSizeF(badge.size()) / badge.devicePixelRatio()).toSize();
            // Bottom edge 4 pixels above the duration label, left edges aligned.
            speedRect = QRect(QPoint(label.left(), label.top() - 4 - size.height()), size);
            EXPECT_LT(labelMismatch(render, badge, speedRect.topLeft()), 2.0) << c.speedText << " is not drawn there";
        } else {
            const QPixmap one = painter.nameLabel(QStringLiteral("x1"), QSize());
            const QSize size = (QSizeF(one.size()) / one.devicePixelRatio()).toSize();
            EXPECT_GT(labelMismatch(render, one, QPoint(label.left(), label.top() - 4 - size.height())), 10.0)
                << "a speed of exactly 1 shows no badge";
        }

        QRect badge(QPoint(), reverseIcon);
        if (speedRect.isEmpty())
            badge.moveTopLeft(QPoint(label.left(), label.top() - 4 - reverseIcon.height()));
        else
            badge.moveTopLeft(QPoint(speedRect.right() + 1 + 4, speedRect.top()));
        // The badge: a black rounded square with the white icon in its middle.
        const QColor edge = pixelAt(render, badge.left() + 2, badge.center().y());
        int white = 0;
        for (int y = badge.top() + 5; y < badge.bottom() - 5; ++y)
            for (int x = badge.left() + 3; x < badge.right() - 3; ++x)
                white += qGray(render.pixel(x, y)) > 230 ? 1 : 0;
        if (c.reverse) {
            EXPECT_TRUE(near(edge, Qt::black, 8)) << describe(edge);
            EXPECT_GT(white, 20);
        } else {
            EXPECT_EQ(white, 0) << "no reverse badge without Reverse";
        }
        delete t;
        doc->deleteClip(clip->uuid());
    }
}

TEST_F(ClipTilePaint, SilenceIsHatchedWithoutABar)
{
    const DocClipPtr gap = addClip(Enums::AudioClip, silence.uuid, 0, 3000);
    ASSERT_TRUE(gap);
    SimpleTimelineClipWidget *t = tile(gap, 0, 200);
    EXPECT_FALSE(t->isEnabled());
    const QImage render = picture(t);
    // Stripes of the strip's height h = 26, the first at -0.7 h: across the middle row the stripe
    // covers x + h/4 .. x + 3h/4 of each copy, the rest shows what lies below (the black host).
    const QColor stripe(qRound(0xCE * 0.2), qRound(0x44 * 0.2), qRound(0xA2 * 0.2));
    const int h = 26;
    for (int k = 0; k < 7; ++k) {
        const double x0 = -0.7 * h + k * h;
        const int inStripe = int(std::floor(x0 + h / 2.0));
        const int inGap = int(std::floor(x0 + h));
        if (inStripe >= 0 && inStripe < 200) {
            EXPECT_TRUE(near(pixelAt(render, inStripe, h / 2), stripe, 4))
                << "stripe at " << inStripe << ": " << describe(pixelAt(render, inStripe, h / 2));
        }
        if (inGap >= 0 && inGap < 200) {
            EXPECT_TRUE(near(pixelAt(render, inGap, h / 2), Qt::black, 4))
                << "gap at " << inGap << ": " << describe(pixelAt(render, inGap, h / 2));
        }
    }
}

TEST_F(ClipTilePaint, AudioGridKeepsItsPhaseAlongTheRow)
{
    const QColor bar(0xCE, 0x44, 0xA2);
    const QColor line = bar.lighter(110);
    // Lines every 168 + 1 pixels of the row, counted from the grid's left margin of 16 pixels: in a
    // strip at x, at f - 1, f - 1 + 169, ... with f = 169 - ((x - 16) mod 169).
    const struct
    {
        int x;
        int firstLine;
    } cases[] = {{0, 184}, {100, 84}, {300, 53}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        const DocClipPtr clip = addClip(Enums::AudioClip, soundItem, 0, 4000);
        SimpleTimelineClipWidget *t = tile(clip, c.x, 400);
        const QImage render = picture(t);
        for (int lineX = c.firstLine; lineX < 400; lineX += 169) {
            EXPECT_TRUE(near(pixelAt(render, lineX, 2), line, 3)) << "line at " << lineX;
            EXPECT_TRUE(near(pixelAt(render, lineX + 3, 2), bar, 3)) << "bar beside the line at " << lineX;
            EXPECT_TRUE(near(pixelAt(render, lineX - 3, 2), bar, 3)) << "bar before the line at " << lineX;
        }
        delete t;
        doc->deleteClip(clip->uuid());
    }
}

TEST_F(ClipTilePaint, NarrowStripsHideTheirDurationAndHandle)
{
    const struct
    {
        int width;
        bool fits;
    } cases[] = {{400, true}, {90, true}, {40, false}, {8, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        const DocClipPtr clip = addClip(Enums::AudioClip, soundItem, 0, 4000);
        SimpleTimelineClipWidget *t = tile(clip, 10, c.width);
        const QImage render = picture(t);
        EXPECT_EQ(t->durationLabelFits(), c.fits);
        ASSERT_TRUE(t->moveHandle());
        EXPECT_EQ(t->moveHandle()->isVisible(), c.fits);
        const QRect label = t->durationLabelRect();
        if (c.fits) {
            // Room for the label and 15 pixels more between the text margins of 5.
            EXPECT_GT(c.width - 1 - 5 - label.right() - 5, 15);
            // The label starts after the handle and the tile margin of 5.
            EXPECT_EQ(label.left(), t->moveHandle()->sizeHint().width() + 5);
        }
        delete t;
        doc->deleteClip(clip->uuid());
    }
}

TEST_F(ClipTilePaint, MissingFileShowsThePlaceholderOverTheTile)
{
    const DocClipPtr clip = addClip(Enums::VideoClip, missing.uuid, 0, 5000);
    ASSERT_TRUE(clip);
    ASSERT_TRUE(clip->isFileMissing());
    SimpleTimelineClipWidget *t = tile(clip);
    const QImage render = picture(t);

    ClipPainter &painter = themedPainter();
    QImage expected(render.size(), QImage::Format_ARGB32);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x0E, 0x0E, 0x0E));
        p.drawRoundedRect(expected.rect(), painter.tileCornerRadius(), painter.tileCornerRadius());
        // The cache's picture of a video without a thumbnail, then the placeholder over it.
        p.setBrush(ThumbCache::instance()->noThumbPlaceholder(Enums::VideoClip, QSize(180, 220), 1.0));
        p.drawRoundedRect(expected.rect(), painter.tileCornerRadius(), painter.tileCornerRadius());
        p.drawPixmap(0, 0, painter.drawPlaceholder(QSize(180, 220), painter.missingFileText()));
    }
    // The middle of the tile, where the placeholder's text box is, above the duration label.
    const QRect middle(10, 40, 160, 120);
    EXPECT_LT(kvtest::meanChannelDifference(render.copy(middle), expected.copy(middle)), 1.0);
    EXPECT_EQ(painter.missingFileText(), QStringLiteral("Файл был переименован или перемещен"));
}

TEST_F(ClipTilePaint, ASceneTextShowsOnADarkBand)
{
    const DocClipPtr scene = addClip(Enums::ColorClip, colourUuid, 0, 3000);
    // Any clip can carry the text; the tile reads its Html.
    const QString textTrack = doc->textTrackAbove(videoTrack);
    const QString textUuid =
        doc->createClip(Enums::ColorClip, textTrack, colourUuid, Time::fromMsecs(0), Time::fromMsecs(3000));
    doc->setClipProperty(textUuid, QString(PropertyKeys::Html), QStringLiteral("Hello\tthere\nworld"),
                         Enums::DontMerge);
    set(scene, PropertyKeys::TextEffects, QStringList{textUuid});
    SimpleTimelineClipWidget *t = tile(scene);
    const QImage render = picture(t);

    // A vertical gradient over the top 40 pixels: black at alpha 192 at the top, 8 at nine tenths.
    const auto expectedGrey = [](double y) {
        const double at = (y + 0.5) / 39.0;
        const double alpha = at <= 0.9 ? 192 + (8 - 192) * at / 0.9 : 8 - 8 * (at - 0.9) / 0.1;
        return 255.0 * (1.0 - alpha / 255.0);
    };
    for (int y : {2, 20, 34}) {
        SCOPED_TRACE(y);
        EXPECT_NEAR(qGray(render.pixel(176, y)), expectedGrey(y), 4.0);
    }
    EXPECT_EQ(qGray(render.pixel(176, 60)), 255) << "white below the band";

    const QRect text = t->editTextRect();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_GE(text.left(), 8 - 1);
    EXPECT_GE(text.top(), 8 - 1);
    EXPECT_LT(text.bottom(), 40);
    EXPECT_EQ(t->toolTipText(text.center()), QStringLiteral("Редактировать текст"));
    // Pixels of the text itself: light ones inside the band at the text's place.
    int light = 0;
    for (int y = text.top(); y <= text.bottom(); ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            light += qGray(render.pixel(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(light, 20);
}
