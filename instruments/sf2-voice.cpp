/*
 * Converts a region's SoundFont units into seconds, levels and filter Q, and does the heavier work
 * of a voice's envelopes, LFOs and low-pass. envelopeSettings produces the times that
 * Envelope::start turns into fall rates; after that, elapsed time moves the envelope through its
 * stages until a release takes over. Volume envelopes work in decibels, the others from 0 to 1.
 * The low-pass needs inverseQ set before setup, and setup before processBlock, which carries the
 * last two inputs and outputs from block to block.
 */
#include "instruments/sf2-voice.h"

#include "common/math-constants.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sf2
{
namespace
{
constexpr double kHighestCutoff = 0.49; // of the output rate; above it the filter's poles are unstable
} // namespace

// The result is never zero, so attack, decay and release times can be divided by.
double timecentsToSeconds(int timecents) { return timecents <= -12000 ? 0.001 : std::exp2(timecents / 1200.0); }

// For example, 100 centibels is 10 dB, less 3.01 leaves 6.99 dB, so Q is about 2.24 and the result
// about 0.447.
double inverseQForCentibels(int centibels)
{
    // The SoundFont resonance is the peak above a flat response; a flat two-pole low-pass
    // already has Q 1/sqrt(2), hence the 3.01 dB.
    return 1.0 / std::pow(10.0, (centibels / 10.0 - 3.01) / 20.0);
}

double resonancePeakDb(double inverseQ)
{
    // |H| of a two-pole low-pass peaks at Q / sqrt(1 - 1 / (4 Q^2)) once Q passes 1/sqrt(2);
    // the bilinear design keeps the analogue peak.
    const auto q = 1.0 / std::max(inverseQ, 1e-6);
    // Below this Q there is no peak; the test also keeps the root's argument above 0.5. An
    // inverseQ of 0.5 passes it with Q 2 and gives about 6.3 dB.
    if (q * q <= 0.5)
        return 0.0;
    return 20.0 * std::log10(q / std::sqrt(1.0 - 0.25 / (q * q)));
}

EnvelopeSettings envelopeSettings(const EnvelopeTimes& times, int key, bool volume)
{
    EnvelopeSettings settings;
    settings.delay = times.delay <= -12000 ? 0.0 : timecentsToSeconds(times.delay);
    settings.attack = timecentsToSeconds(times.attack);
    // The -12000 test comes before key scaling, so an absent hold stays zero on every key.
    // Otherwise key 60 is neutral: with keyToHold 100, key 72 subtracts 1200 timecents and halves
    // the hold.
    settings.hold = times.hold <= -12000 ? 0.0 : timecentsToSeconds(times.hold + times.keyToHold * (60 - key));
    settings.decay = timecentsToSeconds(times.decay + times.keyToDecay * (60 - key));
    settings.release = timecentsToSeconds(times.release);
    // Volume sustain is an attenuation in tenths of a decibel (200 gives -20 dB); modulation
    // sustain is a drop in tenths of a percent (250 gives 0.75).
    settings.sustain = volume ? -times.sustain / 10.0 : 1.0 - times.sustain / 1000.0;
    return settings;
}

void Envelope::start(const EnvelopeSettings& newSettings, bool decibels)
{
    settings = newSettings;
    inDecibels = decibels;
    // Decay and release times are the time a full-scale fall would take (100 dB or 1 to 0).
    decayRate = (inDecibels ? -kSilenceDb : 1.0) / settings.decay;
    releaseRate = (inDecibels ? -kSilenceDb : 1.0) / settings.release;
    stage = Stage::delay;
    elapsed = 0;
    value = inDecibels ? kSilenceDb : 0.0;
}

// Fixes the level the release falls from. Decay and sustain already hold it in value; the earlier
// stages have to work it out here. A second call returns early, so it can't restart a release.
void Envelope::release()
{
    if (stage == Stage::release || stage == Stage::finished)
        return;
    if (stage == Stage::delay)
        value = inDecibels ? kSilenceDb : 0.0;
    else if (stage == Stage::attack)
    {
        // The attack rises linearly in amplitude, so halfway through it a volume envelope releases
        // from about -6 dB. The 1e-5 floor keeps the logarithm finite, at -100 dB.
        const auto level = settings.attack > 0 ? elapsed / settings.attack : 1.0;
        value = inDecibels ? 20.0 * std::log10(std::max(level, 1e-5)) : level;
    }
    else if (stage == Stage::hold)
        value = inDecibels ? 0.0 : 1.0;
    stage = Stage::release;
    elapsed = 0;
}

void Envelope::releaseWithin(double seconds)
{
    // Released first, so the fall starts from the current level. If a release is already running,
    // only its rate changes and the level doesn't jump; a release that is already shorter is kept.
    // The time must be above zero, since it is divided by.
    release();
    settings.release = std::min(settings.release, seconds);
    releaseRate = (inDecibels ? -kSilenceDb : 1.0) / settings.release;
}

void Envelope::advanceThroughStages(double seconds)
{
    // One call may cross several stages. With 2 ms of delay left and 5 ms to advance, the
    // remaining 3 ms go to the attack. A stage of zero length is passed without using any time.
    while (seconds > 0)
    {
        switch (stage)
        {
            case Stage::delay:
            case Stage::attack:
            case Stage::hold:
            {
                const auto length = stage == Stage::delay ? settings.delay
                                    : stage == Stage::attack ? settings.attack
                                                             : settings.hold;
                if (elapsed + seconds < length)
                {
                    elapsed += seconds;
                    return;
                }
                seconds -= length - elapsed;
                elapsed = 0;
                stage = stage == Stage::delay ? Stage::attack : stage == Stage::attack ? Stage::hold : Stage::decay;
                if (stage == Stage::decay)
                    value = inDecibels ? 0.0 : 1.0;
                break;
            }
            default:
                advance(seconds);
                return;
        }
    }
}

void Lfo::start(int delayTimecents, int frequencyCents)
{
    delay = delayTimecents <= -12000 ? 0.0 : timecentsToSeconds(delayTimecents);
    // This is a frequency in cycles per second, not a step per frame: 0 cents gives 8.176 and 1200
    // gives 16.352.
    phaseIncrement = 8.176 * std::exp2(frequencyCents / 1200.0);
    phase = 0;
    elapsed = 0;
}

// Computes kStep outputs at a time from the matrices made by setup, so no output waits for its
// neighbour. Input and output must be separate buffers: each later step reads the two inputs
// before it, which an in-place run would have overwritten.
void LowPass::processBlock(const float* input, float* output, int count)
{
    const int whole = count - count % kStep;
    if (whole > 0)
    {
        auto previousOutput = y1, outputBefore = y2;
        for (int frame = 0; frame < whole; frame += kStep)
        {
            Lanes feedForward[kVectors];
            for (int vector = 0; vector < kVectors; ++vector)
            {
                const auto first = frame + vector * kLanes;
                Lanes current, previous, before;
                std::memcpy(&current, input + first, sizeof(current));
                // The first vector's earlier inputs lie in the previous block, so they come from
                // x1 and x2.
                if (first == 0)
                {
                    previous = Lanes { x1, input[0], input[1], input[2] };
                    before = Lanes { x2, x1, input[0], input[1] };
                }
                else
                {
                    std::memcpy(&previous, input + first - 1, sizeof(previous));
                    std::memcpy(&before, input + first - 2, sizeof(before));
                }
                // The low-pass's feed-forward taps are b0, 2 b0, b0; b0 itself is in the step matrix.
                feedForward[vector] = (current + before) + (previous + previous);
            }
            Lanes outputs[kVectors];
            for (int vector = 0; vector < kVectors; ++vector)
            {
                // Started from the first product rather than from zero: one add fewer.
                Lanes fromInputs = fromInput[0][vector] * feedForward[0][0];
                // Columns past this vector's own frames hold only zeros, as an output can't depend
                // on later inputs, so they are skipped.
                for (int column = 1; column < (vector + 1) * kLanes; ++column)
                    fromInputs += fromInput[column][vector] * feedForward[column / kLanes][column % kLanes];
                outputs[vector] = fromInputs + (fromLast[vector] * previousOutput + fromBeforeLast[vector] * outputBefore);
            }
            std::memcpy(output + frame, outputs, sizeof(outputs));
            outputBefore = outputs[kVectors - 1][kLanes - 2];
            previousOutput = outputs[kVectors - 1][kLanes - 1];
        }
        // Stored before the leftover frames, which continue from this history one at a time.
        // Reading two inputs back is valid because whole is at least one step here.
        x1 = input[whole - 1];
        x2 = input[whole - 2];
        y1 = previousOutput;
        y2 = outputBefore;
    }
    for (int frame = whole; frame < count; ++frame)
        output[frame] = process(input[frame]);
}

// Changes only the coefficients and matrices, not the signal history, so the cutoff can move
// between blocks without restarting the filter. At cutoff 0.25 and inverseQ 1.414, alpha is 0.707,
// b0 about 0.293, a1 about 0 and a2 about 0.172.
void LowPass::setup(double cutoffOverRate)
{
    cutoff = std::clamp(cutoffOverRate, 1e-5, kHighestCutoff);
    const auto omega = 2.0 * maths::kPi * cutoff;
    const auto cosine = std::cos(omega);
    const auto alpha = std::sin(omega) * inverseQ * 0.5;
    const auto a0 = 1.0 + alpha;
    b0 = (float) ((1.0 - cosine) * 0.5 / a0);
    b1 = (float) ((1.0 - cosine) / a0);
    b2 = b0;
    a1 = (float) (-2.0 * cosine / a0);
    a2 = (float) ((1.0 - alpha) / a0);

    // Each output of a step is its response to the step's feed-forward sums plus the
    // response to the two outputs before the step.
    float impulse[kStep] = { 1.0f, -a1 };
    // The response of the feedback part alone to a single 1; b0 is multiplied in below.
    for (int frame = 2; frame < kStep; ++frame)
        impulse[frame] = -a1 * impulse[frame - 1] - a2 * impulse[frame - 2];
    // A column is one input frame, whose effect on a later frame depends only on the distance
    // between them.
    for (int column = 0; column < kStep; ++column)
        for (int frame = 0; frame < kStep; ++frame)
            fromInput[column][frame / kLanes][frame % kLanes] = frame >= column ? b0 * impulse[frame - column] : 0.0f;
    float last[2] = { 1.0f, 0.0f }, beforeLast[2] = { 0.0f, 1.0f }; // responses at frames -1 and -2
    for (int frame = 0; frame < kStep; ++frame)
    {
        // Index 0 follows a previous output of 1 with a 0 before it, index 1 the reverse, so the
        // first frame gets -a1 and -a2. Both are computed before the history shifts.
        const float responses[2] = { -a1 * last[0] - a2 * beforeLast[0], -a1 * last[1] - a2 * beforeLast[1] };
        fromLast[frame / kLanes][frame % kLanes] = responses[0];
        fromBeforeLast[frame / kLanes][frame % kLanes] = responses[1];
        beforeLast[0] = last[0];
        beforeLast[1] = last[1];
        last[0] = responses[0];
        last[1] = responses[1];
    }
}
} // namespace sf2
