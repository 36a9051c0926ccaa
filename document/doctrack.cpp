/*
 * Settles a new track's type and uuid, then seeds its mute switches.
 */
#include "document/doctrack.h"

#include "foundation/propertykeys.h"

#include <QUuid>

DocTrack::DocTrack(Enums::TrackType type, const QString &uuid)
    : m_type(type)
    , m_uuid(uuid.isEmpty() ? QUuid::createUuid().toString() : uuid)
{
    // Stored explicitly so property() gives false here, not an invalid QVariant.
    m_properties.insert(PropertyKeys::Muted, false);
    if (m_type == Enums::VideoTrack)
        m_properties.insert(PropertyKeys::SubtrackMuted, false);
}

DocTrack::~DocTrack() = default;
