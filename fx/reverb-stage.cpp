/*
 * Adds a stereo reverb to a block in place. The input is summed to mono and written to a pre-delay
 * line; the early taps are read from that line, and each side's tank runs the delayed signal
 * through a series of allpasses and then a bank of parallel combs. Cut filters, output gain and
 * width shape the result before an equal-power blend with the dry signal. prepare must come first,
 * since it allocates the lines that run reads through raw pointers. set and setTempo move targets,
 * which run glides towards, while voicing and filter changes apply directly. shouldRun holds true
 * until a fade-out has died away, and rest then clears the lines.
 */
#include "fx/reverb-stage.h"

#include "fx/fx-dsp.h"
#include "fx/fx-sync.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The fixed character of one reverb type. The size, decay and damping settings are scaled or
// shifted by these values in updateVoicing and run.
struct ReverbVoicing
{
    // spread lengthens or shortens the right side's lines against the left's. sizeScale multiplies
    // the tap times and comb lengths, and reaches the allpass lengths in a weaker form.
    // decayFactor multiplies the decay in seconds, and dampingOffset is added to the damping
    // setting.
    float spread, allpassGain, combGain, earlyLevel, dampingOffset, decayFactor, sizeScale;
    int tapCount;
    // The first tapCount entries hold data; aggregate initialisation fills the rest with zeros.
    std::array<float, reverbMaxEarlyTaps> tapMs, tapLeft, tapRight;
};

// The type setting indexes this table directly, so the order of the rows must stay in step with
// the type values. Tap gains differ in size and often in sign between the sides, which gives the
// early reflections their stereo image even though they are read from one mono line.
constexpr std::array<ReverbVoicing, 6> voicings { {
    { 1.01f, 0.45f, 0.55f, 0.82f, 0.08f, 0.7f, 0.72f, 7,
      { 3.2f, 5.1f, 7.4f, 9.8f, 12.5f, 15.8f, 19.5f },
      { 0.55f, 0.42f, -0.35f, 0.28f, -0.22f, 0.16f, -0.1f },
      { 0.48f, -0.38f, 0.3f, -0.24f, 0.18f, -0.12f, 0.08f } },
    { 1.02f, 0.55f, 0.85f, 0.5f, 0.0f, 0.95f, 0.95f, 5,
      { 5.5f, 9.0f, 13.5f, 19.0f, 26.0f },
      { 0.4f, 0.28f, -0.22f, 0.16f, -0.1f },
      { 0.32f, -0.3f, 0.2f, -0.14f, 0.08f } },
    { 1.04f, 0.72f, 1.05f, 0.22f, -0.12f, 1.05f, 0.88f, 5,
      { 2.1f, 3.8f, 5.5f, 7.2f, 9.0f },
      { 0.35f, -0.28f, 0.22f, -0.18f, 0.12f },
      { -0.3f, 0.26f, -0.2f, 0.16f, -0.1f } },
    { 1.06f, 0.58f, 1.05f, 0.38f, 0.05f, 1.18f, 1.22f, 6,
      { 8.0f, 14.5f, 22.0f, 31.0f, 42.0f, 55.0f },
      { 0.42f, 0.3f, -0.22f, 0.18f, -0.12f, 0.08f },
      { 0.28f, -0.35f, 0.2f, -0.15f, 0.1f, -0.07f } },
    { 1.08f, 0.65f, 1.15f, 0.15f, 0.15f, 1.35f, 1.3f, 4,
      { 12.0f, 24.0f, 38.0f, 52.0f },
      { 0.18f, 0.12f, -0.08f, 0.05f },
      { 0.14f, -0.1f, 0.07f, -0.04f } },
    { 0.92f, 0.82f, 0.8f, 0.4f, -0.05f, 0.85f, 0.72f, 6,
      { 3.0f, 6.5f, 10.0f, 15.5f, 21.0f, 28.0f },
      { 0.55f, -0.4f, 0.32f, -0.25f, 0.18f, -0.12f },
      { -0.48f, 0.38f, -0.28f, 0.22f, -0.15f, 0.1f } },
} };

// Comb lengths before size scaling, spaced unevenly so that the echoes do not pile up on common
// multiples. At 48 kHz and a scale of 1 the first is 1426 samples.
constexpr std::array<double, reverbCombCount> combBaseMs { 29.71, 37.11, 41.14, 43.7, 53.12, 61.93, 67.35, 71.89 };
constexpr std::array<double, reverbAllpassCount> allpassBaseMs { 5.0, 1.68, 12.95, 9.32 };
// Feedback below 1 keeps a comb decaying however long a decay is asked for. A 29.71 ms line
// reaches this cap at a decay of about 10.2 s; beyond that its ring grows no longer.
constexpr float maxCombFeedback = 0.98f;
constexpr double maxPreDelaySeconds = 0.28;
// updateVoicing repeats this limit and the allpass one as plain numbers when it bounds the
// lengths, so the values belong together.
constexpr double maxCombSeconds = 0.18;
constexpr double maxAllpassSeconds = 0.04;

