#include "engine/audio/audiomixer.h"

#include "document/docclip.h"
#include "document/document.h"
#include "engine/audio/audioeffect.h"
#include "engine/audio/audiofiltertext.h"
#include "engine/audio/chainreadahead.h"
#include "engine/audio/clipchain.h"
#include "engine/audio/createaudioreader.h"
#include "engine/audio/iaudioreader.h"
#include "engine/audio/tempostretch.h"
#include "foundation/propertykeys.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace PK = PropertyKeys;

const QLatin1String audiomixer::LoopIndexKey("{180FB482-1BC4-4516-BA80-A74B89696282}");

namespace {

constexpr qint64 TicksPerSecond = 10000000;

Time timeProperty(const QHash<QString, QVariant> &properties, const QString &key)
{
    return properties.value(key).value<Time>();
}

double speedOf(const QHash<QString, QVariant> &properties)
{
    bool ok = false;
    const double speed = properties.value(PK::Speed, 1.0).toDouble(&ok);
    return ok && speed > 0.0 && std::isfinite(speed) ? speed : 1.0;
}

} // namespace

audiomixer::audiomixer(bool sixteenBitOutput)
    : m_sixteenBitOutput(sixteenBitOutput)
    , m_filterText(&audioFilterText)
    , m_duckGainDb(std::numeric_limits<float>::quiet_NaN())
{
}

audiomixer::~audiomixer()
{
    clearChains();
}

Time audiomixer::soundEnd(const Document *document)
{
    if (!document)
        return Time();
    const Time picture = document->graphicalDuration();
    if (picture.isValid() && picture.ticks() > 0)
        return picture;
    return document->totalDuration();
}

void audiomixer::setFormat(const audioformat &format)
{
    // The chains' graphs and buffers are made for the mixing format.
    clearChains();
    m_format = audioformat::floatFormat(format.channels, format.channelLayout, format.sampleRate);
}

void audiomixer::clearChains()
{
    m_ahead.stop();
    m_chains.clear();
    m_spareReaders.clear();
}

void audiomixer::seeked()
{
    m_seeked = true;
    m_missingFiles.clear();
}

audiosamplePtr audiomixer::mix(Document *document, Time position, const QString &soloClipUuid, bool wholeMedia)
{
    m_scene.setPosition(position);
    m_scene.rebuildAudio(document, soloClipUuid, wholeMedia);
    updateDucking();
    updateChains(document, position);

    const qint64 durationTicks = qint64(FramesPerBuffer) * TicksPerSecond / m_format.sampleRate;
    const std::size_t bytes = std::size_t(FramesPerBuffer) * std::size_t(m_format.blockAlign);
    audiosamplePtr sample = audiosample::create(position.ticks(), durationTicks, bytes);
    if (!sample)
        return nullptr;
    sample->setLength(bytes);
    float *buffer = reinterpret_cast<float *>(sample->data());

    // The primary clip's own sound is the base of the mix (and the level the ducking follows). Every
    // other sound is mixed in, also when no primary sound plays: the sum with silence is the sound
    // itself, and the ducking gain then keeps easing back instead of jumping to full level when the
    // video clip ends.
    const auto primary = m_chains.find(m_scene.primaryClip());
    const bool ducking = m_duckingOn || m_duckingHold > 0;
    if (primary != m_chains.end()) {
        chainreadahead::Buffer filled = m_ahead.take(primary->second.slot);
        std::memcpy(buffer, filled.samples.data(), std::min(bytes, filled.samples.size() * sizeof(float)));
        m_ahead.giveBack(primary->second.slot, std::move(filled));
    }
    for (auto it = m_chains.begin(); it != m_chains.end(); ++it) {
        if (it == primary)
            continue;
        chainreadahead::Buffer filled = m_ahead.take(it->second.slot);
        if (ducking)
            mixDucked(buffer, filled.samples.data(), m_duckingOn);
        else
            mixInto(buffer, filled.samples.data());
        m_ahead.giveBack(it->second.slot, std::move(filled));
    }
    if (m_sixteenBitOutput)
        convertToSixteenBit(*sample);
    return sample;
}

void audiomixer::updateDucking()
{
    const bool wasOn = m_duckingOn;
    const QString primary = m_scene.primaryClip();
    const auto clip = m_scene.activeClips().constFind(primary);
    m_duckingOn = !primary.isEmpty() && m_scene.audibleClips().contains(primary) &&
                  clip != m_scene.activeClips().constEnd() && *clip && (*clip)->property(PK::SmartAudioFade).toBool();
    if (wasOn)
        m_duckingHold = m_duckingOn ? 0 : DuckingHoldBuffers;
    else if (m_duckingOn)
        m_duckingHold = 0;
    else if (m_duckingHold > 0)
        --m_duckingHold;
}

