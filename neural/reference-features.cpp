/*
 * Measures loudness, brightness, rhythm and key of a reference recording in one pass over at most
 * 90 seconds. analyseReferenceAudioUnlessStopped reads the file in blocks, and measureSamples adds
 * each block to running totals, 10 ms frame levels and a chroma accumulator, all of which carry
 * over block borders. After the last block, measureRhythm derives onsets and tempo from the frame
 * levels, and the chroma gives the key. An empty optional means that the caller stopped the work;
 * audio that cannot be measured gives a result in which valid was never set.
 */
#include "neural/reference-features.h"

#include "common/audio-file-reader.h"
#include "common/rounding.h"
#include "neural/chroma-key.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
constexpr double kLowestSampleRate = 8000.0;
constexpr double kHighestSampleRate = 192000.0;
constexpr double kShortestSeconds = 8.0;
constexpr int kMostChannels = 8;
constexpr double kSkipIntroAfterSeconds = 60.0;
constexpr double kIntroSeconds = 10.0;
constexpr double kLongestAnalysedSeconds = 90.0;
constexpr int kBlockSamples = 4096;
constexpr double kFramesPerSecond = 100.0;
// Divided by a lag in frames this gives a tempo: a lag of 50 is 120 BPM.
constexpr double kFramesPerMinute = 60.0 * kFramesPerSecond;
constexpr double kSilentRms = 0.0001;
constexpr size_t kLeastFrames = 800;
constexpr double kZeroCrossingScale = 12.0;
constexpr size_t kShortestOnsetGapFrames = 8;
constexpr size_t kDynamicsWindowFrames = 5;
constexpr double kLeastLevelVariation = 0.06;

struct LagRange
{
    int shortest;
    int longest;
};

struct FamilyTempoRow
{
    const char* family;
    LagRange lags;
};

// The fraction is dropped, so the range can reach slightly past the named tempo: 175 BPM gives lag
// 34, which is about 176.5 BPM.
constexpr int shortestLagFor(double fastestBpm)
{
    return static_cast<int>(kFramesPerMinute / fastestBpm);
}

constexpr int longestLagFor(double slowestBpm)
{
    return static_cast<int>(kFramesPerMinute / slowestBpm);
}

// Families whose tempos sit in one octave; their lag range alone decides between double and
// half tempo.
constexpr LagRange kHalfTimeHipHopLags { shortestLagFor(175.0), longestLagFor(125.0) };
// In each row twice the shortest lag is more than the longest (34 to 48 and 31 to 40), so a lag
// and its double never compete.
constexpr std::array<FamilyTempoRow, 4> kFamilyTempos { {
    { "trap", kHalfTimeHipHopLags },
    { "drill", kHalfTimeHipHopLags },
    { "phonk", kHalfTimeHipHopLags },
    { "dnb", { 31, 40 } },
} };
// Lags 35 to 85. Here a lag and its double can both be candidates, such as 40 and 80, and the
// score decides between them.
constexpr LagRange kOtherFamilyLags { shortestLagFor(170.0), longestLagFor(70.0) };

LagRange lagRangeFor(const juce::String& family)
{
    // The match is exact, capitals included; any other name gets the wide range.
    for (const auto& row : kFamilyTempos)
        if (family == row.family)
            return row.lags;
    return kOtherFamilyLags;
}

struct Span
{
    juce::int64 start = 0;
    juce::int64 end = 0;
};

Span analysedSpan(double rate, juce::int64 length)
{
    // A file of 200 s is measured from 10 s to 100 s, one of 61 s from 10 s to its end, and one of
    // 60 s or less from its start.
    Span span;
    if (kSkipIntroAfterSeconds * rate < static_cast<double>(length))
        span.start = static_cast<juce::int64>(kIntroSeconds * rate);
    span.end = std::min(length, span.start + static_cast<juce::int64>(kLongestAnalysedSeconds * rate));
    return span;
}

