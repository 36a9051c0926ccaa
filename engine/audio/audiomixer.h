#pragma once

#include "engine/audio/audioformat.h"
#include "engine/audio/audiosample.h"
#include "engine/audio/chainreadahead.h"
#include "engine/audio/clipchain.h"
#include "engine/playbackscene.h"
#include "foundation/time.h"

#include <QHash>
#include <QLatin1String>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class Document;
class IAudioReader;

// The mix of a project's sound, one buffer at a time: for every clip heard at the production position
// a clip chain (its reader feeding its filter graph, through a tempostretch at a speed other than 1,
// so that the sound stays at the times the picture shows), the mix of the chains into one buffer, and
// the lowering of the other sounds under a video clip's own sound ("SmartAudioFade").
//
// The sum of two signals keeps them within full scale: both negative b + s + b*s, both positive
// b + s - b*s, otherwise b + s. While ducking, each frame of the other sounds is scaled by a gain
// that follows the level of the buffer so far: 0 dB up to -35 dB, then 2:1, reached within 10 ms
// when it falls and 3 s when it rises; after ducking ends the gain keeps easing back for 500 buffers.
//
// The chains are filled ahead of the mix on the read-ahead's workers (chainreadahead), side by side;
// everything else (the scene, which chains there are and when they restart, the sum, the ducking) is
// confined to the audio processor's mixing thread, which owns the mixer. A chain's buffers come out
// the same whichever thread filled them: a chain restarts exactly where it would have, had nothing
// been filled ahead. The scene reads the document through its own locked accessors.
class audiomixer
{
public:
    static constexpr int FramesPerBuffer = clipchain::FramesPerBuffer;
    // Buffers over which the ducking gain returns to 0 dB after ducking ends (about 10.7 s at 48 kHz).
    static constexpr int DuckingHoldBuffers = 500;
    // The repetition number of a looping clip, added to the chain's copy of its properties.
    static const QLatin1String LoopIndexKey;

    explicit audiomixer(bool sixteenBitOutput);
    ~audiomixer();
    audiomixer(const audiomixer &) = delete;
    audiomixer &operator=(const audiomixer &) = delete;

    // Where the project's sound ends: with the picture, or, in a project of sound alone, with the
    // last sound.
    static Time soundEnd(const Document *document);

    // The mixing format (float, blockAlign = channels x 4). Drops the chains.
    void setFormat(const audioformat &format);
    audioformat format() const { return m_format; }
    bool sixteenBitOutput() const { return m_sixteenBitOutput; }

    // Drops the chains and joins the read-ahead's workers.
    void clearChains();
    // After a seek: readers are repositioned and graphs restarted at the next buffer, and missing
    // files are looked for again.
    void seeked();

    // Rebuilds the scene at the position, follows the ducking state and the chains, and mixes one
    // buffer starting there. Null when no buffer could be made.
    audiosamplePtr mix(Document *document, Time position, const QString &soloClipUuid, bool wholeMedia);

    // Where a chain's filter text comes from (audioFilterText unless a test puts a graph that never
    // gives anything here).
    using FilterTextFunction = QString (*)(const QHash<QString, QVariant> &properties);
    void setFilterTextFunction(FilterTextFunction function) { m_filterText = function; }

    // What the tests and the processor look at.
    int chainCount() const { return static_cast<int>(m_chains.size()); }
    int readAheadWorkers() const { return m_ahead.workerCount(); }
    // Until every chain is filled as far ahead as the workers go (the tests' fixed starting point).
    void waitForReadAhead() { m_ahead.waitUntilIdle(); }
    bool isDucking() const { return m_duckingOn; }
    int duckingHold() const { return m_duckingHold; }
    float duckGainDb() const { return m_duckGainDb; }

private:
    using Properties = QHash<QString, QVariant>;
    struct Chain
    {
        Properties properties; // as used to build the graph
        chainreadahead::Slot *slot = nullptr;
    };
    // What happens to a chain's reader when its graph is made anew.
    enum class ReaderPlace { Keep, SeekAtNextRead, SeekNow };
    // Where a clip's sound is at the production position.
    struct ClipTiming
    {
        Properties properties;
        Time mediaStart;      // media time of the position, in the clip's source
        qint64 startOffset{}; // graph timestamp of that place: sample frames on the clip's time line
    };

    void updateDucking();
    void updateChains(Document *document, Time position);
    bool timingOf(const DocClip &clip, Time position, Time endOfSound, ClipTiming *timing) const;
    void buildChain(const DocClip &clip, const ClipTiming &timing);
    // False when the chain's new graph could not be built.
    bool refreshChain(Chain &chain, const ClipTiming &timing);
    // Gives the chain a new graph starting at the timing's place, and places its reader.
    bool startChain(clipchain &chain, const ClipTiming &timing, ReaderPlace place) const;
    std::unique_ptr<IAudioReader> takeReader(const QString &path);
    // Takes the chain out of the read-ahead; its reader is kept for a chain of the same file when
    // keepReader.
    std::map<QString, Chain>::iterator dropChain(std::map<QString, Chain>::iterator chain, bool keepReader);

    void mixInto(float *buffer, const float *source) const;
    void mixDucked(float *buffer, const float *source, bool levelFromBuffer);
    void convertToSixteenBit(audiosample &sample) const;

    playbackscene m_scene;
    QSet<QString> m_missingFiles;
    // Owns the chains and fills them.
    chainreadahead m_ahead;
    // By clip uuid; mixed in this order after the primary clip's chain.
    std::map<QString, Chain> m_chains;
    // Readers of chains dropped in this pass, for chains of the same file built next.
    std::vector<std::unique_ptr<IAudioReader>> m_spareReaders;
    audioformat m_format = audioformat::floatFormat(2, 3, 48000);
    const bool m_sixteenBitOutput;
    FilterTextFunction m_filterText;
    float m_duckGainDb;
    bool m_duckingOn = false;
    int m_duckingHold = 0;
    bool m_seeked = false;
};
