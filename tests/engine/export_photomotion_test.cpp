// A photo moved by a pan-and-zoom preset, exported through the engine's own path: the file's frame
// (as the ffmpeg program decodes it), the frame the engine composes for the same position, and a
// reference the ffmpeg program cuts from the photo itself at the rectangle the motion shows. The
// rectangle follows from the preset's arithmetic: at progress p the zoom is Z = 1 + 0.1 p for a zoom
// in, 1.1 - 0.1 p for a zoom out and 1.1 for a pan; the frame shows the 1/Z-wide part of the layer
// that keeps the reference point (refx) in place, moved for a pan by (2p - 1)(Z - 1) / 2Z of the
// layer's width against the pan's direction over Z; the layer is the photo drawn a quarter percent
// past every edge of the frame.
//
// Pictures are compared on their luma: the file keeps colour at half resolution (4:2:0), which
// alone puts a saturated photo's colour edges some 30 dB from any full-resolution picture.

#include "document/document.h"
#include "engine/compose/rendercontext.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "library/medialibrarymodel.h"
#include "tests/support/exportedframes.h"
#include "tests/support/mediafiles.h"
#include "tests/support/presethost.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QVector>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <iterator>

namespace {

namespace PK = PropertyKeys;

constexpr int PhotoWidth = 1280;
constexpr int PhotoHeight = 720;
constexpr qint64 ClipMs = 1000;
const QSize OutputSize(640, 360);

struct MotionCase
{
    const char *preset;
    unsigned type;  // 32 zoom in, 64 zoom out, 128 pan
    unsigned flags; // 2 right, 4 centre, 8 left
    int frame;      // at 30 frames a second over the 1 s clip: progress frame / 30
};

// The part of the photo the frame shows, in fractions of the photo's width and height.
QRectF shownPart(const MotionCase &c)
{
    const double progress = c.frame / 30.0;
    const double sign = c.type == 32 ? 1.0 : c.type == 64 ? -1.0 : 0.0;
    const double zoom = (sign > 0 ? 1.0 : 1.1) + progress * sign * 0.1;
    double refx = 0.5;
    if (c.type != 128)
        refx = (c.flags & 2) ? 1.0 : (c.flags & 8) ? 0.0 : 0.5;
    double dx = 0.0;
    if (c.type == 128)
        dx = (c.flags & 8) ? 1.0 : (c.flags & 2) ? -1.0 : 0.0;
    const double offset = (2.0 * progress - 1.0) * ((zoom - 1.0) * 0.5) / zoom;
    // The layer's source x for the frame's x = 0, and the layer's share the frame shows.
    const double left = refx - refx / zoom + offset * dx / zoom;
    const double top = 0.5 - 0.5 / zoom;
    const double side = 1.0 / zoom;
    // The layer holds the photo over (-0.0025, -0.0025, 1.005, 1.005) of the frame.
    const auto toPhoto = [](double layer) { return (layer + 0.0025) / 1.005; };
    return QRectF(toPhoto(left), toPhoto(top), side / 1.005, side / 1.005);
}

// The ffmpeg program's cuts of the photo at the parts, each scaled to the output size, in one run.
// The photo is first enlarged fourfold, once for all the cuts, so that each cut lies within an eighth
// of a photo pixel of its part.
QVector<QImage> referenceFrames(const QString &photo, const QVector<QRectF> &parts, const QString &folder)
{
    constexpr int Enlarge = 4;
    const int width = PhotoWidth * Enlarge;
    const int height = PhotoHeight * Enlarge;
    QString graph = QStringLiteral("[0:v]scale=%1:%2:flags=bicubic,split=%3").arg(width).arg(height).arg(parts.size());
    for (int i = 0; i < parts.size(); ++i)
        graph += QStringLiteral("[enlarged%1]").arg(i);
    QStringList outputs;
    for (int i = 0; i < parts.size(); ++i) {
        const QRectF &part = parts[i];
        graph += QStringLiteral(";[enlarged%1]crop=%2:%3:%4:%5,scale=%6:%7:flags=area[cut%1]")
                     .arg(i)
                     .arg(qRound(part.width() * width))
                     .arg(qRound(part.height() * height))
                     .arg(qRound(part.x() * width))
                     .arg(qRound(part.y() * height))
                     .arg(OutputSize.width())
                     .arg(OutputSize.height());
        outputs << QStringLiteral("-map") << QStringLiteral("[cut%1]").arg(i) << QStringLiteral("-pix_fmt")
                << QStringLiteral("rgb24") << QStringLiteral("%1/reference%2.png").arg(folder).arg(i);
    }
    QVector<QImage> frames;
    if (!kvtest::runFfmpeg(QStringList{"-y", "-v", "error", "-i", photo, "-filter_complex", graph} + outputs))
        return frames;
    for (int i = 0; i < parts.size(); ++i)
        frames << QImage(QStringLiteral("%1/reference%2.png").arg(folder).arg(i)).convertToFormat(QImage::Format_RGB32);
    return frames;
}

// The same part a twentieth of its width towards the photo's middle: the comparison must tell it apart.
QRectF partBeside(const QRectF &part)
{
    const double step = (part.center().x() > 0.5 ? -1.0 : 1.0) * part.width() / 20;
    return part.translated(step, 0);
}

// One photo clip of 1 s on the main track with the preset's motion clip above it.
struct MotionDocument
{
    MotionDocument(const QString &photoPath, const MotionCase &c)
        : document(DocType::Pro, 16.0 / 9.0)
    {
        MediaLibraryItem item;
        item.clipType = Enums::PhotoClip;
        item.uuid = QUuid::createUuid().toString();
        item.file = QFileInfo(photoPath);
        item.properties.insert(PK::ImageSize, QSize(PhotoWidth, PhotoHeight));
        document.libraryModel()->mergeItems({item});
        const QString main = document.mainVideoTrack(true);
        const QString effects = document.effectTrackAbove(main);
        const QString photo = document.createClip(Enums::PhotoClip, main, item.uuid, Time(0), Time::fromMsecs(ClipMs));
        const QString motion = document.createClip(Enums::EffectClip, effects, kvtest::presetItem(Enums::EffectClip),
                                                   Time(0), Time::fromMsecs(ClipMs));
        valid = !photo.isEmpty() && !motion.isEmpty();
        const QVariantHash properties{{QStringLiteral("{CAD03A6F-589E-4051-B38F-3E32BC0430C0}"),
                                       QStringLiteral("{90B3A0A6-C3AF-4F06-B11A-A1CAEB57F74E}")},
                                      {QStringLiteral("{4A671068-EC02-4AA9-9E81-DBBCF613DAE8}"),
                                       QStringLiteral("{A3B445C3-868C-452E-8818-447A27B8DCF0}")},
                                      {QStringLiteral("{6C0CE298-5E53-4E8C-A8D6-A7DA64217FBE}"), c.type},
                                      {QStringLiteral("{77B98755-32A2-40C9-8CB1-A70F51215DF3}"), c.flags}};
        document.setClipProperty(motion, PK::EffectProperties, properties, Enums::DontMerge);
        document.setClipProperty(photo, PK::MotionEffects, QStringList{motion}, Enums::DontMerge);
    }

