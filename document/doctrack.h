#pragma once

#include "foundation/enums.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

// One track of a project: its kind, its identity and a few switches (muted, picture-in-picture,
// voice-over, subtitles). Which clips it holds and where it stands in the stack are kept by the
// document, which owns the track and guards every access to it with its tracks lock; the track
// itself neither locks nor signals.
class DocTrack : public QObject
{
    Q_OBJECT
public:
    using PropertyHash = QHash<QString, QVariant>;

    // An empty uuid gets a fresh braced one.
    DocTrack(Enums::TrackType type, const QString &uuid);
    ~DocTrack() override;

    Enums::TrackType type() const { return m_type; }
    QString uuid() const { return m_uuid; }

    PropertyHash properties() const { return m_properties; }
    // Invalid when the track has no such property.
    QVariant property(const QString &key) const { return m_properties.value(key); }
    void setProperty(const QString &key, const QVariant &value) { m_properties.insert(key, value); }
    void setProperties(const PropertyHash &properties) { m_properties = properties; }

private:
    const Enums::TrackType m_type;
    QString m_uuid;
    PropertyHash m_properties;
};
