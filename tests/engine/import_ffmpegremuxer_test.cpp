// The stream-copy remuxer and the importer's remuxed copies, on files the test makes: the copy holds
// the streams `ffmpeg -c copy` gives, a failed or crashed copy leaves nothing behind, and the
// importer names its copies so that they are never confused or taken half-written.

#include "engine/import/ffmpegremuxer.h"
#include "engine/import/mediaimporter.h"
#include "library/medialibraryitem.h"
#include "tests/support/mediafiles.h"
#include "uilib/capplicaiton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Spaces, quotes and Cyrillic letters: the name must reach ffmpeg as one argument, unchanged.
const QString AwkwardName = QStringLiteral("съёмка \"на даче\" 'июль'.mts");

QStringList streamFacts(const QString &path)
{
    const QJsonArray streams = QJsonDocument::fromJson(kvtest::ffprobeJson(path, {"-show_streams"}))
                                   .object()
                                   .value("streams")
                                   .toArray();
    QStringList facts;
    for (const QJsonValue &value : streams) {
        const QJsonObject s = value.toObject();
        QStringList fact;
        for (const char *key : {"codec_type", "codec_name", "profile", "width", "height", "pix_fmt", "sample_rate",
                                "channels", "nb_frames"})
            fact << s.value(key).toVariant().toString();
        facts << fact.join(',');
    }
    return facts;
}

// The folder's entries, hidden ones included: a partial copy must not stay behind.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

class ImportRemuxer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = qgetenv("PATH");
        m_source = path(AwkwardName);
        ASSERT_TRUE(kvtest::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=1", "-f",
                                       "lavfi", "-i", "sine=frequency=440:duration=1", "-c:v", "libx264", "-pix_fmt",
                                       "yuv420p", "-c:a", "aac", m_source}));
    }

    void TearDown() override { qputenv("PATH", m_path); }

    QString path(const QString &name) const { return m_dir.path() + "/" + name; }

    // Puts a program named ffmpeg that runs this shell text first on PATH (each case is a process
    // of its own, so the change stays inside it).
    void replaceFfmpeg(const QByteArray &script)
    {
        const QString folder = path("bin");
        QDir().mkpath(folder);
        QFile program(folder + "/ffmpeg");
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n" + script + "\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(folder) + ":" + qgetenv("PATH"));
    }

    // A program that writes a little of its output and then crashes.
    void crashingFfmpeg() { replaceFfmpeg("for last; do :; done\necho partial > \"$last\"\nkill -SEGV $$"); }

    QTemporaryDir m_dir;
    QString m_source;
    QByteArray m_path;
};

TEST_F(ImportRemuxer, SyncCopyHoldsTheStreamsOfAStreamCopyAndReplacesTheOldOutput)
{
    const QString output = path("copy of it.mp4");
    QFile old(output);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file in the way");
    old.close();

    ASSERT_TRUE(ffmpegremuxer::remuxSync(m_source, output));

    ASSERT_TRUE(kvtest::runFfmpeg({"-i", m_source, "-c", "copy", path("reference.mp4")}));
    const QStringList expected = streamFacts(path("reference.mp4"));
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(streamFacts(output), expected);
    EXPECT_EQ(entries(m_dir.path()), sorted({AwkwardName, "copy of it.mp4", "reference.mp4"}));
}

