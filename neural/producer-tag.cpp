/*
 * Picks a spoken clip, stretches it to a number of half beats and renders it as a one-channel tag
 * that finishes just ahead of an entrance in the take. buildProducerTag runs the steps in order:
 * chooseClipAndLength picks a clip and a length, stretchTo renders exactly that length, findDrop
 * looks for the entrance and tagGain levels the tag. The order matters, since the drop search must
 * know how much room the tag takes, and the gain must know where it lands. The take is only read.
 * When no clip can be used, the returned tag keeps clip at -1.
 */
#include "neural/producer-tag.h"

#include "common/audio-file-reader.h"
#include "common/math-constants.h"
#include "common/paths.h"
#include "common/rounding.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kSlowestBpm = 30;
constexpr int kFastestBpm = 300;
constexpr double kLowestRate = 8000.0;
constexpr double kShortestTakeSeconds = 2.0;
constexpr double kLevelSpanSeconds = 12.0;
constexpr double kLevelFloor = 0.01;
constexpr float kTrimThreshold = 0.008f;
constexpr double kTrimLeadSeconds = 0.02;
constexpr double kTrimTailSeconds = 0.04;
constexpr double kFewestBeats = 1.0;
constexpr double kMostBeats = 8.0;
constexpr double kBeatStep = 0.5;
constexpr double kLeastStretch = 0.82;
constexpr double kMostStretch = 1.2;
constexpr double kTakeLeftAfterTagSeconds = 0.25;
constexpr double kLoudnessCostWeight = 0.08;
constexpr double kStretchWindowSeconds = 0.04;
constexpr double kSearchRadiusSeconds = 0.006;
constexpr int kSearchStep = 8;
constexpr double kDriftPenalty = 0.015;
constexpr double kEdgeFadeSeconds = 0.008;
constexpr double kDropSearchSeconds = 45.0;
constexpr double kFrameSeconds = 0.01;
constexpr double kGapBeforeDropSeconds = 0.03;
constexpr double kLowPassHz = 160.0;
constexpr double kLeastRiseScore = 1.8;
constexpr double kEntranceRatio = 1.5;
constexpr int kShortSpanFrames = 12;
constexpr double kFallbackBeats = 16.0;
constexpr double kShareOfBeatRms = 0.75;
constexpr double kQuietestTagRms = 0.045;
constexpr double kLoudestTagRms = 0.11;
constexpr double kHighestTagPeak = 0.32;
constexpr float kSixDbDown = 0.5011872f;
constexpr float kEchoLevel = 0.12f;
constexpr double kFadeOutSeconds = 0.015;
constexpr juce::int64 kLargestClipBytes = 4 * 1024 * 1024;
constexpr double kLongestClipSeconds = 10.0;

// Averages the channels' RMS values, so 0.2 on one side and silence on the other give 0.1. The
// range must lie inside the buffer; an empty range or a cleared buffer counts as 0.
double meanChannelRms(const juce::AudioBuffer<float>& buffer, int start, int length)
{
    if (length < 1 || buffer.hasBeenCleared())
        return 0.0;
    double sum = 0.0;
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        sum += buffer.getRMSLevel(channel, start, length);
    return sum / std::max(1, buffer.getNumChannels());
}

/** The clip without its silent ends, resampled to the take's rate. */
std::vector<float> trimmedAndResampled(const TagClip& clip, double rate)
{
    const int frames = clip.samples.getNumSamples();
    const float* x = clip.samples.getReadPointer(0);
    // Starting at the final sample covers a clip that never reaches the threshold: first and last
    // both stay there, and only the short lead before it is kept.
    int first = frames - 1;
    for (int index = 0; index < frames; ++index)
        if (std::abs(x[index]) >= kTrimThreshold)
        {
            first = index;
            break;
        }
    int last = first;
    for (int index = frames - 1; index > first; --index)
        if (std::abs(x[index]) >= kTrimThreshold)
        {
            last = index;
            break;
        }
    // The kept range is 20 ms wider in front and 40 ms behind, held inside the clip. Audible
    // samples 4800 to 28800 at 48000 Hz give 3840 to 30720, which is 26881 samples, or 24697 after
    // resampling to 44100 Hz.
    const int from = std::max(0, first - static_cast<int>(kTrimLeadSeconds * clip.sampleRate));
    const int to = std::min(frames - 1, last + static_cast<int>(kTrimTailSeconds * clip.sampleRate));

    const int length = std::max(2, rounding::toIntHalfAwayFromZero(rate * (to - from + 1) / clip.sampleRate));
    std::vector<float> resampled(static_cast<size_t>(length));
    for (int index = 0; index < length; ++index)
    {
        // Interpolates linearly between the neighbours j and k. Both stop at the end of the kept
        // range, so a length that was rounded up repeats the last sample instead of reading on.
        const double position = clip.sampleRate * index / rate + from;
        const int j = std::min(static_cast<int>(position), to);
        const int k = j + 1 < to ? j + 1 : to;
        resampled[static_cast<size_t>(index)] = static_cast<float>(x[j] + (position - j) * (x[k] - x[j]));
    }
    return resampled;
}

