/*
 * Measures how many seconds of audio two effect chains render per second of processing. One
 * ChainSettings feeds both: switchEverythingOn hands it to MixFx through setters, while
 * ReferenceChain turns it into JUCE objects in its constructor. A Timed around each chain makes
 * the signal with fillSignal, processes it in place in the one shared buffer and keeps the best
 * and worst pass. Both signals start from the same seed and advance by the same number of blocks,
 * so the chains get identical input. Gain reduction is read after the timed passes, so that it
 * costs them nothing.
 */
#include "fx/fx-presets.h"
#include "fx/fx-sync.h"
#include "fx/mix-fx.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

// One fully switched-on insert chain (all five stages, stereo, 44.1 kHz, 512-sample blocks)
// on a drum-like test signal loud enough to make the compressor and the limiter work, timed
// against the audio it renders, and beside it a chain of JUCE's own stages set as close to it
// as they go: IIR bands of the same equaliser, JUCE's compressor, a feedback delay line, JUCE's
// reverb and a 4x-oversampled JUCE limiter. They take turns, so that the ratio between the two
// holds even when other work slows the machine down; both sides' settings are printed.
namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double secondsPerPass = 30.0;
constexpr int passes = 5;

// The caller keeps seed and position between calls, so the noise, the sine and the spacing of the
// hits run on across block borders. The buffer must have two channels.
void fillSignal(juce::AudioBuffer<float>& buffer, uint32_t& seed, int64_t& position)
{
    for (int n = 0; n < buffer.getNumSamples(); ++n, ++position)
    {
        // The unsigned product wraps at 32 bits, which is what the generator relies on. The top 24
        // bits fit a float exactly and become noise from -0.15 up to just under 0.15.
        seed = seed * 1664525u + 1013904223u;
        float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.3f;
        // Kept in double: after about 150 s a float could only step by some 15 microseconds, most
        // of a 22.7 microsecond sample, and the sine would turn rough.
        double t = static_cast<double>(position) / sampleRate;
        float tone = 0.6f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 110.0 * t));
        // Hits well above the compressor's threshold and, with its make-up, the limiter's ceiling.
        float hit = (position % 22050) < 2000 ? 1.4f : 0.3f;
        // Within a hit the peak can reach (0.6 + 0.15) * 1.4 = 1.05, between hits 0.75 * 0.3 =
        // 0.225. The noise has opposite signs left and right, so the two channels differ and the
        // stages get real stereo input.
        buffer.setSample(0, n, (tone + noise) * hit);
        buffer.setSample(1, n, (tone - noise) * hit);
    }
}

// The settings both chains play.
struct ChainSettings
{
    ParametricEqState eq = eqPresetFromName("vocal");
    float compThresholdDb = -12.0f, compRatio = 3.0f, compAttackMs = 5.0f, compReleaseMs = 120.0f, compKneeDb = 3.0f,
          compMakeupDb = 4.0f;
    DelaySettings delay = delayPresetFromName("ping pong");
    ReverbSettings reverb = reverbPresetFromName("large hall");
    LimiterSettings limiter = limiterPresetFromName("master loud");
    double bpm = 140.0;
};

void switchEverythingOn(MixFx& fx, const ChainSettings& settings)
{
    fx.setEq(settings.eq);
    fx.setCompressor(false, settings.compThresholdDb, settings.compRatio, settings.compAttackMs, settings.compReleaseMs,
                     settings.compKneeDb, settings.compMakeupDb, 1.0f);
    fx.setDelay(settings.delay);
    fx.setReverb(settings.reverb);
    fx.setLimiter(settings.limiter);
    // The same bpm from which the reference chain works out its synced delay time.
    fx.setTempo(Tempo(settings.bpm));
}

