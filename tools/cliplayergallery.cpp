// cliplayergallery: composes one clip of each kind through the clip layer of a real render context
// and writes the frames, turned upright as the player shows them, as PNGs into the folder given on
// the command line, with one contact sheet of them all ("sheet.png"):
//
//     build/tools/cliplayergallery /tmp/cliplayer
//
// The media are made in that folder first: a test-pattern video (the ffmpeg program), a portrait
// video, a phone's video stored on its side with a display rotation, a video of pixels wider than
// high, a photo with a marked top-left corner and the same photo stored on its side with an EXIF
// orientation. Files whose facts the editor reads (rotation, size, length) are imported first, as
// the media library does.

#include "document/clipproperties.h"
#include "engine/compose/cliplayer.h"
#include "engine/compose/decoderpool.h"
#include "engine/compose/rendercontext.h"
#include "engine/import/mediaimporter.h"
#include "foundation/propertykeys.h"
#include "library/medialibraryitem.h"
#include "platform/gpu/gputexture.h"
#include "render/rendertarget.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTransform>

#include <cstdio>

namespace PK = PropertyKeys;

namespace {

// Every clip made here lasts two of these, and so do the generated videos.
const Time second = Time::fromMsecs(1000);

// Waits for the program to end, so the file is complete when this returns true. With "-y" a second
// run into the same folder overwrites the old media instead of asking.
bool runFfmpeg(const QStringList &arguments)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-v", "error", "-y"} + arguments);
    // The wait gives false when the program cannot be started or runs longer than a minute. The
    // exit code means something only after a normal exit, so the status is tested before it.
    return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Two seconds at 10 frames a second, 20 frames in all. The default filter "null" passes frames
// through unchanged, so "-vf" can be given in every case.
bool makeVideo(const QString &path, const QString &size, const QString &filter = QStringLiteral("null"))
{
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=10:duration=2", "-vf", filter, "-c:v",
                      "libx264", "-pix_fmt", "yuv420p", path});
}

// A phone held upright stores its picture on its side and a display rotation ("rotate" 270: a
// quarter turn clockwise for display) that turns it back.
bool makePhoneVideo(const QString &path)
{
    // Two passes: the first encodes the 180x320 pattern turned anticlockwise, so 320x180 is
    // stored; the second copies that stream without encoding it again and adds the rotation tag.
    const QString stored = path + QStringLiteral(".stored.mp4");
    const bool made = makeVideo(stored, QStringLiteral("180x320"), QStringLiteral("transpose=cclock")) &&
                      runFfmpeg({"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=270", path});
    // The intermediate file goes whether or not the passes succeeded; the result was kept in a
    // variable for that reason.
    QFile::remove(stored);
    return made;
}

// The photo stored on its side, with the EXIF orientation 6 (turn a quarter clockwise to show).
bool writeTurnedPhoto(const QImage &upright, const QString &path)
{
    // The JPEG is written to memory first, because the Exif segment has to be spliced into its
    // bytes before they go to the file.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // Turning by -90 degrees is anticlockwise, so a 480x360 photo is stored as 360x480 and the
    // clockwise turn of the orientation restores it.
    if (!buffer.open(QIODevice::WriteOnly) || !upright.transformed(QTransform().rotate(-90)).save(&buffer, "JPG", 92))
        return false;
    // The length is passed explicitly because the data holds zero bytes; without it the array
    // would end at the first of them.
    const QByteArray tiff = QByteArray("MM\0\x2A\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x06\0\0\0\0\0\0", 26);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // A JPEG segment's length counts its own two bytes but not the marker: 6 + 26 + 2 = 34 here,
    // written below with the high byte first, as 0 and 34.
    const int length = body.size() + 2;
    // Offset 2 is just behind the start-of-image marker, so the Exif segment comes before the
    // segments the encoder wrote.
    jpeg.insert(2, QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size();
}

// The facts the media library records for the file.
QHash<QString, QVariant> importedFacts(const QString &path)
{
    // The two messages are not passed on: the caller gets whatever properties the item holds after
    // the import.
    mediaimporter importer;
    MediaLibraryItem item;
    QString error;
    QString warning;
    importer.importMedia(path, item, error, warning);
    return item.properties;
}

// The red block in the top-left corner and the upward arrow make each quarter turn and flip
// recognisable. At 480x360 the block is 120x90 and the text 60 pixels high.
QImage markedPhoto(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(40, 90, 160));
    gradient.setColorAt(1, QColor(220, 170, 60));
    QPainter painter(&image);
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(0, 0, size.width() / 4, size.height() / 4), Qt::red);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(size.height() / 6);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("PHOTO ↑"));
    return image;
}

