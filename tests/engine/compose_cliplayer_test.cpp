// The clip layer, one clip of each kind composed by a real render context (320x180, Mesa) and read
// back upright, against the colours the sources were made of. Tolerances: 12 levels where the
// picture went through H.264 or JPEG, 3 where it stayed in RGB.

#include "document/clipproperties.h"
#include "document/document.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/photocache.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"
#include "foundation/propertykeys.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/texturehelpers.h"
#include "tests/engine/composefixtures.h"
#include "tests/support/glcontext.h"
#include "tests/support/hostilefiles.h"
#include "tests/support/mediafiles.h"

#include <QLinearGradient>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iterator>

namespace PK = PropertyKeys;

namespace {

// The context is initialised with this size and the quadrant photo is made in it, so an uncropped
// source fills the frame without margins and each of its quadrants measures 160x90.
const QSize frameSize(320, 180);
const Time layerSecond = Time::fromMsecs(1000);
const QRgb red = qRgb(255, 0, 0);
const QRgb green = qRgb(0, 255, 0);
const QRgb blue = qRgb(0, 0, 255);
const QRgb yellow = qRgb(255, 255, 0);
const QRgb black = qRgb(0, 0, 0);
// Built with qRgba because qRgb sets alpha to 255; comparing with this value therefore checks that
// a margin is really empty and not merely black.
const QRgb transparent = qRgba(0, 0, 0, 0);

// A square of 2 * radius + 1 pixels centred on the point: around(80, 90) covers x 76 to 84 and y
// 86 to 94. Averaging over it evens out noise in a single pixel.
QRect around(int x, int y, int radius = 4)
{
    return QRect(x - radius, y - radius, 2 * radius + 1, 2 * radius + 1);
}

// Frames of a stored reverse clip: the quadrant picture, bottom-up as the store keeps read-backs.
class QuadrantFrames : public IReverseFrameReader
{
public:
    bool open() override { return true; }
    std::int64_t duration() const override { return 10 * Step; }
    // The division rounds down to the frame that covers the position: 2500000 / 1000000 gives
    // frame 2.
    void seek(std::int64_t position) override { m_next = int(position / Step); }
    HRESULT readFrame(QImage &frame, std::int64_t &timeStamp) override
    {
        // S_FALSE is a success code, so a caller has to compare with it to see the end of the
        // frames; FAILED() does not catch it. Frames 0 to 9 exist.
        if (m_next >= 10)
            return S_FALSE;
        // Flipped vertically but not horizontally: red and blue, the upper row of the picture, end
        // up in the lower rows of the image.
        frame = kvtest::quadrants(QSize(160, 90)).mirrored(false, true);
        // The stamp uses the index before it is advanced, so the first frame is stamped 0 and the
        // tenth 9000000, one Step short of duration().
        timeStamp = m_next++ * Step;
        return S_OK;
    }
    static constexpr std::int64_t Step = 1000000;

private:
    int m_next = 0;
};

// The source files are made once for the suite, while the render context and the wake event are
// members and so are new for every test. Modes, caches, decoders and clip states set by one test
// do not reach the next.
class ClipLayerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_quadrantVideo = s_dir->filePath(QStringLiteral("quadrants.mp4"));
        // Three boxes are painted over a red canvas, which leaves the top-left quadrant red.
        // FFmpeg's "lime" is full green (0, 255, 0), the value of the green constant here. The
        // result is kept in a flag, so that tests without a video can still run when encoding
        // fails; tests that need the video assert the flag first.
        s_videoMade = kvtest::makeVideo(
            s_quadrantVideo, QStringLiteral("color=c=red"),
            QStringLiteral("drawbox=x=160:y=0:w=160:h=90:color=blue:t=fill,drawbox=x=0:y=90:w=160:h=90:color=lime:"
                           "t=fill,drawbox=x=160:y=90:w=160:h=90:color=yellow:t=fill"));
        s_quadrantPhoto = s_dir->filePath(QStringLiteral("quadrants.png"));
        kvtest::quadrants(frameSize).save(s_quadrantPhoto);
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir also removes the directory with the files that the tests
        // wrote into it.
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // context that failed to initialise.
        ASSERT_EQ(m_context.init(frameSize, rendercontext::Play), S_OK);
        m_context.setWakeEvent(m_wake);
    }

    // The clip's layer at time, read back upright; null when the layer failed.
    QImage layer(const DocClipPtr &clip, Time time, HRESULT *result = nullptr)
    {
        rendertarget *target = nullptr;
        const HRESULT hr = cliplayer::clipLayer(clip, time, &m_context, &target);
        // The target is wrapped before the early return below, so that it has an owner whether or
        // not the call succeeded.
        rendertargetptr owned(target);
        // Stored ahead of the failure check, because a test that expects the layer to fail wants
        // the code along with the null image.
        if (result)
            *result = hr;
        if (FAILED(hr))
            return QImage();
        // This has to be an EXPECT: the ASSERT macros return without a value and do not compile in
        // a function that returns an image.
        EXPECT_EQ(target->rect(), QRect(QPoint(0, 0), frameSize));
        return kvtest::uprightPicture(target);
    }

    // Starts the decode of the clip's frame and waits for the decoder's wake-up.
    void decode(const DocClipPtr &clip, Time time)
    {
        // The pool is created on first use and then kept by the context. It gets the same event
        // that the context wakes on, which is the one waited for below.
        if (!m_context.decoders())
            m_context.setDecoders(std::make_unique<decoderpool>(m_wake, nullptr, true));
        m_context.decoders()->update({{clip->uuid(), clip}}, time);
        // On a timeout the assertion leaves this helper but not the test that called it; the test
        // goes on to compose the layer and judges the picture itself.
        ASSERT_TRUE(m_wake->wait(20000));
    }

    // Samples the centre of each quadrant, well away from the borders where scaling and
    // compression mix the colours. For the whole 320x180 frame w is 80 and h is 45, so the points
    // are (80, 45), (240, 45), (80, 135) and (240, 135).
    static void expectQuadrants(const QImage &picture, const QRect &area, int tolerance)
    {
        ASSERT_FALSE(picture.isNull());
        const int w = area.width() / 4;
        const int h = area.height() / 4;
        const std::pair<QPoint, QRgb> expected[] = {{{area.left() + w, area.top() + h}, red},
                                                    {{area.left() + 3 * w, area.top() + h}, blue},
                                                    {{area.left() + w, area.top() + 3 * h}, green},
                                                    {{area.left() + 3 * w, area.top() + 3 * h}, yellow}};
        for (const auto &[point, color] : expected)
            EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(picture, around(point.x(), point.y())), color), tolerance)
                << point.x() << "," << point.y();
    }

    // Without blurred bars unless asked for, so that margins stay transparent.
    static DocClipPtr photo(const QString &path, QHash<QString, QVariant> properties = {})
    {
        // Inserted when the caller has not set it, so a test can still ask for bars by passing the
        // property as true.
        if (!properties.contains(PK::BlurBackground))
            properties.insert(PK::BlurBackground, false);
        return kvtest::composeClip(Enums::PhotoClip, path, Time(), layerSecond * 2, properties);
    }

    // Declared before the context, so it is destroyed after it; the context and the decoder pool
    // are both handed this event.
    std::shared_ptr<WinEvent> m_wake = WinEvent::create();
    rendercontext m_context;

    static QTemporaryDir *s_dir;
    static QString s_quadrantVideo;
    static QString s_quadrantPhoto;
    static bool s_videoMade;
};

