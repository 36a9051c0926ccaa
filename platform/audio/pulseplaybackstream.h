#pragma once
// Our playback stream on one sink: 32-bit float samples written by the caller, corked and uncorked
// as the player pauses and plays, and a clock of what the sink has played since the last mark.
//
// Threads: any thread may call the members (each takes the connection's loop lock). The handlers run
// on the connection's loop thread and must only record and wake (see PulseConnection).

#include "platform/audio/pulseconnection.h"

#include <QString>

#include <functional>

class PulsePlaybackStream
{
public:
    // Why a stream stopped playing on its sink. The values are those the player core expects of a
    // lost audio session.
    enum LostReason : int { DeviceRemoval = 0, ServerShutdown = 1, FormatChanged = 2, SessionDisconnected = 4 };

    // The wall clock in microseconds, the one the server's timing is stamped on
    // (gettimeofday's); a test's own lets it say how long the server has been silent.
    using WallClockUs = std::function<qint64()>;

    explicit PulsePlaybackStream(PulseConnection &connection, WallClockUs nowUs = WallClockUs());
    ~PulsePlaybackStream();
    PulsePlaybackStream(const PulsePlaybackStream &) = delete;
    PulsePlaybackStream &operator=(const PulsePlaybackStream &) = delete;

    // Creates the stream (not yet connected). queueMs is the depth the server is asked to keep.
    bool create(const pa_sample_spec &spec, const pa_channel_map &map, int queueMs);
    // Connects it, corked, to the named sink and waits until it is ready. A volume, when given, is
    // the stream's first volume (the session volume the program set before).
    bool connectToSink(const QString &sinkName, const pa_cvolume *volume);
    // Asks the server for fresh timing; false when it gives none.
    bool updateTiming();

    quint32 index() const;
    QString sinkName() const;

    // Bytes the server asks for now; 0 when not connected.
    size_t writableBytes() const;
    bool write(const void *data, size_t bytes);

    // Corks (true) or uncorks the stream and waits for the server's answer.
    bool setCorked(bool corked);
    // Drops what was written and not yet played and marks the position from which playedUs counts.
    bool flushAndMark();
    // Microseconds the sink has played since the mark; false when the server gives no timing.
    bool playedUs(qint64 &us) const;
    // Microseconds the sink holds ahead of what it plays now, by the server's last timing: what is
    // written next is heard no sooner than this; -1 without a timing.
    qint64 sinkLatencyUs() const;

    // Whose silence an old timing means. The server's last timing is carried forward by its age
    // while the stream plays: its sink plays on what we queued while we write nothing and ask
    // nothing (our side held off). Once an ask for fresh timing has reached the server and no answer
    // has come within AnswerGraceUs, the server itself is held off and plays nothing more of the
    // queue: the timing is carried no further than the ask's sending plus that grace, however late
    // the reader looks. The grace runs from when our loop thread sent the ask, not from when it was
    // made: a loop thread kept from running sends nothing and reads nothing, which says nothing of
    // the server, so until then the timing is carried on as through our silence. A timing older
    // than AskAfterUs with no ask outstanding asks for a fresh one.
    static constexpr qint64 AnswerGraceUs = 20000;
    static constexpr qint64 AskAfterUs = 10000;
    // Microseconds the sink had played at nowUs (before the mark is taken off), from a timing taken
    // at timingUs. sentUs is when our loop sent the oldest ask not yet answered, or -1 when none is
    // outstanding or it has not been sent yet. Never past what was written.
    static qint64 heardUs(const pa_timing_info &timing, const pa_sample_spec &spec, bool running, qint64 timingUs,
                          qint64 nowUs, qint64 sentUs);

    // Called each time the server asks for more data.
    void setWriteRequestHandler(std::function<void()> handler);
    // Called once when the stream stops playing on its sink: moved elsewhere, killed, or the server
    // gone.
    void setLostHandler(std::function<void(int reason)> handler);

private:
    static void onState(pa_stream *stream, void *userdata);
    static void onWriteRequest(pa_stream *stream, size_t bytes, void *userdata);
    static void onMoved(pa_stream *stream, void *userdata);
    void reportLost(int reason);
    // Under the loop lock: asks the server for fresh timing unless an ask is outstanding, and forgets
    // an ask that was answered. The loop thread notes when it has sent the ask.
    void askTiming() const;
    bool askOutstanding() const;

    PulseConnection &m_connection;
    pa_stream *m_stream = nullptr; // under the loop lock
    QString m_sinkName;
    pa_sample_spec m_spec = {};
    int m_queueMs = 0;
    qint64 m_markUs = 0;
    WallClockUs m_nowUs;
    mutable qint64 m_lastPlayedUs = 0;     // under the loop lock
    mutable pa_operation *m_ask = nullptr; // under the loop lock; the oldest timing ask not yet answered
    mutable quint64 m_askCount = 0;        // under the loop lock; asks made
    mutable qint64 m_askSentUs = -1;       // under the loop lock; when our loop sent m_ask, -1 until then
    std::function<void()> m_writeRequest;  // called on the loop thread
    std::function<void(int)> m_lost;       // called on the loop thread
    bool m_lostReported = false;           // loop thread
};
