#pragma once
// What the export writer tests share: deterministic pictures and sound to encode, and the facts
// read back from the written files (ffprobe, a full decode, the MP4 box order, the VP8 quantiser of
// every frame).

#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <csignal>
#include <cstdint>
#include <sys/resource.h>

namespace exporttest {

// Frame `index` of a moving picture with seeded noise (so the encoders have real work), as the
// composer hands frames over: premultiplied ARGB32, rows of 4 x width bytes.
QImage movingPicture(int width, int height, int index);

// `samples` stereo sample frames of interleaved signed 16-bit PCM at 48 kHz, starting at sample
// `first`: a tone under seeded noise.
QVector<int16_t> stereoPcm(int64_t first, int samples);

// The streams of a file (ffprobe -show_streams), with the frame count of each read by decoding.
QJsonArray probeStreams(const QString &path);
// ffprobe's format section.
QJsonObject probeFormat(const QString &path);
// Presentation timestamps, in stream time base, of the decoded frames of one stream kind
// ("video" or "audio"), in presentation order.
QVector<int64_t> framePts(const QString &path, const QString &kind);
// Timestamps of the packets of one stream kind, in file order.
QVector<int64_t> packetPts(const QString &path, const QString &kind);
// Decoded sample frames of the first audio stream.
int64_t decodedAudioSamples(const QString &path);
// True when `ffmpeg -v error -i path -f null -` succeeds and prints nothing.
bool decodesCleanly(const QString &path);
// Types of the top-level MP4 boxes in file order ("ftyp", "moov", "mdat", ...).
QStringList topLevelBoxes(const QString &path);
// The luma quantiser index (0..127) of every VP8 frame of the file's video stream.
QVector<int> vp8QuantiserIndices(const QString &path);

// The bytes of a file; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Writes the bytes as the whole file; false when any of it could not be written.
bool writeFile(const QString &path, const QByteArray &bytes);
// Every entry of a folder by name, hidden ones (temporaries) and sub-folders included.
QStringList folderEntries(const QString &folder);

// Lowers the largest file this process may write, as a full disk or a quota stops a writer midway.
// The signal the kernel raises at the limit is left as the program set it: the application ignores
// SIGXFSZ at start-up, so that writes past the limit fail with EFBIG; were it not ignored, the test
// program would end here.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
};

} // namespace exporttest
