#pragma once

#include "foundation/time.h"

#include <QMetaObject>

#include <functional>

class QObject;

// The main window's preview player as the property pages reach it: its state and position, pause,
// seek and play. The player belongs to the pages, a sibling of this layer, so the application shell
// registers an answer over it at start-up; tests register one over a real player. Without one the
// pages' preview operations do nothing. GUI thread only.
class IPreviewPlayer
{
public:
    // The player's own states, by the same numbers.
    enum State { Playing = 0, Paused = 1, Scrubbing = 2 };

    virtual ~IPreviewPlayer() = default;

    // The registered player, or null.
    static IPreviewPlayer *instance();
    // Null unregisters; the registrant unregisters itself before it goes away.
    static void setInstance(IPreviewPlayer *player);

    virtual State state() const = 0;
    virtual Time currentPosition() const = 0;
    virtual void pause() = 0;
    virtual void setCurrentPosition(const Time &position) = 0;
    virtual void play() = 0;
    // Calls `slot` in the context of `receiver` whenever the player's state changes.
    virtual QMetaObject::Connection connectStateChanged(QObject *receiver, std::function<void()> slot) = 0;
};
