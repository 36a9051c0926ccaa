/*
 * Stores both strings in protected members, so subclasses can replace them.
 */
#include "render/effect.h"

effect::effect(const QString &name, const QString &id)
    : m_name(name)
    , m_id(id)
{
}

effect::~effect() = default;
