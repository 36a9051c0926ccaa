#pragma once

#include "engine/export/iexportsource.h"
#include "engine/thumbs/idocumentframesource.h"

#include <QSize>

#include <memory>

class Document;
class IFrameComposer;

// The composer of whole-document renders that are not the preview: exports and the animated project
// thumbnails. Each gets a render context of its own in encoding mode, made on the calling thread and
// handed to the frame-cache thread that composes with it.
class encodingcomposer
{
public:
    // Null when no render context can be made at that size.
    static std::shared_ptr<IFrameComposer> create(const IExportSource::ContextSettings &settings);

    // The frames of an animated project thumbnail, composed at the box size; null without a context.
    static std::unique_ptr<IDocumentFrameSource> documentFrameSource(Document *document, const QSize &box,
                                                                     int renderEngine);

    // Lets the export job compose real frames.
    static void registerFactories();
};
