#pragma once
// The main window's player as the crop editor and the filters page reach it where there is no main
// window: one that stays paused and seeks the real player core it holds (null until the caller makes
// one). Registered as the preview player while it lives. Header only, so that tools can use it
// without the test support library.
#include "engine/playercore.h"
#include "properties/ipreviewplayer.h"

#include <QSharedPointer>

namespace kvtest {

class PausedPreviewPlayer : public IPreviewPlayer
{
public:
    PausedPreviewPlayer() { IPreviewPlayer::setInstance(this); }
    ~PausedPreviewPlayer() override { IPreviewPlayer::setInstance(nullptr); }
    PausedPreviewPlayer(const PausedPreviewPlayer &) = delete;
    PausedPreviewPlayer &operator=(const PausedPreviewPlayer &) = delete;

    State state() const override { return Paused; }
    Time currentPosition() const override { return Time(core ? core->position() : 0); }
    void pause() override {}
    void setCurrentPosition(const Time &position) override
    {
        if (core)
            core->setCurrentPosition(position.ticks());
    }
    void play() override {}
    QMetaObject::Connection connectStateChanged(QObject *, std::function<void()>) override { return {}; }
    QSharedPointer<playercore> playerCore() const override { return core; }

    QSharedPointer<playercore> core;
};

} // namespace kvtest
