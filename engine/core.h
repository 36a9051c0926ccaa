#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <mutex>

class ThumbGenerator;
class mediaimporter;

namespace gpu {
class Device;
}

// The process-wide root of the media engine: the start-up probe of what the machine offers (the
// capability word), the engine's shared thread pool, and a small table of diagnostic timings.
//
// Threads: instance() is safe anywhere; init(), detectCapabilities() and shutdown() run on the GUI
// thread; the capability word is written once by the probe and only read afterwards; the timing
// table is guarded by m_timingsMutex; the media importer is made under m_importerMutex (the file
// adding jobs reach it first from their worker threads) and lives until the root goes; the
// thumbnail generator and its device are made and released on the GUI thread.
class core : public QObject
{
    Q_OBJECT

public:
    // The capability word. The shell refuses to start without OpenGl and CpuDecode; the render
    // context needs GlContext; decoder engine "9" needs SoftwareDecoding and "11" HardwareDecoding;
    // the text-preset repository marks itself limited without TextRendering.
    enum Capability : std::uint32_t {
        Probed = 0x1,            // the probe has run
        OpenGl = 0x2,            // an OpenGL 3.3 core context draws and reads back correctly
                                 // (Mesa's llvmpipe counts, so that headless machines start)
        TextRendering = 0x4,     // Qt can lay out and draw text: a GUI application with fonts
        CpuDecode = 0x8,         // frames decoded on the CPU are uploaded as textures (always)
        SoftwareDecoding = 0x10, // decoder engine "9": FFmpeg software decoding (always)
        HardwareDecoding = 0x20, // decoder engine "11": VA-API decoding with frames imported into GL
        GlContext = 0x40,        // a GL context could be created
    };

    static core &instance();
    ~core() override;

    // Process-wide, at start-up: a write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, which
    // the writer reports, instead of raising SIGXFSZ, whose default action ends the whole editor.
    // The engine root does it when it is made; the application before anything is written.
    static void ignoreFileSizeSignal();
    // Process-wide, once, from main() before any other thread starts: caps malloc's arenas at
    // MallocArenas. A thread that first allocates while the arenas are busy gets one of its own (up
    // to 64 on 8 cores), and each arena keeps the top of its heap after an export's decoder,
    // encoder and composing threads are gone: the peak grew with the clips an export passed. Two
    // shared arenas held the least at 3 and at 300 clips, and cost no more processor time than
    // the default within what a loaded machine lets one tell apart (bench/README.md).
    static void limitMallocArenas();
    static constexpr int MallocArenas = 2;

    // Once per process; true when the engine may run. Nothing needs starting (FFmpeg and EGL
    // initialise on first use), so it succeeds.
    bool init();
    bool isInitialised() const { return m_initialised; }
    // Runs the probe once more and stores the word. The device the probe drew on is kept for the
    // first render context of the process (takeProbedDevice), which would otherwise make another
    // just like it; every other object the probe makes is gone when it returns.
    void detectCapabilities();
    // The probe's device, once, to the first render context that asks; null to every later one,
    // and when no probe ran first or it found no working device. Any thread.
    std::shared_ptr<gpu::Device> takeProbedDevice();
    std::uint32_t capabilities() const { return m_capabilities; }
    // The GL renderer the probe found ("llvmpipe (LLVM 15.0.6, 256 bits)"); empty without GL.
    QString rendererName() const { return m_rendererName; }

    // The process's media importer, made on first use; safe to call from any thread.
    mediaimporter *mediaImporter();

    // The process's thumbnail generator, made on first use; never null afterwards. Its GL device is
    // made by its first job that decodes on the GPU, not before. GUI thread.
    ThumbGenerator *thumbGenerator();
    // The thumbnail generator if one was made, else null; never makes one. GUI thread.
    ThumbGenerator *existingThumbGenerator() const { return m_thumbGenerator.get(); }

    // Handed to the thumbnail generator, which runs its jobs on it.
    QThreadPool *threadPool() { return &m_threadPool; }

    // Durations of diagnostic steps in milliseconds by key (9: the last decoded-surface transfer),
    // written by engine threads and read by the player's overlay.
    void setTiming(int key, qint64 milliseconds);
    qint64 timing(int key) const;
    QHash<int, qint64> timings() const;

    void shutdown();

private:
    core();
    std::uint32_t probe();
    void keepProbedDevice(const std::shared_ptr<gpu::Device> &device);

    std::uint32_t m_capabilities = 0;
    QThreadPool m_threadPool;
    bool m_initialised = false;
    QString m_rendererName;
    // std::mutex, not QMutex: a contended QMutex hands over inside libQt5Core, where the thread
    // sanitizer cannot see it, and timings are set from the composing threads at once.
    mutable std::mutex m_timingsMutex;
    QHash<int, qint64> m_timings;
    std::mutex m_importerMutex;
    std::unique_ptr<mediaimporter> m_mediaImporter;
    std::unique_ptr<ThumbGenerator> m_thumbGenerator;
    // Kept by the probe until the first render context asks (m_probedDeviceMutex).
    std::mutex m_probedDeviceMutex;
    std::shared_ptr<gpu::Device> m_probedDevice;
    bool m_probedDeviceAsked = false;
};