// Static members that are not inline need a definition outside the class. The directory starts as
// null and exists from SetUpTestSuite to TearDownTestSuite.
QTemporaryDir *ClipLayerTest::s_dir = nullptr;
QString ClipLayerTest::s_quadrantVideo;
QString ClipLayerTest::s_quadrantPhoto;
bool ClipLayerTest::s_videoMade = false;

} // namespace

TEST_F(ClipLayerTest, AVideoFrameFillsTheFrameUpright)
{
    ASSERT_TRUE(s_videoMade);
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, s_quadrantVideo, Time(), layerSecond * 2);
    const Time time = Time::fromMsecs(500);
    // Decoding has to come before composing, and for the same time: the layer uses a frame that
    // has already arrived and fails without one.
    decode(clip, time);
    expectQuadrants(layer(clip, time), QRect(QPoint(0, 0), frameSize), 12);
    // Composing the layer also records the size of the source in the clip's state.
    EXPECT_EQ(m_context.clipState(clip->uuid()).sourceSize, frameSize);
}

TEST_F(ClipLayerTest, ACroppedVideoShowsItsCropWhereverItLiesAndBarsOnlyBesideANarrowerPicture)
{
    ASSERT_TRUE(s_videoMade);
    struct Case
    {
        // Given in fractions of the source, not in pixels: (0.5, 0.0, 0.5, 0.5) is x 160 to 319
        // and y 0 to 89 of the 320x180 video, the blue quadrant.
        QRectF crop;
        bool bars;
        QRgb top;      // at the middle of the upper half of the frame
        QRgb bottom;   // at the middle of the lower half
        int sideAlpha; // at the left edge, half-way down: the bars, or the transparent margin
    };
    // A half by half crop is 160x90 and keeps the 16:9 aspect, so it fills the frame. A half by
    // full crop is 160x180 and stands at x 80 to 239, which leaves 80 pixels free on either side
    // for the bars or the margin.
    const Case cases[] = {
        {QRectF(0.5, 0.0, 0.5, 0.5), true, blue, blue, 255},    // the frame's aspect: fills the frame
        {QRectF(0.0, 0.5, 0.5, 0.5), false, green, green, 255}, // likewise, away from the texture's corner
        {QRectF(0.0, 0.0, 0.5, 1.0), false, red, green, 0},     // narrower: transparent beside it
        {QRectF(0.0, 0.0, 0.5, 1.0), true, red, green, 255},    // narrower: blurred bars beside it
    };
    const Time time = Time::fromMsecs(500);
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, s_quadrantVideo, Time(), layerSecond * 2,
                                                {{PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop)}});
    // One decoded frame serves all four cases, because the loop changes properties of the clip but
    // neither its source nor the time.
    decode(clip, time);
    for (int caseIndex = 0; caseIndex < int(std::size(cases)); ++caseIndex) {
        const Case &test = cases[caseIndex];
        clip->setProperty(PK::CropRect, test.crop);
        clip->setProperty(PK::BlurBackground, test.bars);
        const QImage picture = layer(clip, time);
        ASSERT_FALSE(picture.isNull());
        const int w = frameSize.width();
        const int h = frameSize.height();
        // The sample points (160, 45) and (160, 135) lie on the middle column, which is inside the
        // picture for the narrow crops as well.
        EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(picture, around(w / 2, h / 4)), test.top), 12) << caseIndex;
        EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(picture, around(w / 2, 3 * h / 4)), test.bottom), 12)
            << caseIndex;
        // Alpha alone is compared, since the colour of a blurred bar is not fixed. In the second
        // case there are no bars, yet the alpha is 255 because the picture itself reaches the
        // edge.
        EXPECT_EQ(qAlpha(picture.pixel(2, h / 2)), test.sideAlpha) << caseIndex;
    }
}

