#include "engine/export/exportsource.h"

#include "engine/audio/audioprocessor.h"

exportsource::exportsource(bool audioOnly)
    : m_audioOnly(audioOnly)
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

bool exportsource::createContext(const ContextSettings &settings)
{
    Q_UNUSED(settings)
    // Pictures are composed by the media processor on its render context; until this build has
    // one, a video export must fail up front rather than write a file without its picture.
    return m_audioOnly;
}

bool exportsource::initialize(Document *document, const QSize &size, int queueLimit, qint64 framePeriodTicks,
                              const audioformat &format)
{
    Q_UNUSED(size)
    Q_UNUSED(queueLimit)
    Q_UNUSED(framePeriodTicks)
    m_audio = std::make_unique<audioprocessor>(nullptr, true);
    m_audio->setFormat(format);
    m_audio->setDocument(document);
    return true;
}

void exportsource::seek(qint64 positionTicks)
{
    if (m_audio)
        m_audio->startThread(positionTicks);
}

std::shared_ptr<QImage> exportsource::takeFrame(qint64 positionTicks)
{
    Q_UNUSED(positionTicks)
    return nullptr;
}

void exportsource::shutdown()
{
    if (m_audio)
        m_audio->stop();
    m_audio.reset();
}