// JUCE takes the gain of shelves and peaks as a linear factor, so decibels are converted first: +6
// dB becomes about 2.0. The pass filters and the notch have no gain, and a type without a case of
// its own becomes a peak.
juce::dsp::IIR::Coefficients<float>::Ptr bandCoefficients(const EqBand& band)
{
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const float gain = juce::Decibels::decibelsToGain(band.gain);
    switch (band.type)
    {
        case eqtype::lowShelf: return Coefficients::makeLowShelf(sampleRate, band.freq, band.q, gain);
        case eqtype::highShelf: return Coefficients::makeHighShelf(sampleRate, band.freq, band.q, gain);
        case eqtype::lowPass: return Coefficients::makeLowPass(sampleRate, band.freq, band.q);
        case eqtype::highPass: return Coefficients::makeHighPass(sampleRate, band.freq, band.q);
        case eqtype::notch: return Coefficients::makeNotch(sampleRate, band.freq, band.q);
        default: return Coefficients::makePeakFilter(sampleRate, band.freq, band.q, gain);
    }
}

// Prepared for two channels and blocks of at most blockSize samples; the oversampler and the
// limiter are sized for that, so a larger blockSize has to reach both this chain and the buffer in
// main.
struct ReferenceChain
{
    using StereoFilter = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>, juce::dsp::IIR::Coefficients<float>>;
    std::vector<std::unique_ptr<StereoFilter>> bands;
    juce::dsp::Compressor<float> compressor;
    float makeupGain = 1.0f;
    // Holds two seconds, 88200 samples, which is the limit the constructor keeps delaySamples
    // under.
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine { 2 * (int) sampleRate };
    float delaySamples = 0.0f, delayFeedback = 0.0f, delayMix = 0.0f;
    juce::Reverb reverb;
    // Two channels, then the exponent of the oversampling: 2 means 2^2 = 4 times the rate. The
    // limiter's prepare call has to use the same factor.
    juce::dsp::Oversampling<float> oversampling { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true };
    juce::dsp::Limiter<float> limiter;
    float limiterInputGain = 1.0f;

    explicit ReferenceChain(const ChainSettings& settings)
    {
        const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32>(blockSize), 2 };
        for (int b = 0; b < settings.eq.numBands; ++b)
        {
            const auto& band = settings.eq.bands[b];
            // A bypassed band gets no filter at all, so it adds no processing time.
            if (band.bypass)
                continue;
            auto filter = std::make_unique<StereoFilter>(bandCoefficients(band));
            filter->prepare(spec);
            bands.push_back(std::move(filter));
        }
        compressor.prepare(spec);
        compressor.setThreshold(settings.compThresholdDb);
        compressor.setRatio(settings.compRatio);
        compressor.setAttack(settings.compAttackMs);
        compressor.setRelease(settings.compReleaseMs);
        // JUCE's compressor has no make-up gain of its own, so process applies this factor
        // straight after it.
        makeupGain = juce::Decibels::decibelsToGain(settings.compMakeupDb);

        delayLine.prepare(spec);
        // A synced time is the length of a beat times the division's beats: at 140 BPM one beat is
        // 428.57 ms, which gives 18900 samples.
        const double delayMs = settings.delay.sync ? 60000.0 / settings.bpm * delayDivisionBeats(settings.delay.division)
                                                   : settings.delay.timeMs;
        // Stays one sample below the delay line's capacity, so a long time at a slow tempo is
        // shortened to 88199 samples instead of reading past what the line holds.
        delaySamples = (float) std::min(delayMs * 0.001 * sampleRate, 2.0 * sampleRate - 1.0);
        delayFeedback = settings.delay.feedback;
        delayMix = settings.delay.mix;

        reverb.setSampleRate(sampleRate);
        juce::Reverb::Parameters parameters;
        parameters.roomSize = settings.reverb.size;
        parameters.damping = settings.reverb.damping;
        // One mix value becomes two levels: a mix of 0.25 gives wet 0.25 and dry 0.75.
        parameters.wetLevel = settings.reverb.mix;
        parameters.dryLevel = 1.0f - settings.reverb.mix;
        parameters.width = settings.reverb.width;
        reverb.setParameters(parameters);