TEST_F(ClipLayerTest, AVideoWithoutItsFrameFailsTheLayer)
{
    ASSERT_TRUE(s_videoMade);
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, s_quadrantVideo, Time(), layerSecond * 2);
    // Starts as S_OK, so the E_FAIL expected below can only have come from the layer call.
    HRESULT hr = S_OK;
    // decode() is deliberately not called here, so there is no frame to place.
    EXPECT_TRUE(layer(clip, Time(), &hr).isNull());
    EXPECT_EQ(hr, E_FAIL);
}

TEST_F(ClipLayerTest, AReversedClipShowsItsStoredFrameWithTheCropMirroredForTheStore)
{
    Document document(DocType::Simple, 16.0 / 9.0);
    m_context.setDocument(&document);
    // The top half of the source: red and blue, never the green and yellow of the bottom half.
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, s_quadrantVideo, Time(), layerSecond * 2,
                                                {{PK::Reverse, true},
                                                 {PK::BlurBackground, false},
                                                 {PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop)},
                                                 {PK::CropRect, QRectF(0.0, 0.0, 1.0, 0.5)}},
                                                {{PK::Duration, QVariant::fromValue(Time(10 * QuadrantFrames::Step))}});
    // This is the context's own store for the clip, so the frames put into it here are the ones
    // the layer finds.
    const std::shared_ptr<revvideosource> store = m_context.reverseSource(clip);
    ASSERT_TRUE(store);
    // The factory ignores the path it is given and returns the in-memory reader, so no reversed
    // file has to exist on disk.
    ASSERT_EQ(store->start(
                  QString(), [](const QString &) { return std::make_unique<QuadrantFrames>(); }, 0, -1),
              0);
    // The store is filled in the background; composing before it is idle could ask for a frame
    // that is not there yet.
    store->waitUntilIdle();

    // The stored frames are bottom-up, so the crop has to be mirrored to match. Taken as it
    // stands, it would select the other half and the band would show green and yellow.
    const QImage picture = layer(clip, Time::fromMsecs(300));
    ASSERT_FALSE(picture.isNull());
    // 160x45 fitted into 320x180 is 320x90, in the middle band.
    EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(picture, around(80, 90)), red), 12);
    // The samples at x 80 and 240 are the middles of the left and right halves of the band.
    EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(picture, around(240, 90)), blue), 12);
    // The band covers y 45 to 134, so y 20 lies in the margin above it.
    EXPECT_EQ(kvtest::meanColor(picture, around(160, 20)), transparent);
}

TEST_F(ClipLayerTest, PhotosFromTheCacheAndFromTheFile)
{
    // Preview through the photo cache; an export reads the file itself.
    auto cache = std::make_shared<photocache>(8);
    // Size limit and mirroring are set before the cache is handed to the context and asked for a
    // picture.
    cache->setMaxSize(frameSize);
    cache->setMirrorVertically(true);
    const int modes[] = {rendercontext::Play, rendercontext::Encoding};
    for (int mode : modes) {
        m_context.setMode(mode);
        // The mode and the cache change together: an export gets none, which leaves the file as
        // its source. Both routes must give the same upright picture.
        m_context.setPhotoCache(mode == rendercontext::Play ? cache : nullptr);
        expectQuadrants(layer(photo(s_quadrantPhoto), Time()), QRect(QPoint(0, 0), frameSize), 3);
    }
}

TEST_F(ClipLayerTest, AMissingPhotoShowsBlack)
{
    // Nothing is written under this name, so loading fails, yet the layer must still succeed and
    // return a picture.
    const QImage picture = layer(photo(s_dir->filePath(QStringLiteral("deleted.png"))), Time());
    ASSERT_FALSE(picture.isNull());
    // The black square placeholder, fitted: 180x180 in the middle.
    EXPECT_EQ(kvtest::meanColor(picture, around(160, 90)), black);
    // The square spans x 70 to 249, so x 20 lies in the margin to its left.
    EXPECT_EQ(kvtest::meanColor(picture, around(20, 90)), transparent);
}

