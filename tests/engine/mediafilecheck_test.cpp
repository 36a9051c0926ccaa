// Media paths that are not files: every reader refuses them before it opens anything. A pipe without a
// writer would block an ordinary open for good (the case would then never end), and a device such as
// /dev/zero never ends its data.

#include "engine/audio/createaudioreader.h"
#include "engine/audio/iaudioreader.h"
#include "engine/compose/mfreadervideo.h"
#include "engine/import/mediainputfile.h"
#include "engine/thumbs/thumbgenerator.h"
#include "foundation/mediafilecheck.h"
#include "storage/imageloading.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(MediaFileCheck, ReadersRefuseWhatIsNotAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("voice.wav");
    const QString folder = dir.filePath("holiday.png");
    const QString empty = dir.filePath("empty.mp4");
    const QString picture = dir.filePath("picture.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));

    const struct
    {
        QString path;
        MediaFileCheck::Problem problem;
    } cases[] = {
        {pipe, MediaFileCheck::NotRegularFile},
        {"/dev/zero", MediaFileCheck::NotRegularFile},
        {folder, MediaFileCheck::Folder},
        {empty, MediaFileCheck::Empty},
        {dir.filePath("gone.mp4"), MediaFileCheck::Missing},
        {picture, MediaFileCheck::None},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.path.toStdString());
        EXPECT_EQ(MediaFileCheck::problem(row.path), row.problem);
        if (row.problem == MediaFileCheck::None || row.problem == MediaFileCheck::Empty)
            continue;
        EXPECT_EQ(MediaInputFile(row.path).context(), nullptr);
        mfreadervideo video(row.path, nullptr, -1, true);
        EXPECT_TRUE(FAILED(video.open()));
        EXPECT_EQ(createAudioReader(row.path), nullptr);
        EXPECT_TRUE(readImage(row.path, QSize(64, 64)).isNull());
        EXPECT_TRUE(readImageScaled(row.path, QSize(64, 64), QRectF(0, 0, 1, 1), Qt::KeepAspectRatio).isNull());
        EXPECT_EQ(photoRotation(row.path), 0);
        EXPECT_TRUE(ThumbGenerator::photoThumbnail(row.path, QSize(64, 64), Qt::KeepAspectRatio).isNull());
        EXPECT_TRUE(ThumbGenerator::audioCoverArt(row.path).isNull());
    }
    // A real picture still reads.
    EXPECT_FALSE(readImage(picture, QSize(64, 64)).isNull());
}
