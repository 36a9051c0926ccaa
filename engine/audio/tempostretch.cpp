#include "engine/audio/tempostretch.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr double PieceSeconds = 0.040;
// A piece may move by up to half its length, as far as the longest period it must line up.
constexpr double SearchSeconds = 0.020;
// The level is compared over this many 1 ms blocks on one side of a point against the longer span on
// the other.
constexpr int LevelBlocks = 5;
constexpr int LongLevelBlocks = 20;
// A change of level: the energy on one side of a point 8 times that on the other (9 dB).
constexpr double ChangeRatio = 8.0;
// Below this mean square (-70 dB) there is no sound to speak of.
constexpr double QuietMeanSquare = 1e-7;
// A piece moves only for a better fit: a move across the whole search range costs this much of the
// correlation (less in proportion), so between equally good places the one nearest the anchor wins.
constexpr double MovePenalty = 0.02;
// A change of level lasting longer than this many points is taken where it is largest so far.
constexpr int LongestChangePoints = 10;

int evenFrames(double seconds, int rate)
{
    const int frames = std::max(4, int(std::lround(seconds * rate)));
    return frames + (frames & 1);
}

double validSpeed(double speed)
{
    return speed > 0 && std::isfinite(speed) ? speed : 1.0;
}

double stageSpeed(double speed)
{
    return speed > 2.0 ? std::sqrt(speed) : speed;
}

} // namespace

tempostretch::tempostretch(int channels, int sampleRate, double speed)
    : m_channels(std::max(1, channels))
    , m_totalSpeed(validSpeed(speed))
    , m_speed(stageSpeed(validSpeed(speed)))
    , m_window(evenFrames(PieceSeconds, std::max(1, sampleRate)))
    , m_hop(m_window / 2)
    , m_search(std::max(1, int(std::lround(SearchSeconds * std::max(1, sampleRate)))))
    , m_levelBlock(std::max(1, sampleRate / 1000))
{
    // A periodic Hann window: two of them half a window apart add up to exactly 1.
    m_hann.resize(std::size_t(m_window));
    for (int u = 0; u < m_window; ++u)
        m_hann[std::size_t(u)] = float(0.5 * (1.0 - std::cos(2.0 * M_PI * u / m_window)));
    m_previousStart = anchor(-1);
    if (m_speed != m_totalSpeed)
        m_next = std::make_unique<tempostretch>(m_channels, sampleRate, m_totalSpeed / m_speed);
}

std::int64_t tempostretch::anchor(std::int64_t piece) const
{
    // The piece's centre copies the input due at the centre's output time.
    return std::llround(double(piece * m_hop + m_hop) * m_speed) - m_hop;
}

void tempostretch::push(const float *frames, int count)
{
    if (!frames || count <= 0)
        return;
    m_input.insert(m_input.end(), frames, frames + std::size_t(count) * std::size_t(m_channels));
    m_inputEnd += count;
    measureLevels();
    while (stepReady())
        makeStep();
    if (m_next) {
        std::vector<float> made(m_output.size() - m_outputRead);
        const int frames = pullHere(made.data(), availableHere());
        m_next->push(made.data(), frames);
    }
}

int tempostretch::available() const
{
    return m_next ? m_next->available() : availableHere();
}

int tempostretch::pull(float *destination, int maxFrames)
{
    return m_next ? m_next->pull(destination, maxFrames) : pullHere(destination, maxFrames);
}

int tempostretch::availableHere() const
{
    return int((m_output.size() - m_outputRead) / std::size_t(m_channels));
}

int tempostretch::pullHere(float *destination, int maxFrames)
{
    const int count = std::min(maxFrames, availableHere());
    if (count <= 0 || !destination)
        return 0;
    const std::size_t values = std::size_t(count) * std::size_t(m_channels);
    std::copy(m_output.begin() + std::ptrdiff_t(m_outputRead), m_output.begin() + std::ptrdiff_t(m_outputRead + values),
              destination);
    m_outputRead += values;
    if (m_outputRead == m_output.size()) {
        m_output.clear();
        m_outputRead = 0;
    }
    return count;
}

float tempostretch::value(std::int64_t frame, int channel) const
{
    if (frame < m_inputStart || frame >= m_inputEnd)
        return 0.0f; // before the first frame: silence
    return m_input[std::size_t(frame - m_inputStart) * std::size_t(m_channels) + std::size_t(channel)];
}