double rmsOf(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float sample : samples)
        sum += static_cast<double>(sample) * sample;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// The cheapest combination so far; clipIndex stays -1 until one fits. The clip is kept trimmed and
// resampled, ready for stretchTo.
struct Winner
{
    std::vector<float> clip;
    int clipIndex = -1;
    TagLength length;
    double beats = 0.0;
};

Winner chooseClipAndLength(const juce::AudioBuffer<float>& take, double rate, double samplesPerBeat,
                           const std::vector<TagClip>& clips)
{
    const int takeLength = take.getNumSamples();
    const int levelSpan = std::min(static_cast<int>(kLevelSpanSeconds * rate), takeLength);
    // The floor is added here and to the clip's RMS below, so silence on either side still gives a
    // finite logarithm.
    const double level = levelSpan < 1 || take.hasBeenCleared() ? kLevelFloor
                                                                 : meanChannelRms(take, 0, levelSpan) + kLevelFloor;
    Winner winner;
    double cheapest = 0.0;
    for (size_t index = 0; index < clips.size(); ++index)
    {
        const auto& clip = clips[index];
        // A skipped clip still uses up its index, so clipIndex always refers to the caller's list.
        if (clip.samples.getNumSamples() < 1 || clip.samples.getNumChannels() < 1 || ! (clip.sampleRate > 0.0))
            continue;
        auto resampled = trimmedAndResampled(clip, rate);
        const double loudness = std::log((rmsOf(resampled) + kLevelFloor) / level);
        for (double beats = kFewestBeats; beats <= kMostBeats; beats += kBeatStep)
        {
            const auto fit = fitTagLength(beats, samplesPerBeat, static_cast<int>(resampled.size()), takeLength, rate);
            if (! fit)
                continue;
            // The logarithm makes stretching and shrinking by the same factor cost the same.
            // Loudness weighs little: a stretch of 1.1 costs about 0.095, while a clip at twice
            // the take's level adds about 0.055.
            const double cost = std::abs(std::log(fit->stretch)) + kLoudnessCostWeight * std::abs(loudness);
            // On equal cost the earlier clip wins, and within one clip the shorter length.
            if (winner.clipIndex < 0 || cost < cheapest)
            {
                cheapest = cost;
                winner.clipIndex = static_cast<int>(index);
                winner.length = *fit;
                winner.beats = beats;
                winner.clip = resampled;
            }
        }
    }
    return winner;
}

/** Overlap-add stretch to exactly `target` samples, each window placed where it best
    continues what is already written, with 8 ms fades at both ends. */