        limiterInputGain = juce::Decibels::decibelsToGain(settings.limiter.inputDb);
        oversampling.initProcessing(blockSize);
        // The limiter runs on the upsampled block, so it is told four times the rate and four
        // times the samples; at the plain rate its release would pass four times too fast.
        limiter.prepare({ sampleRate * 4.0, static_cast<juce::uint32>(blockSize * 4), 2 });
        limiter.setThreshold(settings.limiter.ceilingDb);
        limiter.setRelease(settings.limiter.releaseMs);
    }

    void process(juce::AudioBuffer<float>& buffer)
    {
        // The block only points at the buffer's samples. Gains and echoes written through the
        // buffer are therefore seen by the stages that use the block, as long as the buffer is not
        // resized in between.
        juce::dsp::AudioBlock<float> block(buffer);
        const juce::dsp::ProcessContextReplacing<float> context(block);
        for (auto& band : bands)
            band->process(context);
        compressor.process(context);
        buffer.applyGain(makeupGain);
        // Ping-pong: each side's echo feeds the other's line.
        for (int n = 0; n < buffer.getNumSamples(); ++n)
        {
            const float left = buffer.getSample(0, n), right = buffer.getSample(1, n);
            // Both echoes are read before either line is written, because each line's new input
            // needs the other side's echo.
            const float echoLeft = delayLine.popSample(0, delaySamples), echoRight = delayLine.popSample(1, delaySamples);
            delayLine.pushSample(0, left + delayFeedback * echoRight);
            delayLine.pushSample(1, right + delayFeedback * echoLeft);
            buffer.setSample(0, n, left + delayMix * echoLeft);
            buffer.setSample(1, n, right + delayMix * echoRight);
        }
        reverb.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), buffer.getNumSamples());
        buffer.applyGain(limiterInputGain);
        // The upsampled block lies in the oversampler's own memory. The limiter changes it there,
        // and processSamplesDown filters it back into the buffer.
        auto upsampled = oversampling.processSamplesUp(block);
        limiter.process(juce::dsp::ProcessContextReplacing<float>(upsampled));
        oversampling.processSamplesDown(block);
    }
};

// Needs the reference chain only for the delay length it worked out in samples; the other figures
// come straight from the settings.
void printSettings(const ChainSettings& settings, const ReferenceChain& reference)
{
    std::printf("settings of both chains:\n  EQ \"vocal\", %d bands:", settings.eq.numBands);
    for (int b = 0; b < settings.eq.numBands; ++b)
        std::printf(" [type %d %.0f Hz %+.1f dB Q %.2f]", settings.eq.bands[b].type, settings.eq.bands[b].freq,
                    settings.eq.bands[b].gain, settings.eq.bands[b].q);
    std::printf("\n  compressor: threshold %.1f dB, ratio %.1f:1, attack %.0f ms, release %.0f ms, make-up %.1f dB "
                "(MixFx also a %.0f dB knee; JUCE's has none)\n",
                settings.compThresholdDb, settings.compRatio, settings.compAttackMs, settings.compReleaseMs,
                settings.compMakeupDb, settings.compKneeDb);
    std::printf("  delay \"ping pong\": %s %.0f ms, feedback %.2f, mix %.2f (JUCE: %.0f samples, cross-fed lines)\n",
                settings.delay.sync ? "synced, " : "", settings.delay.timeMs, settings.delay.feedback, settings.delay.mix,
                reference.delaySamples);
    std::printf("  reverb \"large hall\": size %.2f, damping %.2f, mix %.2f, decay %.1f s, pre-delay %.0f ms "
                "(JUCE's reverb takes size, damping, mix and width only)\n",
                settings.reverb.size, settings.reverb.damping, settings.reverb.mix, settings.reverb.decaySec,
                settings.reverb.preDelayMs);
    std::printf("  limiter \"master loud\": input %+.1f dB, ceiling %.1f dB, release %.0f ms, lookahead %.1f ms, true peak %s "
                "(JUCE: threshold %.1f dB, release %.0f ms, 4x oversampled)\n",
                settings.limiter.inputDb, settings.limiter.ceilingDb, settings.limiter.releaseMs,
                settings.limiter.lookaheadMs, settings.limiter.truePeak ? "on" : "off", settings.limiter.ceilingDb,
                settings.limiter.releaseMs);
}

/** One processor with its own test signal: it warms up once, then times one pass at a time. */
template <typename Processor>
struct Timed
{
    // Not owned: the processor has to outlive this object.
    Processor& processor;
    uint32_t seed = 1;
    int64_t position = 0;
    // Real-time factors, so larger is faster. The starting values lie beyond any real result, so
    // the first pass replaces both.
    double fastest = 0.0, slowest = 1e30;

