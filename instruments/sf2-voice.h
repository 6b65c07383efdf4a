#pragma once

#include "common/float-lanes.h"
#include "instruments/sf2-font.h"

#include <cmath>
#include <limits>

// The parts of one sounding SoundFont note: envelopes, LFOs, the resonant low-pass and
// the voice record that the synthesiser renders. All state is plain values, so a voice
// pool is allocated once and reused without touching the heap.
namespace sf2
{
struct EnvelopeSettings
{
    double delay = 0, attack = 0, hold = 0, decay = 0, release = 0; // seconds
    double sustain = 0; // volume: dB (0 or below); modulation: level 0..1
};

struct Envelope
{
    enum class Stage
    {
        delay,
        attack,
        hold,
        decay,
        sustain,
        release,
        finished,
    };

    EnvelopeSettings settings;
    bool inDecibels = false; // volume envelopes decay and release linearly in dB
    Stage stage = Stage::finished;
    double elapsed = 0; // seconds in the current stage
    double value = 0;   // dB (volume, outside attack) or 0..1
    // Fall per second in decay and release, worked out with the times they follow.
    double decayRate = 0, releaseRate = 0;

    void start(const EnvelopeSettings& newSettings, bool decibels);
    void release();
    void releaseWithin(double seconds);
    void advance(double seconds);
    /** Advances the delay, attack and hold stages, and every stage change. */
    void advanceThroughStages(double seconds);
    double output() const; // linear gain (volume) or level 0..1 (modulation)
    bool isFinished() const { return stage == Stage::finished; }
    /** From decay on, a volume envelope's level (value, in dB) never rises again. */
    bool canOnlyFall() const { return stage == Stage::decay || stage == Stage::sustain || stage == Stage::release; }

    static constexpr double kSilenceDb = -100.0;
};

/** The volume envelope's gain from one control block to the next. In decay and release the
    level falls by the same number of dB every whole block, so the gain falls by the same
    factor: one multiply instead of an exponential. Every few blocks, and whenever the stage,
    the fall rate or the block length changes, it takes the envelope's exact gain again, so
    the product drifts no further than a few float roundings from it. A sustain's gain is
    simply kept. */
struct EnvelopeGain
{
    static constexpr int kBlocksBetweenAnchors = 8;

    Envelope::Stage stage = Envelope::Stage::finished;
    double rate = 0, rateBlockSeconds = 0; // the fall per second and the block length of factor
    int blocksLeft = 0;
    float gain = 0, factor = 1;

    /** The gain after an envelope advance of one control block; wholeBlock says whether it
        advanced by the full blockSeconds or by less (the end of a render call). */
    float next(const Envelope& envelope, bool wholeBlock, double blockSeconds);
};

struct Lfo
{
    double delay = 0;          // seconds before it starts
    double phaseIncrement = 0; // cycles per second
    double phase = 0;
    double elapsed = 0;

    void start(int delayTimecents, int frequencyCents);
    double value() const; // triangle, -1..1, starting at 0 and rising
    void advance(double seconds);
};

// log2(10) / 20: 10^(dB/20) = 2^(dB × this).
inline constexpr float kLog2PerDecibel = 0.16609640474f;

/** 10^(dB/20) in float, and silence at -100 dB or below. */
inline float decibelsToGain(double decibels)
{
    return decibels <= Envelope::kSilenceDb ? 0.0f : std::exp2((float) decibels * kLog2PerDecibel);
}

/** The note gain under tremolo from one control block to the next. The LFO is a triangle,
    so while its phase stays on one side of a corner its level, and with it the gain in dB,
    moves by the same step every whole block: the gain follows by a constant factor, taken
    afresh from the exact gain every few blocks and at every corner, wrap or short block.
    Before the LFO's delay is over its level is zero and the gain is simply kept. */
struct TremoloGain
{
    static constexpr int kBlocksBetweenAnchors = 8;
    static constexpr int kDelaySide = -1;

    int side = kDelaySide; // kDelaySide, or which of the triangle's three straight parts
    int blocksLeft = 0;
    double noteGainDb = 0; // what gain was worked out for
    double factorBlockSeconds = 0;
    float gain = 0, rising = 1, falling = 1; // factors per whole block on the rising and falling sides