/** What the wet signal's cut filters, output gain, width and level followers do to a chunk at rest. */
struct WetShape
{
    // Constant for a whole chunk, which is why shapeWetRun serves settled chunks alone. wetGain
    // scales the level followers here; the blend applies it to the audio later.
    bool lowCutOn, highCutOn;
    float lowK, lowKeep, highK, highKeep, outputGain, width, wetGain;
};

/** The filter states and level followers of both sides. */
struct StereoState
{
    // Index 0 is the left side and 1 the right. The values must be carried from chunk to chunk, as
    // the recursions depend on the sample before.
    float low[2], high[2], follow[2];
};

/** Shapes a run of the wet signal in place, both sides in the lanes of one vector: the same
    operations on each side as one side at a time, so the same values, with half the steps on
    the recursions that hold every sample up. Lane 1 takes the right side's width term as the
    negated left one, which is exactly what mid - side gives. */
void shapeWetRun(const WetShape& shape, StereoState& state, float* wetLeft, float* wetRight, int count)
{
    using fxdsp::Lanes;
    Lanes low { state.low[0], state.low[1], 0.0f, 0.0f };
    Lanes high { state.high[0], state.high[1], 0.0f, 0.0f };
    Lanes follow { state.follow[0], state.follow[1], 0.0f, 0.0f };
    const Lanes lowK = fxdsp::splat(shape.lowK), lowKeep = fxdsp::splat(shape.lowKeep);
    const Lanes highK = fxdsp::splat(shape.highK), highKeep = fxdsp::splat(shape.highKeep);
    const float outputGain = shape.outputGain, width = shape.width, wetGain = shape.wetGain;
    for (int n = 0; n < count; ++n)
    {
        Lanes wet { wetLeft[n], wetRight[n], 0.0f, 0.0f };
        if (shape.lowCutOn)
        {
            // A one-pole low-pass tracks the lows, and subtracting it from the signal leaves the
            // low cut.
            low = low * lowKeep + wet * lowK;
            wet -= low;
        }
        if (shape.highCutOn)
            wet = high * highKeep + wet * highK;
        // Stored even with the high cut off, so the state follows the signal and switching the
        // filter on starts from the last sample instead of a stale value.
        high = wet;
        wet = fxdsp::flush(wet * outputGain);
        const Lanes swapped = __builtin_shufflevector(wet, wet, 1, 0, 3, 2);
        const Lanes mid = (wet + swapped) * 0.5f;
        // With width 0.5, a left of 0.8 and a right of 0.2 give a mid of 0.5 and sides of +0.15
        // and -0.15, hence 0.65 and 0.35. Width 0 gives mono and width 1 leaves the signal as it
        // was.
        const Lanes side = width * (wet - swapped) * 0.5f;
        wet = mid + side;
        wetLeft[n] = wet[0];
        wetRight[n] = wet[1];
        // Peaks are taken at once and fall by 0.5% a sample, halving in about 139 samples.
        follow = fxdsp::lanesMax(follow * 0.995f, floatlanes::absolute(wet) * wetGain);
    }
    state = { { low[0], low[1] }, { high[0], high[1] }, { follow[0], follow[1] } };
}

// Corrects by one length at most, so the index must lie less than a length outside the line: with
// length 1000, -3 becomes 997 and 1002 becomes 2.
int wrapped(int index, int length)
{
    return index < 0 ? index + length : (index >= length ? index - length : index);
}

int roundedLength(double samples, int low, int high)
{
    return std::clamp(static_cast<int>(std::round(samples)), low, high);
}
} // namespace

// The order matters. updateVoicing trims its lengths to the allocated lines, updatePreDelayTarget
// needs the pre-delay line's length, and reset comes last because it snaps the smoothed values to
// targets that must already be set.
void ReverbStage::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    preDelayLine.allocate(fxLineLength(sampleRate, maxPreDelaySeconds, 64, 57, false, 8));
    preDelayWrite = 0;
    int combLineLength = fxLineLength(sampleRate, maxCombSeconds, 128, 112, true, 16);
    int allpassLineLength = fxLineLength(sampleRate, maxAllpassSeconds, 32, 25, false, 8);
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < reverbCombCount; ++i)
        {
            combs[side][i].allocate(combLineLength);
            // A provisional full length; updateVoicing replaces it before prepare returns.
            combLength[side][i] = combLineLength;
            combIndex[side][i] = 0;
        }
        for (int j = 0; j < reverbAllpassCount; ++j)
        {
            allpasses[side][j].allocate(allpassLineLength);
            allpassLength[side][j] = allpassLineLength;
            allpassIndex[side][j] = 0;
        }
    }
    // The 5 ms coefficient drives the on/off fade, the 12 ms one the mix, width, output,
    // pre-delay, early level and damping glides.
    smooth5ms = fxdsp::smoothingCoefficient(sampleRate, 0.005);
    smooth12ms = fxdsp::smoothingCoefficient(sampleRate, 0.012);
    updateVoicing();
    cuts = cutFilterCoefficients(sampleRate, current.lowCutHz, current.highCutHz);
    onOffAmountTarget = (!current.bypass && current.mix > 0.0005f) ? 1.0f : 0.0f;
    updatePreDelayTarget();
    reset();
}

