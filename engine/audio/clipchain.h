#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

class IAudioReader;
class audioeffect;
class tempostretch;

// One clip's sound on its way into the mix: its reader feeding its filter graph, through a
// tempostretch at a speed other than 1. Each fill makes one buffer of the mix from where the last one
// stopped.
//
// What goes into the graph depends only on the reader and the stretcher, never on how much the graph
// gives back: the blocks pushed for a buffer are handed out with it and kept until that buffer is
// mixed. A new graph that keeps the reader's place (new properties at the same speed) is first fed
// again the blocks of the buffers made ahead and not mixed, so it starts exactly where a graph
// rebuilt right after the last mixed buffer would have, however far ahead the chain had been filled.
//
// Used by one thread at a time (the mixer's or a read-ahead worker, handed over under a lock); no
// locks of its own.
class clipchain
{
public:
    static constexpr int FramesPerBuffer = 1024;
    // Blocks pushed into the graph for one buffer before the rest of the buffer is taken as silence:
    // enough for the fastest tempo from a high-rate source (speed 10 at 192 kHz needs about 40), and a
    // bound for a graph that never gives anything.
    static constexpr int MaxPushesPerBuffer = 256;

    // A block of the graph's input in the reader's format.
    struct Block
    {
        std::vector<float> samples;
        int frames = 0;
    };
    using Blocks = std::vector<Block>;

    clipchain(std::unique_ptr<IAudioReader> reader, int outputChannels);
    ~clipchain();
    clipchain(const clipchain &) = delete;
    clipchain &operator=(const clipchain &) = delete;

    IAudioReader *reader() const { return m_reader.get(); }
    std::unique_ptr<IAudioReader> takeReader();
    bool hasStretch() const { return m_stretch != nullptr; }
    void setStretch(std::unique_ptr<tempostretch> stretch);
    // Null: the chain stays silent until it gets a graph again.
    void setGraph(std::unique_ptr<audioeffect> graph);

    // Blocks fed to the previous graph for buffers that were not mixed go into the next graph first,
    // in their order, before anything more from the reader or the stretcher.
    void replayFirst(Blocks blocks);
    // The reader or the stretcher starts elsewhere: nothing is fed again.
    void dropReplay();

    // Fills FramesPerBuffer frames of target (outputChannels a frame); frames it cannot get stay as
    // they are. fed receives the blocks pushed into the graph on the way; the blocks it holds on entry
    // are reused as storage.
    void fill(float *target, Blocks &fed);

private:
    Block spareBlock();
    void recycle(Block block);
    // Reads the next block into the graph's input or the stretcher's; silence once the reader ended
    // or failed, so fades and tempo keep running.
    Block readBlock();

    std::unique_ptr<IAudioReader> m_reader;
    std::unique_ptr<tempostretch> m_stretch;
    std::unique_ptr<audioeffect> m_graph;
    const int m_outputChannels;
    // Floats in one block: a whole buffer of the reader's own sample frames, however many channels.
    std::size_t m_blockFloats = 0;
    std::deque<Block> m_replay;
    std::vector<Block> m_spare;
};
