/*
 * Holds a process-wide table from sink name to session, guarded by one mutex that every public
 * function takes for its whole body. Streams are added and removed by their owners, while volume
 * and mute are stored beside them and stay when the last stream goes. Results are handed out as
 * copies, so callers use them without the lock.
 */
#include "platform/audio/audiosessions.h"

#include <QHash>

#include <algorithm>
#include <mutex>

namespace {

// volumeSet tells a level that was really set from the defaults; until then programVolume()
// reports nothing.
struct Session
{
    QVector<AudioSessionStream> streams;
    bool volumeSet = false;
    float volume = 1.0f;
    bool muted = false;
};

// The standard library's: the server's loop thread reads the table that the owners' threads change,
// and the thread checker follows this lock, not a QMutex.
std::mutex &sessionsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The caller must hold sessionsMutex() as long as it uses the reference or an iterator into the
// table.
QHash<QString, Session> &sessions()
{
    static QHash<QString, Session> table;
    return table;
}

} // namespace

void AudioSessions::addStream(const QString &sinkName, const AudioSessionStream &stream)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    // operator[] creates the session when this is the first mention of the sink.
    sessions()[sinkName].streams.append(stream);
}

void AudioSessions::removeStream(const QString &sinkName, quint32 index)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    auto it = sessions().find(sinkName);
    if (it == sessions().end())
        return;
    // Only the stream goes. The session stays, even without streams, to keep its volume for the
    // next one.
    QVector<AudioSessionStream> &streams = it->streams;
    streams.erase(std::remove_if(streams.begin(), streams.end(),
                                 [index](const AudioSessionStream &s) { return s.index == index; }),
                  streams.end());
}

QVector<AudioSessionStream> AudioSessions::streams(const QString &sinkName)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    // An unknown sink gives an empty list, and value() adds no entry for it.
    return sessions().value(sinkName).streams;
}

bool AudioSessions::ownsStream(const QString &sinkName, quint32 index)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    const auto it = sessions().constFind(sinkName);
    if (it == sessions().cend())
        return false;
    return std::any_of(it->streams.cbegin(), it->streams.cend(),
                       [index](const AudioSessionStream &s) { return s.index == index; });
}

bool AudioSessions::programVolume(const QString &sinkName, float &volume, bool &muted)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    const auto it = sessions().constFind(sinkName);
    // On false the caller's volume and muted are left as they were.
    if (it == sessions().cend() || !it->volumeSet)
        return false;
    volume = it->volume;
    muted = it->muted;
    return true;
}

void AudioSessions::setProgramVolume(const QString &sinkName, float volume)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    Session &session = sessions()[sinkName];
    session.volumeSet = true;
    session.volume = volume;
}

void AudioSessions::setProgramMute(const QString &sinkName, bool muted)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    Session &session = sessions()[sinkName];
    // A mute alone also counts as a set level: with no volume given before, programVolume() then
    // reports 1.0 and the mute.
    session.volumeSet = true;
    session.muted = muted;
}

void AudioSessions::setMixerLevel(const QString &sinkName, float volume, bool muted)
{
    std::lock_guard<std::mutex> locker(sessionsMutex());
    Session &session = sessions()[sinkName];
    // Volume and mute change under one lock, so a reader does not see the new volume with the old
    // mute.
    session.volumeSet = true;
    session.volume = volume;
    session.muted = muted;
}
