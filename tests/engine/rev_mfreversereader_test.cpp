// The reverse store made from real video files by the product's reader: a reversed clip composes, at
// each position, the frame the forward clip composes at the mirrored time; the frames keep the
// size limit of the decoder engine; a production that cannot read a single frame records no range.
// Videos are made by the ffmpeg program; pictures are composed by a real render context (Mesa).

#include "document/document.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/mfreadervideo.h"
#include "engine/compose/mfreversereader.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"
#include "engine/contextcomposer.h"
#include "foundation/propertykeys.h"
#include "render/rendertarget.h"
#include "tests/engine/composefixtures.h"
#include "tests/support/mediafiles.h"
#include "tests/support/videoframes.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace PK = PropertyKeys;

namespace {

const QSize frameSize(320, 180);
constexpr std::int64_t ReverseTicksPerSecond = 10000000;
constexpr std::int64_t FrameTicks = ReverseTicksPerSecond / 10; // makeVideo's 10 frames a second

// The mean difference of two pictures of one size, in levels per channel.
double meanReverseDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 255.0;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double sum = 0;
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            sum += std::abs(qRed(l[x]) - qRed(r[x])) + std::abs(qGreen(l[x]) - qGreen(r[x])) +
                   std::abs(qBlue(l[x]) - qBlue(r[x]));
        }
    }
    return sum / (3.0 * left.width() * left.height());
}

