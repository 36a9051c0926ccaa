// The voice recorder against a sound server of each case's own: it records the monitor of a null
// sink at 48000 Hz into which sox's tone is played with paplay.

#include "document/document.h"
#include "engine/audio/audiocapture.h"
#include "engine/winevent.h"
#include "library/mediaitemsuuids.h"
#include "storage/documentserializer.h"
#include "tests/engine/exportmedia.h"
#include "tests/support/mediafiles.h"
#include "tests/support/privatepulseserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtEndian>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace {

constexpr qint64 CaptureTicksPerMs = 10000;

quint32 u32At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

quint16 u16At(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

QByteArray readCaptured(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class AudioCaptureWithServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_server.start()) {
            if (kvtest::soundServerExpected())
                FAIL() << "the test sound server did not start";
            GTEST_SKIP() << "no PulseAudio daemon (scripts/test.sh provides one)";
        }
        ASSERT_FALSE(m_server
                         .pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                 QStringLiteral("sink_name=kv_voice"), QStringLiteral("rate=48000"),
                                 QStringLiteral("channels=2")})
                         .isNull());
        m_wav = m_folder.filePath(QStringLiteral("voice.wav"));
    }

    // Runs a program against the case's server and waits for it.
    bool run(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), m_server.serverAddress());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }

    // The recorder emits its progress and levels on its recording thread; the case takes them on its
    // own thread through queued calls, so that nothing the recording thread writes is read here
    // unordered, and so that a wait ends only on what it waits for.
    void follow(audiocapture &capture)
    {
        QObject::connect(
            &capture, &audiocapture::currentDurationChanged, &m_relay,
            [this](qlonglong duration) { m_duration = duration; }, Qt::QueuedConnection);
        QObject::connect(
            &capture, &audiocapture::levelsChanged, &m_relay,
            [this](const QVector<qint8> &levels) { m_levels = levels; }, Qt::QueuedConnection);
    }

    // Processes events until `done` holds, at most for the sound cases' bound.
    static bool waitUntil(const std::function<bool()> &done)
    {
        QTimer deadline;
        deadline.setSingleShot(true);
        deadline.start(kvtest::SoundEventWaitMs);
        while (!done()) {
            if (!deadline.isActive())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // Records until at least `ms` were captured.
    bool recordedAtLeast(qint64 ms)
    {
        return waitUntil([this, ms] { return m_duration >= ms * CaptureTicksPerMs; });
    }

    // The levels show the whole tone and silence after it: the monitor hands the tone's last pieces
    // to the recorder some time after the player has finished, later still on a busy machine, so
    // the player's end alone does not mean that the recording holds the tone.
    bool toneEnded() const
    {
        bool tone = false;
        for (qint8 level : m_levels) {
            tone |= level == -15 || level == -16;
            if (tone && level == -120)
                return true;
        }
        return false;
    }

    QObject m_relay;
    qint64 m_duration = 0;
    QVector<qint8> m_levels;
    kvtest::PrivatePulseServer m_server;
    QTemporaryDir m_folder;
    QString m_wav;
};

TEST_F(AudioCaptureWithServer, RecordsAWavAndItsPeaksThatTheProjectReadsBack)
{
    const QString tone = m_folder.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(run(QStringLiteral("sox"),
                    {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                     QStringLiteral("2"), QStringLiteral("-b"), QStringLiteral("16"), tone, QStringLiteral("synth"),
                     QStringLiteral("0.5"), QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"),
                     QStringLiteral("0.5")}));
    audiocapture capture;
    follow(capture);
    ASSERT_EQ(capture.openDevice(QStringLiteral("kv_voice.monitor")), S_OK);
    QSignalSpy started(&capture, &audiocapture::started);
    QSignalSpy finished(&capture, &audiocapture::finished);
    capture.start(m_wav);
    ASSERT_TRUE(kvtest::waitForSignals(started, 1));
    ASSERT_TRUE(run(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("kv_voice"), tone}));
    ASSERT_TRUE(recordedAtLeast(700));
    ASSERT_TRUE(waitUntil([this] { return toneEnded(); }));
    capture.stop();
    ASSERT_TRUE(kvtest::waitForSignals(finished, 1));
    EXPECT_FALSE(capture.isRecording());

    const QByteArray wav = readCaptured(m_wav);
    ASSERT_GT(wav.size(), 46);
    const quint32 dataBytes = u32At(wav, 42);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32At(wav, 4), dataBytes + 38);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(wav, 16), 18u);
    EXPECT_EQ(u16At(wav, 20), 1); // integer PCM
    EXPECT_EQ(u16At(wav, 22), 2); // channels
    EXPECT_EQ(u32At(wav, 24), 48000u);
    EXPECT_EQ(u32At(wav, 28), 192000u);
    EXPECT_EQ(u16At(wav, 32), 4);  // block
    EXPECT_EQ(u16At(wav, 34), 16); // bits
    EXPECT_EQ(u16At(wav, 36), 0);  // extra size
    EXPECT_EQ(wav.mid(38, 4), "data");
    EXPECT_EQ(quint32(wav.size()), 46 + dataBytes);
    const qint64 frames = dataBytes / 4;
    EXPECT_GE(frames, 48000 * 7 / 10);

    // 100 levels a second: one per 480 frames, the last window partial.
    const QByteArray peaks = readCaptured(audiocapture::peakFileName(m_wav));
    EXPECT_EQ(peaks.size(), (frames + 479) / 480);
    // The last levels came before the end was announced.
    EXPECT_EQ(m_levels.size(), peaks.size());
    // The tone: a sine at half scale gives a mean positive part of 0.5 / pi of full scale, about
    // -16 dB; before and after it the monitor is silent.
    int toneWindows = 0;
    int silentWindows = 0;
    for (char level : peaks) {
        ASSERT_TRUE(level >= -120 && level <= 0) << int(level);
        toneWindows += (level == -15 || level == -16) ? 1 : 0;
        silentWindows += level == -120 ? 1 : 0;
    }
    EXPECT_GE(toneWindows, 45); // 0.5 s of tone, windows at its edges partly silent
    EXPECT_GT(silentWindows, 0);

    // The peers read the file.
    const QJsonObject probe = QJsonDocument::fromJson(kvtest::ffprobeJson(m_wav, {QStringLiteral("-show_streams")}))
                                  .object()
                                  .value(QStringLiteral("streams"))
                                  .toArray()
                                  .first()
                                  .toObject();
    EXPECT_EQ(probe.value(QStringLiteral("codec_name")).toString(), QStringLiteral("pcm_s16le"));
    EXPECT_EQ(probe.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("48000"));
    EXPECT_EQ(probe.value(QStringLiteral("channels")).toInt(), 2);
    QProcess sox;
    sox.start(QStringLiteral("sox"), {QStringLiteral("--i"), QStringLiteral("-s"), m_wav});
    ASSERT_TRUE(sox.waitForFinished(10000));
    EXPECT_EQ(sox.exitCode(), 0);
    EXPECT_EQ(sox.readAllStandardOutput().trimmed().toLongLong(), frames);

    // A voice-over clip of the recording carries its peaks as its waveform.
    const QString item = QStringLiteral("{a0000000-0000-4000-8000-0000000000f1}");
    const QJsonObject project{
        {"Meta", QJsonObject{{"DocType", "Pro"}, {"Uuid", "{d0000000-0000-4000-8000-0000000000f1}"}}},
        {"Library",
         QJsonObject{{"Clips", QJsonArray{QJsonObject{{"Type", "AudioClip"},
                                                      {"Uuid", item},
                                                      {"FilePath", m_wav},
                                                      {"Folders", QString(MediaItemsUuids::UsersFolder)}}}}}},
        {"Timeline",
         QJsonObject{
             {"Tracks", QJsonArray{QJsonObject{
                            {"Uuid", "{70000000-0000-4000-8000-0000000000f1}"},
                            {"Type", "AudioTrack"},
                            {"Properties", QJsonObject{{"IsVoiceover", true}}},
                            {"Clips", QJsonArray{QJsonObject{{"Type", "AudioClip"},
                                                             {"Uuid", "{c0000000-0000-4000-8000-0000000000f1}"},
                                                             {"LibUuid", item},
                                                             {"Properties", QJsonObject{{"Voiceover", true}}}}}}}}}}}};
    Document document;
    DocumentSerializer reader;
    ASSERT_TRUE(reader.loadFromBytes(&document, QJsonDocument(project).toJson()));
    const QVector<signed char> waveform = document.clip(QStringLiteral("{c0000000-0000-4000-8000-0000000000f1}"))
                                              ->tempProperty(QStringLiteral("waveform"))
                                              .value<QVector<signed char>>();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(waveform.constData()), waveform.size()), peaks);
}

