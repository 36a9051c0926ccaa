#pragma once

#include "engine/audio/audioformat.h"
#include "engine/audio/audiosample.h"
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
class audioeffect;
class tempostretch;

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
// Confined to the audio processor's mixing thread: no locks. The scene reads the document through
// its own locked accessors.
class audiomixer
{
public:
    static constexpr int FramesPerBuffer = 1024;
    // Buffers over which the ducking gain returns to 0 dB after ducking ends (about 10.7 s at 48 kHz).
    static constexpr int DuckingHoldBuffers = 500;
    // Blocks pushed into one chain's graph for one buffer before the rest of the buffer is taken as
    // silence: enough for the fastest tempo from a high-rate source (speed 10 at 192 kHz needs about
    // 40), and a bound for a graph that never gives anything.
    static constexpr int MaxPushesPerBuffer = 256;
    // The repetition number of a looping clip, added to the chain's copy of its properties.
    static const QLatin1String LoopIndexKey;

    explicit audiomixer(bool sixteenBitOutput);
    ~audiomixer();
    audiomixer(const audiomixer &) = delete;
    audiomixer &operator=(const audiomixer &) = delete;

    // Where the project's sound ends: with the picture, or, in a project of sound alone, with the
    // last sound.
    static Time soundEnd(const Document *document);

    // The mixing format (float, blockAlign = channels x 4). Frees the scratch blocks; the caller drops
    // the chains.
    void setFormat(const audioformat &format);
    audioformat format() const { return m_format; }
    bool sixteenBitOutput() const { return m_sixteenBitOutput; }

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
    bool isDucking() const { return m_duckingOn; }
    int duckingHold() const { return m_duckingHold; }
    float duckGainDb() const { return m_duckGainDb; }

private:
    using Properties = QHash<QString, QVariant>;
    struct Chain
    {
        Properties properties; // as used to build the graph
        std::unique_ptr<IAudioReader> reader;
        std::unique_ptr<audioeffect> graph;
        // Between reader and graph at a speed other than 1.
        std::unique_ptr<tempostretch> stretch;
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
    bool startChain(Chain &chain, const ClipTiming &timing, ReaderPlace place) const;
    std::unique_ptr<IAudioReader> takeReader(const QString &path);

    bool ensureScratch(const IAudioReader *reader);
    // Fills FramesPerBuffer frames of target from the chain; frames it cannot get stay silent.
    void fill(Chain &chain, float *target);
    void mixInto(float *buffer, const float *source) const;
    void mixDucked(float *buffer, const float *source, bool levelFromBuffer);
    void convertToSixteenBit(audiosample &sample) const;

    playbackscene m_scene;
    QSet<QString> m_missingFiles;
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
    // Scratch blocks, allocated when first needed: what one reader delivers (sized from the widest
    // reader met), and one chain's output before it is mixed in.
    std::unique_ptr<float[]> m_readScratch;
    std::size_t m_readScratchBytes = 0;
    std::unique_ptr<float[]> m_mixScratch;
    std::unique_ptr<float[]> m_silence;
    std::size_t m_silenceBytes = 0;
    std::vector<float> m_stretchScratch;
};
