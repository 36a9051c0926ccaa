#include "engine/encodingcomposer.h"

#include "engine/compose/rendercontext.h"
#include "engine/contextcomposer.h"
#include "engine/export/exportsource.h"
#include "engine/thumbs/mediaprocessorframesource.h"

std::shared_ptr<IFrameComposer> encodingcomposer::create(const Settings &settings)
{
    auto context = std::make_shared<rendercontext>();
    context->setDecoderEngine(settings.renderEngine);
    if (FAILED(context->init(settings.outputSize, rendercontext::Encoding)))
        return nullptr;
    context->setScale(float(settings.textScale));
    context->setWatermarkPath(settings.watermarkPath);
    context->setWatermarkOpacity(settings.watermarkOpacity);
    context->setWatermarkPosition(settings.watermarkPosition);
    return std::make_shared<contextcomposer>(context);
}

void encodingcomposer::registerFactories()
{
    exportsource::setComposerFactory([](const IExportSource::ContextSettings &from) {
        Settings settings;
        settings.outputSize = from.outputSize;
        settings.renderEngine = from.renderEngine;
        settings.textScale = from.textScale;
        settings.watermarkPath = from.watermarkPath;
        settings.watermarkOpacity = from.watermarkOpacity;
        settings.watermarkPosition = from.watermarkPosition;
        return create(settings);
    });
}

std::unique_ptr<IDocumentFrameSource> encodingcomposer::documentFrameSource(Document *document, const QSize &box,
                                                                            int renderEngine)
{
    Settings settings;
    settings.outputSize = box;
    settings.renderEngine = renderEngine;
    std::shared_ptr<IFrameComposer> composer = create(settings);
    if (!composer)
        return nullptr;
    return std::make_unique<mediaprocessorframesource>(composer, document, box);
}
