/*
 * Checks the equaliser as a formula, as a stage on its own and as part of the chain. The magnitude
 * response is first pinned to known numbers and then serves as the yardstick for sine levels
 * measured through the chain. The stage is held against PlainCascade, which filters one sample at
 * a time with the same bands. Both keep filter memory between calls, so they must receive the same
 * samples in the same order from the start. The last two tests add silent blocks, which the stage
 * may leave unfiltered.
 */
#include "fx/eq-design.h"
#include "fx/mix-fx.h"
#include "fx-test-signals.h"
#include "stage-paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

using namespace fxtest;

TEST(EqMagnitudeResponse, BellOfSixDecibelsReadsItsGainAtTheCentre)
{
    // The band's fields are type, frequency, gain, Q, slope and bypass. 6 dB is a factor of
    // 10^(6/20), about 1.9953.
    EqBand bell { eqtype::bell, 1000.0f, 6.0f, 1.0f, 0, false };
    EXPECT_NEAR(eqMagnitudeResponse(&bell, 1, 1000.0f, 44100.0), 1.9953f, 1e-3f);
}

TEST(EqMagnitudeResponse, SteeperSlopesMultiplyIdenticalSections)
{
    EqBand one { eqtype::highPass, 80.0f, 0.0f, 0.707f, 0, false };
    EqBand four = one;
    // Slope 2 stands for four equal sections in a row, hence the fourth power of the single
    // response.
    four.slope = 2;
    float single = eqMagnitudeResponse(&one, 1, 20.0f, rate);
    EXPECT_NEAR(eqMagnitudeResponse(&four, 1, 20.0f, rate), std::pow(single, 4.0f), 1e-6f);
}

TEST(EqMagnitudeResponse, FrequenciesAboveTheLimitAreReadAtFortyNinePercentOfTheRate)
{
    EqBand shelf { eqtype::highShelf, 8000.0f, 9.0f, 0.7f, 0, false };
    // 21609 Hz is 0.49 times 44100. 30000 Hz lies above half the rate, where a digital filter has
    // no response of its own to read.
    EXPECT_FLOAT_EQ(eqMagnitudeResponse(&shelf, 1, 30000.0f, rate), eqMagnitudeResponse(&shelf, 1, 21609.0f, rate));
}

TEST(EqMagnitudeResponse, NoBandsOrNoRateGiveUnity)
{
    EqBand bell { eqtype::bell, 1000.0f, 6.0f, 1.0f, 0, false };
    // A null band pointer must be tolerated even when the count says 1.
    EXPECT_EQ(eqMagnitudeResponse(nullptr, 1, 1000.0f, rate), 1.0f);
    EXPECT_EQ(eqMagnitudeResponse(&bell, 0, 1000.0f, rate), 1.0f);
    EXPECT_EQ(eqMagnitudeResponse(&bell, 1, 1000.0f, 0.0), 1.0f);
    bell.bypass = true;
    EXPECT_EQ(eqMagnitudeResponse(&bell, 1, 1000.0f, rate), 1.0f);
}

TEST(SanitiseEqParams, ClampsBandsInUseAndForcesSlopeOfNonPassTypes)
{
    ParametricEqState state;
    // The count is cut to 8 bands. A bell has no slope, so its 2 becomes 0, while the low-pass
    // keeps it; a bypassed band is clamped like the others.
    state.numBands = 12;
    state.bands[0] = { eqtype::bell, 5.0f, 40.0f, 50.0f, 2, false };
    state.bands[1] = { eqtype::lowPass, 30000.0f, -30.0f, 0.01f, 2, true };
    sanitiseEqParams(state);
    EXPECT_EQ(state.numBands, 8);
    EXPECT_EQ(state.bands[0].freq, 20.0f);
    EXPECT_EQ(state.bands[0].gain, 24.0f);
    EXPECT_EQ(state.bands[0].q, 20.0f);
    EXPECT_EQ(state.bands[0].slope, 0);
    EXPECT_EQ(state.bands[1].freq, 20000.0f);
    EXPECT_EQ(state.bands[1].slope, 2);
    EXPECT_TRUE(state.bands[1].bypass);
}

