// The render context as its owners use it: made on the thread that composes (fonts registered on
// the GUI thread first), its defaults, its decoder-engine devices, and the table of clip states,
// which other threads may read while the composing thread changes it.

#include "document/document.h"
#include "engine/compose/mfvideohelper2.h"
#include "engine/compose/rendercontext.h"
#include "engine/compose/revvideosource.h"
#include "engine/core.h"
#include "engine/zepcore.h"
#include "platform/gpu/gpudevice.h"
#include "platform/gpu/gputexture.h"
#include "render/dxengine.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "tests/engine/composefixtures.h"
#include "uilib/capplicaiton.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

const QString clipA = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
const QString clipB = QStringLiteral("{00000000-0000-0000-0000-00000000000b}");

} // namespace

TEST(RenderContextInit, ItStartsWithTheDocumentedDefaults)
{
    rendercontext context;
    EXPECT_FALSE(context.isValid());
    EXPECT_EQ(context.cacheFlags(), 0x31u);
    EXPECT_EQ(context.watermarkPosition(), 7);
    EXPECT_DOUBLE_EQ(context.watermarkOpacity(), 1.0);
    EXPECT_EQ(context.decoderEngine(), 9);
    EXPECT_FLOAT_EQ(context.textScale(), 1.0f);
    EXPECT_EQ(context.mode(), 0);
}

TEST(RenderContextInit, ModeNamesIncludingUnknownValues)
{
    const std::pair<int, const char *> names[] = {{0, "Undefined"}, {1, "Preview"}, {2, "Play"},
                                                  {3, "Encoding"},  {4, "Crop"},    {5, "Undefined"}};
    for (const auto &[mode, name] : names)
        EXPECT_EQ(rendercontext::modeName(mode), QLatin1String(name)) << mode;
}

TEST(RenderContextInit, MadeOnAWorkerThreadItComposesThereAndIsCurrentNowhereElse)
{
    rendercontext::registerTextFonts();
    ASSERT_TRUE(rendercontext::textFontsRegistered());

    std::unique_ptr<rendercontext> context;
    HRESULT initResult = E_FAIL;
    HRESULT drawResult = E_FAIL;
    bool currentOnWorker = false;
    std::thread worker([&] {
        context = std::make_unique<rendercontext>();
        initResult = context->init(QSize(320, 180), rendercontext::Play);
        if (FAILED(initResult))
            return;
        rendertarget *target = nullptr;
        drawResult = context->engine()->targetPool()->acquire(&target);
        if (SUCCEEDED(drawResult)) {
            drawResult = context->device()->clear(target->texture(), 1, 0, 0, 1);
            target->release();
        }
        context->flush();
        currentOnWorker = context->device()->isCurrent();
        context->device()->doneCurrent();
    });
    worker.join();
    ASSERT_EQ(initResult, S_OK);
    EXPECT_EQ(drawResult, S_OK);
    EXPECT_TRUE(currentOnWorker);
    EXPECT_TRUE(context->isValid());
    EXPECT_FALSE(context->device()->isCurrent());
    EXPECT_EQ(context->frameSize(), QSize(320, 180));
    EXPECT_EQ(context->mode(), rendercontext::Play);
    EXPECT_NE(context->driverType(), 0);
}

// The start-up probe proves a device by drawing on it; the first render context takes that device
// over instead of making another, wherever it is made (the export makes its context on its own
// thread), and every later context still gets one of its own.
TEST(RenderContextInit, AfterTheProbeTheFirstContextDrawsOnAnyThreadAndTheNextHasItsOwnDevice)
{
    rendercontext::registerTextFonts();
    core::instance().detectCapabilities();
    ASSERT_TRUE(core::instance().capabilities() & core::OpenGl);

    // Clears a target of the context to the colour and reads its first pixel back (0 on failure).
    const auto drawn = [](rendercontext &context, float red, float green) {
        rendertarget *target = nullptr;
        quint32 pixel = 0;
        if (SUCCEEDED(context.engine()->targetPool()->acquire(&target))) {
            if (FAILED(context.device()->clear(target->texture(), red, green, 0, 1)) ||
                FAILED(target->texture()->readPixels(QRect(0, 0, 1, 1), &pixel, 4)))
                pixel = 0;
            target->release();
        }
        context.flush();
        context.device()->doneCurrent();
        return pixel;
    };
    const quint32 red = 0xffff0000u;
    const quint32 green = 0xff00ff00u;

    std::unique_ptr<rendercontext> first;
    quint32 firstPixel = 0;
    std::thread worker([&] {
        first = std::make_unique<rendercontext>();
        if (SUCCEEDED(first->init(QSize(320, 180), rendercontext::Encoding)))
            firstPixel = drawn(*first, 1, 0);
    });
    worker.join();
    EXPECT_EQ(firstPixel, red);

    rendercontext second;
    ASSERT_EQ(second.init(QSize(320, 180), rendercontext::Play), S_OK);
    ASSERT_TRUE(first && first->device());
    EXPECT_NE(second.device(), first->device());
    EXPECT_NE(second.device()->eglContext(), first->device()->eglContext());
    EXPECT_EQ(drawn(second, 0, 1), green);
    std::thread([&] { firstPixel = drawn(*first, 0, 1); }).join();
    EXPECT_EQ(firstPixel, green);
}

