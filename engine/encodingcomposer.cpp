/*
 * Builds a composer around a freshly made render context and offers it to two users. Exports reach
 * create() through the factory that registerFactories() installs, and project thumbnails reach it
 * through documentFrameSource(), which wraps the composer as a frame source. A context that fails
 * to initialise comes back as null on both paths.
 */
#include "engine/encodingcomposer.h"

#include "engine/compose/rendercontext.h"
#include "engine/contextcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/thumbs/mediaprocessorframesource.h"

std::shared_ptr<IFrameComposer> encodingcomposer::create(const IExportSource::ContextSettings &settings)
{
    auto context = std::make_shared<rendercontext>();
    context->setDecoderEngine(settings.renderEngine);
    if (FAILED(context->init(settings.outputSize, rendercontext::Encoding)))
        return nullptr;
    context->setScale(float(settings.textScale));
    context->setWatermarkPath(settings.watermarkPath);
    context->setWatermarkOpacity(settings.watermarkOpacity);
    context->setWatermarkPosition(settings.watermarkPosition);
    auto composer = std::make_shared<contextcomposer>(context);
    composer->setDirectFrames(settings.directFrames);
    return composer;
}

std::unique_ptr<IDocumentFrameSource> encodingcomposer::documentFrameSource(Document *document, const QSize &box,
                                                                            int renderEngine)
{
    // Only the size and the decoder engine are set; the text scale, watermark and direct-frames
    // settings keep the defaults of ContextSettings.
    IExportSource::ContextSettings settings;
    settings.outputSize = box;
    settings.renderEngine = renderEngine;
    std::shared_ptr<IFrameComposer> composer = create(settings);
    if (!composer)
        return nullptr;
    return std::make_unique<mediaprocessorframesource>(composer, document, box);
}

void encodingcomposer::registerFactories()
{
    exportsource::setComposerFactory(&encodingcomposer::create);
}