TEST(MixFxEqualiser, NewChainColoursWithItsDefaultBands)
{
    MixFx fx;
    // The equaliser is not set here at all, so the chain keeps the bands it was constructed with.
    switchOffAllButEq(fx);
    fx.prepare(block, rate);

    ParametricEqState active = fx.activeEq();
    float expected60 = db(eqMagnitudeResponse(active.bands, active.numBands, 60.0f, rate));
    float expected10k = db(eqMagnitudeResponse(active.bands, active.numBands, 10000.0f, rate));
    // These two figures pin the default bands themselves. The sine checks after them only show
    // that the sound agrees with the curve, whatever the bands are.
    EXPECT_NEAR(expected60, 0.8f, 0.1f);
    EXPECT_NEAR(expected10k, 1.12f, 0.1f);
    EXPECT_NEAR(sineGainDb(fx, 60.0), expected60, 0.05f);
    EXPECT_NEAR(sineGainDb(fx, 10000.0), expected10k, 0.05f);
}

TEST(MixFxEqualiser, BandsHandedOverTakeEffectAndMatchTheGraph)
{
    struct Case
    {
        EqBand band;
        double probeHz;
    };
    // The notch is probed beside its centre, because at 1000 Hz its gain is zero and the decibel
    // value would only show the floor. The passes are probed an octave into their slopes, where
    // the number of sections makes a clear difference.
    const Case cases[] = {
        { { eqtype::bell, 1000.0f, 6.0f, 1.0f, 0, false }, 1000.0 },
        { { eqtype::lowShelf, 200.0f, -9.0f, 0.7f, 0, false }, 60.0 },
        { { eqtype::highPass, 200.0f, 0.0f, 0.707f, 1, false }, 100.0 },
        { { eqtype::lowPass, 2000.0f, 0.0f, 0.707f, 2, false }, 4000.0 },
        { { eqtype::notch, 1000.0f, 0.0f, 2.0f, 0, false }, 1100.0 },
    };
    for (const auto& c : cases)
    {
        MixFx fx;
        prepareQuiet(fx);
        // prepareQuiet leaves the equaliser with no bands, so this one band alone shapes the sine.
        fx.setEqBands(&c.band, 1);
        float expected = db(eqMagnitudeResponse(&c.band, 1, static_cast<float>(c.probeHz), rate));
        EXPECT_NEAR(sineGainDb(fx, c.probeHz), expected, 0.1f) << "type " << c.band.type;
    }
}

TEST(MixFxEqualiser, SwitchingOffGlidesToTheDrySignal)
{
    MixFx fx;
    prepareQuiet(fx);
    EqBand cut { eqtype::bell, 1000.0f, -24.0f, 1.0f, 0, false };
    fx.setEqBands(&cut, 1);
    // Only the half second of running matters here, not the returned level: it brings the cut to
    // full depth, about 0.063 of the input. 22050 samples are 500 whole periods, so the next sine
    // carries on in phase.
    sineGainDb(fx, 1000.0);

    ParametricEqState off;
    off.bypass = true;
    off.numBands = 1;
    off.bands[0] = cut;
    fx.setEq(off);
    std::vector<float> out;
    run(fx, 4410, sine(1000.0, 0.5f), [&](int, float l, float) { out.push_back(l); });
    float firstPeak = 0.0f, lastPeak = 0.0f;
    // 44 samples are about one period of 1000 Hz. With the cut gone at once, this peak would
    // already be near 0.5.
    for (int n = 0; n < 44; ++n)
        firstPeak = std::max(firstPeak, std::abs(out[static_cast<size_t>(n)]));
    // The last 10 ms hold ten periods, so the peak is found wherever the blend has ended up.
    for (size_t n = out.size() - 441; n < out.size(); ++n)
        lastPeak = std::max(lastPeak, std::abs(out[n]));
    EXPECT_LT(firstPeak, 0.2f) << "the cut fades out rather than vanishing at once";
    EXPECT_NEAR(lastPeak, 0.5f, 0.01f);
}