// Each case runs in a process of its own, so the fonts are not registered yet unless the whole
// executable runs in one process.
TEST(RenderContextInit, AContextMadeOnAWorkerHasTheGuiThreadRegisterTheFonts)
{
    if (rendercontext::textFontsRegistered())
        GTEST_SKIP() << "the fonts were registered by an earlier case of this process";
    QEventLoop loop;
    HRESULT initResult = E_FAIL;
    std::thread worker([&] {
        rendercontext context;
        initResult = context.init(QSize(64, 36), rendercontext::Encoding);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The worker's context waits for the registration, which this thread's event loop runs.
    loop.exec();
    worker.join();
    EXPECT_EQ(initResult, S_OK);
    EXPECT_TRUE(rendercontext::textFontsRegistered());
}

TEST(RenderContextInit, DecoderEnginesAndTheirDevices)
{
    rendercontext context;
    ASSERT_EQ(context.init(QSize(64, 36), rendercontext::Preview), S_OK);
    AVBufferRef *manager = reinterpret_cast<AVBufferRef *>(1);
    EXPECT_EQ(context.videoDeviceManager(&manager), S_OK);
    EXPECT_EQ(manager, nullptr);

    context.setDecoderEngine(7);
    EXPECT_EQ(context.videoDeviceManager(&manager), E_FAIL);

    // Engine "11" has a device only where a render node decodes; either answer is whole.
    context.setDecoderEngine(11);
    const HRESULT hr = context.videoDeviceManager(&manager);
    EXPECT_EQ(SUCCEEDED(hr), manager != nullptr);
    if (manager)
        av_buffer_unref(&manager);
}

TEST(RenderContextInit, PreviewModesSetOneFlagAtATime)
{
    rendercontext context;
    const std::pair<int, quint32> modes[] = {{ZEPCore::ModeCrop, 0x2}, {ZEPCore::ModeTrim, 0x4},
                                             {ZEPCore::ModePip, 0x8},  {ZEPCore::ModeNormal, 0x0},
                                             {ZEPCore::ModeCrop, 0x2}, {ZEPCore::ModeSilent, 0x0}};
    for (const auto &[mode, flags] : modes) {
        context.setPreviewMode(mode);
        EXPECT_EQ(context.modeFlags(), flags) << mode;
        EXPECT_EQ(context.previewMode(), mode);
    }
}

TEST(RenderContextClipStates, DroppingKeepsOnlyTheNamedClipsAndGivesTheirTargetsBack)
{
    rendercontext context;
    ASSERT_EQ(context.init(QSize(64, 36), rendercontext::Preview), S_OK);
    rendertargetpool *pool = context.engine()->targetPool();
    for (const QString &uuid : {clipA, clipB}) {
        rendertarget *target = nullptr;
        ASSERT_EQ(pool->acquire(&target), S_OK);
        context.clipState(uuid).setTexture(QStringLiteral("Play"), target);
    }
    EXPECT_EQ(pool->freeCount(), 0);
    context.dropClipStates({clipB});
    EXPECT_FALSE(context.hasClipState(clipA));
    EXPECT_TRUE(context.hasClipState(clipB));
    EXPECT_EQ(pool->freeCount(), 1);
    context.dropClipStates({});
    EXPECT_EQ(context.clipStateCount(), 0);
    EXPECT_EQ(pool->freeCount(), 2);
}

// The composing thread adds and drops states while another thread asks about them; run under
// ThreadSanitizer this shows that the table changes only under its lock.
TEST(RenderContextClipStates, OtherThreadsReadTheTableWhileItChanges)
{
    rendercontext context;
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            context.hasClipState(clipA);
            context.clipStateCount();
            reads.fetch_add(1);
        }
    });
    // On busy processors the rounds can all end before the reader is first scheduled.
    while (reads.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 2000; ++round) {
        context.clipState(clipA).rotation = round;
        context.clipState(clipB);
        context.dropClipStates(round % 2 ? QSet<QString>{clipB} : QSet<QString>{});
    }
    done.store(true);
    reader.join();
    EXPECT_GT(reads.load(), 0);
    EXPECT_LE(context.clipStateCount(), 1);
}

TEST(RenderContextClipStates, AReversedClipGetsAnOpenStoreInTheDocumentsPreviewCache)
{
    rendercontext context;
    Document document(DocType::Simple, 16.0 / 9.0);
    const DocClipPtr clip = kvtest::composeClip(Enums::VideoClip, QStringLiteral("/nonexistent/clip.mp4"), Time(),
                                                Time::fromMsecs(1000), {}, {{QStringLiteral("Rotation"), 90}});
    // Without a document there is no folder to keep the store in; each call tries again.
    EXPECT_EQ(context.reverseSource(clip), nullptr);
    EXPECT_EQ(context.reverseSource(clip), nullptr);

    // A file where the folder should be: no store, and the next call looks again.
    const QString folder =
        CApplicaiton::dataFolderPath(QStringLiteral("previewcache")) + QLatin1Char('/') + document.uuid();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    context.setDocument(&document);
    EXPECT_EQ(context.reverseSource(clip), nullptr);
    EXPECT_EQ(context.reverseSource(clip), nullptr);
    ASSERT_TRUE(blocker.remove());

    const std::shared_ptr<revvideosource> store = context.reverseSource(clip);
    ASSERT_TRUE(store);
    EXPECT_EQ(context.reverseSource(clip), store);
    EXPECT_EQ(context.clipState(clip->uuid()).rotation, 90);
}