TEST_F(AudioCaptureWithServer, SilenceIsMinus120AndAStopWithALengthCutsTheFile)
{
    audiocapture capture;
    follow(capture);
    ASSERT_EQ(capture.openDevice(QStringLiteral("kv_voice.monitor")), S_OK);
    QSignalSpy finished(&capture, &audiocapture::finished);
    capture.start(m_wav);
    ASSERT_TRUE(recordedAtLeast(300));
    capture.stop(100 * CaptureTicksPerMs);
    ASSERT_TRUE(kvtest::waitForSignals(finished, 1));

    const QByteArray wav = readCaptured(m_wav);
    const quint32 kept = 4 * 4800; // 100 ms of 4-byte frames
    EXPECT_EQ(u32At(wav, 42), kept);
    EXPECT_EQ(u32At(wav, 4), kept + 38);
    EXPECT_EQ(quint32(wav.size()), 46 + kept);
    EXPECT_EQ(wav.mid(46).count('\0'), int(kept));
    // The levels keep the whole recording; all of it silent.
    const QByteArray peaks = readCaptured(audiocapture::peakFileName(m_wav));
    EXPECT_GE(peaks.size(), 30);
    EXPECT_EQ(peaks.count(char(-120)), peaks.size());

    // A stop right after the start ends that recording too, with a whole header.
    capture.start(m_wav);
    capture.stop();
    ASSERT_TRUE(kvtest::waitForSignals(finished, 2));
    const QByteArray again = readCaptured(m_wav);
    ASSERT_GE(again.size(), 46);
    EXPECT_EQ(quint32(again.size()), 46 + u32At(again, 42));
    EXPECT_EQ(readCaptured(audiocapture::peakFileName(m_wav)).size(), (u32At(again, 42) / 4 + 479) / 480);
}

