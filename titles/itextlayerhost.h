#pragma once

#include <QString>

class ClipRecord;
class dxengine;

// What the text processor needs of the render context that composes the frame: its engine, the
// per-clip records that keep GPU copies between frames, and the switches that allow keeping them.
// The media engine's render context implements it. Composing thread only.
class ITextLayerHost
{
public:
    virtual ~ITextLayerHost() = default;

    virtual dxengine *engine() const = 0;
    // The record of the clip, made on first access.
    virtual ClipRecord &clipData(const QString &clipUuid) = 0;
    virtual bool keepTextTextures() const = 0;
    virtual bool keepLayerTextures() const = 0;
};