float tempostretch::mono(std::int64_t frame) const
{
    if (frame < m_inputStart || frame >= m_inputEnd)
        return 0.0f;
    const float *values = &m_input[std::size_t(frame - m_inputStart) * std::size_t(m_channels)];
    float sum = 0.0f;
    for (int c = 0; c < m_channels; ++c)
        sum += values[c];
    return sum / float(m_channels);
}

void tempostretch::measureLevels()
{
    while ((m_blocksMeasured + 1) * m_levelBlock <= m_inputEnd) {
        double energy = 0;
        const std::int64_t first = m_blocksMeasured * m_levelBlock;
        for (std::int64_t f = first; f < first + m_levelBlock; ++f) {
            const double v = mono(f);
            energy += v * v;
        }
        m_blockEnergy.push_back(energy);
        ++m_blocksMeasured;
    }
    const double quiet = QuietMeanSquare * LevelBlocks * m_levelBlock;
    auto energyOf = [this](std::int64_t block) {
        return block < m_firstBlock ? 0.0 : m_blockEnergy[std::size_t(block - m_firstBlock)];
    };
    auto sum = [&](std::int64_t from, int blocks) {
        double total = 0;
        for (int i = 0; i < blocks; ++i)
            total += energyOf(from + i);
        return total;
    };
    // Point b is the boundary in front of block b. A sound starts there when the 5 ms after it are
    // much louder than the 20 ms before it, and stops when the 5 ms before it are much louder than the
    // 20 ms after it: the longer side smooths out the beating of chords, which is no change.
    while (m_pointsTested + LongLevelBlocks <= m_blocksMeasured) {
        const std::int64_t b = m_pointsTested++;
        const double scale = double(LevelBlocks) / LongLevelBlocks;
        const double shortAfter = sum(b, LevelBlocks), longBefore = sum(b - LongLevelBlocks, LongLevelBlocks) * scale;
        const double shortBefore = sum(b - LevelBlocks, LevelBlocks), longAfter = sum(b, LongLevelBlocks) * scale;
        const bool starts = shortAfter > ChangeRatio * longBefore && shortAfter > quiet;
        const bool stops = shortBefore > ChangeRatio * longAfter && shortBefore > quiet;
        if (starts || stops) {
            // Of a run of such points, the change is where the two sides differ most.
            const double difference = starts ? shortAfter - longBefore : shortBefore - longAfter;
            if (!m_inChange || difference > m_bestChange) {
                m_bestChange = difference;
                const double frames = double(LevelBlocks) * m_levelBlock;
                m_bestChangeFrame =
                    exactChange(b * m_levelBlock, starts, std::sqrt((starts ? shortAfter : shortBefore) / frames),
                                std::sqrt((starts ? longBefore : longAfter) / frames));
            }
            if (!m_inChange)
                m_changeRunStart = b;
            m_inChange = true;
            if (b - m_changeRunStart >= LongestChangePoints) {
                noteChange(m_bestChangeFrame);
                m_inChange = false;
            }
        } else if (m_inChange) {
            noteChange(m_bestChangeFrame);
            m_inChange = false;
        }
    }
}

std::int64_t tempostretch::exactChange(std::int64_t boundary, bool starts, double loudLevel, double quietLevel) const
{
    // The level is measured in blocks; the change itself is where the loud side's first (or last)
    // sample standing out of the quiet side lies, within a block or two of the boundary.
    const double threshold = std::max(0.05 * loudLevel, 2.0 * quietLevel);
    if (starts) {
        for (std::int64_t f = boundary - 2 * m_levelBlock; f < boundary + m_levelBlock; ++f)
            if (std::fabs(mono(f)) > threshold)
                return f;
        return boundary;
    }
    for (std::int64_t f = boundary + 2 * m_levelBlock; f > boundary - m_levelBlock; --f)
        if (std::fabs(mono(f - 1)) > threshold)
            return f;
    return boundary;
}

void tempostretch::noteChange(std::int64_t frame)
{
    if (m_changes.empty() || m_changes.back() < frame)
        m_changes.push_back(frame);
}

bool tempostretch::changeBetween(double a, double b) const
{
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    // The first change after `low`.
    const auto it = std::upper_bound(m_changes.begin(), m_changes.end(), low,
                                     [](double value, std::int64_t change) { return value < double(change); });
    return it != m_changes.end() && double(*it) <= high;
}

