#include "engine/export/exportsource.h"

#include "engine/audio/audioprocessor.h"
#include "engine/compose/frameconverter.h"
#include "engine/export/directframestore.h"
#include "engine/iframecomposer.h"
#include "engine/mediaprocessor.h"
#include "engine/winevent.h"

#include <mutex>

namespace {

std::mutex factoryLock;

exportsource::ComposerFactory &registeredFactory()
{
    static exportsource::ComposerFactory factory;
    return factory;
}

} // namespace

exportsource::exportsource(bool audioOnly, bool directFrames)
    : m_audioOnly(audioOnly)
    , m_directFrames(directFrames && !audioOnly ? std::make_shared<DirectFrameStore>() : nullptr)
    , m_frameEvent(WinEvent::create())
{
}

exportsource::~exportsource()
{
    shutdown();
}

std::unique_ptr<IExportSource> exportsource::create(bool audioOnly)
{
    return std::make_unique<exportsource>(audioOnly);
}

void exportsource::setComposerFactory(ComposerFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryLock);
    registeredFactory() = std::move(factory);
}

bool exportsource::createContext(const ContextSettings &settings)
{
    if (m_audioOnly)
        return true;
    ComposerFactory factory;
    {
        std::lock_guard<std::mutex> lock(factoryLock);
        factory = registeredFactory();
    }
    if (factory) {
        ContextSettings withStore = settings;
        withStore.directFrames = m_directFrames;
        m_composer = factory(withStore);
    }
    return m_composer != nullptr;
}

bool exportsource::initialize(Document *document, const QSize &size, int queueLimit, double framePeriodTicks,
                              const audioformat &format)
{
    m_processor = std::make_unique<mediaprocessor>(nullptr, mediaprocessor::ExportAudio);
    // The observer holds its own share of the event: a frame-cache thread let go after a timed-out
    // stop may still set it.
    m_processor->setPassObserver([event = m_frameEvent] { event->set(); });
    if (m_composer)
        m_processor->initialize(m_composer, size, queueLimit, true);
    m_processor->setFramePeriod(framePeriodTicks);
    m_processor->audioProcessor()->setFormat(format);
    m_processor->setDocument(document);
    return true;
}

void exportsource::seek(qint64 positionTicks)
{
    if (!m_processor)
        return;
    // A quiet seek moves the frame-cache thread without touching the sound, which starts here.
    if (m_composer)
        m_processor->seekQuietly(positionTicks);
    m_processor->audioProcessor()->startThread(positionTicks);
}

std::shared_ptr<QImage> exportsource::takeFrame(qint64 positionTicks)
{
    if (!m_processor || !m_composer)
        return nullptr;
    std::shared_ptr<QImage> frame = m_processor->takeFrame(positionTicks);
    if (frame && m_directFrames)
        m_directPicture = m_directFrames->take(m_processor->presentedPosition());
    return frame;
}

DecodedFrame exportsource::directFrame() const
{
    DecodedFrame frame;
    if (!m_directPicture.sample)
        return frame;
    frame.picture = frameconverter::decodedSource(m_directPicture.sample.get());
    frame.shown = m_directPicture.shown;
    if (m_directPicture.incoming) {
        frame.incoming = frameconverter::decodedSource(m_directPicture.incoming.get());
        frame.progress = m_directPicture.progress;
    }
    return frame;
}

audioprocessor *exportsource::audioProcessor()
{
    return m_processor ? m_processor->audioProcessor() : nullptr;
}

void exportsource::shutdown()
{
    if (m_processor)
        m_processor->shutdown();
    m_processor.reset();
    m_composer.reset();
    m_directPicture = {};
    if (m_directFrames)
        m_directFrames->clear();
}