// A picture of 30000 x 30000 pixels (3.6 GB decoded, 110 KB on disk) and an animation whose frames
// are decoded into a canvas of 16000 x 16000 (1 GB a frame, 2 KB on disk) are over the pixel budget:
// shown as a missing photo is, without being decoded, in the preview and in an export alike.
TEST_F(ClipLayerTest, PicturesOverThePixelBudgetShowBlackUndecoded)
{
    const QString still = s_dir->filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(kvtest::writeBlackPng(still, 30000, 30000));
    const QString small = s_dir->filePath(QStringLiteral("small.webp"));
    // A real animation supplies valid frame data of 32x24; its canvas is then changed to 16000 x
    // 16000, which keeps the file itself small.
    ASSERT_TRUE(kvtest::runFfmpeg(
        {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=4:duration=1", "-c:v", "libwebp_anim", "-loop", "0", small}));
    const QString moving = s_dir->filePath(QStringLiteral("huge.webp"));
    ASSERT_TRUE(kvtest::writeWholeFile(moving, kvtest::webpWithCanvas(kvtest::readWholeFile(small), 16000, 16000)));

    auto cache = std::make_shared<photocache>(8);
    cache->setMaxSize(frameSize);
    cache->setMirrorVertically(true);
    // Read after the test files have been made, so that making them does not count towards the
    // growth checked at the end.
    const long before = kvtest::peakMemoryKb();
    for (int mode : {rendercontext::Play, rendercontext::Encoding}) {
        m_context.setMode(mode);
        m_context.setPhotoCache(mode == rendercontext::Play ? cache : nullptr);
        // The second clip has animation support switched on and the first does not, so both the
        // still and the animated route are tried in each mode.
        const DocClipPtr clips[] = {photo(still), kvtest::composeClip(Enums::PhotoClip, moving, Time(), layerSecond * 2,
                                                                      {}, {{PK::ImageAnimationSupport, true}})};
        for (const DocClipPtr &clip : clips) {
            // Names the file and the mode in any failure message from this round, since the checks
            // below are the same for all four combinations.
            SCOPED_TRACE(clip->filePath().toStdString() +
                         (mode == rendercontext::Play ? " in the preview" : " exported"));
            const QImage picture = layer(clip, Time());
            ASSERT_FALSE(picture.isNull());
            EXPECT_EQ(kvtest::meanColor(picture, around(160, 90)), black);
        }
    }
    const long grownKb = kvtest::peakMemoryKb() - before;
    // The limit is 32 MB, so decoding either picture even once, at 1 GB or more, would break it.
    // This is what shows that the black picture was not obtained by decoding: the still is black
    // anyway.
    EXPECT_LT(grownKb, 32 * 1024) << "peak memory grew by " << grownKb << " KB";
}

TEST_F(ClipLayerTest, CropStrategyShowsTheCropAndFitIgnoresIt)
{
    m_context.setMode(rendercontext::Encoding);
    const QRectF topRight(0.5, 0.0, 0.5, 0.5);
    // The crop rectangle is set here too but must have no effect under Fit, so all four quadrants
    // are expected and not just the blue one.
    const QImage fitted = layer(
        photo(s_quadrantPhoto, {{PK::FrameScaleStrategy, QVariant::fromValue(Enums::Fit)}, {PK::CropRect, topRight}}),
        Time());
    expectQuadrants(fitted, QRect(QPoint(0, 0), frameSize), 3);
    const QImage cropped = layer(
        photo(s_quadrantPhoto, {{PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop)}, {PK::CropRect, topRight}}),
        Time());
    // The crop is 160x90, the frame's own aspect, so it fills the frame. Points near two opposite
    // corners and in the middle must all be blue.
    for (const QPoint &point : {QPoint(20, 20), QPoint(300, 160), QPoint(160, 90)})
        EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(cropped, around(point.x(), point.y())), blue), 3);
}

TEST_F(ClipLayerTest, AColourClipFillsTheFrame)
{
    const DocClipPtr clip = kvtest::composeClip(Enums::ColorClip, QString(), Time(), layerSecond,
                                                {{PK::Brush, QBrush(QColor(30, 120, 200))}});
    const QImage picture = layer(clip, Time());
    ASSERT_FALSE(picture.isNull());
    // Two points lie two pixels in from opposite corners, so a fill that stopped short of the
    // edges would show. The tolerance of 1 leaves room for rounding.
    for (const QPoint &point : {QPoint(2, 2), QPoint(160, 90), QPoint(317, 177)})
        EXPECT_LE(kvtest::colorDistance(picture.pixel(point), qRgb(30, 120, 200)), 1);
}