bool tempostretch::stepReady() const
{
    const std::int64_t piece = m_nextPiece;
    const double dueEnd = double(piece * m_hop + m_hop) * m_speed;
    const std::int64_t needed = std::max<std::int64_t>(
        {m_previousStart + m_window, anchor(piece) + m_search + m_window, std::int64_t(std::ceil(dueEnd))});
    // The level changes around what the step copies must be known, which takes a few blocks more.
    const std::int64_t measured = m_pointsTested * m_levelBlock;
    return measured >= needed + std::int64_t(LongestChangePoints + LevelBlocks) * m_levelBlock;
}

void tempostretch::similarities(const std::vector<float> &wanted, double wantedEnergy, const float *first, int stride,
                                std::size_t count, std::vector<double> &scores)
{
    // The candidates side by side, each summed in the order of `wanted`: the sums of one candidate are
    // those it would have alone, and the loop over the candidates runs several at a time.
    std::vector<double> &products = scores;
    products.assign(count, 0.0);
    std::vector<double> energies(count, 0.0);
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const double w = wanted[k];
        const float *row = first + k * std::size_t(stride);
        for (std::size_t j = 0; j < count; ++j) {
            const double c = row[j];
            products[j] += c * w;
            energies[j] += c * c;
        }
    }
    for (std::size_t j = 0; j < count; ++j)
        scores[j] = products[j] / std::sqrt(wantedEnergy * energies[j] + 1e-30);
}

void tempostretch::monoInto(std::int64_t from, std::size_t count, float *out) const
{
    const std::int64_t end = from + std::int64_t(count);
    const std::int64_t inFrom = std::max(from, m_inputStart);
    const std::int64_t inEnd = std::max(inFrom, std::min(end, m_inputEnd));
    std::fill(out, out + (inFrom - from), 0.0f);
    const float channels = float(m_channels);
    const float *values = m_input.data() + std::size_t(inFrom - m_inputStart) * std::size_t(m_channels);
    for (std::int64_t f = inFrom; f < inEnd; ++f) {
        float sum = 0.0f;
        for (int c = 0; c < m_channels; ++c)
            sum += *values++;
        out[f - from] = sum / channels;
    }
    std::fill(out + (inEnd - from), out + count, 0.0f);
}

std::int64_t tempostretch::alignedStart(std::int64_t piece) const
{
    const std::int64_t anchored = anchor(piece);
    // What the piece before would copy next, against what this piece copies over its first half:
    // first on the sound averaged over a few frames (about 4000 values a second) at every few frames
    // of move, then around the best of those frame by frame.
    const int coarse = std::max(1, m_levelBlock / 4);
    const std::int64_t reference = m_previousStart + m_hop;
    const std::int64_t regionStart = anchored - m_search - coarse;
    std::vector<float> region(std::size_t(2 * (m_search + coarse) + m_hop + coarse));
    monoInto(regionStart, region.size(), region.data());
    std::vector<float> wanted(static_cast<std::size_t>(m_hop));
    monoInto(reference, wanted.size(), wanted.data());
    double wantedEnergy = 0;
    for (int m = 0; m < m_hop; ++m)
        wantedEnergy += double(wanted[std::size_t(m)]) * wanted[std::size_t(m)];
    if (wantedEnergy < QuietMeanSquare * m_hop)
        return anchored; // nothing to align with

    // Box averages of `coarse` frames.
    auto averaged = [coarse](const std::vector<float> &values) {
        std::vector<float> out(values.size() >= std::size_t(coarse) ? values.size() - std::size_t(coarse) + 1 : 0);
        double sum = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            sum += values[i];
            if (i >= std::size_t(coarse))
                sum -= values[i - std::size_t(coarse)];
            if (i + 1 >= std::size_t(coarse))
                out[i + 1 - std::size_t(coarse)] = float(sum / coarse);
        }
        return out;
    };
    const std::vector<float> smoothRegion = averaged(region);
    const std::vector<float> smoothWanted = averaged(wanted);
    std::vector<float> sparseWanted;
    double sparseEnergy = 0;
    for (std::size_t i = 0; i < smoothWanted.size(); i += std::size_t(coarse)) {
        sparseWanted.push_back(smoothWanted[i]);
        sparseEnergy += double(smoothWanted[i]) * smoothWanted[i];
    }
    auto penalised = [this](double correlation, int move) {
        return correlation - MovePenalty * std::abs(move) / m_search;
    };
    int bestMove = 0;
    double bestScore = sparseEnergy > 0 ? -1e300 : 0;
    std::vector<double> scores;
    if (sparseEnergy > 0) {
        // The move of every coarse step, -search + j x coarse, starts its candidate at (j + 1) x coarse
        // of the smoothed region and takes every coarse-th value from there: all of them lie on every
        // coarse-th value of the region.
        const std::size_t moves = std::size_t(2 * m_search / coarse + 1);
        std::vector<float> sparseRegion((smoothRegion.size() + std::size_t(coarse) - 1) / std::size_t(coarse));
        for (std::size_t i = 0; i < sparseRegion.size(); ++i)
            sparseRegion[i] = smoothRegion[i * std::size_t(coarse)];
        similarities(sparseWanted, sparseEnergy, sparseRegion.data() + 1, 1, moves, scores);
        for (std::size_t j = 0; j < moves; ++j) {
            const int move = -m_search + int(j) * coarse;
            const double score = penalised(scores[j], move);
            if (score > bestScore) {
                bestScore = score;
                bestMove = move;
            }
        }
    }
    // Frame by frame around it, on every other frame of the sound itself.
    const int fine = std::max(1, coarse / 6);
    std::vector<float> fineWanted;
    double fineEnergy = 0;
    for (std::size_t i = 0; i < wanted.size(); i += std::size_t(fine)) {
        fineWanted.push_back(wanted[i]);
        fineEnergy += double(wanted[i]) * wanted[i];
    }
    const int around = bestMove;
    bestScore = -1e300;
    const int firstMove = std::max(-m_search, around - coarse);
    const int lastMove = std::min(m_search, around + coarse);
    similarities(fineWanted, fineEnergy, region.data() + (firstMove + m_search + coarse), fine,
                 std::size_t(lastMove - firstMove + 1), scores);
    for (int move = firstMove; move <= lastMove; ++move) {
        const double score = penalised(scores[std::size_t(move - firstMove)], move);
        if (score > bestScore) {
            bestScore = score;
            bestMove = move;
        }
    }
    return anchored + bestMove;
}

