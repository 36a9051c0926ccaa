#pragma once

#include <QList>
#include <QString>
#include <QVariantHash>

// One shader effect drawn as part of a text preset: the effect's id, its parameters (keyed as in
// PresetLayerKeys and the effect keys), and the effects drawn on its texture picture first.
// A layer is copied whole into its list, so children are added before the layer is appended.
struct PresetLayer
{
    QString effectId;
    QVariantHash properties;
    QList<PresetLayer> children;
};
