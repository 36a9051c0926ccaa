#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

// Plays a clip's sound faster or slower without changing its pitch, and keeps every moment of it at
// the time the picture shows it: the sound of input time t comes out at t / speed.
//
// It is a waveform-similarity overlap-add (WSOLA): the output is made of pieces of 40 ms of input,
// Hann-windowed and overlapping by half, so that the windows of two neighbours add up to 1. Piece k
// covers the output from k * 20 ms for 40 ms and copies the input around (its centre) * speed, moved
// by at most 20 ms to where it best continues the piece before it (the largest normalised correlation
// with what that piece would have copied next), so that the two cross-fade without beating.
//
// Two rules keep the time exact, where a stretcher that lets its pieces drift does not (FFmpeg's tempo
// filter lets them run to the end of their search range during silence, and a beep after a pause is
// then heard up to 40 ms early at half speed, 100 ms at a quarter):
// - a piece's move is counted from its own anchor, never accumulated, and where there is nothing to
//   align (silence) it stays on the anchor;
// - of two overlapping pieces one copies input ahead of the time due and the other behind it. Where a
//   sudden change of level (a beep starting or stopping, a level jumping by 9 dB or more within 5 ms)
//   lies between what a piece copies and what is due, that piece is left out there and the other one
//   carries the sound alone (or, when both reach across, the input due is copied as it is), so the
//   change is heard at its time and not echoed before or after it.
//
// Above twice the speed one piece would skip more input than it copies, so two stages of the square
// root of the speed work in turn, each keeping time as above.
//
// Interleaved float frames of any channel count at any rate. Input is pushed as it comes; output is
// made in steps of half a piece once the input it needs has arrived. Input before the first frame
// pushed counts as silence. One thread at a time; no locks.
class tempostretch
{
public:
    tempostretch(int channels, int sampleRate, double speed);

    double speed() const { return m_totalSpeed; }
    void push(const float *frames, int count);
    int available() const;
    // Copies up to maxFrames frames; returns the count.
    int pull(float *destination, int maxFrames);

private:
    int availableHere() const;
    int pullHere(float *destination, int maxFrames);
    std::int64_t anchor(std::int64_t piece) const;
    std::int64_t alignedStart(std::int64_t piece) const;
    // Normalised correlation of `wanted` with `count` candidates: candidate j takes every stride-th
    // value from first + j on. scores receives one value a candidate.
    static void similarities(const std::vector<float> &wanted, double wantedEnergy, const float *first, int stride,
                             std::size_t count, std::vector<double> &scores);
    // mono() of count frames from `from` on.
    void monoInto(std::int64_t from, std::size_t count, float *out) const;
    bool stepReady() const;
    void makeStep();
    float value(std::int64_t frame, int channel) const;
    float mono(std::int64_t frame) const;
    void measureLevels();
    std::int64_t exactChange(std::int64_t boundary, bool starts, double loudLevel, double quietLevel) const;
    void noteChange(std::int64_t frame);
    bool changeBetween(double a, double b) const;
    void dropOldInput();

    const int m_channels;
    const double m_totalSpeed;
    const double m_speed; // of this stage
    // Above twice the speed a piece would skip more input than it copies: two stages of the square
    // root each, this one feeding the next.
    std::unique_ptr<tempostretch> m_next;
    const int m_window;     // frames of a piece (even)
    const int m_hop;        // output frames from one piece to the next: half a piece
    const int m_search;     // largest move of a piece, in frames
    const int m_levelBlock; // frames of one level measurement (1 ms)
    std::vector<float> m_hann;

    // Input, interleaved, from frame m_inputStart on; m_inputEnd frames pushed so far.
    std::vector<float> m_input;
    std::int64_t m_inputStart = 0;
    std::int64_t m_inputEnd = 0;

    // Level changes: the energy of every 1 ms block, the 5 ms before a point against the 5 ms after.
    std::vector<double> m_blockEnergy; // of blocks from m_firstBlock on
    std::int64_t m_firstBlock = 0;
    std::int64_t m_blocksMeasured = 0;
    std::int64_t m_pointsTested = 0; // block boundaries already looked at
    bool m_inChange = false;
    std::int64_t m_changeRunStart = 0;
    double m_bestChange = 0;
    std::int64_t m_bestChangeFrame = 0;
    std::deque<std::int64_t> m_changes; // input frames at which the level jumps, in order

    std::int64_t m_nextPiece = 0;     // the piece whose first half the next step makes
    std::int64_t m_previousStart = 0; // input frame the piece before it copies at its first frame
    std::vector<float> m_output;      // interleaved, made and not yet pulled
    std::size_t m_outputRead = 0;     // floats of m_output already pulled
};