TEST_F(ImportRemuxer, FailedOrCrashedCopiesLeaveNothingBehind)
{
    QFile notes(path("notes.mts"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a video\n");
    notes.close();
    EXPECT_FALSE(ffmpegremuxer::remuxSync(path("notes.mts"), path("notes.mp4")));

    crashingFfmpeg();
    EXPECT_FALSE(ffmpegremuxer::remuxSync(m_source, path("crashed.mp4")));
    EXPECT_EQ(entries(m_dir.path()), sorted({AwkwardName, "notes.mts"}));
}

TEST_F(ImportRemuxer, RunReportsDoneOnceWithTheCopyInPlace)
{
    ffmpegremuxer remuxer(m_source, path("copy.mp4"));
    QSignalSpy done(&remuxer, &ffmpegremuxer::done);
    QSignalSpy failed(&remuxer, &ffmpegremuxer::failed);
    remuxer.run();
    ASSERT_TRUE(done.wait(60000));
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_TRUE(remuxer.succeeded());
    EXPECT_EQ(streamFacts(path("copy.mp4")).size(), 2);
    EXPECT_EQ(entries(m_dir.path()), sorted({"copy.mp4", AwkwardName}));
}

TEST_F(ImportRemuxer, RunReportsACrashOrAMissingProgramAsOneFailure)
{
    for (const bool crashes : {true, false}) {
        if (crashes)
            crashingFfmpeg();
        else
            qputenv("PATH", QFile::encodeName(path("nowhere")));
        ffmpegremuxer remuxer(m_source, path("copy.mp4"));
        QSignalSpy done(&remuxer, &ffmpegremuxer::done);
        QSignalSpy failed(&remuxer, &ffmpegremuxer::failed);
        remuxer.run();
        ASSERT_TRUE(failed.wait(60000));
        QCoreApplication::processEvents();
        EXPECT_EQ(failed.count(), 1);
        EXPECT_EQ(done.count(), 0);
        EXPECT_FALSE(remuxer.succeeded());
        EXPECT_EQ(entries(m_dir.path()), sorted({AwkwardName}));
    }
}

TEST_F(ImportRemuxer, ImporterCopiesAreNamedBySourceAndReusedOnlyWhole)
{
    mediaimporter importer;
    QDir().mkpath(path("a"));
    QDir().mkpath(path("b"));
    ASSERT_TRUE(QFile::copy(m_source, path("a/clip.mts")));
    ASSERT_TRUE(QFile::copy(m_source, path("b/clip.mts")));
    MediaLibraryItem first = newLibraryItem();
    MediaLibraryItem second = newLibraryItem();
    ASSERT_EQ(importer.remuxMts(path("a/clip.mts"), first), mediaimporter::Done);
    ASSERT_EQ(importer.remuxMts(path("b/clip.mts"), second), mediaimporter::Done);
    // Two files of one name in different folders get copies of their own, in "vtemp".
    const QString vtemp = CApplicaiton::dataFolderPath("vtemp");
    EXPECT_EQ(QFileInfo(first.aliasFilePath).absolutePath(), QFileInfo(vtemp).absoluteFilePath());
    EXPECT_NE(first.aliasFilePath, second.aliasFilePath);
    EXPECT_EQ(streamFacts(first.aliasFilePath).size(), 2);

    // A finished copy is used again without running anything: ffmpeg crashes from here on.
    crashingFfmpeg();
    MediaLibraryItem again = newLibraryItem();
    EXPECT_EQ(importer.remuxMts(path("a/clip.mts"), again), mediaimporter::Done);
    EXPECT_EQ(again.aliasFilePath, first.aliasFilePath);

    // A changed file needs a new copy; the crashed attempt leaves no file that a later import could
    // take for a copy, and the item points at none.
    QFile grown(path("a/clip.mts"));
    ASSERT_TRUE(grown.open(QIODevice::Append));
    grown.write(QByteArray(188, '\xff'));
    grown.close();
    MediaLibraryItem changed = newLibraryItem();
    EXPECT_EQ(importer.remuxMts(path("a/clip.mts"), changed), mediaimporter::RemuxError);
    EXPECT_TRUE(changed.aliasFilePath.isEmpty());
    EXPECT_EQ(entries(vtemp).size(), 2);

    // Here FFmpeg reads "mts" files itself: importing one makes no copy.
    MediaLibraryItem direct = newLibraryItem();
    EXPECT_EQ(importer.importFile(path("b/clip.mts"), direct), mediaimporter::Done);
    EXPECT_EQ(direct.clipType, Enums::VideoClip);
    EXPECT_TRUE(direct.aliasFilePath.isEmpty());
}

} // namespace