// Everything measured sample by sample over the analysed channel.
struct SampleMeasures
{
    int hop = 1;
    double frameSum = 0.0;
    int frameFilled = 0;
    double totalSum = 0.0;
    juce::int64 counted = 0;
    juce::int64 zeroCrossings = 0;
    // Zero counts as not positive, so a positive first sample adds one crossing.
    float previous = 0.0f;
    std::vector<double> frameLevels;
};

double blockRms(const float* samples, int count)
{
    double sum = 0.0;
    for (int index = 0; index < count; ++index)
        sum += static_cast<double>(samples[index]) * samples[index];
    return std::sqrt(sum / std::max(1, count));
}

// The louder of the first two channels, block by block, so a reference with one silent
// side is still measured.
const float* analysedChannel(const juce::AudioBuffer<float>& block, int count, unsigned int fileChannels)
{
    // Equal levels choose the first channel, and a mono file never looks at the second.
    if (fileChannels >= 2
        && static_cast<float>(blockRms(block.getReadPointer(1), count)) > static_cast<float>(blockRms(block.getReadPointer(0), count)))
        return block.getReadPointer(1);
    return block.getReadPointer(0);
}

// False when a sample is not finite.
bool measureSamples(const float* samples, int count, SampleMeasures& measures, ChromaAccumulator& chroma)
{
    for (int index = 0; index < count; ++index)
    {
        const float sample = samples[index];
        if (!std::isfinite(sample))
            return false;
        // The count is reset as soon as the block is full, so the next read continues where this
        // one stopped.
        chroma.frame[static_cast<size_t>(chroma.filled++)] = sample;
        if (chroma.filled == kChromaBlockSamples)
        {
            accumulateChromaFrame(chroma);
            chroma.filled = 0;
        }
        const double square = static_cast<double>(sample) * sample;
        measures.frameSum += square;
        measures.totalSum += square;
        ++measures.counted;
        if ((sample > 0.0f) != (measures.previous > 0.0f))
            ++measures.zeroCrossings;
        measures.previous = sample;
        // Only full frames get a level. A remainder at the end of the span counts towards the
        // total RMS but not towards the rhythm.
        if (++measures.frameFilled == measures.hop)
        {
            measures.frameLevels.push_back(std::sqrt(measures.frameSum / measures.hop));
            measures.frameSum = 0.0;
            measures.frameFilled = 0;
        }
    }
    return true;
}

std::vector<double> onsetEnvelope(const std::vector<double>& levels)
{
    std::vector<double> envelope(levels.size(), 0.0);
    // Only rises in level count; a fall gives 0, as does the first frame, which has nothing before
    // it.
    for (size_t index = 1; index < levels.size(); ++index)
        envelope[index] = std::max(0.0, levels[index] - levels[index - 1]);
    return envelope;
}

int countOnsets(const std::vector<double>& envelope, double envelopeSum)
{
    const size_t frames = envelope.size();
    // Twice the mean rise. The envelope must not be empty, which the frame minimum in the caller
    // ensures.
    const double threshold = 2.0 * envelopeSum / static_cast<double>(frames);
    int onsets = 0;
    size_t last = 0;
    for (size_t index = 1; index + 1 < frames; ++index)
    {
        // The uneven comparisons make a flat peak count once, at its first frame. Peaks must lie 8
        // frames (80 ms) apart, and since last starts at 0, none is counted before frame 8.
        if (envelope[index] > threshold && envelope[index] > envelope[index - 1] && envelope[index] >= envelope[index + 1]
            && index - last >= kShortestOnsetGapFrames)
        {
            ++onsets;
            last = index;
        }
    }
    return onsets;
}

struct Tempo
{
    double bpm = 0.0;
    double confidence = 0.0;
};

