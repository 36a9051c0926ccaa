#pragma once
// The program's audio session on each sink: the playback streams it has there, and the volume and
// mute that the program set for them, or that a mixer changed them to since. A session outlives its
// streams, so a stream opened later on the same sink starts at the session's volume, as the user left
// it in either place.
//
// Process-wide; every member may be called from any thread (one mutex inside).

#include <QString>
#include <QVector>

struct AudioSessionStream
{
    quint32 index = 0; // the server's index of the stream (its sink input)
    int channels = 0;
};

class AudioSessions
{
public:
    static void addStream(const QString &sinkName, const AudioSessionStream &stream);
    static void removeStream(const QString &sinkName, quint32 index);
    static QVector<AudioSessionStream> streams(const QString &sinkName);
    static bool ownsStream(const QString &sinkName, quint32 index);

    // What the program set; false while it set nothing on that sink.
    static bool programVolume(const QString &sinkName, float &volume, bool &muted);
    static void setProgramVolume(const QString &sinkName, float volume);
    static void setProgramMute(const QString &sinkName, bool muted);
    // A mixer changed one of the session's streams: the session is at that level now.
    static void setMixerLevel(const QString &sinkName, float volume, bool muted);
};