TEST_F(ClipLayerTest, AGradientRunsTopToBottomOnTheUprightFrame)
{
    // The gradient is laid out in a unit square, from y = 0 to y = 1, and has to be scaled up to
    // the frame when painted.
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setColorAt(0, QColor(255, 0, 0));
    gradient.setColorAt(1, QColor(0, 0, 255));
    const DocClipPtr clip =
        kvtest::composeClip(Enums::ColorClip, QString(), Time(), layerSecond, {{PK::Brush, QBrush(gradient)}});
    const QImage picture = layer(clip, Time());
    ASSERT_FALSE(picture.isNull());
    // The gradient's unit square scaled to the frame's smaller side (180) spans the whole height.
    for (int y : {0, 45, 90, 135, 179}) {
        // Half a pixel is added to take the colour at the pixel's centre: y = 90 gives t = 0.503
        // and an expected colour of (127, 0, 128). A frame that came out upside down would already
        // fail at y = 0, where nearly pure red is expected.
        const double t = (y + 0.5) / 180.0;
        const QRgb expected = qRgb(int(255 * (1 - t) + 0.5), 0, int(255 * t + 0.5));
        EXPECT_LE(kvtest::colorDistance(picture.pixel(160, y), expected), 4) << y;
    }
}

TEST_F(ClipLayerTest, StillLayersAreUploadedOncePerMode)
{
    const DocClipPtr clip = kvtest::composeClip(Enums::ColorClip, QString(), Time(), layerSecond,
                                                {{PK::Brush, QBrush(QColor(10, 200, 90))}});
    const QImage first = layer(clip, Time());
    EXPECT_EQ(m_context.layerUploads(), 1);
    // A later time of the same still clip must reuse the upload, so the count stays at 1 and the
    // pixels are identical.
    const QImage again = layer(clip, Time::fromMsecs(40));
    EXPECT_EQ(m_context.layerUploads(), 1);
    EXPECT_EQ(kvtest::maxChannelDifference(first, again), 0);

    // The upload made for Play is not reused for Encoding, so the same clip is uploaded a second
    // time.
    m_context.setMode(rendercontext::Encoding);
    layer(clip, Time());
    EXPECT_EQ(m_context.layerUploads(), 2);

    // An empty argument drops the state of this clip, and the uploaded layer with it, so the next
    // call uploads again although mode and clip are unchanged.
    m_context.dropClipStates({});
    layer(clip, Time());
    EXPECT_EQ(m_context.layerUploads(), 3);
}

TEST_F(ClipLayerTest, AnimatedPicturesFollowTheirFrameDelays)
{
    struct Case
    {
        const char *name;
        // In hundredths of a second, the unit of the GIF format: 10 is 100 ms.
        QVector<int> delaysCs;
        // Expected colour at 50, 150, 250, 350, 399, 400, 450 ms after the clip's position.
        QVector<QRgb> colors;
    };
    // The first cycle lasts 400 ms, so 399 is still blue while 400 and 450 wrap round to red. With
    // no delays the cycle is 3 * 100 = 300 ms: 350 and 399 fall at 50 and 99 of the second cycle,
    // red, and 400 and 450 at 100 and 150, green.
    const Case cases[] = {
        {"delays 100, 100, 200", {10, 10, 20}, {red, green, blue, blue, blue, red, red}},
        {"no delays at all: 100 ms each", {0, 0, 0}, {red, green, blue, red, red, green, green}},
    };
    const int offsetsMs[] = {50, 150, 250, 350, 399, 400, 450};
    // Animation time counts from the clip's position and not from the start of the timeline.
    // Counted from the start, the first sample of the first case would fall at 3050 mod 400 = 250
    // ms and show blue instead of red.
    const Time position = layerSecond * 3;
    for (const Case &test : cases) {
        const QString path = s_dir->filePath(QString::fromLatin1(test.name).replace(' ', '_') + ".gif");
        // The numbers pick the colours of the frames; in this order they come out red, green and
        // blue.
        ASSERT_TRUE(kvtest::writeGif(path, {0, 1, 2}, test.delaysCs));
        const DocClipPtr clip = kvtest::composeClip(Enums::PhotoClip, path, position, layerSecond * 5, {},
                                                    {{PK::ImageAnimationSupport, true}});
        ASSERT_TRUE(clip->imageAnimationSupport());
        for (int i = 0; i < 7; ++i) {
            const QImage picture = layer(clip, position + Time::fromMsecs(offsetsMs[i]));
            ASSERT_FALSE(picture.isNull());
            EXPECT_LE(kvtest::colorDistance(picture.pixel(160, 90), test.colors.at(i)), 3)
                << test.name << " at " << offsetsMs[i] << " ms";
        }
    }
}

// Two frames of the longest delay a GIF can hold (655.35 s) make a cycle far beyond 32-bit ticks.
TEST_F(ClipLayerTest, LongAnimationCyclesKeepTheirFrameTimes)
{
    const QString path = s_dir->filePath(QStringLiteral("slow.gif"));
    ASSERT_TRUE(kvtest::writeGif(path, {0, 1}, {65535, 65535}));
    const DocClipPtr clip = kvtest::composeClip(Enums::PhotoClip, path, Time(), layerSecond * 3000, {},
                                                {{PK::ImageAnimationSupport, true}});
    // The cycle is 2 * 655.35 = 1310.7 s and turns from red to green at 655.35 s. 1400 s is 89.3 s
    // into the second cycle, red, and 2000 s is 689.3 s into it, green.
    const std::pair<int, QRgb> expected[] = {{600, red}, {700, green}, {1300, green}, {1400, red}, {2000, green}};
    for (const auto &[seconds, color] : expected) {
        const QImage picture = layer(clip, layerSecond * seconds);
        ASSERT_FALSE(picture.isNull());
        EXPECT_LE(kvtest::colorDistance(picture.pixel(160, 90), color), 3) << seconds << " s";
    }
}