    float next(const Lfo& lfo, double noteDb, double depthDb, bool wholeBlock, double blockSeconds);
};

struct LowPass
{
    using Lanes = floatlanes::Floats;
    static constexpr int kLanes = 4;
    static constexpr int kVectors = 2;
    static constexpr int kStep = kLanes * kVectors; // frames worked out from the same two earlier outputs

    bool active = false;
    double inverseQ = 1.41421356237;
    double cutoff = 0.5; // as a fraction of the output rate
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // The responses of a step's outputs to its feed-forward sums and to the two outputs
    // before it. They change only with the coefficients, so setup works them out once (and
    // processBlock needs a setup first).
    Lanes fromInput[kStep][kVectors] {};
    Lanes fromLast[kVectors] {}, fromBeforeLast[kVectors] {};

    void setup(double cutoffOverRate);
    // Direct form I, with the feedback of the last output added last: the shortest chain of
    // dependent operations from one sample to the next.
    float process(float input)
    {
        const auto output = (b0 * input + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
        x2 = x1;
        x1 = input;
        y2 = y1;
        y1 = output;
        return output;
    }
    /** The same filter over a run of frames (output apart from input).
        Four outputs at a time come straight from the last two, so the run is not one long
        chain of dependent multiplies. */
    void processBlock(const float* input, float* output, int count);
};

// Called for every voice on every control block, hence here where the render loop can inline them.
inline double Envelope::output() const
{
    switch (stage)
    {
        case Stage::delay:
            return 0.0;
        case Stage::attack:
            return settings.attack > 0 ? elapsed / settings.attack : 1.0;
        case Stage::hold:
            return 1.0;
        case Stage::finished:
            return 0.0;
        default:
            return inDecibels ? (double) decibelsToGain(value) : value;
    }
}

inline float EnvelopeGain::next(const Envelope& envelope, bool wholeBlock, double blockSeconds)
{
    const auto currentRate = envelope.stage == Envelope::Stage::decay ? envelope.decayRate : envelope.releaseRate;
    if (blocksLeft > 0 && wholeBlock && envelope.stage == stage)
    {
        if (stage == Envelope::Stage::sustain)
            return gain;
        if (currentRate == rate && blockSeconds == rateBlockSeconds)
        {
            --blocksLeft;
            gain *= factor;
            return gain;
        }
    }
    gain = (float) envelope.output();
    stage = envelope.stage;
    blocksLeft = 0;
    if (! envelope.inDecibels)
        return gain;
    if (stage == Envelope::Stage::sustain)
        blocksLeft = 1; // never counted down: the level holds until the stage changes
    else if (stage == Envelope::Stage::decay || stage == Envelope::Stage::release)
    {
        // The factor depends on nothing else, so a short block (the end of a render call),
        // which falls by less than a whole one, leaves it good for the whole blocks after it.
        if (currentRate != rate || blockSeconds != rateBlockSeconds)
        {
            rate = currentRate;
            rateBlockSeconds = blockSeconds;
            factor = (float) std::exp2(-(currentRate * blockSeconds) * (double) kLog2PerDecibel);
        }
        blocksLeft = kBlocksBetweenAnchors - 1;
    }
    return gain;
}

inline float TremoloGain::next(const Lfo& lfo, double noteDb, double depthDb, bool wholeBlock, double blockSeconds)
{
    const int currentSide = lfo.elapsed < lfo.delay ? kDelaySide : lfo.phase < 0.25 ? 0 : lfo.phase < 0.75 ? 1 : 2;
    if (blocksLeft > 0 && wholeBlock && currentSide == side && noteDb == noteGainDb && blockSeconds == factorBlockSeconds)
    {
        if (side == kDelaySide)
            return gain;
        --blocksLeft;
        gain *= side == 1 ? falling : rising;
        return gain;
    }
    gain = decibelsToGain(noteDb - lfo.value() * depthDb);
    side = currentSide;
    noteGainDb = noteDb;
    blocksLeft = 0;
    // Near silence the exact gain drops to zero, which no factor follows; and an LFO that
    // could pass a corner and come back within one block has no steady step.
    if (noteDb - std::abs(depthDb) <= Envelope::kSilenceDb + 1.0 || lfo.phaseIncrement * blockSeconds >= 0.25)
        return gain;
    if (blockSeconds != factorBlockSeconds)
    {
        factorBlockSeconds = blockSeconds;
        const auto levelStep = 4.0 * lfo.phaseIncrement * blockSeconds; // the triangle's rise per whole block
        rising = (float) std::exp2(-(levelStep * depthDb) * (double) kLog2PerDecibel);
        falling = (float) std::exp2((levelStep * depthDb) * (double) kLog2PerDecibel);
    }
    blocksLeft = side == kDelaySide ? 1 : kBlocksBetweenAnchors - 1;
    return gain;
}

inline void Envelope::advance(double seconds)
{
    // Most blocks fall within decay, sustain or release; only the other stages need the loop.
    switch (stage)
    {
        case Stage::sustain:
        case Stage::finished:
            return;
        case Stage::decay:
            value -= decayRate * seconds;
            if (value <= settings.sustain)
            {
                value = settings.sustain;
                stage = Stage::sustain;
            }
            if (inDecibels && value <= kSilenceDb)
                stage = Stage::finished; // a sustain below audibility ends the note
            return;
        case Stage::release:
            value -= releaseRate * seconds;
            if (value <= (inDecibels ? kSilenceDb : 0.0))
            {
                value = inDecibels ? kSilenceDb : 0.0;
                stage = Stage::finished;
            }
            return;
        default:
            advanceThroughStages(seconds);
    }
}

inline double Lfo::value() const
{
    if (elapsed < delay)
        return 0.0;
    if (phase < 0.25)
        return phase * 4.0;
    if (phase < 0.75)
        return 2.0 - phase * 4.0;
    return phase * 4.0 - 4.0;
}

inline void Lfo::advance(double seconds)
{
    if (elapsed < delay)
    {
        elapsed += seconds;
        if (elapsed <= delay)
            return;
        seconds = elapsed - delay;
    }
    phase += seconds * phaseIncrement;
    phase -= std::floor(phase);
}

struct Voice
{
    bool released = false;
    int presetIndex = -1;
    int key = -1;
    uint32_t noteOnSerial = 0;
    uint64_t startOrder = 0;
    const Region* region = nullptr;