std::vector<float> stretchTo(const std::vector<float>& clip, int target, double rate)
{
    const int clipLength = static_cast<int>(clip.size());
    const int window = static_cast<int>(kStretchWindowSeconds * rate);
    const int hop = std::max(1, window / 4);
    const int radius = static_cast<int>(kSearchRadiusSeconds * rate);
    const double divisor = std::max(1, radius);
    // Output position o corresponds to clip position o / ratio. At 48000 Hz the window is 1920
    // samples, the hop 480 and the radius 288. With a ratio of 1.2 the second window starts at
    // 480, aims at clip sample 400 and tries places from 112 to 688.
    const double ratio = static_cast<double>(target) / clipLength;

    std::vector<double> out(static_cast<size_t>(target + window), 0.0);
    // Sums the window values laid over each sample. Dividing by it at the end evens out the level
    // where fewer windows overlap, as at the start.
    std::vector<double> weight(static_cast<size_t>(target + window), 0.0);
    for (int o = 0; o < target; o += hop)
    {
        // The clamp keeps a whole window inside the clip. If the clip is shorter than one window,
        // p is 0, the search below has no candidates and the copy loop stops at the clip's end.
        const int p = std::clamp(static_cast<int>(o / ratio), 0, std::max(0, clipLength - window));
        int q = p;
        if (o > 0)
        {
            // A score is a correlation, not below -1, less a penalty of at most 0.015, so the
            // first candidate always replaces this value.
            double best = -2.0;
            const int overlap = window - hop;
            for (int candidate = std::max(0, p - radius); candidate <= std::min(clipLength - window, p + radius);
                 candidate += kSearchStep)
            {
                const double penalty = kDriftPenalty * std::abs(candidate - p) / divisor;
                double score = -penalty;
                if (overlap >= 1)
                {
                    double dot = 0.0, written = 1e-12, source = 1e-12;
                    // Compares every eighth sample of the stretch that earlier windows have
                    // already written. The output is divided by its weight first, because it is
                    // still an unscaled sum.
                    for (int k = 0; k < overlap && o + k < target; k += kSearchStep)
                    {
                        const double a = out[static_cast<size_t>(o + k)] / std::max(weight[static_cast<size_t>(o + k)], 1e-6);
                        const double c = clip[static_cast<size_t>(candidate + k)];
                        dot += a * c;
                        written += a * a;
                        source += c * c;
                    }
                    score = dot / std::sqrt(written * source) - penalty;
                }
                if (score > best)
                {
                    best = score;
                    q = candidate;
                }
            }
        }
        for (int k = 0; k < window && o + k < target && q + k < clipLength; ++k)
        {
            // The half-sample offset keeps both ends of the window above zero, so a sample covered
            // by one window still has a weight to divide by.
            const double w = 0.5 - 0.5 * std::cos(maths::kTwoPi * (k + 0.5) / window);
            out[static_cast<size_t>(o + k)] += w * clip[static_cast<size_t>(q + k)];
            weight[static_cast<size_t>(o + k)] += w;
        }
    }

    const double fade = std::max(1, static_cast<int>(kEdgeFadeSeconds * rate));
    std::vector<float> stretched(static_cast<size_t>(target));
    for (int i = 0; i < target; ++i)
    {
        // fade is a double, so these divisions keep their fractions: at 48000 Hz it is 384, and
        // sample 192 gets half the level.
        const double edge = std::min({ 1.0, i / fade, (target - 1 - i) / fade });
        stretched[static_cast<size_t>(i)] =
            static_cast<float>(out[static_cast<size_t>(i)] / std::max(weight[static_cast<size_t>(i)], 1e-6) * edge);
    }
    return stretched;
}

struct Drop
{
    int sample = 0;
    bool found = false;
};

/** The first strong entrance in the first 45 s that leaves room for the tag before it: a
    rise of the whole and of the low end over the two beats before, held for a beat. */
