/*
 * Each call runs the stored function once, uses the player it returns for that call alone and
 * keeps no pointer to it.
 */
#include "app/ui/shellpreviewplayer.h"

#include "pages/player.h"

ShellPreviewPlayer::ShellPreviewPlayer(std::function<Player *()> player)
    : m_player(std::move(player))
{
}

IPreviewPlayer::State ShellPreviewPlayer::state() const
{
    const Player *player = m_player();
    // The cast through int carries the number over as it is, so both State enums must keep equal
    // values.
    return player ? State(int(player->state())) : Paused;
}

Time ShellPreviewPlayer::currentPosition() const
{
    const Player *player = m_player();
    return player ? player->currentPosition() : Time(0);
}

void ShellPreviewPlayer::pause()
{
    if (Player *player = m_player())
        player->pause();
}

void ShellPreviewPlayer::setCurrentPosition(const Time &position)
{
    if (Player *player = m_player())
        player->setCurrentPosition(position);
}

void ShellPreviewPlayer::play()
{
    if (Player *player = m_player())
        player->play();
}

QMetaObject::Connection ShellPreviewPlayer::connectStateChanged(QObject *receiver, std::function<void()> slot)
{
    Player *player = m_player();
    // The connection is tied to the player found now, so a player made later needs a new call;
    // without one an empty connection comes back.
    if (!player)
        return {};
    return QObject::connect(player, &Player::stateChanged, receiver, [slot = std::move(slot)] { slot(); });
}

QSharedPointer<playercore> ShellPreviewPlayer::playerCore() const
{
    const Player *player = m_player();
    return player ? player->playerCore() : QSharedPointer<playercore>();
}