void audiomixer::updateChains(Document *document, Time position)
{
    const QSet<QString> &audible = m_scene.audibleClips();
    for (auto it = m_chains.begin(); it != m_chains.end();) {
        if (audible.contains(it->first)) {
            ++it;
            continue;
        }
        it = dropChain(it, true);
    }

    const Time end = soundEnd(document);
    for (const QString &uuid : audible) {
        const DocClipPtr clip = m_scene.activeClips().value(uuid);
        ClipTiming timing;
        const auto chain = m_chains.find(uuid);
        if (!clip || !timingOf(*clip, position, end, &timing)) {
            if (chain != m_chains.end())
                dropChain(chain, false);
            continue;
        }
        if (chain == m_chains.end())
            buildChain(*clip, timing);
        else if (!refreshChain(chain->second, timing))
            dropChain(chain, false); // built anew with the next buffer
    }
    m_seeked = false;
    m_spareReaders.clear();
}

bool audiomixer::timingOf(const DocClip &clip, Time position, Time endOfSound, ClipTiming *timing) const
{
    const Time duration = clip.clipDuration();
    if (!duration.isValid() || duration.ticks() <= 0)
        return false;
    Properties properties = clip.properties();
    const Time clipPos = clip.clipPos();
    const double speed = speedOf(properties);
    Time used = position;
    Time overhang;
    if (properties.value(PK::Loop).toBool()) {
        // A looping clip repeats from the start of the time line, every duration.
        const qint64 repetition = position.ticks() / duration.ticks();
        used = clipPos + Time(position.ticks() % duration.ticks());
        overhang = Time((repetition + 1) * duration.ticks()) - endOfSound;
        properties.insert(LoopIndexKey, repetition);
    } else {
        overhang = clipPos + duration - endOfSound;
    }
    // The sound ends, and fades out, where the picture ends. The overhang is time on the time line;
    // the trim is media time, which runs at the clip's speed.
    if (overhang.isValid() && overhang.ticks() > 0)
        properties.insert(PK::RightTrimSize,
                          QVariant::fromValue(timeProperty(properties, PK::RightTrimSize) + overhang * speed));
    properties.insert(PK::ClipDuration,
                      QVariant::fromValue((clip.mediaDuration() - timeProperty(properties, PK::LeftTrimSize) -
                                           timeProperty(properties, PK::RightTrimSize)) /
                                          speed));
    timing->mediaStart = clip.mediaTimeAt(used);
    // The graph's time line is the clip's own: fades are written in its seconds, so the place of the
    // position in the media is turned back into time on the time line.
    const Time intoMedia = timing->mediaStart - timeProperty(properties, PK::LeftTrimSize);
    const qint64 intoClipTicks = std::max<qint64>(0, (intoMedia / speed).ticks());
    timing->startOffset = intoClipTicks;
    timing->properties = std::move(properties);
    return true;
}

std::unique_ptr<IAudioReader> audiomixer::takeReader(const QString &path)
{
    for (auto it = m_spareReaders.begin(); it != m_spareReaders.end(); ++it) {
        if ((*it)->fileName() == path) {
            std::unique_ptr<IAudioReader> reader = std::move(*it);
            m_spareReaders.erase(it);
            return reader;
        }
    }
    return createAudioReader(path);
}

std::map<QString, audiomixer::Chain>::iterator audiomixer::dropChain(std::map<QString, Chain>::iterator chain,
                                                                     bool keepReader)
{
    std::unique_ptr<clipchain> dropped = m_ahead.remove(chain->second.slot);
    if (keepReader && dropped && dropped->reader())
        m_spareReaders.push_back(dropped->takeReader());
    return m_chains.erase(chain);
}

void audiomixer::buildChain(const DocClip &clip, const ClipTiming &timing)
{
    const QString path = clip.filePath();
    if (m_missingFiles.contains(path))
        return;
    if (!QFileInfo::exists(path)) {
        m_missingFiles.insert(path);
        return;
    }
    std::unique_ptr<IAudioReader> reader = takeReader(path);
    if (!reader)
        return; // tried again with the next buffer
    auto chain = std::make_unique<clipchain>(std::move(reader), m_format.channels);
    if (!startChain(*chain, timing, ReaderPlace::SeekAtNextRead))
        return;
    Chain made;
    made.properties = timing.properties;
    made.slot = m_ahead.add(std::move(chain), m_format.channels);
    m_chains.emplace(clip.uuid(), std::move(made));
}

