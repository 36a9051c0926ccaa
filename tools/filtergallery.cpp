// filtergallery: renders every built-in filter, motion preset and title preset on a generated test
// picture at a few moments and writes one PNG per picture into the folder given on the command
// line, so a person can look at what the shaders and the title presets do:
//
//     build/tools/filtergallery /tmp/gallery
//
// Time-driven filters (Color Bokeh, Fashion, VHS Random, Snowflakes) get a time that grows with
// the progress, as the media engine gives them the time into the clip.
//
// Titles go through the render context as the media engine draws them: the seven animated presets
// at a few progress values of a 4 s animation ("title_<name>_p050.png"), the Qt-drawn presets of a
// 10 s clip in the middle of their in-phase, standing, and in the middle of their out-phase
// ("title_<name>_in050.png", "_hold.png", "_out050.png"); Earthquake also frame by frame over
// two of its shakes ("title_Earthquake_f060.png" to "_f069.png").

#include "document/docclip.h"
#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gpu.h"
#include "render/dxengine.h"
#include "render/effectbuilder.h"
#include "render/effectkeys.h"
#include "render/motion.h"
#include "render/rendertarget.h"
#include "render/rendertargetpool.h"
#include "render/tiltshift.h"
#include "storage/textpresetsrepository.h"
#include "titles/earthquake.h"
#include "titles/texteffect.h"

#include <QApplication>
#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

struct Filter
{
    const char *name;
    const char *shader;
    QVariantHash properties;
};

QVector<Filter> filters()
{
    const QString color = EffectKeys::color();
    const QString time = EffectKeys::timeMs();
    return {
        {"Anti_Fish-Eye", "{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}", {{EffectKeys::rawParameter(), -0.1}}},
        {"Black_and_White", "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F32}", {}},
        {"Blender",
         "{12945A11-8730-425A-BFE1-79ACA40E4432}",
         {{color, QStringLiteral("#3080ff")}, {EffectKeys::blendMode(), 13}}},
        {"Blue_Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", {{color, QStringLiteral("#00847f00")}}},
        {"Blur", "{4DA720E8-C890-4057-B409-66C0399255CE}", {}},
        {"Blur_Edge", "{E4677BB5-3E0D-479D-B218-58FA172CEA71}", {}},
        {"Color_Bokeh", "{FE50D9DB-12C9-4D23-B659-774150468F3A}", {{time, 1}}},
        {"Color_Effect",
         "{592EFF77-C7EE-42E4-89BA-4F77789A367F}",
         {{color, QStringLiteral("#ff0000")}, {EffectKeys::parameter1(), 128}}},
        {"Directional_Blur", "{7347DF16-EB79-4A89-AECA-4F51AEC6215E}", {}},
        {"Fashion", "{5BB48D54-637A-4434-A78D-487520C2FC77}", {{time, 1}}},
        {"Fish-Eye", "{56F05416-4EA9-41F0-B40C-A57D12CCF2E7}", {{EffectKeys::rawParameter(), 0.8}}},
        {"Green_Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", {{color, QStringLiteral("#0057ba00")}}},
        {"Hue_Shift", "{55A78796-DF4E-451D-9C3A-C496F5C70C86}", {{EffectKeys::parameter1(), 180}}},
        {"Inner_Shadow_Box",
         "{8114C83F-DD81-47D6-B40A-2E6B41B10D20}",
         {{color, QStringLiteral("#4fd9ccbc")}, {EffectKeys::parameter1(), 20}}},
        {"Old_Movie", "{7752C8B9-B5E1-4309-8919-7F666FD99572}", {}},
        {"Pixelate", "{A086471C-5A5C-4919-8321-D3E7EA22C67F}", {}},
        {"PopArt", "{078C815B-F5E3-4D57-8743-6DC5B0A61215}", {}},
        {"Red_Isolation", "{0E15E883-1D69-4DF2-B7FB-AF0956F26B4F}", {{color, QStringLiteral("#f76300")}}},
        {"Sepia", "{3BBF7A8E-A555-4BC9-9F92-AF9736C83F31}", {}},
        {"Snowflakes", "{DAEB6609-222E-400E-AAFA-6B6BAE56151A}", {{time, 1}}},
        {"Split_Screen",
         "{B33748E0-A7C9-43F9-8DDA-B0D039B026F2}",
         {{EffectKeys::parameter2(), 4}, {EffectKeys::parameter1(), 4}}},
        {"Telescopic_Blur", "{5A0B2E25-2546-463F-9623-187B486106EB}", {}},
        {"TiltShift",
         "{1BC1F04F-8494-4804-AF65-C76978BACD40}",
         {{EffectKeys::parameter2(), 153}, {EffectKeys::parameter1(), 102}}},
        {"VHS_Random", "{B5A37B42-415B-459D-9BA0-A88C4E7FFF46}", {{time, 1}}},
        {"Vintage", "{24EF3966-29E5-4FEA-88EA-9B49DBB3C729}", {}},
        {"Water_Color", "{63D9EF1B-871E-4AD5-9E03-0AF844DA1693}", {}},
    };
}

