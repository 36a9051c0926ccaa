#pragma once

#include "properties/ipreviewplayer.h"

#include <functional>

class Player;

// The property pages' way to the main window's preview player: each call asks for the player anew,
// so it follows the main window as it comes and goes; without a player it answers paused at zero and
// does nothing. GUI thread only.
class ShellPreviewPlayer : public IPreviewPlayer
{
public:
    explicit ShellPreviewPlayer(std::function<Player *()> player);

    State state() const override;
    Time currentPosition() const override;
    void pause() override;
    void setCurrentPosition(const Time &position) override;
    void play() override;
    QMetaObject::Connection connectStateChanged(QObject *receiver, std::function<void()> slot) override;
    QSharedPointer<playercore> playerCore() const override;

private:
    std::function<Player *()> m_player;
};