// Quarter turns add up: the source's own rotation plus the clip's. The frame of a video clip with
// a source rotation and a clip rotation equals a clip turned by the sum alone.
TEST_F(ClipLayerTest, SourceAndClipRotationsAddUp)
{
    struct Case
    {
        int source;
        int clip;
        int sum;
    };
    // Sums are taken modulo 360: 270 + 180 = 450 becomes 90, and 90 + 270 = 360 becomes no turn at
    // all.
    const Case cases[] = {{270, 180, 90}, {90, 270, 0}, {0, 90, 90}, {180, 180, 0}, {90, 90, 180}};
    const QImage picture = kvtest::quadrants(QSize(160, 90));
    rendertarget *upload = nullptr;
    ASSERT_EQ(m_context.engine()->targetPool()->acquire(&upload, rendertarget::Dynamic), S_OK);
    rendertargetptr owned(upload);
    // Filled in by the copy with the part of the texture that the picture occupies; placeSource
    // needs it along with the view.
    QRect covered;
    ASSERT_EQ(copyImageToTexture(m_context.device().get(), picture, upload->texture(), covered, true), S_OK);

    // Every call places the same uploaded texture, so two results can differ only through the clip
    // type and the rotations passed in.
    auto place = [&](Enums::ClipType type, int sourceRotation, int clipRotation) {
        ClipProperties::RotateFlipStruct rotateFlip;
        rotateFlip.angle = clipRotation;
        const DocClipPtr clip = kvtest::composeClip(type, QString(), Time(), layerSecond,
                                                    {{PK::RotateFlip, QVariant::fromValue(rotateFlip)}});
        // The source rotation is written straight into the clip's state, before placeSource reads
        // it, so no rotated video file is needed. Photos are called with a source rotation of 0.
        if (type == Enums::VideoClip)
            m_context.clipState(clip->uuid()).rotation = sourceRotation;
        rendertarget *target = nullptr;
        EXPECT_EQ(cliplayer::placeSource(&m_context, clip, upload->shaderResourceView(), &target, covered), S_OK);
        rendertargetptr result(target);
        return kvtest::uprightPicture(target);
    };
    const QImage unturned = place(Enums::PhotoClip, 0, 0);
    for (const Case &test : cases) {
        const QImage turned = place(Enums::VideoClip, test.source, test.clip);
        const QImage expected = place(Enums::PhotoClip, 0, test.sum);
        EXPECT_EQ(kvtest::maxChannelDifference(turned, expected), 0) << test.source << " + " << test.clip;
        // Guards against both pictures being wrong in the same way: were rotation ignored
        // altogether, the comparison above would still pass, but a sum other than 0 must also
        // differ from the unturned picture.
        EXPECT_EQ(kvtest::maxChannelDifference(turned, unturned) == 0, test.sum == 0)
            << test.source << " + " << test.clip;
    }
}

// A quarter turn of the clip ("RotateFlip" 90, the crop editor's turn to the right) turns the
// picture clockwise as the user sees it, photos and videos alike: the red top-left quadrant goes to
// the top right, the green bottom-left one to the top left.
TEST_F(ClipLayerTest, AQuarterTurnIsClockwise)
{
    ASSERT_TRUE(s_videoMade);
    ClipProperties::RotateFlipStruct rotateFlip;
    rotateFlip.angle = 90;
    const QVariant turn = QVariant::fromValue(rotateFlip);
    // photo() turns the bars off by itself; the video clip does not go through it and has to do so
    // explicitly.
    const DocClipPtr clips[] = {
        photo(s_quadrantPhoto, {{PK::RotateFlip, turn}}),
        kvtest::composeClip(Enums::VideoClip, s_quadrantVideo, Time(), layerSecond * 2,
                            {{PK::RotateFlip, turn}, {PK::BlurBackground, false}}),
    };
    for (const DocClipPtr &clip : clips) {
        SCOPED_TRACE(clip->type() == Enums::VideoClip ? "video" : "photo");
        if (clip->type() == Enums::VideoClip) {
            // A video needs its frame decoded before the layer is composed, here at the clip's
            // start; the photo is loaded by the layer call itself.
            m_context.setDecoders(std::make_unique<decoderpool>(m_wake, nullptr, true));
            m_context.decoders()->update({{clip->uuid(), clip}}, Time());
            ASSERT_TRUE(m_wake->wait(20000));
        }
        const QImage picture = layer(clip, Time());
        ASSERT_FALSE(picture.isNull());
        // The turned picture stands 101 x 180 in the middle of the 320 x 180 frame.
        EXPECT_LE(kvtest::colorDistance(picture.pixel(185, 45), red), 40);
        // The picture spans about x 109 to 210, so x 135 and 185 are the middles of its halves,
        // and y 45 that of its upper half. Turned the other way, blue would be at 135 and yellow
        // at 185.
        EXPECT_LE(kvtest::colorDistance(picture.pixel(135, 45), green), 40);
    }
}

