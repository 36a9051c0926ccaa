/*
 * Writes float WAV files from a sample function and fills a document with a photo and sound clips.
 * The constructor lays the photo; a test then writes a sound file, wraps it with addItem, and
 * hands the returned item to addClip with a track from addAudioTrack. Clips refer to library items
 * by uuid, so an item is merged into the library before a clip is made from it.
 */
#include "tests/support/audioproject.h"

#include "foundation/propertykeys.h"
#include "library/medialibrarymodel.h"

#include <QFile>
#include <QImage>
#include <QUuid>

#include <cmath>
#include <vector>

namespace kvtest {

namespace {

// Low byte first whatever the host's byte order, as RIFF needs: 16 becomes 10 00 00 00 in hex.
void put32(std::vector<char> &out, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((value >> (8 * i)) & 0xFF));
}

void put16(std::vector<char> &out, quint16 value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

} // namespace

bool writeFloatWav(const QString &path, int sampleRate, int channels, double seconds, const SampleFunction &sample)
{
    // Sizes are worked out before any sample is written, so the header needs no patching
    // afterwards: 0.5 s of 48000 Hz stereo gives 24000 frames and 192000 data bytes. Zero frames
    // leave a header-only file and return true.
    const qint64 frames = std::llround(seconds * sampleRate);
    const quint32 dataBytes = quint32(frames * channels * 4);
    std::vector<char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    // 36 is what follows this field ahead of the samples: 4 for WAVE, 24 for the fmt chunk, 8 for
    // the data chunk's header.
    put32(header, 36 + dataBytes);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(header, 16);
    put16(header, 3); // IEEE float
    put16(header, quint16(channels));
    put32(header, quint32(sampleRate));
    put32(header, quint32(sampleRate * channels * 4));
    put16(header, quint16(channels * 4));
    put16(header, 32);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    put32(header, dataBytes);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header.data(), qint64(header.size())) != qint64(header.size()))
        return false;
    std::vector<float> block;
    block.reserve(65536);
    for (qint64 i = 0; i < frames; ++i) {
        for (int k = 0; k < channels; ++k)
            block.push_back(sample(k, double(i) / sampleRate));
        // Tested after a whole frame, so its channels stay together; six channels flush at 65538
        // floats. The last frame writes out the remainder.
        if (block.size() >= 65536 || i + 1 == frames) {
            const qint64 bytes = qint64(block.size() * sizeof(float));
            if (file.write(reinterpret_cast<const char *>(block.data()), bytes) != bytes)
                return false;
            block.clear();
        }
    }
    return true;
}

Time seconds(double value)
{
    return Time(std::llround(value * Time::TicksPerSecond));
}

AudioProject::AudioProject(double pictureEnd, double pictureStart)
    : m_document(DocType::Pro, 16.0 / 9.0)
{
    // A real picture: an export refuses a project whose photo file is missing.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::black);
    picture.save(m_dir.filePath("picture.png"));
    MediaLibraryItem photo;
    photo.clipType = Enums::PhotoClip;
    photo.uuid = QUuid::createUuid().toString();
    photo.file = QFileInfo(m_dir.filePath("picture.png"));
    m_document.libraryModel()->mergeItems({photo});
    m_document.createClip(Enums::PhotoClip, m_document.mainVideoTrack(false), photo.uuid, seconds(pictureStart),
                          seconds(pictureEnd - pictureStart),
                          {{PropertyKeys::ClipPos, QVariant::fromValue(seconds(pictureStart))}});
}

MediaLibraryItem AudioProject::addItem(const QString &path, double mediaSeconds, Enums::ClipType type)
{
    MediaLibraryItem item;
    item.clipType = type;
    item.uuid = QUuid::createUuid().toString();
    item.file = QFileInfo(path);
    // The length comes from the caller; the file is not opened to measure it.
    item.properties.insert(PropertyKeys::Duration, QVariant::fromValue(seconds(mediaSeconds)));
    item.properties.insert(PropertyKeys::HasAudioSubtrack, true);
    m_document.libraryModel()->mergeItems({item});
    return item;
}

QString AudioProject::addAudioTrack()
{
    return m_document.addTrack(Enums::AudioTrack, QString());
}

QString AudioProject::addClip(const MediaLibraryItem &item, const QString &trackUuid, double startSeconds,
                              const Document::PropertyHash &properties)
{
    Document::PropertyHash all = properties;
    // Inserted after the caller's properties, so startSeconds wins over a ClipPos among them.
    all.insert(PropertyKeys::ClipPos, QVariant::fromValue(seconds(startSeconds)));
    return m_document.createClip(item.clipType, trackUuid, item.uuid, seconds(startSeconds), Time(), all);
}

} // namespace kvtest
