#pragma once

#include <QHash>
#include <QString>

#include <memory>

class rendertarget;
class texteffect;

// What a render context keeps for one clip between frames until the clip is pruned: named textures
// (the text layer keeps "text" and the pictures its layers read) and the animated title effect.
// Used on the thread that composes the context's frames.
class ClipRecord
{
public:
    ClipRecord() = default;
    ~ClipRecord();
    ClipRecord(const ClipRecord &) = delete;
    ClipRecord &operator=(const ClipRecord &) = delete;

    // Takes over the caller's reference; the texture stored under the name before is released.
    void setTexture(const QString &name, rendertarget *texture);
    rendertarget *texture(const QString &name) const { return textures.value(name); }
    QHash<QString, rendertarget *> textures;
    // The text key of the picture stored under "text".
    QString textTextureKey;
    // Looked up once per clip; null for presets drawn by Qt.
    std::shared_ptr<texteffect> textEffect;
    bool textEffectLookedUp = false;
};