Tempo bestTempo(const std::vector<double>& envelope, double envelopeSquares, LagRange lags)
{
    double bestScore = 0.0;
    int bestLag = 0;
    for (int lag = lags.shortest; lag <= lags.longest; ++lag)
    {
        double product = 0.0;
        // Multiplies the envelope by itself shifted by the lag, which is large when onsets repeat
        // at that distance. Dividing by the unshifted sum of squares makes the score independent
        // of loudness.
        for (size_t index = static_cast<size_t>(lag); index < envelope.size(); ++index)
            product += envelope[index] * envelope[index - static_cast<size_t>(lag)];
        const double score = product / std::max(envelopeSquares, 1e-12);
        // The first lag is always taken, so bestLag is never 0 in the division below. Equal scores
        // keep the shorter lag, the faster tempo; an envelope without rises ends there with
        // confidence 0.
        if (bestLag == 0 || score > bestScore)
        {
            bestScore = score;
            bestLag = lag;
        }
    }
    return { kFramesPerMinute / bestLag, std::clamp(bestScore, 0.0, 1.0) };
}

void measureRhythm(const SampleMeasures& measures, double rate, LagRange lags, ReferenceFeatures& features)
{
    const auto envelope = onsetEnvelope(measures.frameLevels);
    double envelopeSum = 0.0;
    double envelopeSquares = 0.0;
    for (const double value : envelope)
    {
        envelopeSum += value;
        envelopeSquares += value * value;
    }
    features.onsetRate = countOnsets(envelope, envelopeSum) / (static_cast<double>(measures.counted) / rate);
    const auto tempo = bestTempo(envelope, envelopeSquares, lags);
    features.bpm = tempo.bpm;
    features.confidence = tempo.confidence;
    // A nearly constant level still yields some best lag and a few tiny peaks, so all three rhythm
    // values are withdrawn.
    if (!hasEnoughDynamics(measures.frameLevels))
    {
        features.bpm = 0.0;
        features.confidence = 0.0;
        features.onsetRate = 0.0;
    }
}

bool passesGates(const juce::AudioFormatReader& reader)
{
    const double rate = reader.sampleRate;
    return rate >= kLowestSampleRate && rate <= kHighestSampleRate
           && static_cast<double>(reader.lengthInSamples) >= kShortestSeconds * rate && reader.numChannels >= 1
           && reader.numChannels <= static_cast<unsigned int>(kMostChannels);
}
} // namespace

std::optional<ReferenceFeatures> analyseReferenceAudioUnlessStopped(const juce::File& file, const juce::String& family,
                                                                    const ShouldStop& shouldStop)
{
    const ReferenceFeatures nothingMeasured;
    audiofile::Limits limits;
    limits.largestFileBytes = kLargestReferenceBytes;
    limits.mostChannels = kMostChannels;
    const auto opened = audiofile::open(file, limits);
    if (opened.reader == nullptr || !passesGates(*opened.reader))
        return nothingMeasured;
    auto& reader = *opened.reader;
    const double rate = reader.sampleRate;
    const auto span = analysedSpan(rate, reader.lengthInSamples);

    auto chroma = std::make_unique<ChromaAccumulator>();
    chroma->sampleRate = rate;
    SampleMeasures measures;
    // Samples in a 10 ms frame: 441 at 44100 Hz. At 22050 Hz the exact 220.5 rounds to the even
    // 220.
    measures.hop = std::max(1, rounding::toIntHalfEven(rate / kFramesPerSecond));
    measures.frameLevels.reserve(static_cast<size_t>((span.end - span.start) / measures.hop + 1));

    juce::AudioBuffer<float> block(2, kBlockSamples);
    for (auto position = span.start; position < span.end; position += kBlockSamples)
    {
        // Asked once before each block, so a stop takes effect within 4096 samples.
        if (shouldStop && shouldStop())
            return std::nullopt;
        const int count = static_cast<int>(std::min<juce::int64>(kBlockSamples, span.end - position));
        if (!reader.read(&block, 0, count, position, true, true))
            return nothingMeasured;
        if (!measureSamples(analysedChannel(block, count, reader.numChannels), count, measures, *chroma))
            return nothingMeasured;
    }

    ReferenceFeatures features;
    features.rms = std::sqrt(measures.totalSum / static_cast<double>(std::max<juce::int64>(1, measures.counted)));
    // Too quiet or too short for rhythm and key: the measured RMS is still returned, but valid is
    // not set.
    if (features.rms < kSilentRms || measures.frameLevels.size() < kLeastFrames)
        return features;
    // A 1 kHz sine at 48000 Hz crosses zero 2000 times a second, or 0.042 per sample, which gives
    // 0.5. One crossing in 12 samples already reaches the upper limit.
    features.brightness = std::clamp(kZeroCrossingScale * static_cast<double>(measures.zeroCrossings)
                                         / static_cast<double>(std::max<juce::int64>(1, measures.counted)),
                                     0.0, 1.0);
    measureRhythm(measures, rate, lagRangeFor(family), features);

    const auto key = estimateKeyFromChroma(*chroma);
    features.key = key.key;
    features.minor = key.minor;
    features.keyConfidence = key.confidence;
    features.chroma = key.chroma;
    features.valid = true;
    return features;
}

