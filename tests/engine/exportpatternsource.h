#pragma once
// A source for the export job whose pictures the test knows: frame i is exporttest::movingPicture
// of index i (i = position / frame period), and the sound is the project's own, mixed by a real
// audio processor in export mode. Switches let a test hold the frames back (to pause or cancel at
// a known step), withhold them for good, block the export thread inside the source, or fail the
// context.

#include "engine/export/iexportsource.h"
#include "engine/winevent.h"

#include <QMutex>
#include <QVector>

#include <atomic>
#include <memory>

namespace exporttest {

struct PatternControl
{
    std::atomic<bool> failContext{false};
    // The export's set-up blocks in making the context until `release` is set.
    std::atomic<bool> blockInContext{false};
    // From this frame index on, no frame is handed out until `release` is set.
    std::atomic<int> holdFromFrame{-1};
    // From this frame index on, takeFrame blocks (ignoring any cancel) until `release` is set.
    std::atomic<int> blockFromFrame{-1};
    std::shared_ptr<WinEvent> release = WinEvent::create(WinEvent::Reset::Manual);
    // Set when the export first asks for a held or blocked frame.
    std::shared_ptr<WinEvent> reachedHold = WinEvent::create(WinEvent::Reset::Manual);
    std::atomic<bool> audioOnly{false};
    std::atomic<bool> destroyed{false};

    QMutex lock;
    QVector<qint64> framesTaken; // positions handed out, in order
};

// A factory for mediaencoder::setSourceFactory sharing the control.
ExportSourceFactory patternSourceFactory(const std::shared_ptr<PatternControl> &control);

} // namespace exporttest