TEST_F(ClipLayerTest, BlurredBarsFillTheSidesOfAnUprightPicture)
{
    // An upright 90x160 picture, red above blue: letterboxed left and right on a 16:9 frame.
    QImage upright(90, 160, QImage::Format_ARGB32_Premultiplied);
    // The whole picture is filled red first, then rows 80 to 159 are painted blue.
    upright.fill(red);
    for (int y = 80; y < 160; ++y)
        for (int x = 0; x < 90; ++x)
            upright.setPixel(x, y, blue);
    const QString path = s_dir->filePath(QStringLiteral("upright.png"));
    ASSERT_TRUE(upright.save(path));
    m_context.setMode(rendercontext::Encoding);

    const QImage plain = layer(photo(path), Time());
    // Fitted to the height of 180 the picture is about 101 pixels wide, so x 20 lies well outside
    // it and stays empty without bars.
    EXPECT_EQ(kvtest::meanColor(plain, around(20, 20)), transparent);

    const QImage barred = layer(photo(path, {{PK::BlurBackground, true}}), Time());
    ASSERT_FALSE(barred.isNull());
    // The bars hold the picture enlarged to cover the frame: red above, blue below, blurred where
    // they meet.
    EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(barred, around(20, 10, 3)), red), 8);
    EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(barred, around(20, 170, 3)), blue), 8);
    // At half height the two colours meet. A sharp edge would give pure red or pure blue here, so
    // finding both above 40 shows that the bar is blurred.
    const QRgb edge = barred.pixel(20, 90);
    EXPECT_GT(qRed(edge), 40);
    EXPECT_GT(qBlue(edge), 40);
    // The picture itself is drawn sharp over them.
    EXPECT_LE(kvtest::colorDistance(kvtest::meanColor(barred, around(160, 40)), red), 3);

    // As a picture in picture the clip gets no bars even when they are asked for, so its margin
    // stays transparent.
    const QImage inset = layer(photo(path, {{PK::BlurBackground, true}, {PK::PiP, true}}), Time());
    EXPECT_EQ(kvtest::meanColor(inset, around(20, 20)), transparent);
}

TEST_F(ClipLayerTest, AnOpaqueStillThatCoversTheFrameHidesItsBarsAndDrawsNone)
{
    // The frame's own aspect, opaque but for a transparent middle where bars would show.
    QImage holed = kvtest::quadrants(frameSize).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The hole is 40x40 pixels, x 140 to 179 and y 70 to 109, and so surrounds the middle of the
    // frame, where the alpha is compared below.
    for (int y = 70; y < 110; ++y)
        for (int x = 140; x < 180; ++x)
            holed.setPixel(x, y, transparent);
    const QString holedPath = s_dir->filePath(QStringLiteral("holed.png"));
    ASSERT_TRUE(holed.save(holedPath));
    m_context.setMode(rendercontext::Encoding);
    // The number of targets in the pool reveals whether bars were drawn; pixels alone cannot,
    // because an opaque picture hides them.
    rendertargetpool *pool = m_context.engine()->targetPool();

    struct Case
    {
        const char *name;
        // Builds the clip with or without bars, so that each case compares two clips that differ
        // in nothing else.
        std::function<DocClipPtr(bool bars)> clip;
        bool barsShow; // at the middle of the frame
    };
    // Returns a factory for one colour. The inner lambda captures the colour by value, because the
    // parameter is gone by the time the factory is called.
    const auto colour = [](QColor color) {
        return [color](bool bars) {
            return kvtest::composeClip(Enums::ColorClip, QString(), Time(), layerSecond,
                                       {{PK::Brush, QBrush(color)}, {PK::BlurBackground, bars}});
        };
    };
    const Case cases[] = {
        {"opaque photo",
         [](bool bars) {
             return photo(s_quadrantPhoto, {{PK::BlurBackground, bars}});
         },
         false},
        {"photo with a transparent middle",
         [&](bool bars) {
             return photo(holedPath, {{PK::BlurBackground, bars}});
         },
         true},
        {"opaque colour", colour(QColor(30, 120, 200)), false},
        {"translucent colour", colour(QColor(30, 120, 200, 128)), true},
    };
    for (const Case &test : cases) {
        // Emptied before each of the two layers so that their counts start alike. Live and free
        // targets are added up because targets already handed back still tell that they were used.
        pool->clear();
        const QImage plain = layer(test.clip(false), Time());
        const int plainTargets = pool->liveCount() + pool->freeCount();
        pool->clear();
        const QImage barred = layer(test.clip(true), Time());
        const int barredTargets = pool->liveCount() + pool->freeCount();
        ASSERT_FALSE(plain.isNull()) << test.name;
        ASSERT_FALSE(barred.isNull()) << test.name;
        const QPoint middle(frameSize.width() / 2, frameSize.height() / 2);
        if (test.barsShow) {
            // The bars fill in behind what lets them through, drawn in targets of their own.
            EXPECT_GT(qAlpha(barred.pixel(middle)), qAlpha(plain.pixel(middle))) << test.name;
            EXPECT_GT(barredTargets, plainTargets) << test.name;
        } else {
            // Opaque cases must match pixel for pixel and use no more targets than without bars:
            // the bars are skipped, not drawn and then covered.
            EXPECT_EQ(kvtest::maxChannelDifference(barred, plain), 0) << test.name;
            EXPECT_EQ(barredTargets, plainTargets) << test.name;
        }
    }
}

