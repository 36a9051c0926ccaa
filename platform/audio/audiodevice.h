#pragma once

#include <QString>

// One output (sink) or input (source) of the sound server, named by the server's own name for it
// (the endpoint id the settings keep). A default-constructed device names nothing.
class AudioDevice
{
public:
    AudioDevice() = default;
    explicit AudioDevice(QString id, QString description = QString())
        : m_id(std::move(id))
        , m_description(std::move(description))
    {
    }

    bool isValid() const { return !m_id.isEmpty(); }
    QString id() const { return m_id; }
    QString description() const { return m_description; }

    bool operator==(const AudioDevice &other) const { return m_id == other.m_id; }
    bool operator!=(const AudioDevice &other) const { return !(*this == other); }

private:
    QString m_id;
    QString m_description;
};