ReferenceFeatures analyseReferenceAudio(const juce::File& file, const juce::String& family)
{
    // Without a stop callback the optional always holds a value; the fallback only completes the
    // expression.
    return analyseReferenceAudioUnlessStopped(file, family, {}).value_or(ReferenceFeatures {});
}

juce::var featuresToVar(const ReferenceFeatures& features)
{
    // The var returned at the end shares ownership of this reference-counted object, so it needs
    // no delete.
    auto* object = new juce::DynamicObject();
    object->setProperty("valid", features.valid);
    object->setProperty("bpm", features.bpm);
    object->setProperty("confidence", features.confidence);
    object->setProperty("rms", features.rms);
    object->setProperty("onsetRate", features.onsetRate);
    object->setProperty("brightness", features.brightness);
    object->setProperty("key", features.key);
    object->setProperty("minor", features.minor);
    object->setProperty("keyConfidence", features.keyConfidence);
    juce::Array<juce::var> chroma;
    for (const double weight : features.chroma)
        chroma.add(weight);
    object->setProperty("chroma", chroma);
    return juce::var(object);
}

// Compares the spread of the level with its mean, so the answer does not depend on overall
// loudness. Levels are RMS values over five frames, which evens out single-frame jitter.
bool hasEnoughDynamics(const std::vector<double>& frameLevels)
{
    if (frameLevels.size() < kDynamicsWindowFrames)
        return false;
    double windowSquares = 0.0;
    for (size_t index = 0; index < kDynamicsWindowFrames; ++index)
        windowSquares += frameLevels[index] * frameLevels[index];
    double levelSum = 0.0;
    double squaredLevelSum = 0.0;
    const size_t windows = frameLevels.size() - kDynamicsWindowFrames + 1;
    for (size_t window = 0; window < windows; ++window)
    {
        if (window > 0)
        {
            const double entering = frameLevels[window + kDynamicsWindowFrames - 1];
            const double leaving = frameLevels[window - 1];
            // Slides the window by one frame without summing it again. Rounding can leave a tiny
            // negative rest, hence the max before the square root.
            windowSquares += entering * entering - leaving * leaving;
        }
        const double level = std::sqrt(std::max(0.0, windowSquares / static_cast<double>(kDynamicsWindowFrames)));
        levelSum += level;
        squaredLevelSum += level * level;
    }
    const double mean = levelSum / static_cast<double>(windows);
    // Standard deviation as the mean of the squares minus the square of the mean. A mean of 0.2
    // with a spread of 0.01 gives 0.05, below 0.06, and counts as too even.
    const double spread = std::sqrt(std::max(0.0, squaredLevelSum / static_cast<double>(windows) - mean * mean));
    // Near silence has no meaningful ratio and would divide by almost zero.
    if (mean <= 1e-8)
        return false;
    return spread / mean >= kLeastLevelVariation;
}