TEST_F(ClipLayerTest, FreeRotationZoomsSoThatNoCornerIsEmpty)
{
    const QString path = s_dir->filePath(QStringLiteral("green.png"));
    ASSERT_TRUE(kvtest::solidImage(frameSize, green).save(path));
    m_context.setMode(rendercontext::Encoding);
    // The picture has the frame's aspect and a single colour, so a corner that is not green can
    // only be one that the turn left uncovered.
    const QImage turned = layer(photo(path, {{PK::FreeRotate, 100}}), Time());
    ASSERT_FALSE(turned.isNull());
    for (const QPoint &corner : {QPoint(0, 0), QPoint(319, 0), QPoint(0, 179), QPoint(319, 179)})
        EXPECT_LE(kvtest::colorDistance(turned.pixel(corner), green), 3) << corner.x() << "," << corner.y();
}

TEST_F(ClipLayerTest, PlacingWithoutASourceIsAnInvalidArgument)
{
    // Starts as null, so the check at the end shows that a refused call leaves the caller no
    // target to release.
    rendertarget *target = nullptr;
    const DocClipPtr clip = photo(s_quadrantPhoto);
    EXPECT_EQ(cliplayer::placeSource(&m_context, clip, nullptr, &target, QRect()), E_INVALIDARG);
    EXPECT_EQ(target, nullptr);
}

TEST(ClipLayerAutoLevels, StretchesTheUsedRangeAndLeavesFullOrSingleRangesAlone)
{
    // Makes a strip whose grey level rises evenly from left to right: greys(64, 191) gives 64 at x
    // = 0, 127 at x = 128 and 191 at x = 255.
    auto greys = [](int from, int to) {
        QImage image(256, 4, QImage::Format_ARGB32_Premultiplied);
        for (int x = 0; x < 256; ++x)
            for (int y = 0; y < 4; ++y) {
                const int level = from + (to - from) * x / 255;
                image.setPixel(x, y, qRgb(level, level, level));
            }
        return image;
    };
    QImage full = greys(0, 255);
    // A QImage copy shares its pixels until one of the two is written to, so this one keeps the
    // state from before autoLevels changes the other in place.
    const QImage fullBefore = full;
    cliplayer::autoLevels(full);
    EXPECT_EQ(kvtest::maxChannelDifference(full, fullBefore), 0);

    QImage flat(16, 16, QImage::Format_ARGB32_Premultiplied);
    // The lowest and the highest level are both 90, so there is no range to stretch and the
    // picture must stay as it is.
    flat.fill(qRgb(90, 90, 90));
    const QImage flatBefore = flat;
    cliplayer::autoLevels(flat);
    EXPECT_EQ(kvtest::maxChannelDifference(flat, flatBefore), 0);

    // The range from 64 to 191 has to be spread to nearly 0 to 255, so the first column ends
    // within 2 of black and the last within 2 of white.
    QImage narrow = greys(64, 191);
    cliplayer::autoLevels(narrow);
    EXPECT_LE(qRed(narrow.pixel(0, 0)), 2);
    EXPECT_GE(qRed(narrow.pixel(255, 0)), 253);
}

TEST(ClipLayerCrop, OnlyTheCropStrategyWithARectangleCrops)
{
    const QRectF crop(0.25, 0.25, 0.5, 0.5);
    struct Case
    {
        QHash<QString, QVariant> properties;
        QRectF expected;
    };
    // The whole source, (0, 0, 1, 1), is the answer when no strategy is set, when the strategy is
    // Fit despite a rectangle, and when it is Crop with an empty rectangle, which would otherwise
    // leave nothing to show.
    const Case cases[] = {
        {{}, QRectF(0, 0, 1, 1)},
        {{{PK::FrameScaleStrategy, QVariant::fromValue(Enums::Fit)}, {PK::CropRect, crop}}, QRectF(0, 0, 1, 1)},
        {{{PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop)}, {PK::CropRect, crop}}, crop},
        {{{PK::FrameScaleStrategy, QVariant::fromValue(Enums::Crop)}, {PK::CropRect, QRectF()}}, QRectF(0, 0, 1, 1)},
    };
    for (const Case &test : cases) {
        const DocClipPtr clip = kvtest::composeClip(Enums::PhotoClip, QString(), Time(), layerSecond, test.properties);
        EXPECT_EQ(cliplayer::sourceCropRect(*clip), test.expected);
    }
}