    Document document;
    bool valid = false;
};

} // namespace

TEST(ExportedPhotoMotion, FileAndPreviewShowThePartOfThePhotoTheMotionGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A sharp test pattern softened to a few pixels' edges: a shift of a pixel still costs decibels,
    // while the scalers' different kernels do not.
    const QString photo = dir.filePath("photo.png");
    ASSERT_TRUE(kvtest::runFfmpeg({"-y", "-v", "error", "-f", "lavfi", "-i",
                                   QStringLiteral("testsrc2=size=%1x%2:rate=1").arg(PhotoWidth).arg(PhotoHeight), "-vf",
                                   "gblur=sigma=3", "-frames:v", "1", photo}));
    rendercontext::registerTextFonts();

    const MotionCase cases[] = {{"zoom in right", 32, 2, 15},
                                {"zoom out centre", 64, 4, 6},
                                {"pan left", 128, 2, 24},
                                {"pan right", 128, 8, 3}};
    // Each case's part and the part beside it, cut from the photo in one run.
    QVector<QRectF> parts;
    for (const MotionCase &c : cases)
        parts << shownPart(c) << partBeside(shownPart(c));
    const QVector<QImage> references = referenceFrames(photo, parts, dir.path());
    ASSERT_EQ(references.size(), parts.size());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const MotionCase &c = cases[i];
        SCOPED_TRACE(c.preset);
        MotionDocument project(photo, c);
        ASSERT_TRUE(project.valid);
        const QString output = dir.filePath(QStringLiteral("motion.mp4"));
        const QStringList errors = kvtest::exportDocument(project.document, output, OutputSize, 3);
        ASSERT_TRUE(errors.isEmpty()) << errors.join(", ").toStdString();

        const QImage fromFile = kvtest::decodedFrame(output, c.frame, dir.filePath("decoded.png"));
        kvtest::ComposedFrames composed(project.document, OutputSize);
        ASSERT_TRUE(composed.isValid());
        const QImage fromEngine = composed.frame(c.frame);
        const QImage &reference = references[int(2 * i)];
        ASSERT_FALSE(fromFile.isNull());
        ASSERT_FALSE(fromEngine.isNull());
        ASSERT_FALSE(reference.isNull());

        const double fileToEngine = kvtest::lumaPsnr(fromFile, fromEngine);
        const double engineToReference = kvtest::lumaPsnr(fromEngine, reference);
        const double fileToReference = kvtest::lumaPsnr(fromFile, reference);
        EXPECT_GT(fileToEngine, 35.0) << "the file against the preview's composition";
        EXPECT_GT(engineToReference, 35.0) << "the preview's composition against the photo's part";
        EXPECT_GT(fileToReference, 35.0) << "the file against the photo's part";
        // The comparison tells parts apart: the same part a twentieth of it towards the middle is far.
        const double fileToBeside = kvtest::lumaPsnr(fromFile, references[int(2 * i + 1)]);
        EXPECT_LT(fileToBeside + 5.0, fileToReference) << "a shifted part";
        std::cout << "[ figures  ] " << c.preset << ": file to preview " << fileToEngine << " dB, preview to photo "
                  << engineToReference << " dB, file to photo " << fileToReference << " dB, file to a shifted part "
                  << fileToBeside << " dB" << std::endl;
    }
}
