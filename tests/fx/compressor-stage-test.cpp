// The compressor runs a block in chunks pass by pass: the envelope sample by sample, then the
// gain computer and the gain in vector lanes with fast logarithms. Here it is held against the
// plain rule, one sample at a time with the library's logarithm and power.

#include "fx/compressor-stage.h"
#include "fx/fx-dsp.h"
#include "stage-paths.h"

#include <gtest/gtest.h>

#include <array>

using namespace stagepaths;

namespace
{
/** The compressor as the rule states it, sample by sample. */
struct PlainCompressor
{
    CompressorStage::Settings settings;
    float envelope = 0.0f;
    float makeup = 1.0f, onOff = 1.0f, mix = 1.0f;
    int historyCounter = 0;
    std::vector<float> history;

    // The two coefficients have opposite senses: attack is the share of the gap closed in each
    // sample, release the share of it that is kept. At 44100 Hz an attack of 1 ms closes about
    // 0.022 of the gap, and a release of 80 ms keeps about 0.9997.
    float attack() const { return static_cast<float>(1.0 - std::exp(-1.0 / (rate * settings.attackMs / 1000.0))); }
    float release() const { return static_cast<float>(std::exp(-1.0 / (rate * settings.releaseMs / 1000.0))); }

    float reductionDb(float level) const
    {
        // The floor of 1e-8 is -160 dB and keeps the logarithm finite when the envelope is zero.
        const float over = 20.0f * std::log10(std::max(level, 1e-8f)) - settings.thresholdDb;
        const float slope = 1.0f - 1.0f / settings.ratio;
        const float knee = settings.kneeDb;
        // A knee this narrow counts as none, which also keeps the quadratic below from dividing by
        // zero.
        if (knee < 0.05f)
            return over > 0.0f ? slope * over : 0.0f;
        if (over <= -knee / 2.0f)
            return 0.0f;
        // The quadratic meets both straight parts. With ratio 4 and a knee of 6 dB, an overshoot
        // of 3 dB gives 0.75 * 36 / 12 = 2.25, the same as 0.75 * 3 on the line above the knee.
        if (over < knee / 2.0f)
            return slope * (over + knee / 2.0f) * (over + knee / 2.0f) / (2.0f * knee);
        return slope * over;
    }

    void process(float* left, float* right, int count)
    {
        const float c = fxdsp::smoothingCoefficient(rate, 0.005);
        const float makeupTarget = fxdsp::dbToGain(settings.makeupDb);
        const float onOffTarget = settings.bypass ? 0.0f : 1.0f;
        // Decided once per call for all three values together: while one of them is still gliding,
        // the others go on being smoothed as well. Once all are close they snap to their targets
        // and stay constant through the block.
        const bool settled = std::abs(makeup - makeupTarget) < fxdsp::settledGap && std::abs(onOff - onOffTarget) < fxdsp::settledGap
                             && std::abs(mix - settings.mix) < fxdsp::settledGap;
        if (settled)
        {
            makeup = makeupTarget;
            onOff = onOffTarget;
            mix = settings.mix;
        }
        for (int n = 0; n < count; ++n)
        {
            float& l = left[n];
            float& r = right != nullptr ? right[n] : left[n];
            const float peak = std::max(std::abs(l), std::abs(r));
            envelope = peak > envelope ? envelope + (peak - envelope) * attack() : peak + release() * (envelope - peak);
            const float reduction = reductionDb(envelope);
            if (!settled)
            {
                makeup += (makeupTarget - makeup) * c;
                onOff += (onOffTarget - onOff) * c;
                mix += (settings.mix - mix) * c;
            }
            const float wet = onOff * mix;
            // Makeup applies to the wet part only, and a wet share of 0 gives a gain of exactly 1.
            // With 6 dB of reduction, no makeup and half wet, the gain is 0.501 * 0.5 + 0.5, about
            // 0.75.
            const float gain = std::pow(10.0f, -reduction / 20.0f) * makeup * wet + (1.0f - wet);
            // In mono r refers to the same sample as l. The left result is worked out first and
            // stored last, so the gain is applied once; writing l before reading r would apply it
            // twice.
            const float outLeft = fxdsp::cleanSample(l * gain);
            r = fxdsp::cleanSample(r * gain);
            l = outLeft;
            // The counter lives on between calls, so the spacing of the entries does not depend on
            // the block sizes.
            if (++historyCounter >= static_cast<int>(rate / 400.0))
            {
                historyCounter = 0;
                history.push_back(reduction);
            }
        }
    }
};

struct CompressorCase
{
    const char* name;
    bool stereo;
    CompressorStage::Settings settings;
};

// The case without a knee takes the hard branch of reductionDb, and the other two can pass through
// the quadratic.
const CompressorCase compressorCases[] = {
    { "soft knee, fast attack", true, { false, -24.0f, 4.0f, 1.0f, 80.0f, 3.0f, 6.0f, 1.0f } },
    { "hard knee, half wet", true, { false, -18.0f, 8.0f, 10.0f, 200.0f, 0.0f, 0.0f, 0.5f } },
    { "mono, wide knee", false, { false, -30.0f, 2.5f, 5.0f, 120.0f, 6.0f, 18.0f, 1.0f } },
};

/** Mid-run the makeup and the mix glide to new values, then the stage is switched off and on
    again; each time it settles before the next. */
void change(CompressorStage::Settings& settings, int block)
{
    // The makeup is added to, not set, so this must happen in one block only.
    if (block == 60)
    {
        settings.makeupDb += 4.0f;
        settings.mix = 0.7f;
    }
    if (block == 120 || block == 140)
        settings.bypass = block == 120;
}
} // namespace