TEST_F(AudioCaptureWithServer, ServerGoneEndsTheRecordingKeepingWhatWasCaptured)
{
    audiocapture capture;
    follow(capture);
    ASSERT_EQ(capture.openDevice(QStringLiteral("kv_voice.monitor")), S_OK);
    QSignalSpy finished(&capture, &audiocapture::finished);
    capture.start(m_wav);
    ASSERT_TRUE(recordedAtLeast(200));
    m_server.kill();
    ASSERT_TRUE(kvtest::waitForSignals(finished, 1));
    EXPECT_FALSE(capture.isRecording());
    const QByteArray wav = readCaptured(m_wav);
    const quint32 dataBytes = u32At(wav, 42);
    EXPECT_GE(dataBytes, 4u * 48000 / 5);
    EXPECT_EQ(quint32(wav.size()), 46 + dataBytes);
    EXPECT_EQ(u32At(wav, 4), dataBytes + 38);
    EXPECT_EQ(readCaptured(audiocapture::peakFileName(m_wav)).size(), (dataBytes / 4 + 479) / 480);
}

// The recording runs on a thread of its own, never on Qt's global pool: a pool busy with other
// work (here every one of its threads held) does not hold it back.
TEST_F(AudioCaptureWithServer, RecordsWhileEveryThreadOfTheGlobalPoolIsBusy)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    auto release = WinEvent::create(WinEvent::Reset::Manual);
    auto held = std::make_shared<std::atomic<int>>(0);
    auto allHeld = WinEvent::create(WinEvent::Reset::Manual);
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([=] {
            if (++*held == threads)
                allHeld->set();
            release->wait(kvtest::SoundEventWaitMs);
        });
    ASSERT_TRUE(allHeld->wait(kvtest::SoundEventWaitMs));

    audiocapture capture;
    follow(capture);
    ASSERT_EQ(capture.openDevice(QStringLiteral("kv_voice.monitor")), S_OK);
    QSignalSpy started(&capture, &audiocapture::started);
    QSignalSpy finished(&capture, &audiocapture::finished);
    capture.start(m_wav);
    // Well within the held jobs' own bound, so that only a recording of its own thread can start.
    const bool recorded = kvtest::waitForSignals(started, 1, kvtest::SoundEventWaitMs / 2) && recordedAtLeast(100);
    capture.stop();
    const bool ended = recorded && kvtest::waitForSignals(finished, 1);
    release->set();
    pool->waitForDone();
    EXPECT_TRUE(recorded);
    EXPECT_TRUE(ended);
}

