#pragma once

#include "engine/framecomposerdecorator.h"

#include <atomic>
#include <memory>

class contextcomposer;

namespace kvbench {

// A composer over a real render context that tells where the frame-cache thread's time goes:
// waiting for decoded frames (from the first prepare of a position until its frames are ready),
// composing (the composition driver's draws, finished on the GPU before the clock stops) and
// reading the picture back. Finishing the GPU between the two costs a little overlap, so the
// benchmarks time the product's own composer for their headline figures and this one for the split.
class TimingComposer : public FrameComposerDecorator
{
public:
    struct Totals
    {
        qint64 frames = 0;
        qint64 decodeWaitNs = 0;
        qint64 composeNs = 0;
        qint64 readBackNs = 0;
    };

    explicit TimingComposer(std::shared_ptr<contextcomposer> inner);
    ~TimingComposer() override;

    // Any thread.
    Totals totals() const;

    void prepare(playbackscene &scene) override;
    bool framesReady(playbackscene &scene, bool exact) override;
    bool compose(playbackscene &scene, QImage &target) override;

private:
    const std::shared_ptr<contextcomposer> m_context;
    qint64 m_waitStartNs = -1; // frame-cache thread
    std::atomic<qint64> m_frames{0};
    std::atomic<qint64> m_decodeWaitNs{0};
    std::atomic<qint64> m_composeNs{0};
    std::atomic<qint64> m_readBackNs{0};
};

} // namespace kvbench