// Builds a clip without a document, from a library item made on the spot. The caller's properties
// go in first and the timing values after them, so a timing value among the caller's would be
// replaced.
DocClipPtr makeClip(Enums::ClipType type, const QString &path, const QHash<QString, QVariant> &properties,
                    const QHash<QString, QVariant> &facts = {})
{
    MediaLibraryItem item;
    item.clipType = type;
    // The item id and the clip id below are the same for every clip. That works because the clips
    // are composed one at a time, and the decoder pool is handed a map of one clip.
    item.uuid = QStringLiteral("{00000000-0000-0000-0000-0000000000aa}");
    if (!path.isEmpty())
        item.file = QFileInfo(path);
    // The duration is set after the imported facts and replaces theirs, so the source length is
    // two seconds for every clip.
    item.properties = facts;
    item.properties.insert(PK::Duration, QVariant::fromValue(second * 2));
    DocClip::PropertyHash values = properties;
    values.insert(PK::ClipPos, QVariant::fromValue(Time()));
    // A video clip gets trims and a speed, here none and 1.0, while photos and colours have no
    // source length to trim and get a duration of their own.
    if (type == Enums::VideoClip) {
        values.insert(PK::LeftTrimSize, QVariant::fromValue(Time()));
        values.insert(PK::RightTrimSize, QVariant::fromValue(Time()));
        values.insert(PK::Speed, 1.0);
    } else {
        values.insert(PK::ClipDuration, QVariant::fromValue(second * 2));
    }
    return DocClipPtr::create(type, QStringLiteral("{00000000-0000-0000-0000-0000000000f1}"), item, Time(), second * 2,
                              QString(), values);
}

// Reads the target's pixels back and mirrors them top to bottom, since the rows arrive bottom
// first. A failed read gives a null image, which main() counts as a failed layer.
QImage upright(rendertarget *target)
{
    QImage image(target->width(), target->height(), QImage::Format_ARGB32_Premultiplied);
    if (FAILED(target->texture()->readPixels(image.rect(), image.bits(), int(image.bytesPerLine()))))
        return QImage();
    return image.mirrored(false, true);
}