Drop findDrop(const juce::AudioBuffer<float>& take, double rate, double samplesPerBeat, int lead)
{
    const int length = take.getNumSamples();
    const int span = std::min(static_cast<int>(kDropSearchSeconds * rate), length);
    const int hopSamples = std::max(1, static_cast<int>(kFrameSeconds * rate));
    const int frames = span / hopSamples;

    // Running sums with a leading zero: entry f is the total of the first f frames, so the mean of
    // a range needs one subtraction whatever its length.
    std::vector<double> energy(static_cast<size_t>(frames + 1), 0.0);
    std::vector<double> low(static_cast<size_t>(frames + 1), 0.0);
    const double pole = std::exp(-maths::kTwoPi * kLowPassHz / rate);
    // One filter state for each channel, carried from frame to frame so that frame borders cause
    // no jump in the low band.
    std::vector<double> lowPassed(static_cast<size_t>(take.getNumChannels()), 0.0);
    for (int frame = 0; frame < frames; ++frame)
    {
        double frameEnergy = 0.0, frameLow = 0.0;
        for (int channel = 0; channel < take.getNumChannels(); ++channel)
        {
            const float* x = take.getReadPointer(channel, frame * hopSamples);
            double& y = lowPassed[static_cast<size_t>(channel)];
            for (int i = 0; i < hopSamples; ++i)
            {
                y += (x[i] - y) * (1.0 - pole);
                frameEnergy += static_cast<double>(x[i]) * x[i];
                frameLow += y * y;
            }
        }
        energy[static_cast<size_t>(frame + 1)] = energy[static_cast<size_t>(frame)] + frameEnergy / hopSamples;
        low[static_cast<size_t>(frame + 1)] = low[static_cast<size_t>(frame)] + frameLow / hopSamples;
    }

    auto mean = [](const std::vector<double>& sums, int from, int to)
    { return (sums[static_cast<size_t>(to)] - sums[static_cast<size_t>(from)]) / (to - from); };

    const int beat = std::max(2, static_cast<int>(samplesPerBeat / hopSamples));
    // An entrance must reach a quarter of the average energy of the searched span, and at least
    // 1e-5, so a faint rise out of near silence does not count.
    const double threshold = frames > 0 ? std::max(0.25 * energy[static_cast<size_t>(frames)] / frames, 1e-5) : 1e-5;
    double best = kLeastRiseScore;
    int winner = -1;
    // Leaves two beats to compare with and, rounded up to whole frames, room for the tag. At 120
    // BPM and 48000 Hz a lead of 49440 samples is 103 frames, which outweighs the 100 frames of
    // two beats.
    const int firstCandidate = std::max(2 * beat, (lead + hopSamples - 1) / hopSamples);
    for (int c = firstCandidate; c + 2 * beat < frames; ++c)
    {
        // After a rise qualifies, the search goes on for half a beat so that the strongest frame
        // of the same entrance wins. A better frame moves this limit along with it.
        if (winner >= 0 && c - winner > beat / 2.0)
            break;
        const double after = mean(energy, c, c + beat);
        if (! (after > threshold))
            continue;
        const double before = mean(energy, c - 2 * beat, c);
        const double lowAfter = mean(low, c, c + beat) + 1e-7;
        const double lowBefore = mean(low, c - 2 * beat, c) + 1e-7;
        // Total energy counts fully and the low end by half. A fourfold rise in both scores about
        // 1.39 + 0.69 = 2.08 and passes 1.8; the same rise without the low end scores 1.39 and
        // fails.
        const double score = std::log((after + 1e-7) / (before + 1e-7)) + 0.5 * std::log(lowAfter / lowBefore);
        // The first 12 frames must already be louder than before, which excludes a slow swell, and
        // the second beat must still be, which excludes a single hit.
        const int shortEnd = std::min(frames, c + kShortSpanFrames);
        const double shortSpan = (energy[static_cast<size_t>(shortEnd)] - energy[static_cast<size_t>(c)])
                                 / std::max(1, shortEnd - c);
        const double secondBeat = mean(energy, c + beat, c + 2 * beat);
        if (secondBeat > kEntranceRatio * before && shortSpan > kEntranceRatio * before && score > best)
        {
            best = score;
            winner = c;
        }
    }
    if (winner >= 0)
        return { winner * hopSamples, true };

    // At 120 BPM and 48000 Hz this is sample 384000, eight seconds in; a shorter take uses its
    // end. That still leaves room for the lead, because fitTagLength keeps 0.25 s free and the gap
    // needs only 0.03 s.
    const int fourBars = rounding::toIntHalfAwayFromZero(kFallbackBeats * samplesPerBeat);
    return { lead > fourBars ? lead : std::min(length, fourBars), false };
}
} // namespace

std::optional<TagLength> fitTagLength(double beats, double samplesPerBeat, int clipLength, int takeLength,
                                      double sampleRate)
{
    if (clipLength < 1)
        return std::nullopt;
    const int samples = rounding::toIntHalfEven(samplesPerBeat * beats);
    // With 24000 samples per beat and a clip of 50000, 1.5 beats give 0.72 and are refused, while
    // 2 beats give 0.96 and 2.5 beats give 1.2, both allowed.
    const double stretch = static_cast<double>(samples) / clipLength;
    if (stretch < kLeastStretch || stretch > kMostStretch || samples > takeLength - kTakeLeftAfterTagSeconds * sampleRate)
        return std::nullopt;
    return TagLength { samples, stretch };
}

float tagGain(const std::vector<float>& stretched, double beatRms)
{
    const double target = std::clamp(kShareOfBeatRms * beatRms, kQuietestTagRms, kLoudestTagRms);
    double squares = 0.0;
    float peak = 0.0f;
    for (const float sample : stretched)
    {
        squares += static_cast<double>(sample) * sample;
        peak = std::max(peak, std::abs(sample));
    }
    const double tagRms = std::sqrt(squares / std::max<size_t>(1, stretched.size()) + 1e-12);
    const double limitedPeak = std::max(static_cast<double>(peak), 0.001);
    // The lower limit wins. For a beat RMS of 0.1 the target is 0.075; a tag with RMS 0.05 and
    // peak 0.3 would need 1.5, but the peak allows only about 1.07.
    return static_cast<float>(std::min(kHighestTagPeak / limitedPeak, target / tagRms));
}