void tempostretch::makeStep()
{
    const std::int64_t piece = m_nextPiece;
    const std::int64_t previous = m_previousStart;
    const std::int64_t current = alignedStart(piece);
    const std::size_t at = m_output.size();
    m_output.resize(at + std::size_t(m_hop) * std::size_t(m_channels));
    float *out = m_output.data() + at;
    for (int i = 0; i < m_hop; ++i) {
        const double due = double(piece * m_hop + i) * m_speed;
        const std::int64_t ahead = previous + m_hop + i; // the piece before, in its second half
        const std::int64_t behind = current + i;         // this piece, in its first half
        const bool useAhead = !changeBetween(double(ahead), due);
        const bool useBehind = !changeBetween(double(behind), due);
        const float wAhead = m_hann[std::size_t(m_hop + i)];
        const float wBehind = m_hann[std::size_t(i)];
        // Where both pieces reach across a change (their moves took them to the same side of it), the
        // input due is copied as it is.
        const std::int64_t plain = useAhead || useBehind ? 0 : std::llround(due);
        for (int c = 0; c < m_channels; ++c) {
            float v = 0.0f;
            if (useAhead && useBehind)
                v = wAhead * value(ahead, c) + wBehind * value(behind, c);
            else if (useAhead)
                v = value(ahead, c);
            else if (useBehind)
                v = value(behind, c);
            else
                v = value(plain, c);
            *out++ = v;
        }
    }
    m_previousStart = current;
    ++m_nextPiece;
    dropOldInput();
}

void tempostretch::dropOldInput()
{
    const std::int64_t due = std::int64_t(std::floor(double(m_nextPiece * m_hop) * m_speed));
    const std::int64_t keepFrom = std::min({m_previousStart, anchor(m_nextPiece) - m_search, due}) - m_window;
    if (keepFrom > m_inputStart) {
        const std::int64_t drop = std::min(keepFrom, m_inputEnd) - m_inputStart;
        m_input.erase(m_input.begin(), m_input.begin() + std::ptrdiff_t(drop * m_channels));
        m_inputStart += drop;
    }
    while (!m_changes.empty() && m_changes.front() < keepFrom)
        m_changes.pop_front();
    const std::int64_t keepBlock = std::min(m_pointsTested - LongLevelBlocks - 1, keepFrom / m_levelBlock);
    if (keepBlock > m_firstBlock) {
        const std::int64_t drop = std::min<std::int64_t>(keepBlock - m_firstBlock, std::int64_t(m_blockEnergy.size()));
        m_blockEnergy.erase(m_blockEnergy.begin(), m_blockEnergy.begin() + std::ptrdiff_t(drop));
        m_firstBlock += drop;
    }
}
