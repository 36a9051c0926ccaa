/*
 * Holds the registered player in one unowned pointer, null until one is set.
 */
#include "properties/ipreviewplayer.h"

namespace {

IPreviewPlayer *g_player = nullptr;

} // namespace

IPreviewPlayer *IPreviewPlayer::instance()
{
    return g_player;
}

void IPreviewPlayer::setInstance(IPreviewPlayer *player)
{
    g_player = player;
}