TEST(CompressorStage, ChunkedLanesMatchThePlainRule)
{
    for (const auto& c : compressorCases)
    {
        CompressorStage stage;
        stage.set(c.settings);
        stage.prepare(rate);
        PlainCompressor plain;
        plain.settings = c.settings;
        // The plain rule starts on its targets, so no glide is due in the first block. Left at 1,
        // the mix and makeup would drift towards the settings at the start of the run.
        plain.mix = c.settings.mix;
        plain.makeup = fxdsp::dbToGain(c.settings.makeupDb);
        Comparison result = compare(static_cast<int>(rate * 2.5), c.stereo,
            [&](int block) {
                // The settings change once and are then copied to the stage, so both sides switch
                // at the same block.
                change(plain.settings, block);
                stage.set(plain.settings);
            },
            [&](float* l, float* r, int n) { stage.process(l, r, n); },
            [&](float* l, float* r, int n) { plain.process(l, r, n); });
        EXPECT_LE(result.largestDifference, 2e-5f) << c.name;
        EXPECT_GT(result.loudestOutput, 0.5f) << c.name;

        // The history holds every 110th reduction, counted on across chunks and blocks.
        const int next = stage.readings.historyNext.load();
        // The loop below walks back through a full ring, so the plain history must hold at least
        // that many entries.
        ASSERT_GE(plain.history.size(), static_cast<size_t>(fxHistoryLength)) << c.name;
        float largestHistoryDifference = 0.0f;
        for (int k = 0; k < fxHistoryLength; ++k)
        {
            // The newest entry sits just before the next slot to write. Adding the length keeps
            // the index from going negative: with next at 0 and k at 0 it gives the last slot.
            float newest = stage.readings.history[static_cast<size_t>((next - 1 - k + fxHistoryLength) % fxHistoryLength)].load();
            float expected = plain.history[plain.history.size() - 1 - static_cast<size_t>(k)];
            largestHistoryDifference = std::max(largestHistoryDifference, std::abs(newest - expected));
        }
        EXPECT_LE(largestHistoryDifference, 1e-3f) << c.name;
    }
}

TEST(CompressorStage, SilenceTakesTheSameEnvelopeAndReadingsAsAnyOtherInput)
{
    // Material, a long silence, material again. Silence of +0 lets the stage step only the
    // envelope's release; -0, which is not +0, takes every pass. Both must agree to the bit
    // in every output and reading, and the +0 run must have kept its +0 samples.
    CompressorStage::Settings settings;
    settings.thresholdDb = -20.0f;
    settings.ratio = 4.0f;
    settings.makeupDb = 3.0f;
    settings.mix = 0.8f;
    CompressorStage quick, full;
    for (CompressorStage* stage : { &quick, &full })
    {
        stage->set(settings);
        stage->prepare(rate);
    }
    std::vector<float> left(2048), right(2048), fullLeft(2048), fullRight(2048);
    int differing = 0, keptPositiveZero = 0;
    for (int start = 0, block = 0; start < 150000; ++block)
    {
        const int count = blockSizes[block % blockSizeCount];
        // Decided at the start of a block, so a block is either all silence or all material.
        const bool silent = start >= 30000 && start < 120000;
        for (int n = 0; n < count; ++n)
        {
            left[(size_t) n] = silent ? 0.0f : material(start + n, 0);
            right[(size_t) n] = silent ? 0.0f : material(start + n, 1);
            fullLeft[(size_t) n] = silent ? -0.0f : left[(size_t) n];
            fullRight[(size_t) n] = silent ? -0.0f : right[(size_t) n];
        }
        quick.process(left.data(), right.data(), count);
        full.process(fullLeft.data(), fullRight.data(), count);
        for (int n = 0; n < count; ++n)
        {
            // The comparison treats +0 and -0 as equal, so the sign of a zero does not count as a
            // difference here. The next line looks at the signs of the left channel separately.
            differing += left[(size_t) n] != fullLeft[(size_t) n] || right[(size_t) n] != fullRight[(size_t) n];
            keptPositiveZero += silent && std::signbit(fullLeft[(size_t) n]) && !std::signbit(left[(size_t) n]);
        }
        differing += quick.readings.gainReductionDb.load() != full.readings.gainReductionDb.load()
                     || quick.readings.inputDb.load() != full.readings.inputDb.load()
                     || quick.readings.outputDb.load() != full.readings.outputDb.load()
                     || quick.readings.historyNext.load() != full.readings.historyNext.load();
        for (size_t i = 0; i < quick.readings.history.size(); ++i)
            differing += quick.readings.history[i].load() != full.readings.history[i].load();
        start += count;
    }
    EXPECT_EQ(differing, 0);
    // Roughly 90000 samples are silent, so this asks for under half of them. If both runs gave
    // back zeros of the same sign, the count would stay at 0.
    EXPECT_GT(keptPositiveZero, 40000);
}
