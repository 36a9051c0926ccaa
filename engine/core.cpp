#include "engine/core.h"

#include "engine/compose/rendercontext.h"
#include "engine/encodingcomposer.h"
#include "engine/import/mediaimporter.h"
#include "engine/thumbs/thumbgenerator.h"
#include "engine/zepcore.h"
#include "foundation/processorcount.h"
#include "platform/gpu/gpu.h"
#include "render/dxengine.h"
#include "render/graphicsdevices.h"
#include "render/shadercache.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <csignal>
#include <malloc.h>

extern "C" {
#include <libavutil/buffer.h>
}

namespace {

void registerEngineMetaTypes()
{
    qRegisterMetaType<ZEPCore::LongtermOperationType>("LongtermOperationType");
    qRegisterMetaType<ZEPCore::LongtermOperationType>("ZEPCore::LongtermOperationType");
    qRegisterMetaType<ZEPCore::CacheState>("CacheState");
    qRegisterMetaType<ZEPCore::CacheState>("ZEPCore::CacheState");
}

// Draws a known picture through the engine's quad and reads it back: a context that merely exists
// is not enough (a broken driver can create one and draw nothing).
bool drawsCorrectly(const std::shared_ptr<gpu::Device> &device)
{
    const QSize size(2, 2);
    auto engine = dxengine::create(device, size);
    if (!engine)
        return false;
    const quint32 pixels[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0x80404040u};
    auto input = gpu::Texture::create(device, 2, 2, gpu::TextureKind::RenderTarget);
    auto output = gpu::Texture::create(device, 2, 2, gpu::TextureKind::RenderTarget);
    std::shared_ptr<gpu::Shader> copy;
    if (!input || !output || FAILED(input->upload(QRect(0, 0, 2, 2), pixels, 8)) ||
        FAILED(engine->shaderCache()->shader(QStringLiteral("BF42DF943DCD47DEA33B6DA0A0C00B8C"), copy)))
        return false;
    engine->setPixelShader(copy.get());
    gpu::Texture *inputs[] = {input.get()};
    engine->setPixelResources(inputs, 1);
    if (FAILED(engine->draw(output.get(), true)))
        return false;
    quint32 read[4] = {};
    if (FAILED(output->readPixels(QRect(0, 0, 2, 2), read, 8)))
        return false;
    return std::equal(std::begin(pixels), std::end(pixels), std::begin(read));
}

bool textRenderingAvailable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && !QFontDatabase().families().isEmpty();
}

} // namespace

core::core()
{
    // The processors this process may run on (its affinity mask), not the machine's: Qt's default,
    // the ideal thread count, would oversubscribe a process held to fewer cores.
    m_threadPool.setMaxThreadCount(usableProcessorCount());
    ignoreFileSizeSignal();
    registerEngineMetaTypes();
}

void core::ignoreFileSizeSignal()
{
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

void core::limitMallocArenas()
{
    mallopt(M_ARENA_MAX, MallocArenas);
}

core::~core()
{
    // Without a shutdown the services still go before the pool their jobs run on.
    m_thumbGenerator.reset();
    m_threadPool.waitForDone();
}

ThumbGenerator *core::thumbGenerator()
{
    if (!m_thumbGenerator) {
        const ThumbGenerator::DeviceSource source = [] {
            std::shared_ptr<gpu::Device> device;
            if (FAILED(createD3D11Device(device, nullptr, true, nullptr, nullptr)))
                createD3D11Device(device, nullptr, false, nullptr, nullptr);
            return device;
        };
        m_thumbGenerator = std::make_unique<ThumbGenerator>(source, &m_threadPool);
        m_thumbGenerator->setDocumentFrameSourceFactory(&encodingcomposer::documentFrameSource);
    }
    return m_thumbGenerator.get();
}

mediaimporter *core::mediaImporter()
{
    std::lock_guard<std::mutex> lock(m_importerMutex);
    if (!m_mediaImporter) {
        m_mediaImporter = std::make_unique<mediaimporter>();
        // It may be made on a worker thread that goes away; it belongs with the root.
        m_mediaImporter->moveToThread(thread());
    }
    return m_mediaImporter.get();
}

core &core::instance()
{
    static core root;
    return root;
}

bool core::init()
{
    // Render contexts are made on export and thumbnail threads; the fonts their titles need can only
    // be registered here, on the GUI thread.
    rendercontext::registerTextFonts();
    encodingcomposer::registerFactories();
    m_initialised = true;
    return true;
}

std::uint32_t core::probe()
{
    std::uint32_t word = Probed | CpuDecode | SoftwareDecoding;
    std::shared_ptr<gpu::Device> device;
    if (SUCCEEDED(createD3D11Device(device, nullptr, true, nullptr, nullptr))) {
        word |= GlContext;
        m_rendererName = dxgiAdapterDescription(device);
        if (drawsCorrectly(device))
            word |= OpenGl;
        AVBufferRef *hardware = nullptr;
        if (SUCCEEDED(createDxgiDeviceManager(device, &hardware))) {
            word |= HardwareDecoding;
            av_buffer_unref(&hardware);
        }
        if (word & OpenGl)
            keepProbedDevice(device);
    }
    if (textRenderingAvailable())
        word |= TextRendering;
    return word;
}

void core::keepProbedDevice(const std::shared_ptr<gpu::Device> &device)
{
    // Nothing of the test draw stays bound, and whoever composes next takes the context over.
    device->clearState();
    if (device->isCurrent())
        device->doneCurrent();
    std::lock_guard<std::mutex> lock(m_probedDeviceMutex);
    if (!m_probedDeviceAsked)
        m_probedDevice = device;
}

std::shared_ptr<gpu::Device> core::takeProbedDevice()
{
    std::lock_guard<std::mutex> lock(m_probedDeviceMutex);
    m_probedDeviceAsked = true;
    return std::move(m_probedDevice);
}

void core::detectCapabilities()
{
    m_rendererName.clear();
    m_capabilities = probe();
}

void core::setTiming(int key, qint64 milliseconds)
{
    std::lock_guard<std::mutex> lock(m_timingsMutex);
    m_timings.insert(key, milliseconds);
}

qint64 core::timing(int key) const
{
    std::lock_guard<std::mutex> lock(m_timingsMutex);
    return m_timings.value(key, 0);
}

QHash<int, qint64> core::timings() const
{
    std::lock_guard<std::mutex> lock(m_timingsMutex);
    return m_timings;
}

void core::shutdown()
{
    // The generator's destructor ends its jobs (queued ones never start, running ones stop at their
    // next frame).
    {
        std::lock_guard<std::mutex> lock(m_probedDeviceMutex);
        m_probedDevice.reset();
    }
    m_mediaImporter.reset();
    m_thumbGenerator.reset();
}