TEST(MixFxEqualiser, InactiveBandSendsTheBlendToRest)
{
    MixFx fx;
    prepareQuiet(fx);
    // A gain of 0.04 dB is too small for the band to count as active.
    EqBand faint { eqtype::bell, 1000.0f, 0.04f, 1.0f, 0, false };
    fx.setEqBands(&faint, 1);
    juce::AudioBuffer<float> buffer(2, block);
    // 20 blocks are 10240 samples, about 0.23 s, which gives the blend time to finish before the
    // exact comparison.
    for (int b = 0; b < 20; ++b)
    {
        buffer.clear();
        fx.process(buffer);
    }
    for (int n = 0; n < block; ++n)
        buffer.setSample(0, n, 0.3f * static_cast<float>(n % 7));
    // The chain works in place, so the input has to be copied first. Equality is exact: a filter
    // that was merely almost flat would fail.
    juce::AudioBuffer<float> copy(buffer);
    fx.process(buffer);
    for (int n = 0; n < block; ++n)
        ASSERT_EQ(buffer.getSample(0, n), copy.getSample(0, n));
}

namespace
{
/** The plain transposed direct-form cascade, sample by sample: the rule the stage's block
    loop must give. */
struct PlainCascade
{
    // Sections stand in band order, and a steep band adds the same section several times.
    std::vector<BiquadCoefficients> sections;
    // The two memories of each section, indexed by section and then by channel, with 0 for left
    // and 1 for right.
    std::vector<std::array<double, 2>> s1, s2;

    // The coefficients are designed for stagepaths::rate, so a stage compared with this must be
    // prepared at that rate. All memories start at zero, like a fresh stage.
    explicit PlainCascade(const std::vector<EqBand>& bands)
    {
        for (const EqBand& band : bands)
            for (int stage = 0; stage < eqStageCount(band); ++stage)
                sections.push_back(designEqStage(band, stagepaths::rate));
        s1.assign(sections.size(), { 0.0, 0.0 });
        s2.assign(sections.size(), { 0.0, 0.0 });
    }

    // Must be called once for every sample of a channel, in order, because each call moves that
    // channel's memories on. The signal stays in double from section to section and is rounded to
    // float only at the end.
    float step(float input, int channel)
    {
        double x = input;
        for (size_t k = 0; k < sections.size(); ++k)
        {
            const BiquadCoefficients& c = sections[k];
            const double y = c.b0 * x + s1[k][(size_t) channel];
            // This needs the old s2, so it has to come before the line that overwrites s2.
            s1[k][(size_t) channel] = c.b1 * x - c.a1 * y + s2[k][(size_t) channel];
            s2[k][(size_t) channel] = c.b2 * x - c.a2 * y;
            x = y;
        }
        return static_cast<float>(x);
    }
};
} // namespace