struct MotionPreset
{
    const char *name;
    unsigned type;
    unsigned flags;
};

const MotionPreset kMotions[] = {
    {"Pan_left", 128, 2},      {"Pan_right", 128, 8},     {"Tilt_down", 128, 1},    {"Tilt_up", 128, 16},
    {"Zoom_in_center", 32, 4}, {"Zoom_in_left", 32, 8},   {"Zoom_in_right", 32, 2}, {"Zoom_out_center", 64, 4},
    {"Zoom_out_left", 64, 8},  {"Zoom_out_right", 64, 2},
};

// Colour bars, a smooth ramp, a grey wedge and a few sharp circles: hues for the isolation filters,
// edges for the blurs, greys for the tone curves.
QImage testPicture(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    const int barWidth = size.width() / 8;
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * barWidth, 0, barWidth + 1, size.height() / 2), bars[i]);
    QLinearGradient ramp(0, 0, size.width(), 0);
    ramp.setColorAt(0.0, QColor(255, 120, 0));
    ramp.setColorAt(0.5, QColor(40, 160, 90));
    ramp.setColorAt(1.0, QColor(60, 40, 220));
    p.fillRect(QRect(0, size.height() / 2, size.width(), size.height() / 4), ramp);
    for (int i = 0; i < 16; ++i)
        p.fillRect(QRect(i * size.width() / 16, size.height() * 3 / 4, size.width() / 16 + 1, size.height() / 4),
                   QColor::fromRgbF(i / 15.0, i / 15.0, i / 15.0));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 3));
    for (int i = 0; i < 3; ++i) {
        QRadialGradient ball(QPointF(size.width() * (0.25 + 0.25 * i), size.height() * 0.5), size.height() / 8.0);
        ball.setColorAt(0, Qt::white);
        ball.setColorAt(1, QColor(200, 50, 50 + 80 * i));
        p.setBrush(ball);
        p.drawEllipse(QPointF(size.width() * (0.25 + 0.25 * i), size.height() * 0.5), size.height() / 8.0,
                      size.height() / 8.0);
    }
    return image;
}

struct TitleMoment
{
    QString suffix;
    Time at;
};

// The moments each title preset is drawn at. Animated presets: progress values of a 4 s
// animation. Qt-drawn presets, 10 s long: the middle of the 1.5 s in-phase, standing, and the
// middle of the last second's dissolve. Earthquake also gets ten consecutive frames of a 30 fps
// export from 2 s ("_f060" to "_f069"): two groups of 5 frames, each with its own shake.
QVector<TitleMoment> titleMoments(const QString &presetId, bool animated)
{
    if (!animated)
        return {{QStringLiteral("in050"), Time::fromMsecs(750)},
                {QStringLiteral("hold"), Time::fromMsecs(3000)},
                {QStringLiteral("out050"), Time::fromMsecs(4500)}};
    QVector<TitleMoment> moments = {{QStringLiteral("p025"), Time::fromMsecs(1000)},
                                    {QStringLiteral("p050"), Time::fromMsecs(2000)},
                                    {QStringLiteral("p100"), Time::fromMsecs(4000)}};
    if (presetId == QLatin1String(earthquake::PresetId)) {
        for (int frame = 60; frame < 70; ++frame)
            moments.append(
                {QStringLiteral("f%1").arg(frame, 3, 10, QLatin1Char('0')), Time(frame * earthquake::ShakeFrameTicks)});
    }
    return moments;
}

DocClipPtr titleClip(const MediaLibraryItem &preset)
{
    DocClip::PropertyHash properties;
    properties.insert(PropertyKeys::Html, QStringLiteral("Summer Titles 2025"));
    properties.insert(PropertyKeys::TextPreset, preset.uuid);
    properties.insert(PropertyKeys::ClipDuration, QVariant::fromValue(Time::fromMsecs(10000)));
    properties.insert(PropertyKeys::TextDuration, QVariant::fromValue(Time::fromMsecs(4000)));
    return DocClipPtr::create(Enums::TextClip, QString(), preset, Time(), Time::fromMsecs(10000),
                              QStringLiteral("{9a11e4e7-0000-4000-8000-0000000000f1}"), properties);
}

bool save(dxengine *engine, gpu::Texture *target, const QString &path);