class ReverseReader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_video = s_dir->filePath(QStringLiteral("pattern.mp4"));
        s_videoMade = kvtest::makeVideo(s_video, QStringLiteral("testsrc2"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    // The clip's layer at time, read back upright.
    QImage layer(rendercontext &context, const DocClipPtr &clip, Time time)
    {
        rendertarget *target = nullptr;
        if (FAILED(cliplayer::clipLayer(clip, time, &context, &target)))
            return QImage();
        rendertargetptr owned(target);
        return kvtest::uprightPicture(target);
    }

    static QTemporaryDir *s_dir;
    static QString s_video;
    static bool s_videoMade;
};

QTemporaryDir *ReverseReader::s_dir = nullptr;
QString ReverseReader::s_video;
bool ReverseReader::s_videoMade = false;

TEST_F(ReverseReader, AReversedClipComposesTheForwardFrameOfTheMirroredTime)
{
    ASSERT_TRUE(s_videoMade);
    mfreadervideo probe(s_video);
    ASSERT_EQ(probe.open(), S_OK);
    const std::int64_t duration = probe.duration();
    ASSERT_EQ(duration, 20 * FrameTicks);

    auto context = std::make_shared<rendercontext>();
    ASSERT_EQ(context->init(frameSize, rendercontext::Play), S_OK);
    const auto wake = WinEvent::create();
    context->setWakeEvent(wake);
    context->setDecoders(std::make_unique<decoderpool>(wake, nullptr, true));
    Document document(DocType::Simple, 16.0 / 9.0);
    context->setDocument(&document);
    const QHash<QString, QVariant> media{{PK::Duration, QVariant::fromValue(Time(duration))}};
    const DocClipPtr forward =
        kvtest::composeClip(Enums::VideoClip, s_video, Time(), Time(duration), {{PK::BlurBackground, false}}, media);
    const DocClipPtr reversed = kvtest::composeClip(Enums::VideoClip, s_video, Time(), Time(duration),
                                                    {{PK::Reverse, true}, {PK::BlurBackground, false}}, media);

    // The preview's composer, with the readers the product gives it.
    contextcomposer composer(context);
    composer.setReverseReaders(mfreversereader::factory(context->device(), context->decoderEngine()));
    ASSERT_EQ(composer.prepareReverse(reversed, Time(), Time(duration)), 0);
    const std::shared_ptr<revvideosource> store = context->reverseSource(reversed);
    ASSERT_TRUE(store);
    store->waitUntilIdle();
    EXPECT_TRUE(composer.busyReverseProgress().isEmpty());
    EXPECT_TRUE(store->covers(0, duration));
    EXPECT_EQ(store->frameCount(), 20);
    EXPECT_EQ(composer.prepareReverse(reversed, Time(), Time(duration)), -1); // covered: nothing to do

    // Every frame of the forward clip as composed.
    QVector<QImage> forwardFrames;
    for (int index = 0; index < 20; ++index) {
        const Time time(index * FrameTicks);
        context->decoders()->update({{forward->uuid(), forward}}, time);
        ASSERT_TRUE(wake->wait(20000));
        forwardFrames.append(layer(*context, forward, time));
        ASSERT_FALSE(forwardFrames.last().isNull());
    }
    // The reversed clip at position p runs through media time duration - p backwards: frame k plays
    // from its end, at p = duration - (k + 1) x F, down to its start, so at each of those positions it
    // is the frame shown, as the reversed video plays. The store's JPEG costs a few levels, a
    // neighbour costs far more.
    for (int index : {0, 6, 13, 19}) {
        const QImage picture = layer(*context, reversed, Time(duration - (index + 1) * FrameTicks));
        ASSERT_FALSE(picture.isNull()) << index;
        int closest = -1;
        double best = 256.0;
        for (int candidate = 0; candidate < forwardFrames.size(); ++candidate) {
            const double difference = meanReverseDifference(picture, forwardFrames[candidate]);
            if (difference < best) {
                best = difference;
                closest = candidate;
            }
        }
        EXPECT_EQ(closest, index);
        EXPECT_LT(best, 6.0) << index;
    }
}

TEST_F(ReverseReader, ReadsEveryFrameBottomUpWithTimesFromTheFirstFrame)
{
    ASSERT_TRUE(s_videoMade);
    const kvtest::ProbedFrames probed = kvtest::probeVideoFrames(s_video);
    const QVector<QByteArray> upright = kvtest::ffmpegFrames(s_video, QStringLiteral("bgra"), 320, 180);
    ASSERT_EQ(upright.size(), 20);
    mfreversereader reader(s_video, nullptr, -1);
    ASSERT_TRUE(reader.open());
    EXPECT_EQ(reader.duration(), 20 * FrameTicks);
    reader.seek(0);
    QImage frame;
    std::int64_t time = 0;
    int count = 0;
    HRESULT hr = S_OK;
    while ((hr = reader.readFrame(frame, time)) == S_OK) {
        ASSERT_LT(count, upright.size());
        EXPECT_NEAR(double(time) / ReverseTicksPerSecond, probed.timesSeconds[count] - probed.timesSeconds.first(),
                    1e-6);
        const QImage reference =
            QImage(reinterpret_cast<const uchar *>(upright[count].constData()), 320, 180, QImage::Format_ARGB32)
                .mirrored(false, true);
        EXPECT_LT(meanReverseDifference(frame, reference), 1.0) << count;
        ++count;
    }
    EXPECT_EQ(hr, S_FALSE);
    EXPECT_EQ(count, 20);
}

TEST_F(ReverseReader, FramesFromTheHardwareEngineFit960AndSoftwareOnesKeepTheirSize)
{
    const QString path = s_dir->filePath(QStringLiteral("wide.mp4"));
    ASSERT_TRUE(kvtest::makeVideo(path, QStringLiteral("testsrc2"), QString(), 1280, 720));
    struct Case
    {
        int engine;
        QSize size;
    };
    for (const Case &c : {Case{rendercontext::HardwareDecoderEngine, QSize(960, 540)},
                          Case{rendercontext::SoftwareDecoderEngine, QSize(1280, 720)}}) {
        // No device: the render node is never tried, the engine's limit holds all the same.
        const std::unique_ptr<IReverseFrameReader> reader = mfreversereader::factory(nullptr, c.engine)(path);
        ASSERT_TRUE(reader->open());
        reader->seek(0);
        QImage frame;
        std::int64_t time = 0;
        ASSERT_EQ(reader->readFrame(frame, time), S_OK);
        EXPECT_EQ(frame.size(), c.size) << c.engine;
    }
}

// Opens, then gives what it was made to give: only failed reads, or an end at once.
class BareReader : public IReverseFrameReader
{
public:
    explicit BareReader(HRESULT answer)
        : m_answer(answer)
    {
    }
    bool open() override { return true; }
    std::int64_t duration() const override { return 20 * FrameTicks; }
    void seek(std::int64_t) override {}
    HRESULT readFrame(QImage &, std::int64_t &) override { return m_answer; }

private:
    HRESULT m_answer;
};

TEST_F(ReverseReader, AProductionWithoutASingleFrameRecordsNoRange)
{
    const QString text = s_dir->filePath(QStringLiteral("notes.txt"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Shopping list: bread, milk.\n");
    notes.close();
    const auto bare = [](HRESULT answer) {
        return [answer](const QString &) { return std::make_unique<BareReader>(answer); };
    };
    struct Case
    {
        const char *name;
        QString source;
        revvideosource::ReaderFactory readers;
    };
    const Case cases[] = {
        {"missing file", s_dir->filePath(QStringLiteral("gone.mp4")), mfreversereader::factory(nullptr, 9)},
        {"not a video", text, mfreversereader::factory(nullptr, 9)},
        {"every read fails", s_video, bare(E_FAIL)},
        {"no frame in the stream", s_video, bare(S_FALSE)},
    };
    for (const Case &c : cases) {
        revvideosource store(s_dir->filePath(QStringLiteral("%1.rev").arg(QLatin1String(c.name))));
        ASSERT_TRUE(store.openFile());
        ASSERT_EQ(store.start(c.source, c.readers, 0, 10 * FrameTicks), 0) << c.name;
        store.waitUntilIdle();
        EXPECT_FALSE(store.covers(0, 10 * FrameTicks)) << c.name;
        EXPECT_EQ(store.firstTime(), revvideosource::NoTime) << c.name;
        EXPECT_EQ(store.frameCount(), 0) << c.name;
    }
}

} // namespace
