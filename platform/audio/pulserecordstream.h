#pragma once
// A record stream from one source in signed 16-bit samples at the source's own rate and channels:
// the capture side of a voice recording. The stream is created corked; uncorking starts the capture.
//
// Threads: members from any thread; the handlers run on the connection's loop thread (see
// PulseConnection) and must only copy, record and wake.

#include "platform/audio/pulseconnection.h"

#include <QString>

#include <functional>

class PulseRecordStream
{
public:
    explicit PulseRecordStream(PulseConnection &connection);
    ~PulseRecordStream();
    PulseRecordStream(const PulseRecordStream &) = delete;
    PulseRecordStream &operator=(const PulseRecordStream &) = delete;

    // "default" names the server's default source. The fragment is how much the server hands over
    // at a time. False when the source is unknown or the stream cannot be made ready.
    bool open(const QString &sourceName, int fragmentMs);
    pa_sample_spec sampleSpec() const { return m_spec; }
    // Frames in one fragment.
    int fragmentFrames() const;

    bool setCorked(bool corked);

    // Each piece the server delivers; data is null for a gap the server reports (silence).
    void setDataHandler(std::function<void(const void *data, size_t bytes)> handler);
    // Called once when the stream stops: the source or the server went away.
    void setLostHandler(std::function<void()> handler);

private:
    static void onState(pa_stream *stream, void *userdata);
    static void onRead(pa_stream *stream, size_t bytes, void *userdata);

    PulseConnection &m_connection;
    pa_stream *m_stream = nullptr; // under the loop lock
    pa_sample_spec m_spec = {};
    int m_fragmentMs = 0;
    std::function<void(const void *, size_t)> m_data; // loop thread
    std::function<void()> m_lost;                     // loop thread
    bool m_lostReported = false;                      // loop thread
};