// Every title preset of the library drawn over the picture at a few moments; returns the number of
// pictures that could not be made.
int writeTitles(const std::shared_ptr<gpu::Device> &device, const QImage &picture,
                const std::function<bool(gpu::Texture *, const QString &)> &write)
{
    rendercontext context(device, picture.size());
    if (!context.engine())
        return 1;
    TextPresetsRepository repository(false);
    QVector<MediaLibraryItem> presets;
    repository.loadItems(presets);
    int failed = 0;
    for (const MediaLibraryItem &preset : qAsConst(presets)) {
        const bool animated = texteffect::create(preset.uuid) != nullptr;
        const QString name = QStringLiteral("title_") +
                             preset.untranslatedTitle.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
        for (const TitleMoment &moment : titleMoments(preset.uuid, animated)) {
            rendertarget *frame = nullptr;
            if (FAILED(context.engine()->targetPool()->acquire(&frame)) ||
                FAILED(frame->texture()->upload(picture.rect(), picture.constBits(), int(picture.bytesPerLine())))) {
                if (frame)
                    frame->release();
                ++failed;
                continue;
            }
            const DocClipPtr clip = titleClip(preset);
            const HRESULT hr = context.drawTextLayer(clip, moment.at, &frame);
            rendertargetptr drawn(frame);
            if (FAILED(hr) ||
                !write(drawn->texture(), name + QLatin1Char('_') + moment.suffix + QStringLiteral(".png")))
                ++failed;
            // Each picture starts from a fresh clip record, as after a seek.
            context.pruneClipData({});
        }
    }
    return failed;
}

bool save(dxengine *engine, gpu::Texture *target, const QString &path)
{
    QImage image(target->size(), QImage::Format_ARGB32_Premultiplied);
    if (FAILED(target->readPixels(image.rect(), image.bits(), int(image.bytesPerLine()))))
        return false;
    engine->flush();
    return image.mirrored().save(path);
}

} // namespace

int main(int argc, char **argv)
{
    // Titles need fonts, and so a GUI application; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }

    const QSize size(640, 360);
    HRESULT hr = S_OK;
    std::shared_ptr<gpu::Device> device = gpu::Device::create(&hr);
    std::unique_ptr<dxengine> engine = device ? dxengine::create(device, size) : nullptr;
    if (!engine) {
        std::fprintf(stderr, "no OpenGL 3.3 device (0x%08x)\n", unsigned(hr));
        return 1;
    }
    const QImage picture = testPicture(size);
    // Textures hold pictures bottom-up, as the composer's frames do: a title or a directional
    // effect drawn into a top-down upload would come out upside down.
    const QImage bottomUp = picture.mirrored();
    auto input = gpu::Texture::create(device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
    auto target = gpu::Texture::create(device, size.width(), size.height(), gpu::TextureKind::RenderTarget);
    if (!input || !target ||
        FAILED(input->upload(bottomUp.rect(), bottomUp.constBits(), int(bottomUp.bytesPerLine())))) {
        std::fprintf(stderr, "cannot create the textures\n");
        return 1;
    }
    picture.save(folder.filePath(QStringLiteral("original.png")));
    gpu::Texture *inputs[] = {input.get()};

    int written = 0;
    int failed = 0;
    auto write = [&](const QString &name) {
        if (save(engine.get(), target.get(), folder.filePath(name)))
            ++written;
        else
            ++failed;
    };
    for (const float progress : {0.0f, 0.5f, 1.0f}) {
        const QString suffix = QStringLiteral("_p%1.png").arg(int(progress * 100), 3, 10, QLatin1Char('0'));
        for (const Filter &f : filters()) {
            QVariantHash properties = f.properties;
            if (properties.contains(EffectKeys::timeMs()) || QString::fromLatin1(f.name) == QLatin1String("Snowflakes"))
                properties.insert(EffectKeys::timeMs(), qint64(progress * 8000));
            if (QString::fromLatin1(f.name) == QLatin1String("TiltShift")) {
                tiltshift effect;
                effect.setRange(properties.value(EffectKeys::parameter1()).toInt(),
                                properties.value(EffectKeys::parameter2()).toInt());
                effect.apply(engine.get(), inputs, 1, target.get(), true);
            } else {
                effectBuilder effect(QString::fromLatin1(f.shader));
                effect.setProperties(properties, 0, progress);
                effect.apply(engine.get(), inputs, 1, target.get(), true);
            }
            write(QString::fromLatin1(f.name) + suffix);
        }
        for (const MotionPreset &m : kMotions) {
            motion effect(motion::shaderId());
            effect.setProperties({{EffectKeys::motionType(), m.type}, {EffectKeys::motionDirection(), m.flags}});
            effect.setProgress(progress);
            effect.apply(engine.get(), inputs, 1, target.get(), true);
            write(QStringLiteral("motion_") + QString::fromLatin1(m.name) + suffix);
        }
    }
    failed += writeTitles(device, bottomUp, [&](gpu::Texture *frame, const QString &name) {
        if (!save(engine.get(), frame, folder.filePath(name)))
            return false;
        ++written;
        return true;
    });
    std::printf("%d pictures written to %s\n", written, qPrintable(folder.absolutePath()));
    return failed == 0 ? 0 : 1;
}