// The tempo is stored even without sync, so that turning sync on later through set finds the
// current value.
void ReverbStage::setTempo(float newBpm)
{
    bpm = newBpm;
    if (current.sync)
        updatePreDelayTarget();
}

bool ReverbStage::shouldRun() const
{
    // Without a usable pre-delay line the stage must not run, since run reads and writes that line
    // unchecked.
    if (!preDelayLine.exists() || preDelayLine.length <= 1)
        return false;
    // A mix of 0.0005 or less counts as off, the same limit that set and prepare use for the fade
    // target.
    bool wanted = !current.bypass && current.mix > 0.0005f;
    // After switching off, the stage keeps running until the ramp, the mix glide and both
    // followers have died away. With the wet gain at zero, a follower at 1 needs some 3200 samples
    // to fall to 1e-7, so the ramp always has time to finish.
    return wanted || onOffAmount > 0.001f || std::abs(onOffAmount - onOffAmountTarget) > 0.0001f || smoothedMix > 0.001f
           || follower[0] > 1e-7f || follower[1] > 1e-7f;
}

// Lets the followers decay by a tenth a call and clears the lines once both are below 1e-9.
// Starting from the 1e-7 at which shouldRun lets go, that takes at most 44 calls. After the reset
// holdsSignal is false, so further calls return at once.
void ReverbStage::rest()
{
    if (!holdsSignal)
        return;
    follower[0] *= 0.9f;
    follower[1] *= 0.9f;
    if (follower[0] < 1e-9f && follower[1] < 1e-9f)
        reset();
}

void ReverbStage::set(const ReverbSettings& settings)
{
    ReverbSettings s = clampedReverbSettings(settings);
    // Recomputing the voicing moves line lengths and may restart line positions, so it is kept to
    // changes of type, size or decay. The other settings go through targets or the cut
    // coefficients.
    bool revoice = s.type != current.type || std::abs(s.size - current.size) > 1e-4f || std::abs(s.decaySec - current.decaySec) > 1e-4f;
    // Must be stored before the updates below, which read current and not the argument.
    current = s;
    // Bypass and a vanishing mix fade the wet part over the 5 ms on/off ramp instead of
    // cutting a ringing tail mid-wave.
    onOffAmountTarget = (!s.bypass && s.mix > 0.0005f) ? 1.0f : 0.0f;
    if (revoice)
        updateVoicing();
    cuts = cutFilterCoefficients(sampleRate, current.lowCutHz, current.highCutHz);
    updatePreDelayTarget();
}

double ReverbStage::preDelayMs() const
{
    return current.sync ? syncedPreDelayMs(bpm, current.division) : current.preDelayMs;
}

void ReverbStage::updatePreDelayTarget()
{
    double ms = preDelayMs();
    int length = preDelayLine.length;
    // The limit stays four samples short of the line, leaving room for a read between samples. At
    // 48 kHz, 20 ms becomes 960 samples.
    double upper = length < 6 ? 1.0 : static_cast<double>(length - 4);
    preDelayTarget = static_cast<float>(std::clamp(sampleRate * ms / 1000.0, 0.0, upper));
    // Publishes the time in milliseconds as derived from the settings, before the limit in samples
    // is applied.
    readings.effectivePreDelayMs.store(static_cast<float>(ms), std::memory_order_relaxed);
}