    uint64_t phase = 0;   // sample frame in the font's sample data, 32.32 fixed point
    double baseStep = 1;  // sample frames per output frame before modulation
    float noteGainDb = 0; // global gain, velocity, attenuation and caller adjustments
    float panLeft = 0.70710678f, panRight = 0.70710678f;
    bool filterFollowsModulation = false;
    bool modulationEnvelopeHeard = false; // whether pitch or cutoff follow it
    bool modulationLfoHeard = false;      // whether pitch, cutoff or volume follow it
    double appliedPitchCents = 0; // what stepFixed was worked out for
    uint64_t stepFixed = 0; // sample frames per output frame with modulation, 32.32 fixed point
    double appliedCutoffCents = std::numeric_limits<double>::quiet_NaN();
    float lastGain = 0;
    float appliedNoteGainDb = std::numeric_limits<float>::quiet_NaN(); // what noteGain was worked out for
    float noteGain = 0;
    // The most that the sample, tremolo and filter resonance can add to the note gain and
    // the volume envelope (dB): the voice's loudest possible output is their sum. Once the
    // voice has reached the loop start, only the sample's tail is still to come.
    float headroomDb = 0, tailHeadroomDb = 0;

    double tremoloDepthDb = 0; // the volume swing at the modulation LFO's peak
    Envelope volume, modulation;
    EnvelopeGain volumeGain;
    TremoloGain tremoloGain;
    Lfo modulationLfo, vibratoLfo;
    LowPass filter;
};

/** Envelope times of a region for one key (key scaling applied). */
EnvelopeSettings envelopeSettings(const EnvelopeTimes& times, int key, bool volume);

/** 2^(timecents / 1200) seconds; the SoundFont minimum of -12000 reads as about a millisecond. */
double timecentsToSeconds(int timecents);

/** The filter's inverse Q for a resonance in centibels (0 gives 1/sqrt(2)). */
double inverseQForCentibels(int centibels);

/** The highest gain (dB) of the low-pass at any cutoff: 0 up to Q 1/sqrt(2), above it the
    resonance peak. */
double resonancePeakDb(double inverseQ);
} // namespace sf2