ProducerTag buildProducerTag(const juce::AudioBuffer<float>& take, double rate, int bpm,
                             const std::vector<TagClip>& clips)
{
    ProducerTag tag;
    tag.sampleRate = rate;
    const int length = take.getNumSamples();
    if (! std::isfinite(rate) || bpm < kSlowestBpm || bpm > kFastestBpm || rate < kLowestRate
        || length < kShortestTakeSeconds * rate || take.getNumChannels() < 1)
        return tag;

    const double samplesPerBeat = rate * 60.0 / bpm;
    auto winner = chooseClipAndLength(take, rate, samplesPerBeat, clips);
    if (winner.clipIndex < 0)
        return tag;

    const int target = winner.length.samples;
    const auto stretched = stretchTo(winner.clip, target, rate);
    const int lead = target + rounding::toIntHalfAwayFromZero(kGapBeforeDropSeconds * rate);
    const auto drop = findDrop(take, rate, samplesPerBeat, lead);
    // Not negative, because findDrop returns no drop earlier than the lead.
    const int start = drop.sample - lead;

    const int regionLength = std::min(target, length - start);
    const float gain = tagGain(stretched, meanChannelRms(take, start, regionLength));

    tag.audio.setSize(1, target);
    tag.audio.clear();
    float* out = tag.audio.getWritePointer(0);
    const int echoDelay = rounding::toIntHalfAwayFromZero(0.5 * samplesPerBeat);
    for (int i = 0; i < target; ++i)
    {
        // The halving comes after the peak limit, so the direct voice peaks at about 0.16. The
        // echo is taken from this value and not from out, so it sounds only once.
        const float level = kSixDbDown * gain * stretched[static_cast<size_t>(i)];
        out[i] += level;
        // Echo past the end is dropped, which keeps the tag at its fitted length and clear of the
        // drop.
        if (i + echoDelay < target)
            out[i + echoDelay] += kEchoLevel * level;
    }
    // The clip itself already fades to zero, but the echo may still be sounding when the tag ends;
    // this ramp keeps it from being cut off.
    const int fadeLength = std::min(target, static_cast<int>(kFadeOutSeconds * rate));
    for (int j = 0; j < fadeLength; ++j)
        out[target - fadeLength + j] *= 1.0f - static_cast<float>(j) / static_cast<float>(fadeLength);

    tag.start = start;
    tag.clip = winner.clipIndex;
    tag.drop = drop.sample;
    tag.dropFound = drop.found;
    tag.beats = winner.beats;
    tag.stretch = winner.length.stretch;
    return tag;
}

std::vector<TagClip> loadProducerTagClips()
{
    // All slots exist from the start, so a file that fails to load leaves an empty clip and the
    // others keep their index.
    std::vector<TagClip> clips(kProducerTagClipCount);
    const auto folder = paths::resourcesFolder().getChildFile(kProducerTagsFolderName);
    const audiofile::Limits limits { .largestFileBytes = kLargestClipBytes, .longestSeconds = kLongestClipSeconds };
    for (int index = 0; index < kProducerTagClipCount; ++index)
    {
        const auto opened = audiofile::open(folder.getChildFile("producer-tag-" + juce::String(index + 1) + ".wav"), limits);
        if (opened.reader == nullptr || opened.reader->lengthInSamples < 1)
            continue;
        auto& clip = clips[static_cast<size_t>(index)];
        clip.sampleRate = opened.reader->sampleRate;
        clip.samples.setSize(1, static_cast<int>(opened.reader->lengthInSamples));
        // A failed decode may leave partial samples; emptying the buffer makes chooseClipAndLength
        // skip the clip.
        if (! audiofile::decode(*opened.reader, clip.samples))
            clip.samples.setSize(0, 0);
    }
    return clips;
}

ProducerTag buildProducerTag(const juce::AudioBuffer<float>& take, double sampleRate, int bpm)
{
    return buildProducerTag(take, sampleRate, bpm, loadProducerTagClips());
}
