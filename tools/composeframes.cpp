// composeframes: composes the composition test document (tests/support/composedocument.h: a photo
// with a zoom, a black-and-white filter and a title, a dissolve into a video, a colour clip with a
// picture-in-picture box) at chosen times and writes each frame, upright, as a PNG, so a person
// can look at what the engine composes:
//
//     build/tools/composeframes /tmp/frames [width height]
//
// Writes "frame_<milliseconds>.png" for 200 (title), 500 (zoom and filter), 875 (half-way through
// the dissolve), 1250 (video), 1800 (the box fading in) and 2200 ms, at 1920x1080 unless told.

#include "engine/compose/rendercontext.h"
#include "engine/compose/videoprocessor.h"
#include "engine/playbackscene.h"
#include "engine/winevent.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gputexture.h"
#include "render/rendertarget.h"
#include "tests/support/composedocument.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    // Titles need fonts, and so a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    if (argc != 2 && argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> [width height]\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("media"))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    const QSize size = argc == 4 ? QSize(std::atoi(argv[2]), std::atoi(argv[3])) : QSize(1920, 1080);

    kvtest::ComposeDocument media(folder.filePath(QStringLiteral("media")));
    if (!media.isValid()) {
        std::fprintf(stderr, "cannot write the media (is the ffmpeg program there?)\n");
        return 1;
    }
    HRESULT hr = S_OK;
    std::shared_ptr<gpu::Device> device = gpu::Device::create(&hr);
    if (!device || !device->makeCurrent()) {
        std::fprintf(stderr, "no OpenGL 3.3 device (0x%08x)\n", unsigned(hr));
        return 1;
    }
    rendercontext context(device, size, rendercontext::Encoding);
    const std::shared_ptr<WinEvent> wake = WinEvent::create();
    context.setWakeEvent(wake);
    playbackscene scene;
    scene.setDocument(&media.document());

    for (const qint64 atMs : {200, 500, 875, 1250, 1800, 2200}) {
        scene.setPosition(Time::fromMsecs(atMs));
        scene.rebuild();
        context.setRenderNow(true);
        videoprocessor::prepare(scene, context);
        for (int pass = 0; pass < 100 && !videoprocessor::framesReady(scene, context, false); ++pass) {
            if (!wake->wait(5000))
                break;
        }
        rendertarget *frame = nullptr;
        hr = videoprocessor::render(scene, context, &frame);
        context.setRenderNow(false);
        if (!frame) {
            std::fprintf(stderr, "%lld ms: no frame (0x%08x)\n", static_cast<long long>(atMs), unsigned(hr));
            continue;
        }
        QImage picture(size, QImage::Format_ARGB32_Premultiplied);
        const HRESULT read = frame->texture()->readPixels(picture.rect(), picture.bits(), int(picture.bytesPerLine()));
        frame->release();
        const QString name = folder.filePath(QStringLiteral("frame_%1.png").arg(atMs));
        if (FAILED(read) || !picture.mirrored(false, true).save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            return 1;
        }
        std::printf("%s%s\n", qPrintable(name), FAILED(hr) ? " (composition reported a failure)" : "");
    }
    return 0;
}