// Turns type, size and decay into line lengths, tap times and feedback gains. It touches no audio
// memory, so whatever is ringing in the lines carries on at the new lengths.
void ReverbStage::updateVoicing()
{
    const double sr = sampleRate;
    int type = current.type >= 0 && current.type < static_cast<int>(voicings.size()) ? current.type : reverbtype::room;
    const ReverbVoicing& v = voicings[static_cast<size_t>(type)];
    // Size 0 to 1 maps to 0.38 to 1.33 before the type's own scale. Size 0.5 with a sizeScale of
    // 0.72 gives 0.855 * 0.72 = 0.6156.
    double rs = v.sizeScale * (0.38 + 0.95 * current.size);
    voiceAllpassGain = v.allpassGain;
    voiceCombGain = v.combGain;
    voiceEarlyLevel = v.earlyLevel;
    voiceDampingOffset = v.dampingOffset;

    earlyCount = v.tapCount;
    // Entries past the tap count are zeroed, so nothing of a type with more taps is left behind.
    for (int k = 0; k < reverbMaxEarlyTaps; ++k)
    {
        bool used = k < v.tapCount;
        earlyTime[k] = used ? static_cast<float>(sr * v.tapMs[static_cast<size_t>(k)] * rs / 1000.0) : 0.0f;
        earlyLeft[k] = used ? v.tapLeft[static_cast<size_t>(k)] : 0.0f;
        earlyRight[k] = used ? v.tapRight[static_cast<size_t>(k)] : 0.0f;
    }

    int longestComb = std::max(static_cast<int>(std::ceil(sr * 0.18)), 112) + 15;
    // The floor of 0.1 s keeps the division in the gain formula away from zero.
    double decay = std::max(static_cast<double>(v.decayFactor) * current.decaySec, 0.1);
    for (int i = 0; i < reverbCombCount; ++i)
    {
        double base = sr * combBaseMs[static_cast<size_t>(i)] * rs / 1000.0;
        // The extra term runs 0, 3.9, 1.3, 5.2, 2.6, 0, 3.9, 1.3 percent over the eight combs, so
        // the right side is not just a uniformly stretched left. With a scale of 0.6156 and a
        // spread of 1.01 at 48 kHz, the first comb gets 878 samples on the left and 887 on the
        // right.
        double rightSpread = v.spread * (1.0 + 0.013 * ((3 * i) % 5));
        combLength[0][i] = roundedLength(base, 4, longestComb);
        combLength[1][i] = roundedLength(base * rightSpread, 4, longestComb);
        // A shortened line can leave its position past the new end. run takes length minus
        // position as the stretch it may walk, which has to be positive, so such a position starts
        // over.
        for (int side = 0; side < 2; ++side)
            if (combIndex[side][i] >= combLength[side][i])
                combIndex[side][i] = 0;
        // Chosen so that the loop falls by 60 dB, a factor of 0.001, over the decay time. For 878
        // samples at 48 kHz (18.3 ms) and a decay of 1.4 s that is 10^(-0.0392), about 0.914. The
        // left length sets the gain for both sides, because run shares one feedback vector between
        // them.
        double gain = std::pow(10.0, -3.0 * (combLength[0][i] / sr) / decay);
        combFeedback[i] = std::min(static_cast<float>(gain), maxCombFeedback);
    }

    int longestAllpass = std::max(static_cast<int>(std::ceil(sr * 0.04)), 24) + 7;
    // Allpass lengths follow the size less strongly than the combs: a scale of 0.6156 gives a
    // factor of 1.065, so 5 ms at 48 kHz becomes 256 samples instead of 240.
    double b = 0.85 + 0.35 * rs;
    for (int j = 0; j < reverbAllpassCount; ++j)
    {
        double base = sr * allpassBaseMs[static_cast<size_t>(j)] * b / 1000.0;
        allpassLength[0][j] = roundedLength(base, 2, longestAllpass);
        // The right side drifts a further 2% per allpass, so the two chains, fed the same mono
        // signal, come out different.
        allpassLength[1][j] = roundedLength(base * (v.spread + 0.02 * j), 2, longestAllpass);
        for (int side = 0; side < 2; ++side)
            if (allpassIndex[side][j] >= allpassLength[side][j])
                allpassIndex[side][j] = 0;
    }

    // Lines are only as long as prepare made them; before prepare nothing runs anyway.
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < reverbCombCount; ++i)
            if (combs[side][i].exists())
                combLength[side][i] = std::min(combLength[side][i], combs[side][i].length);
        for (int j = 0; j < reverbAllpassCount; ++j)
            if (allpasses[side][j].exists())
                allpassLength[side][j] = std::min(allpassLength[side][j], allpasses[side][j].length);
    }
}

void ReverbStage::reset()
{
    // Only run writes the lines, and they are zero from their allocation or their last
    // clearing on: a stage that has not run since holds nothing to clear. That keeps a reset
    // of the whole mix (a seek, the song's end) from clearing every idle chain's lines.
    const bool clearLines = holdsSignal;
    if (clearLines)
        preDelayLine.clear();
    holdsSignal = false;
    preDelayWrite = 0;
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < reverbCombCount; ++i)
        {
            if (clearLines)
                combs[side][i].clear();
            combIndex[side][i] = 0;
            combDamp[side][i] = 0.0f;
        }
        for (int j = 0; j < reverbAllpassCount; ++j)
        {
            if (clearLines)
                allpasses[side][j].clear();
            allpassIndex[side][j] = 0;
        }
        lowState[side] = highState[side] = 0.0f;
        follower[side] = 0.0f;
    }
    readings.tailLeft.store(0.0f, std::memory_order_relaxed);
    readings.tailRight.store(0.0f, std::memory_order_relaxed);
    // The smoothed values jump to their targets, so the next run starts settled instead of gliding
    // in from old values. For a bypassed stage this also makes shouldRun false at once.
    smoothedMix = current.bypass ? 0.0f : current.mix;
    smoothedWidth = current.width;
    smoothedOutput = fxdsp::dbToGain(current.outputDb);
    smoothedDamping = current.damping;
    smoothedEarly = current.early;
    preDelayCurrent = preDelayTarget;
    onOffAmount = onOffAmountTarget;
}