QVariant rotateFlip(int angle, bool horizontal, bool vertical)
{
    ClipProperties::RotateFlipStruct value;
    value.angle = angle;
    value.hFlip = horizontal;
    value.vFlip = vertical;
    return QVariant::fromValue(value);
}

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Kelvaron Video Editor"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const QString video = folder.filePath(QStringLiteral("source_landscape.mp4"));
    const QString portrait = folder.filePath(QStringLiteral("source_portrait.mp4"));
    const QString photo = folder.filePath(QStringLiteral("source_photo.png"));
    const QString phone = folder.filePath(QStringLiteral("source_phone.mp4"));
    const QString widePixels = folder.filePath(QStringLiteral("source_wide_pixels.mp4"));
    const QString turnedPhoto = folder.filePath(QStringLiteral("source_photo_exif6.jpg"));
    // The steps run from left to right and stop at the first failure. The folder comes first
    // because the rest write into it. With pixels 4/3 as wide as high, the 480x360 video shows as
    // 640x360, the shape of the canvas.
    if (!folder.mkpath(QStringLiteral(".")) || !makeVideo(video, QStringLiteral("640x360")) ||
        !makeVideo(portrait, QStringLiteral("180x320")) || !markedPhoto(QSize(480, 360)).save(photo) ||
        !makePhoneVideo(phone) || !makeVideo(widePixels, QStringLiteral("480x360"), QStringLiteral("setsar=4/3")) ||
        !writeTurnedPhoto(markedPhoto(QSize(480, 360)), turnedPhoto)) {
        std::fprintf(stderr, "cannot make the media in %s\n", argv[1]);
        return 1;
    }

    rendercontext context;
    const HRESULT hr = context.init(QSize(640, 360), rendercontext::Play);
    if (FAILED(hr)) {
        std::fprintf(stderr, "no render context (0x%08x)\n", unsigned(hr));
        return 1;
    }
    // The context and the decoder pool share this event, and the loop below waits on it for the
    // decoded frame.
    auto wake = WinEvent::create();
    context.setWakeEvent(wake);
    context.setDecoders(std::make_unique<decoderpool>(wake, nullptr, true));

    // Both gradients run within a unit square, not in pixels of the canvas.
    QLinearGradient diagonal(0, 0, 1, 1);
    diagonal.setColorAt(0, QColor(250, 80, 80));
    diagonal.setColorAt(1, QColor(60, 60, 220));
    QLinearGradient vertical(0, 0, 0, 1);
    vertical.setColorAt(0, Qt::white);
    vertical.setColorAt(1, Qt::black);
    const QRectF rightHalf(0.5, 0.0, 0.5, 1.0);
    const QVariant cropStrategy = QVariant::fromValue(Enums::Crop);
    // Each name serves as the PNG's file name and as the caption on the sheet, so names must be
    // unique. The two "gone" files are never made, so those entries show what the layer gives for
    // missing media.
    const QList<QPair<QString, DocClipPtr>> clips = {
        {"video", makeClip(Enums::VideoClip, video, {{PK::BlurBackground, false}})},
        {"video_rotate90", makeClip(Enums::VideoClip, video, {{PK::RotateFlip, rotateFlip(90, false, false)}})},
        {"video_flipH", makeClip(Enums::VideoClip, video, {{PK::RotateFlip, rotateFlip(0, true, false)}})},
        {"video_crop_right_half",
         makeClip(Enums::VideoClip, video,
                  {{PK::FrameScaleStrategy, cropStrategy}, {PK::CropRect, rightHalf}, {PK::BlurBackground, false}})},
        {"video_colours",
         makeClip(Enums::VideoClip, video, {{PK::Brightness, 40}, {PK::Contrast, 40}, {PK::Saturation, -80}})},
        {"video_free_rotate_10", makeClip(Enums::VideoClip, video, {{PK::FreeRotate, 100}})},
        {"portrait_blurred_bars", makeClip(Enums::VideoClip, portrait, {})},
        {"portrait_no_bars", makeClip(Enums::VideoClip, portrait, {{PK::BlurBackground, false}})},
        {"portrait_pip", makeClip(Enums::VideoClip, portrait, {{PK::PiP, true}})},
        {"phone_display_rotation",
         makeClip(Enums::VideoClip, phone, {{PK::BlurBackground, false}}, importedFacts(phone))},
        {"wide_pixels_4_3",
         makeClip(Enums::VideoClip, widePixels, {{PK::BlurBackground, false}}, importedFacts(widePixels))},
        {"photo", makeClip(Enums::PhotoClip, photo, {{PK::BlurBackground, false}})},
        {"photo_bars_rotate270", makeClip(Enums::PhotoClip, photo, {{PK::RotateFlip, rotateFlip(270, false, false)}})},
        {"photo_flipV", makeClip(Enums::PhotoClip, photo, {{PK::RotateFlip, rotateFlip(0, false, true)}})},
        {"photo_autolevels", makeClip(Enums::PhotoClip, photo, {{PK::Autolevels, true}})},
        {"photo_exif_orientation",
         makeClip(Enums::PhotoClip, turnedPhoto, {{PK::BlurBackground, false}}, importedFacts(turnedPhoto))},
        {"photo_missing", makeClip(Enums::PhotoClip, folder.filePath(QStringLiteral("gone.png")), {})},
        {"video_missing", makeClip(Enums::VideoClip, folder.filePath(QStringLiteral("gone.mp4")), {})},
        {"colour", makeClip(Enums::ColorClip, QString(), {{PK::Brush, QBrush(QColor(30, 140, 90))}})},
        {"gradient_vertical", makeClip(Enums::ColorClip, QString(), {{PK::Brush, QBrush(vertical)}})},
        {"gradient_diagonal", makeClip(Enums::ColorClip, QString(), {{PK::Brush, QBrush(diagonal)}})},
    };

    // Half a second lies inside the two seconds of every clip.
    const Time at = Time::fromMsecs(500);
    QList<QPair<QString, QImage>> pictures;
    for (const auto &[name, clip] : clips) {
        // Photos and colours skip the decoder pool and go straight to the layer. For a video the
        // wait ends after 20 seconds at the latest, and the layer is then asked whatever the
        // outcome.
        if (clip->type() == Enums::VideoClip) {
            // A clip of a file shown just before takes its reader over, frame and all: no job starts.
            if (context.decoders()->update({{clip->uuid(), clip}}, at))
                wake->wait(20000);
        }
        rendertarget *target = nullptr;
        const HRESULT result = cliplayer::clipLayer(clip, at, &context, &target);
        // Holds the target until the end of this round, so it is still there while upright() reads
        // its pixels.
        rendertargetptr owned(target);
        const QImage image = SUCCEEDED(result) && target ? upright(target) : QImage();
        if (image.isNull()) {
            std::fprintf(stderr, "%s: the layer failed (0x%08x)\n", qPrintable(name), unsigned(result));
            // The remaining clips are still drawn; the shorter list of pictures turns the exit
            // code into 1 at the end.
            continue;
        }
        image.save(folder.filePath(name + QStringLiteral(".png")));
        pictures.append({name, image});
    }

    // The sheet: four columns of half-size frames over a checkerboard, so that transparency shows.
    const QSize cell(320, 180);
    const int columns = 4;
    // Rounds up so that a part-filled row gets its space: all 21 clips give (21 + 3) / 4 = 6 rows,
    // a sheet of 1280x1200 with 20 pixels under each cell for the caption.
    const int rows = (int(pictures.size()) + columns - 1) / columns;
    QImage sheet(columns * cell.width(), rows * (cell.height() + 20), QImage::Format_RGB32);
    sheet.fill(Qt::darkGray);
    QPainter painter(&sheet);
    for (int i = 0; i < pictures.size(); ++i) {
        // Cells fill row by row: picture 5 goes to column 1 of row 1, at (320, 200).
        const QPoint origin((i % columns) * cell.width(), (i / columns) * (cell.height() + 20));
        // Squares of 10 pixels divide the 320x180 cell evenly, so none spills into the caption or
        // the next cell. They are drawn before the frame, which is blended over them.
        for (int y = 0; y < cell.height(); y += 10)
            for (int x = 0; x < cell.width(); x += 10)
                painter.fillRect(QRect(origin + QPoint(x, y), QSize(10, 10)),
                                 ((x + y) / 10) % 2 ? QColor(200, 200, 200) : QColor(150, 150, 150));
        painter.drawImage(QRect(origin, cell), pictures.at(i).second);
        painter.setPen(Qt::white);
        painter.drawText(QRect(origin + QPoint(4, cell.height()), QSize(cell.width(), 20)), Qt::AlignVCenter,
                         pictures.at(i).first);
    }
    // Painting has to end before the image is saved.
    painter.end();
    sheet.save(folder.filePath(QStringLiteral("sheet.png")));
    std::printf("%d frames written to %s\n", int(pictures.size()), argv[1]);
    // Zero means that every clip gave a picture; the PNG writes themselves are not part of this
    // result.
    return pictures.size() == clips.size() ? 0 : 1;
}
