#pragma once

#include "document/docclip.h"
#include "foundation/time.h"

#include <QVector>

// The stores of reversed clips' frames a composer keeps: what the frame-cache thread starts and
// watches, and what the GUI thread cancels.
class IReverseStores
{
public:
    virtual ~IReverseStores() = default;

    // The progress (0 to 100) of every reverse store that has an open file and is busy; empty when
    // none works.
    virtual QVector<int> busyReverseProgress() = 0;
    // -1: the clip has no store, or its store already covers [from, to]; the progress when its store is
    // busy; 0 when its production was started now.
    virtual int prepareReverse(const DocClipPtr &clip, Time from, Time to) = 0;
    // GUI thread: asks every reverse store to stop.
    virtual void cancelReverse() = 0;
};