// right may be null for mono; the tank still computes both sides, and the right result is dropped.
// mayRunInChunks false forces the sample-by-sample reads and blend even at rest, while the tank
// itself still works in chunks.
void ReverbStage::run(float* left, float* right, int numSamples, bool mayRunInChunks)
{
    const float c12 = smooth12ms, c5 = smooth5ms;
    const float mixTarget = current.bypass ? 0.0f : current.mix;
    const float outputTarget = fxdsp::dbToGain(current.outputDb);
    const float widthTarget = current.width, earlyTarget = current.early, dampingTarget = current.damping;
    const int preLength = preDelayLine.length;
    float* preLine = preDelayLine.data.get();

    // One value still gliding is enough to keep the whole stage on the per-sample path.
    bool settled = std::abs(preDelayCurrent - preDelayTarget) < fxdsp::settledPreDelayGap && std::abs(smoothedMix - mixTarget) < fxdsp::settledGap
                   && std::abs(smoothedWidth - widthTarget) < fxdsp::settledGap && std::abs(smoothedOutput - outputTarget) < fxdsp::settledGap
                   && std::abs(smoothedEarly - earlyTarget) < fxdsp::settledGap && std::abs(smoothedDamping - dampingTarget) < fxdsp::settledGap
                   && std::abs(onOffAmount - onOffAmountTarget) < fxdsp::settledGap;
    if (settled)
    {
        // Closes the small remaining gaps, so that the gains computed once below hold exactly for
        // the whole block.
        preDelayCurrent = preDelayTarget;
        smoothedMix = mixTarget;
        smoothedWidth = widthTarget;
        smoothedOutput = outputTarget;
        smoothedEarly = earlyTarget;
        smoothedDamping = dampingTarget;
        onOffAmount = onOffAmountTarget;
    }
    const bool chunked = settled && mayRunInChunks;

    float preDelay = preDelayCurrent, mixCurrent = smoothedMix, width = smoothedWidth;
    float outputGain = smoothedOutput, early = smoothedEarly, damping = smoothedDamping;
    float onOff = onOffAmount;
    // Mix and on/off together choose a point on a quarter circle, so the squares of the two gains
    // sum to 1. Mix 0.5 fully on gives 0.707 for both; with on/off at 0 the dry gain is 1 and the
    // wet gain 0, whatever the mix.
    float angle = std::clamp(mixCurrent, 0.0f, 1.0f) * onOff * fxdsp::halfPi;
    float dryGain = std::cos(angle), wetGain = std::sin(angle);

    // The loops work on local copies of positions and states, which are written back at the end of
    // run; an early return in between would lose them.
    float* combData[2][reverbCombCount];
    float* allpassData[2][reverbAllpassCount];
    int combPos[2][reverbCombCount], combLen[2][reverbCombCount];
    int allpassPos[2][reverbAllpassCount], allpassLen[2][reverbAllpassCount];
    float damp[2][reverbCombCount], feedback[reverbCombCount];
    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < reverbCombCount; ++i)
        {
            combData[side][i] = combs[side][i].data.get();
            combPos[side][i] = combIndex[side][i];
            combLen[side][i] = combLength[side][i];
            damp[side][i] = combDamp[side][i];
        }
        for (int j = 0; j < reverbAllpassCount; ++j)
        {
            allpassData[side][j] = allpasses[side][j].data.get();
            allpassPos[side][j] = allpassIndex[side][j];
            allpassLen[side][j] = allpassLength[side][j];
        }
    }
    for (int i = 0; i < reverbCombCount; ++i)
        feedback[i] = combFeedback[i];
    // Two vectors of four lanes cover the combs, which ties this code to a comb count of eight.
    const fxdsp::Lanes feedbackLanes[2] = { { feedback[0], feedback[1], feedback[2], feedback[3] },
                                            { feedback[4], feedback[5], feedback[6], feedback[7] } };
    fxdsp::Lanes dampLanes[2][2];
    for (int side = 0; side < 2; ++side)
        for (int half = 0; half < 2; ++half)
            for (int i = 0; i < 4; ++i)
                dampLanes[side][half][i] = damp[side][half * 4 + i];
    const float allpassGain = voiceAllpassGain;
    // Dividing by the number of combs turns their sum into an average, so the level does not
    // depend on how many there are.
    const float combScale = voiceCombGain / static_cast<float>(reverbCombCount);
    const float earlyLevel = voiceEarlyLevel;
    const float dampingOffset = voiceDampingOffset;
    const int taps = earlyCount;
    // Keeps taps two samples short of the full line; the lower limit of 1 used with it is the
    // sample just written, as taps count from one past the write position.
    const float tapLimit = static_cast<float>(preLength - 2);
    float tapLeft[reverbMaxEarlyTaps], tapRight[reverbMaxEarlyTaps];
    fxdsp::FixedRead tapRead[reverbMaxEarlyTaps];
    for (int k = 0; k < taps; ++k)
    {
        tapLeft[k] = earlyLeft[k];
        tapRight[k] = earlyRight[k];
        // These fixed reads serve the chunked path. While the pre-delay glides, the tap distances
        // are worked out again for each sample.
        tapRead[k] = fxdsp::FixedRead::of(std::clamp(preDelay + earlyTime[k], 1.0f, tapLimit));
    }
    const fxdsp::FixedRead preDelayRead = fxdsp::FixedRead::of(preDelay);
    const bool lowCutOn = cuts.lowOn, highCutOn = cuts.highOn;
    const float lowK = cuts.lowK, highK = cuts.highK;
    const float lowKeep = 1.0f - lowK, highKeep = 1.0f - highK;
    float lowL = lowState[0], lowR = lowState[1], highL = highState[0], highR = highState[1];
    float followL = follower[0], followR = follower[1];
    int w = preDelayWrite;

    // The block runs in chunks. Each chunk first writes its input to the pre-delay line and
    // reads the pre-delay and early reflections for all of its samples at once; a chunk is
    // never longer than the shortest distance between those reads and the write, so no read
    // can see a sample written later in the same chunk. The tank then runs in stretches in
    // which no comb or allpass line wraps, so its inner loop needs no per-line index checks.
    // The wet signal's cut filters, output gain and width, one sample.
    auto shapeWet = [&](float& wetL, float& wetR)
    {
        // Each filter as a weighted sum, so a sample waits on one multiply and one add of the
        // sample before instead of a subtraction as well.
        if (lowCutOn)
        {
            lowL = lowL * lowKeep + wetL * lowK;
            wetL -= lowL;
            lowR = lowR * lowKeep + wetR * lowK;
            wetR -= lowR;
        }
        if (highCutOn)
        {
            wetL = highL * highKeep + wetL * highK;
            wetR = highR * highKeep + wetR * highK;
        }
        highL = wetL;
        highR = wetR;
        // From here on the arithmetic mirrors shapeWetRun. The two must be changed together, or
        // the sound would shift when the stage settles and run switches paths.
        wetL = fxdsp::flush(wetL * outputGain);
        wetR = fxdsp::flush(wetR * outputGain);
        float mid = (wetL + wetR) * 0.5f;
        float side = width * (wetL - wetR) * 0.5f;
        wetL = mid + side;
        wetR = mid - side;
    };

    // The kernels are picked once per call through pointers, so both variants must keep the same
    // signature and the same meaning of their arguments.
    const bool wide = reverbtank::wideLanesPresent();
    const auto runAllpass = wide ? &reverbtank::wide::runAllpass : &reverbtank::runAllpass;
    const auto runCombs = wide ? &reverbtank::wide::runCombs : &reverbtank::runCombPair;

    // Sizes ten scratch buffers on the stack, 10 KiB in all, so raising it costs stack space on
    // the calling thread.
    constexpr int chunkLength = 256;
    alignas(16) float preOut[chunkLength];
    alignas(16) float earlyOutL[chunkLength];
    alignas(16) float earlyOutR[chunkLength];
    alignas(16) float monoRight[chunkLength];
    float longestEarly = 0.0f;
    for (int k = 0; k < taps; ++k)
        longestEarly = std::max(longestEarly, earlyTime[k]);
    // A gliding pre-delay stays between its current value and its target, so the larger of the two
    // bounds the reads of the whole block.
    const float furthestRead = std::min(std::max(preDelay, preDelayTarget) + longestEarly, static_cast<float>(preLength));
    // Writing ahead overwrites the oldest cells, which the chunk's first samples may still need.
    // With a line of 1000 samples and a furthest read of 900.5, chunks are held to 1000 - 901 - 3
    // = 96. The minimum of 1 keeps the outer loop moving.
    const int chunkCap = std::clamp(preLength - static_cast<int>(std::ceil(furthestRead)) - 3, 1, chunkLength);
    float* combAt[2][reverbCombCount];
    alignas(16) float dampingRun[chunkLength];
    alignas(16) float earlyGainRun[chunkLength];
    alignas(16) float diffusedRun[2][chunkLength];
    alignas(16) float combSums[2][chunkLength];
    for (int chunkStart = 0; chunkStart < numSamples;)
    {
        const int count = std::min(chunkCap, numSamples - chunkStart);
        const int chunkEnd = chunkStart + count;
        // The write loop below moves w on, while the reads must count from where the chunk began.
        const int chunkWrite = w;
        // The pre-delay takes the same clean range as every other line, so a non-finite or wild
        // input cannot poison the early reflections' filter states or ring in the tank for seconds.
        const float* const inRight = right != nullptr ? right : left;
        for (int n = chunkStart; n < chunkEnd;)
        {
            const int run = std::min(chunkEnd - n, preLength - w);
            float* const cells = preLine + w;
            // In mono inRight is left itself, so the average gives back the same sample. Writing
            // before reading also lets a pre-delay of 0 return the current input.
            for (int k = 0; k < run; ++k)
                cells[k] = fxdsp::cleanSample((left[n + k] + inRight[n + k]) * 0.5f);
            n += run;
            w += run;
            if (w >= preLength)
                w = 0;
        }
        std::fill(earlyOutL, earlyOutL + count, 0.0f);
        std::fill(earlyOutR, earlyOutR + count, 0.0f);
        if (chunked)
        {
            fxdsp::forFixedRead(preLine, preLength, wrapped(chunkWrite - preDelayRead.whole, preLength), preDelayRead, count,
                         [&](int n, float value) { preOut[n] = value; });
            // Taps count from one past the write position, the pre-delay from the write position
            // itself. The gliding path matches this by advancing wn between its two kinds of read.
            const int tapBase = chunkWrite + 1 >= preLength ? 0 : chunkWrite + 1;
            for (int k = 0; k < taps; ++k)
            {
                const float gainL = tapLeft[k], gainR = tapRight[k];
                fxdsp::forFixedRead(preLine, preLength, wrapped(tapBase - tapRead[k].whole, preLength), tapRead[k], count,
                             [&](int n, float value)
                             {
                                 earlyOutL[n] += gainL * value;
                                 earlyOutR[n] += gainR * value;
                             });
            }
        }
        else
        {
            int wn = chunkWrite;
            for (int n = 0; n < count; ++n)
            {
                preDelay += (preDelayTarget - preDelay) * c12;
                preOut[n] = fxdsp::readLine(preLine, preLength, wn, preDelay);
                if (++wn >= preLength)
                    wn = 0;
                float erL = 0.0f, erR = 0.0f;
                for (int k = 0; k < taps; ++k)
                {
                    float value = fxdsp::readLine(preLine, preLength, wn, std::clamp(preDelay + earlyTime[k], 1.0f, tapLimit));
                    erL += tapLeft[k] * value;
                    erR += tapRight[k] * value;
                }
                earlyOutL[n] = erL;
                earlyOutR[n] = erR;
            }
        }

        for (int k = 0; k < count; ++k)
        {
            if (!settled)
            {
                early += (earlyTarget - early) * c12;
                damping += (dampingTarget - damping) * c12;
            }
            // The type's offset can push the setting out of range: damping 0.95 with an offset of
            // 0.15 is held to 1.
            dampingRun[k] = std::clamp(damping + dampingOffset, 0.0f, 1.0f);
            earlyGainRun[k] = early * earlyLevel;
        }
        // Each line is walked in runs that end where it wraps, so no run touches a cell
        // twice: a stage can take a run at once instead of sample by sample. The allpasses,
        // one line each, split only at their own wraps.
        for (int side = 0; side < 2; ++side)
        {
            // Both sides start from the same mono signal; their different line lengths make the
            // stereo. The allpasses then work on this copy in place, each one taking the output of
            // the one before.
            std::copy(preOut, preOut + count, diffusedRun[side]);
            for (int j = 0; j < reverbAllpassCount; ++j)
            {
                int& position = allpassPos[side][j];
                const int lineLength = allpassLen[side][j];
                for (int n = 0; n < count;)
                {
                    const int run = std::min(count - n, lineLength - position);
                    runAllpass(allpassData[side][j] + position, diffusedRun[side] + n, run, allpassGain);
                    n += run;
                    position += run;
                    if (position >= lineLength)
                        position = 0;
                }
            }
        }
        // The combs of both sides run together, in stretches that end wherever a line of
        // either side wraps.
        for (int n = 0; n < count;)
        {
            int run = count - n;
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < reverbCombCount; ++i)
                {
                    run = std::min(run, combLen[side][i] - combPos[side][i]);
                    combAt[side][i] = combData[side][i] + combPos[side][i];
                }
            const float* const combIn[2] = { diffusedRun[0] + n, diffusedRun[1] + n };
            float* const combOut[2] = { combSums[0] + n, combSums[1] + n };
            // dampLanes carries the damping filter states from one stretch to the next and is
            // stored back after the last chunk.
            runCombs(combAt, combIn, dampingRun + n, run, feedbackLanes, dampLanes, combOut);
            n += run;
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < reverbCombCount; ++i)
                {
                    combPos[side][i] += run;
                    if (combPos[side][i] >= combLen[side][i])
                        combPos[side][i] = 0;
                }
        }
        // The tank's output replaces the early reflections it includes.
        for (int k = 0; k < count; ++k)
        {
            earlyOutL[k] = combSums[0][k] * combScale + earlyGainRun[k] * earlyOutL[k];
            earlyOutR[k] = combSums[1][k] * combScale + earlyGainRun[k] * earlyOutR[k];
        }

        // The output filters and the dry/wet blend run over the chunk in loops of their own.
        // At rest the gains hold still, so only the filters and the level followers, which
        // depend on the sample before, stay sample by sample; the blend runs in vector lanes.
        if (chunked)
        {
            float* const wetLeft = earlyOutL;
            float* const wetRight = earlyOutR;
            // Filters and level followers in one loop, so that their recursions overlap; the
            // loop leaves the finished wet signal for the blend.
            WetShape shape { lowCutOn, highCutOn, lowK, lowKeep, highK, highKeep, outputGain, width, wetGain };
            StereoState states { { lowL, lowR }, { highL, highR }, { followL, followR } };
            shapeWetRun(shape, states, wetLeft, wetRight, count);
            lowL = states.low[0];
            lowR = states.low[1];
            highL = states.high[0];
            highR = states.high[1];
            followL = states.follow[0];
            followR = states.follow[1];
            float* const dryLeft = left + chunkStart;
            const float* const dryRight = right != nullptr ? right + chunkStart : dryLeft;
            // In mono the right output goes to a scratch buffer that is thrown away, which spares
            // the blend loop a test for every sample.
            float* const outRight = right != nullptr ? right + chunkStart : monoRight;
            for (int n = 0; n < count; ++n)
            {
                float outL = fxdsp::cleanSample(dryLeft[n] * dryGain + wetLeft[n] * wetGain);
                outRight[n] = fxdsp::cleanSample(dryRight[n] * dryGain + wetRight[n] * wetGain);
                dryLeft[n] = outL;
            }
            chunkStart = chunkEnd;
            // The chunk is finished here; falling through would shape and blend it a second time.
            continue;
        }
        for (int n = chunkStart; n < chunkEnd; ++n)
        {
            if (!settled)
            {
                mixCurrent += (mixTarget - mixCurrent) * c12;
                width += (widthTarget - width) * c12;
                outputGain += (outputTarget - outputGain) * c12;
                onOff += (onOffAmountTarget - onOff) * c5;
                // Both gains come from one angle at every step, so the blend stays equal-power
                // throughout a fade.
                angle = std::clamp(mixCurrent, 0.0f, 1.0f) * onOff * fxdsp::halfPi;
                dryGain = std::cos(angle);
                wetGain = std::sin(angle);
            }
            // Both dry samples are read before the output overwrites them.
            float xL = left[n];
            float xR = right != nullptr ? right[n] : xL;
            float wetL = earlyOutL[n - chunkStart];
            float wetR = earlyOutR[n - chunkStart];
            shapeWet(wetL, wetR);

            left[n] = fxdsp::cleanSample(xL * dryGain + wetL * wetGain);
            if (right != nullptr)
                right[n] = fxdsp::cleanSample(xR * dryGain + wetR * wetGain);
            // Followers measure the wet signal as it is heard, after the wet gain, so they fall
            // away with the fade and let shouldRun end even while the tank still rings.
            followL = std::max(followL * 0.995f, std::abs(wetL) * wetGain);
            followR = std::max(followR * 0.995f, std::abs(wetR) * wetGain);
        }
        chunkStart = chunkEnd;
    }

    for (int side = 0; side < 2; ++side)
    {
        for (int i = 0; i < reverbCombCount; ++i)
        {
            combIndex[side][i] = combPos[side][i];
            // Undoes the lane layout: comb 6 sits in vector 1, lane 2.
            combDamp[side][i] = dampLanes[side][i / 4][i % 4];
        }
        for (int j = 0; j < reverbAllpassCount; ++j)
            allpassIndex[side][j] = allpassPos[side][j];
    }
    preDelayWrite = w;
    // Marks the lines as written, so that the next reset really clears them and rest keeps
    // counting down.
    holdsSignal = true;
    preDelayCurrent = preDelay;
    smoothedMix = mixCurrent;
    smoothedWidth = width;
    smoothedOutput = outputGain;
    smoothedEarly = early;
    smoothedDamping = damping;
    onOffAmount = onOff;
    // These states feed the next call, so a bad value kept here would outlast the block that
    // caused it. The followers go through this before they are published below.
    fxdsp::keepFiniteStates(lowState, { lowL, lowR });
    fxdsp::keepFiniteStates(highState, { highL, highR });
    fxdsp::keepFiniteStates(follower, { followL, followR });
    // The meters get 0 to 1, while the follower itself may go higher and decays from its true
    // peak.
    readings.tailLeft.store(std::clamp(follower[0], 0.0f, 1.0f), std::memory_order_relaxed);
    readings.tailRight.store(std::clamp(follower[1], 0.0f, 1.0f), std::memory_order_relaxed);
    readings.effectivePreDelayMs.store(static_cast<float>(preDelayMs()), std::memory_order_relaxed);
}