// A recorder destroyed mid-recording waits for its thread, which closes the files whole: the WAV
// header counts exactly the samples written and the peaks cover them.
TEST_F(AudioCaptureWithServer, DestroyedWhileRecordingLeavesWholeFiles)
{
    {
        audiocapture capture;
        follow(capture);
        ASSERT_EQ(capture.openDevice(QStringLiteral("kv_voice.monitor")), S_OK);
        capture.start(m_wav);
        ASSERT_TRUE(recordedAtLeast(200));
    }
    const QByteArray wav = readCaptured(m_wav);
    ASSERT_GE(wav.size(), 46);
    const quint32 dataBytes = u32At(wav, 42);
    EXPECT_GE(dataBytes, 4u * 48000 / 5);
    EXPECT_EQ(quint32(wav.size()), 46 + dataBytes);
    EXPECT_EQ(u32At(wav, 4), dataBytes + 38);
    EXPECT_EQ(readCaptured(audiocapture::peakFileName(m_wav)).size(), (dataBytes / 4 + 479) / 480);
}

// A recording whose files cannot be written (its folder gone, the disk full midway: here a file-size
// limit, which fails the writes as a full disk does) ends with failed and the system's reason, never
// with finished.
TEST_F(AudioCaptureWithServer, UnwritableRecordingEndsWithFailedNotFinished)
{
    const QString gone = m_folder.filePath(QStringLiteral("gone/voice.wav"));
    const struct
    {
        const char *name;
        QString file;
        rlim_t sizeLimit; // 0: none
        QString reason;
    } cases[] = {
        {"folder gone", gone, 0,
         QStringLiteral("Не удалось записать звук в файл «%1»: папка или файл не найдены.").arg(gone)},
        {"disk full", m_wav, 8 * 1024,
         QStringLiteral("Не удалось записать звук в файл «%1»: файл превысил допустимый размер.").arg(m_wav)},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        audiocapture capture;
        ASSERT_EQ(capture.openDevice(QStringLiteral("kv_voice.monitor")), S_OK);
        QSignalSpy finished(&capture, &audiocapture::finished);
        QSignalSpy failed(&capture, &audiocapture::failed);
        {
            std::unique_ptr<exporttest::FileSizeLimit> limit;
            if (row.sizeLimit > 0)
                limit = std::make_unique<exporttest::FileSizeLimit>(row.sizeLimit);
            capture.start(row.file);
            ASSERT_TRUE(kvtest::waitForSignals(failed, 1));
        }
        EXPECT_EQ(failed.first().first().toString(), row.reason);
        EXPECT_FALSE(capture.isRecording());
        QCoreApplication::processEvents();
        EXPECT_EQ(finished.count(), 0);
    }
}

} // namespace
