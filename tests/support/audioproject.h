#pragma once

#include "document/document.h"
#include "foundation/time.h"
#include "library/medialibraryitem.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

// Projects for the audio tests: sound files the test writes itself (float WAV, any rate and channel
// count, each sample from a function of the channel and the time), and a document whose main video
// track is a photo (a small black picture) of the project's length with sound clips on audio tracks.
namespace kvtest {

using SampleFunction = std::function<float(int channel, double seconds)>;

// Writes a 32-bit float WAV file; false when it cannot be written.
bool writeFloatWav(const QString &path, int sampleRate, int channels, double seconds, const SampleFunction &sample);

Time seconds(double value);

class AudioProject
{
public:
    // The picture: one photo from pictureStart to pictureEnd seconds.
    explicit AudioProject(double pictureEnd, double pictureStart = 0.0);

    QString dir() const { return m_dir.path(); }
    // A library item for a sound file of the given length (video items carry the file as their sound).
    MediaLibraryItem addItem(const QString &path, double mediaSeconds, Enums::ClipType type = Enums::AudioClip);
    QString addAudioTrack();
    QString mainTrack() { return m_document.mainVideoTrack(false); }
    // A clip of the item at the position; properties override the defaults (speed, trims, fades ...).
    QString addClip(const MediaLibraryItem &item, const QString &trackUuid, double startSeconds,
                    const Document::PropertyHash &properties = {});

    Document &document() { return m_document; }

private:
    QTemporaryDir m_dir;
    Document m_document;
};

} // namespace kvtest