TEST(EqualiserStage, CascadesOfEveryLengthGiveThePlainSectionsSamples)
{
    const EqBand bell { eqtype::bell, 900.0f, 4.0f, 1.2f, 0, false };
    const EqBand shelf { eqtype::lowShelf, 150.0f, -3.0f, 0.7f, 0, false };
    const EqBand steepCut { eqtype::highPass, 60.0f, 0.0f, 0.707f, 2, false };
    const EqBand cut { eqtype::lowPass, 9000.0f, 0.0f, 0.707f, 1, false };
    // The lists run from a single section upwards, so the block loop meets different cascade
    // lengths. steepCut alone already brings four sections.
    const std::vector<std::vector<EqBand>> cases {
        { bell },
        { shelf, bell },
        { shelf, bell, cut },
        { steepCut },
        { steepCut, bell },
        { steepCut, cut, shelf, bell, bell },
    };
    for (const auto& bands : cases)
    {
        EqualiserStage stage;
        stage.setBands(bands.data(), static_cast<int>(bands.size()));
        // The comparison starts at the first sample, so bands set before prepare must be in full
        // effect at once, without fading in.
        stage.prepare(stagepaths::rate);
        PlainCascade plain(bands);
        std::vector<float> left(2048), right(2048);
        float largestDifference = 0.0f;
        // start moves on by the size of the block just done, before block selects the next size.
        // No size may exceed the 2048 samples the buffers hold.
        for (int start = 0, block = 0; start < 60000; start += stagepaths::blockSizes[block % stagepaths::blockSizeCount], ++block)
        {
            const int count = stagepaths::blockSizes[block % stagepaths::blockSizeCount];
            for (int n = 0; n < count; ++n)
            {
                left[(size_t) n] = stagepaths::material(start + n, 0);
                right[(size_t) n] = stagepaths::material(start + n, 1);
            }
            stage.process(left.data(), right.data(), count);
            for (int n = 0; n < count; ++n)
            {
                // process has overwritten the buffers, so the input is generated anew for the
                // plain cascade.
                const float expectedLeft = plain.step(stagepaths::material(start + n, 0), 0);
                const float expectedRight = plain.step(stagepaths::material(start + n, 1), 1);
                largestDifference = std::max({ largestDifference, std::abs(left[(size_t) n] - expectedLeft),
                                               std::abs(right[(size_t) n] - expectedRight) });
            }
        }
        EXPECT_LE(largestDifference, 1e-6f) << plain.sections.size() << " sections";
    }
}

TEST(EqualiserStage, SilenceItPassesUntouchedIsWhatItWouldHaveWritten)
{
    // Material, a long silence, then material again: one stage passes the silent blocks it
    // may pass, the other filters every block, and both write the same samples throughout.
    // Denormals flush to zero as in the chain, so the decaying filters come to hold exactly 0.
    const juce::ScopedNoDenormals noDenormals;
    const EqBand bands[] = { { eqtype::lowShelf, 150.0f, -3.0f, 0.7f, 0, false },
                             { eqtype::bell, 900.0f, 4.0f, 1.2f, 0, false },
                             { eqtype::highPass, 60.0f, 0.0f, 0.707f, 2, false } };
    EqualiserStage skipping, filtering;
    for (EqualiserStage* stage : { &skipping, &filtering })
    {
        stage->setBands(bands, 3);
        stage->prepare(stagepaths::rate);
    }
    std::vector<float> left(2048), right(2048), referenceLeft(2048), referenceRight(2048);
    int passed = 0, differing = 0;
    for (int start = 0, block = 0; start < 220000; start += stagepaths::blockSizes[block % stagepaths::blockSizeCount], ++block)
    {
        const int count = stagepaths::blockSizes[block % stagepaths::blockSizeCount];
        // Decided by the block's start, so a block is either silent throughout or not at all.
        const bool silent = start >= 20000 && start < 190000;
        for (int n = 0; n < count; ++n)
        {
            left[(size_t) n] = referenceLeft[(size_t) n] = silent ? 0.0f : stagepaths::material(start + n, 0);
            right[(size_t) n] = referenceRight[(size_t) n] = silent ? 0.0f : stagepaths::material(start + n, 1);
        }
        // A passed block is left as it is, so the zeros already in the buffers count as its
        // output.
        if (skipping.passesSilence(left.data(), right.data(), count))
            ++passed;
        else
            skipping.process(left.data(), right.data(), count);
        filtering.process(referenceLeft.data(), referenceRight.data(), count);
        // Counts the samples where either side differs at all; no tolerance is allowed.
        for (int n = 0; n < count; ++n)
            differing += left[(size_t) n] != referenceLeft[(size_t) n] || right[(size_t) n] != referenceRight[(size_t) n];
    }
    EXPECT_EQ(differing, 0);
    // Without this the test would also succeed if the stage never passed a block.
    EXPECT_GT(passed, 50);
    // A block holding anything but +0, or filters still ringing, is never passed.
    EqualiserStage fresh;
    fresh.setBands(bands, 3);
    fresh.prepare(stagepaths::rate);
    // -0.0f compares equal to 0.0f, so a plain test against zero would not notice the second
    // sample.
    float block[4] = { 0.0f, -0.0f, 0.0f, 0.0f };
    float zeros[4] {};
    EXPECT_FALSE(fresh.passesSilence(block, zeros, 4));
    EXPECT_TRUE(fresh.passesSilence(zeros, zeros, 4));
    float toneLeft[4] = { 0.5f, 0.2f, -0.1f, 0.3f }, toneRight[4] = { 0.4f, -0.2f, 0.1f, 0.0f };
    // Four samples of sound are enough to leave the filters ringing, so the zeros accepted a
    // moment ago are now refused.
    fresh.process(toneLeft, toneRight, 4);
    EXPECT_FALSE(fresh.passesSilence(zeros, zeros, 4));
}

