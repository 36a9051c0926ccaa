/*
 * Makes a set of media files by running ffmpeg step by step, and lists their paths. The list does
 * not tell whether the files exist, so write has to have returned true first.
 */
#include "tests/support/walkmedia.h"

#include "tests/support/flashbeep.h"
#include "tests/support/mediafiles.h"

#include <QFile>

namespace walkmedia {

// Stops at the first step that fails. For vfr.mp4 the filter keeps source frames 0 to 29, then 30,
// 33 and so on up to 57: 40 frames in two seconds.
bool write(const QString &folder)
{
    if (!flashbeep::writeMedia(folder, FlashSeconds))
        return false;
    // An intermediate file: the picture is encoded here unrotated, then copied into phone.mp4 with
    // the rotation added.
    const QString sideways = folder + QStringLiteral("/phone-sideways.mp4");
    const QStringList phonePicture{"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2"};
    const QStringList phoneSound{"-f", "lavfi", "-i", "sine=frequency=660:duration=2"};
    // The rotation goes in as the stream's display matrix when the stream is copied.
    const bool written =
        kvtest::runFfmpeg(phonePicture + phoneSound +
                          QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", sideways}) &&
        kvtest::runFfmpeg({"-i", sideways, "-c", "copy", "-metadata:s:v:0", "rotate=90", folder + "/phone.mp4"}) &&
        // 30 frames a second for the first second, 10 for the second.
        kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=30:duration=2", "-vf",
                           "select='lt(n\\,30)+not(mod(n\\,3))'", "-vsync", "vfr", "-c:v", "libx264", "-pix_fmt",
                           "yuv420p", folder + "/vfr.mp4"}) &&
        kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1", folder + "/photo.png"});
    // The intermediate file is removed only after every step succeeded, and failing to remove it
    // counts as failure.
    return written && QFile::remove(sideways);
}

QStringList files(const QString &folder)
{
    return {flashbeep::videoPath(folder), folder + QStringLiteral("/phone.mp4"), folder + QStringLiteral("/vfr.mp4"),
            folder + QStringLiteral("/photo.png"), flashbeep::soundPath(folder)};
}

} // namespace walkmedia