    void warmUp(juce::AudioBuffer<float>& buffer)
    {
        // 200 blocks are about 2.3 s, longer than the reference's delay line, so echoes are
        // already sounding when timing starts.
        for (int block = 0; block < 200; ++block)
        {
            fillSignal(buffer, seed, position);
            processor.process(buffer);
        }
    }

    void timePass(juce::AudioBuffer<float>& buffer, int blocks, float& checksum)
    {
        double processSeconds = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            fillSignal(buffer, seed, position);
            // The clock runs around process alone; making the signal and reading the checksum stay
            // outside.
            auto start = std::chrono::steady_clock::now();
            processor.process(buffer);
            processSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // Uses a sample of each output block, and main prints the sum, so the processing
            // cannot be dropped as work without a result.
            checksum += buffer.getSample(0, 0);
        }
        // Counts the blocks really rendered, not secondsPerPass. A pass that takes 0.1 s of
        // processing scores about 300.
        double audioSeconds = static_cast<double>(blocks) * blockSize / sampleRate;
        fastest = std::max(fastest, audioSeconds / processSeconds);
        slowest = std::min(slowest, audioSeconds / processSeconds);
    }
};
} // namespace

int main()
{
    const ChainSettings settings;
    MixFx fx;
    fx.prepare(blockSize, sampleRate);
    switchEverythingOn(fx, settings);
    ReferenceChain reference(settings);

    juce::AudioBuffer<float> buffer(2, blockSize);
    // Rounded down to whole blocks: 1323000 / 512 gives 2583 blocks, or 29.99 s.
    int blocks = static_cast<int>(secondsPerPass * sampleRate / blockSize);
    float checksum = 0.0f;
    // The two chains take turns pass by pass, so that a machine busy with other work slows
    // both alike and their ratio stays meaningful.
    Timed<MixFx> ours { fx };
    Timed<ReferenceChain> theirs { reference };
    ours.warmUp(buffer);
    theirs.warmUp(buffer);
    for (int pass = 0; pass < passes; ++pass)
    {
        ours.timePass(buffer, blocks, checksum);
        theirs.timePass(buffer, blocks, checksum);
    }
    double ourBest = ours.fastest, ourWorst = ours.slowest;
    double referenceBest = theirs.fastest, referenceWorst = theirs.slowest;

    std::printf("MixFx full chain (EQ, compressor, delay, reverb, limiter; stereo, 44.1 kHz, %d-sample blocks), %d passes of %.0f s\n",
                blockSize, passes, secondsPerPass);
    std::printf("  MixFx:                      best %.0fx real time, worst %.0fx (target 300x)\n", ourBest, ourWorst);
    std::printf("  JUCE's five stages:         best %.0fx real time, worst %.0fx\n", referenceBest, referenceWorst);
    // Best pass against best pass; above 1 MixFx is the faster one, so 600x against 400x prints
    // 1.50.
    std::printf("  MixFx / JUCE chain: %.2f\n", ourBest / referenceBest);
    // Two more seconds of the signal, to show how hard the compressor and the limiter work on it.
    float mostCompression = 0.0f, mostLimiting = 0.0f;
    // 172 blocks, long enough to take in about four hits, which come every half second.
    for (int block = 0; block < (int) (2.0 * sampleRate / blockSize); ++block)
    {
        // Carries on from where the timed passes left the signal, so the sine has no jump that
        // could add a peak of its own.
        fillSignal(buffer, ours.seed, ours.position);
        fx.process(buffer);
        // The reading is taken once per block, and its absolute value makes the maximum
        // independent of the sign used for reduction.
        mostCompression = std::max(mostCompression, std::abs(fx.compGainReductionDb.load()));
        mostLimiting = std::max(mostLimiting, std::abs(fx.limiterGainReductionDb.load()));
    }
    std::printf("  MixFx on the hits: compressor up to %.2f dB of gain reduction, limiter up to %.2f dB; checksum %.4f\n",
                static_cast<double>(mostCompression), static_cast<double>(mostLimiting), static_cast<double>(checksum));
    printSettings(settings, reference);
    return 0;
}