TEST(EqualiserStage, SilenceAfterSoundPassesOnceTheFiltersHaveFadedFarBelowASampleStep)
{
    // The chain's way with a block: pass it when the stage says it may, else filter it. Held
    // against the plain cascade, which keeps ringing down towards 0 for seconds.
    const juce::ScopedNoDenormals noDenormals;
    const std::vector<EqBand> bands { { eqtype::lowShelf, 150.0f, -3.0f, 0.7f, 0, false },
                                      { eqtype::bell, 900.0f, 4.0f, 20.0f, 0, false },
                                      { eqtype::highPass, 60.0f, 0.0f, 0.707f, 2, false } };
    EqualiserStage stage;
    stage.setBands(bands.data(), static_cast<int>(bands.size()));
    stage.prepare(stagepaths::rate);
    PlainCascade plain(bands);
    constexpr int silenceStart = 20000;
    std::vector<float> left(2048), right(2048);
    // -1 means no block has passed yet, which also fails the lower bound checked at the end.
    int firstPassed = -1;
    float largestSilentDifference = 0.0f;
    for (int start = 0, block = 0; start < 200000; start += stagepaths::blockSizes[block % stagepaths::blockSizeCount], ++block)
    {
        const int count = stagepaths::blockSizes[block % stagepaths::blockSizeCount];
        for (int n = 0; n < count; ++n)
        {
            // Silence is decided per sample here, so one block may hold the end of the sound and
            // the start of the silence. Such a block has to be filtered.
            left[(size_t) n] = start + n < silenceStart ? stagepaths::material(start + n, 0) : 0.0f;
            right[(size_t) n] = start + n < silenceStart ? stagepaths::material(start + n, 1) : 0.0f;
        }
        // Asked before process, which would overwrite the input the answer depends on.
        const bool passed = stage.passesSilence(left.data(), right.data(), count);
        if (passed && firstPassed < 0)
            firstPassed = start;
        if (!passed)
            stage.process(left.data(), right.data(), count);
        for (int n = 0; n < count; ++n)
        {
            const bool silent = start + n >= silenceStart;
            // The plain cascade also steps through the part that is not compared, since its memory
            // must hold the full ring when the silence begins.
            const float expectedLeft = plain.step(silent ? 0.0f : stagepaths::material(start + n, 0), 0);
            const float expectedRight = plain.step(silent ? 0.0f : stagepaths::material(start + n, 1), 1);
            if (silent)
                largestSilentDifference = std::max({ largestSilentDifference, std::abs(left[(size_t) n] - expectedLeft),
                                                     std::abs(right[(size_t) n] - expectedRight) });
        }
    }
    // For passed blocks the difference is the tail that was dropped. The limit is about a
    // thirtieth of a 16-bit step.
    EXPECT_LE(largestSilentDifference, 1e-6f);
    ASSERT_GE(firstPassed, silenceStart);
    // Within half a second of the silence, not after the seconds the plain filters take.
    EXPECT_LT(firstPassed - silenceStart, 22050);
}
