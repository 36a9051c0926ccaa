#pragma once
// The frames a reverse store is made from, read front to back from a clip's media file by the
// video reader's sequential reads and converted on the reading thread into images as the store
// keeps them: 32-bit, rows bottom-up (as frames read back from textures are), at the shape players
// show them (the pixel aspect ratio applied), time stamps counted from the file's media time 0 like
// the composition's media times.
//
// On decoder engine "11" the reader decodes on the render node where one works (the store's frames
// then come at most 960 pixels on their longer side); on engine "9" frames are decoded on the CPU at
// their own size.
//
// Threads: one reader per production, used by the store's producer thread only. The factory is
// made on any thread and called on the store's pool; it keeps only values and a shared device.

#include "engine/compose/mfreadervideo.h"
#include "engine/compose/revvideosource.h"

#include <memory>
#include <vector>

struct AVFrame;
struct SwsContext;

namespace gpu {
class Device;
}

class mfreversereader : public IReverseFrameReader
{
public:
    // The size limit of frames decoded on the render node.
    static constexpr int HardwareSizeLimit = 960;

    // hardwareDevice: a VA-API device (one reference is taken) or null for decoding on the CPU.
    mfreversereader(const QString &path, AVBufferRef *hardwareDevice, int sizeLimit);
    ~mfreversereader() override;
    mfreversereader(const mfreversereader &) = delete;
    mfreversereader &operator=(const mfreversereader &) = delete;

    // What the stores of a render context on that device and decoder engine (9 or 11) are made from.
    static revvideosource::ReaderFactory factory(const std::shared_ptr<gpu::Device> &device, int decoderEngine);

    bool open() override;
    std::int64_t duration() const override;
    void seek(std::int64_t position) override;
    HRESULT readFrame(QImage &frame, std::int64_t &timeStamp) override;

    // The reason the file could not be read, as the video reader words it.
    QString errorText() const { return m_reader.errorText(); }

private:
    QImage toImage(const AVFrame *frame);

    mfreadervideo m_reader;
    std::int64_t m_firstTime = 0;
    SwsContext *m_sws = nullptr;
    std::vector<int> m_swsKey;
};
