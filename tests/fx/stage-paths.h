#pragma once

// Runs one stage's chunked path and its sample-by-sample rule side by side on the same blocks
// and reports how far apart their outputs ever were.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace stagepaths
{
constexpr double rate = 44100.0;

/** Block sizes that are odd, shorter and longer than the stages' 256-sample chunks, and cut
    their chunks and line wraps at ever different places. */
constexpr int blockSizes[] = { 1, 3, 7, 64, 255, 256, 257, 511, 1000, 1531, 2048 };
constexpr int blockSizeCount = static_cast<int>(sizeof blockSizes / sizeof blockSizes[0]);

/** Stereo material with something for every stage: a low tone, noise of its own per channel,
    loud bursts and silent gaps. */
inline float material(int n, int channel)
{
    uint32_t seed = static_cast<uint32_t>(n) * 2654435761u + static_cast<uint32_t>(channel) * 40503u;
    seed ^= seed >> 13;
    seed *= 1274126177u;
    float noise = (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f) * 0.4f;
    float tone = 0.5f * static_cast<float>(std::sin(2.0 * 3.14159265358979 * 110.0 * n / rate + channel));
    int phase = n % 17000;
    float envelope = phase < 1500 ? 2.5f : (phase < 12000 ? 0.6f : 0.0f);
    return (tone + noise) * envelope;
}

using BlockCall = std::function<void(float* left, float* right, int count)>;

struct Comparison
{
    float largestDifference = 0.0f;
    float loudestOutput = 0.0f;
    int blocks = 0;
};

/** Feeds totalSamples of material through both calls in the block sizes above; beforeBlock
    may change settings (of both stages alike) before a block. Mono runs pass no right channel. */
inline Comparison compare(int totalSamples, bool stereo, const std::function<void(int block)>& beforeBlock,
                          const BlockCall& chunked, const BlockCall& sampleBySample)
{
    constexpr int longest = 2048;
    std::vector<float> chunkedLeft(longest), chunkedRight(longest), referenceLeft(longest), referenceRight(longest);
    Comparison result;
    for (int start = 0, block = 0; start < totalSamples; ++block)
    {
        const int count = std::min(blockSizes[block % blockSizeCount], totalSamples - start);
        beforeBlock(block);
        for (int n = 0; n < count; ++n)
        {
            chunkedLeft[n] = referenceLeft[n] = material(start + n, 0);
            chunkedRight[n] = referenceRight[n] = material(start + n, 1);
        }
        chunked(chunkedLeft.data(), stereo ? chunkedRight.data() : nullptr, count);
        sampleBySample(referenceLeft.data(), stereo ? referenceRight.data() : nullptr, count);
        for (int n = 0; n < count; ++n)
        {
            for (int ch = 0; ch < (stereo ? 2 : 1); ++ch)
            {
                float a = ch == 0 ? chunkedLeft[n] : chunkedRight[n];
                float b = ch == 0 ? referenceLeft[n] : referenceRight[n];
                result.largestDifference = std::max(result.largestDifference, std::isfinite(a - b) ? std::abs(a - b) : 1e30f);
                result.loudestOutput = std::max(result.loudestOutput, std::abs(b));
            }
        }
        start += count;
        result.blocks = block + 1;
    }
    return result;
}

/** Two stages set up alike, the first running its process with the chunked path and the
    second its sample-by-sample rule; change(stage, block) alters both alike before a block. */
template <typename Stage, typename Change>
Comparison compareStagePaths(Stage& chunked, Stage& reference, int totalSamples, bool stereo, Change&& change)
{
    return compare(totalSamples, stereo,
        [&](int block) {
            change(chunked, block);
            change(reference, block);
        },
        [&](float* l, float* r, int n) { chunked.process(l, r, n); },
        [&](float* l, float* r, int n) { reference.processSampleBySample(l, r, n); });
}
} // namespace stagepaths
