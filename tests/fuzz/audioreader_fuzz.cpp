// libFuzzer target for the audio reader: any bytes a user adds as a sound or a video must open to a
// clean failure or to frames that stay inside the buffers they are read into, whatever the streams
// declare and whatever shape their frames take on the way; never a crash, a read past a decoded
// frame or an endless read. Reads, seeks and reads again, with block sizes and capacities that do not
// line up with the frames. Built by build.sh (clang, libFuzzer) and, as a corpus program, by the
// tests' CMake (the sanitizer job replays the committed corpus through it).
#include "engine/audio/ffreaderaudio.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

namespace {

constexpr float Guard = -12345.0f;
// Work per input: enough to cross several frames and a change of shape, bounded so that a file of
// endless silence ends the run.
constexpr int MaxReads = 300;
constexpr int MaxFramesAskedAtOnce = 1500;

QString scratchFile()
{
    static const QString path = []() -> QString {
        const QString base = QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        const QString folder = QStringLiteral("%1/kv-audioreader-fuzz-%2").arg(base).arg(getpid());
        QDir().mkpath(folder);
        return folder + QStringLiteral("/input");
    }();
    return path;
}

// Reads up to `reads` blocks; every read stays within its block and its capacity.
void readSome(ffreaderaudio &reader, int reads, std::uint32_t seed)
{
    const audioformat format = reader.format();
    const std::size_t channels = std::size_t(format.channels);
    std::vector<float> buffer(std::size_t(MaxFramesAskedAtOnce) * channels + 1);
    for (int i = 0; i < reads; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int block = 1 + int((seed >> 8) % MaxFramesAskedAtOnce);
        // Now and then a capacity that ends inside a sample frame.
        const std::size_t capacity = std::size_t(block) * channels * sizeof(float) - ((seed >> 20) % 3 == 0 ? 2 : 0);
        const std::size_t values = capacity / sizeof(float);
        std::fill(buffer.begin(), buffer.end(), Guard);
        int frames = -1;
        const int result = reader.read(block, buffer.data(), capacity, &frames);
        if (frames < 0 || frames > block || std::size_t(frames) * channels > values)
            abort();
        for (std::size_t k = std::size_t(frames) * channels; k < buffer.size(); ++k) {
            if (buffer[k] != Guard)
                abort(); // written past what was reported
        }
        if (result != 0)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = scratchFile();
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    ffreaderaudio reader;
    if (reader.open(path) < 0) {
        if (reader.isOpened())
            abort();
        return 0;
    }
    const audioformat format = reader.format();
    if (!reader.isOpened() || !reader.hasAudio() || format.channels <= 0 || format.sampleRate <= 0 ||
        format.blockAlign != format.channels * 4 || format.sampleType != audioformat::FloatSamples)
        abort();

    std::uint32_t seed = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(size, 64); ++i)
        seed = seed * 31u + data[i];
    readSome(reader, MaxReads, seed);
    // Back to the start (as a new chain does), into the middle and past the end, as the mixer seeks.
    const std::int64_t duration = std::max<std::int64_t>(0, reader.durationTicks());
    for (const std::int64_t position : {std::int64_t(0), duration / 2, duration + 10000000}) {
        reader.setSeekPosition(position);
        readSome(reader, 20, seed ^ std::uint32_t(position));
        if (reader.seek(position / 3) >= 0)
            readSome(reader, 20, seed + 1);
    }
    reader.close();
    QFile::remove(path);
    return 0;
}
