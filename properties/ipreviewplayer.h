#pragma once

#include "foundation/time.h"

#include <QMetaObject>
#include <QSharedPointer>

#include <functional>

class QObject;
class playercore;

// The main window's preview player as the property pages reach it: its state and position, pause,
// seek and play, and its engine core, whose focused clip the crop editor shows. The player belongs to
// the pages, a sibling of this layer, so the application shell registers an answer over it at
// start-up; tests register one over a real player or a real core. Without one the pages' preview
// operations do nothing and the crop editor has no picture. GUI thread only.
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
    // The player's engine core; null while there is none.
    virtual QSharedPointer<playercore> playerCore() const = 0;
};
