#pragma once

#include <QString>

// Base of every drawable effect: a name fixed per class ("effects builder", ...) and an id (the
// pixel shader id or the preset id).
class effect
{
public:
    effect(const QString &name, const QString &id);
    virtual ~effect();

    QString name() const { return m_name; }
    QString id() const { return m_id; }

protected:
    QString m_name;
    QString m_id;
};