bool audiomixer::refreshChain(Chain &chain, const ClipTiming &timing)
{
    const bool changed = chain.properties != timing.properties;
    if (!changed && !m_seeked)
        return true;
    // A new speed plays the media at another place from here on, so the reader goes there; any
    // other change keeps the reader (and the stretcher) where they are.
    ReaderPlace place = m_seeked || speedOf(chain.properties) != speedOf(timing.properties)
                            ? ReaderPlace::SeekAtNextRead
                            : ReaderPlace::Keep;
    if (changed) {
        const QVariant oldLoop = chain.properties.value(LoopIndexKey);
        const QVariant newLoop = timing.properties.value(LoopIndexKey);
        // A new repetition of a looping clip starts its media again.
        if (oldLoop.isValid() && newLoop.isValid() && oldLoop != newLoop && !m_seeked)
            place = ReaderPlace::SeekNow;
        chain.properties = timing.properties;
    }
    // After a seek the old graph still holds sound from before it, so a new graph starts at the new
    // place, as it does for new properties. Where the reader keeps its place, the new graph gets
    // what was read ahead of the mix first, as if nothing had been.
    clipchain &held = m_ahead.hold(chain.slot, place == ReaderPlace::Keep ? chainreadahead::FilledAhead::Replay
                                                                          : chainreadahead::FilledAhead::Drop);
    const bool started = startChain(held, timing, place);
    m_ahead.release(chain.slot);
    return started;
}

bool audiomixer::startChain(clipchain &chain, const ClipTiming &timing, ReaderPlace place) const
{
    IAudioReader *const reader = chain.reader();
    const audioformat input = reader->format();
    const double speed = speedOf(timing.properties);
    if (place == ReaderPlace::SeekNow)
        reader->seek(timing.mediaStart.ticks());
    else if (place == ReaderPlace::SeekAtNextRead)
        reader->setSeekPosition(timing.mediaStart.ticks());
    // The speed is played by the stretcher, which keeps every moment of the sound at its time; the
    // graph does the rest of the chain on the clip's own time line.
    if (place != ReaderPlace::Keep || !chain.hasStretch())
        chain.setStretch(speed != 1.0 ? std::make_unique<tempostretch>(input.channels, input.sampleRate, speed)
                                      : nullptr);
    Properties text = timing.properties;
    text.remove(PK::Speed);

    auto graph = std::make_unique<audioeffect>();
    graph->setStartOffset(timing.startOffset * input.sampleRate / TicksPerSecond);
    graph->setInputFormat(input);
    graph->setOutputFormat(m_format);
    if (graph->configure(m_filterText(text)) < 0) {
        chain.setGraph(nullptr);
        return false;
    }
    chain.setGraph(std::move(graph));
    return true;
}

void audiomixer::mixInto(float *buffer, const float *source) const
{
    const std::size_t count = std::size_t(FramesPerBuffer) * std::size_t(m_format.channels);
    // The soft sum, so that two full-scale signals stay within full scale; written without branches,
    // which the compiler turns into vector code.
    for (std::size_t i = 0; i < count; ++i) {
        const float b = buffer[i];
        const float s = source[i];
        const float sum = b + s;
        const float product = b * s;
        buffer[i] = b < 0.0f && s < 0.0f ? sum + product : b > 0.0f && s > 0.0f ? sum - product : sum;
    }
}

void audiomixer::mixDucked(float *buffer, const float *source, bool levelFromBuffer)
{
    const int channels = m_format.channels;
    const double rate = m_format.sampleRate;
    // 10 ms to fall (attack), 3 s to rise (release): the time to cover 90 % of a step.
    const float attack = float(std::exp(-std::log(9.0) / (rate * 0.01)));
    const float release = float(std::exp(-std::log(9.0) / (rate * 3.0)));
    for (int frame = 0; frame < FramesPerBuffer; ++frame) {
        float *b = buffer + std::size_t(frame) * channels;
        const float *s = source + std::size_t(frame) * channels;
        float level = 0.0f;
        if (levelFromBuffer) {
            for (int k = 0; k < channels; ++k)
                level = std::max(level, std::fabs(b[k]));
        }
        const float levelDb = level > 0.0f ? 20.0f * std::log10(level) : -120.0f;
        const float targetDb = levelDb <= -35.0f ? 0.0f : -(levelDb + 35.0f) * 0.5f;
        if (std::isnan(m_duckGainDb))
            m_duckGainDb = targetDb;
        const float coefficient = m_duckGainDb >= targetDb ? attack : release;
        m_duckGainDb = (1.0f - coefficient) * targetDb + coefficient * m_duckGainDb;
        const float factor = std::min(1.0f, std::pow(10.0f, m_duckGainDb * 1.8f / 20.0f));
        for (int k = 0; k < channels; ++k)
            b[k] += factor * s[k];
    }
}

void audiomixer::convertToSixteenBit(audiosample &sample) const
{
    const std::size_t count = sample.length() / sizeof(float);
    std::uint8_t *data = sample.data();
    // In place, front to back: the 16-bit value i lands on bytes of floats already read.
    for (std::size_t i = 0; i < count; ++i) {
        float value = 0.0f;
        std::memcpy(&value, data + i * sizeof(float), sizeof value);
        const float clamped = std::min(1.0f, std::max(-1.0f, value));
        const auto converted = static_cast<std::int16_t>(clamped * 32767.0f);
        std::memcpy(data + i * sizeof(std::int16_t), &converted, sizeof converted);
    }
    sample.setLength(sample.length() / 2);
}
