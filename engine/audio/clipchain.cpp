/*
 * Pulls finished frames out of the graph until a buffer is full, pushing in another block of input
 * whenever the graph has run dry. That block comes from the replay queue first, then from the
 * stretcher, then from the reader. Blocks circulate: fill hands out the ones it pushed in fed, and
 * takes them back as spares when they come in with a later call.
 */
#include "engine/audio/clipchain.h"

#include "engine/audio/audioeffect.h"
#include "engine/audio/iaudioreader.h"
#include "engine/audio/tempostretch.h"

#include <algorithm>

namespace {

// Spare blocks kept for reuse: more than a buffer takes in the usual case (one or two reads, a few
// pieces of the stretcher), fewer than a graph that gives nothing burns through.
constexpr std::size_t MaxSpareBlocks = 32;

} // namespace

clipchain::clipchain(std::unique_ptr<IAudioReader> reader, int outputChannels)
    : m_reader(std::move(reader))
    , m_outputChannels(outputChannels)
{
    const std::size_t bytes =
        m_reader ? std::size_t(FramesPerBuffer) * std::size_t(std::max(0, m_reader->format().blockAlign)) : 0;
    // With a blockAlign of 8, 1024 frames are 8192 bytes, so 2048 floats.
    m_blockFloats = std::max<std::size_t>(1, (bytes + sizeof(float) - 1) / sizeof(float));
}

clipchain::~clipchain() = default;

std::unique_ptr<IAudioReader> clipchain::takeReader()
{
    return std::move(m_reader);
}

void clipchain::setStretch(std::unique_ptr<tempostretch> stretch)
{
    m_stretch = std::move(stretch);
}

void clipchain::setGraph(std::unique_ptr<audioeffect> graph)
{
    m_graph = std::move(graph);
}

void clipchain::replayFirst(Blocks blocks)
{
    // In front of what still waits: blocks left in m_replay come later in the stream than those
    // already taken from it.
    m_replay.insert(m_replay.begin(), std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
}

void clipchain::dropReplay()
{
    while (!m_replay.empty()) {
        recycle(std::move(m_replay.front()));
        m_replay.pop_front();
    }
}

void clipchain::fill(float *target, Blocks &fed)
{
    for (Block &block : fed)
        recycle(std::move(block));
    fed.clear();
    if (!m_graph || !m_reader)
        return; // its graph could not be rebuilt: silent until the next change
    int filled = 0;
    int pushes = 0;
    while (filled < FramesPerBuffer) {
        if (m_graph->available() > 0) {
            filled +=
                m_graph->pull(target + std::size_t(filled) * std::size_t(m_outputChannels), FramesPerBuffer - filled);
            continue;
        }
        // Counts reads that only feed the stretcher too, so a stretcher that gives nothing cannot
        // keep the loop running either.
        if (pushes++ >= MaxPushesPerBuffer)
            return; // a graph that gives nothing while fed: the rest of this buffer stays silent
        Block block;
        if (!m_replay.empty()) {
            block = std::move(m_replay.front());
            m_replay.pop_front();
        } else if (m_stretch && m_stretch->available() > 0) {
            block = spareBlock();
            block.frames = m_stretch->pull(block.samples.data(), FramesPerBuffer);
        } else {
            block = readBlock();
            if (m_stretch) {
                m_stretch->push(block.samples.data(), block.frames);
                // Only what enters the graph belongs in fed. This block went into the stretcher,
                // whose output is recorded when it is pulled, so it becomes a spare at once.
                recycle(std::move(block));
                continue;
            }
        }
        m_graph->push(block.samples.data(), block.frames);
        fed.push_back(std::move(block));
    }
}

clipchain::Block clipchain::spareBlock()
{
    if (m_spare.empty()) {
        Block block;
        block.samples.resize(m_blockFloats);
        return block;
    }
    Block block = std::move(m_spare.back());
    m_spare.pop_back();
    // The old samples stay in a reused block, so whoever takes one must overwrite the frames it
    // counts.
    block.samples.resize(m_blockFloats);
    block.frames = 0;
    return block;
}

void clipchain::recycle(Block block)
{
    if (m_spare.size() < MaxSpareBlocks)
        m_spare.push_back(std::move(block));
}

clipchain::Block clipchain::readBlock()
{
    Block block = spareBlock();
    int frames = 0;
    int result = -1;
    if (!m_reader->isEndOfStream())
        result = m_reader->read(FramesPerBuffer, block.samples.data(), block.samples.size() * sizeof(float), &frames);
    // An ended stream leaves result at -1 and joins the failed reads here. A read that succeeds
    // without frames does too, so each block carries at least one frame.
    if (result < 0 || frames <= 0) {
        std::fill(block.samples.begin(), block.samples.end(), 0.0f);
        frames = FramesPerBuffer;
    }
    block.frames = frames;
    return block;
}
