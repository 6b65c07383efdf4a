/*
 * Mixes the separate parts of a generated take, either live into an output block or sample by
 * sample into a WAV file. The live path reads each part with interpolation and a gliding gain,
 * runs it through its own effects, sums it on its bus and runs the bus effects before adding to
 * the output. It changes the take as it goes, since the gliding gains and scratch buffers live
 * there. The file path leaves the take untouched and uses the target gains directly, without glide
 * or effects.
 */
#include "processor/neural-stem-mixer.h"

#include "common/atomic-wav-file.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace
{
// The time constant of the gain glide: after 5 ms about 63 % of a jump is done.
constexpr double kSmoothingSeconds = 0.005;
// The glide only ever approaches its target, so the last small distance is closed in one step.
constexpr float kSnapDistance = 1.0e-5f;
constexpr int kTakeTrackCount = 8;
constexpr int kBounceChannels = 2;
constexpr int kBounceBitsPerSample = 32;

bool isSilenced(const InstrumentPart& part)
{
    return part.mute || part.groupMute || part.soloSilenced;
}

float sampleOf(const SharedTakeAudio& audio, int channel, int index)
{
    // The channel is held to the last one there is, so a mono part sounds on both sides. An index
    // outside the audio reads as silence, which lets parts differ in length from the mix.
    if (audio == nullptr || audio->getNumChannels() < 1 || index < 0 || index >= audio->getNumSamples())
        return 0.0f;
    return audio->getSample(std::min(channel, audio->getNumChannels() - 1), index);
}

// One part's block: the part read at the output's positions, linearly interpolated, times
// its (smoothed) gain.
void readPartBlock(InstrumentPart& part, juce::AudioBuffer<float>& block, int numSamples, bool smooth,
                   float smoothing, double startPos, double step)
{
    // Cleared before the early return, because the scratch block still holds the previous part.
    block.clear();
    if (part.audio == nullptr || part.audio->getNumChannels() < 1)
        return;

    const auto& audio = *part.audio;
    const int length = audio.getNumSamples();
    const float target = partTargetGain(part);
    const float* sourceLeft = audio.getReadPointer(0);
    const float* sourceRight = audio.getReadPointer(std::min(1, audio.getNumChannels() - 1));
    float* left = block.getWritePointer(0);
    float* right = block.getWritePointer(1);

    for (int k = 0; k < numSamples; ++k)
    {
        const double position = startPos + step * k;
        const double truncated = std::trunc(position);
        // A skipped position keeps its zero and does not advance the glide. The negated comparison
        // also skips a position that is not a number, which must not reach the integer conversion.
        if (!(truncated >= 0.0) || truncated >= length)
            continue;
        const int index = (int) truncated;
        // The last sample has no successor and is interpolated with itself.
        const int next = std::min(index + 1, length - 1);
        const float fraction = (float) (position - truncated);

        float gain = target;
        // Without smoothing the target applies at once and the stored glide position stays as it
        // was.
        if (smooth)
        {
            const float moved = part.smoothedGain + smoothing * (target - part.smoothedGain);
            part.smoothedGain = std::abs(target - moved) < kSnapDistance ? target : moved;
            gain = part.smoothedGain;
        }
        left[k] = (sourceLeft[index] + fraction * (sourceLeft[next] - sourceLeft[index])) * gain;
        right[k] = (sourceRight[index] + fraction * (sourceRight[next] - sourceRight[index])) * gain;
    }
}
} // namespace

void mixStemBuses(NeuralResult& take, juce::AudioBuffer<float>& out, bool smooth, FxProcessor& fx, double startPos,
                  double step)
{
    out.clear();
    const int numSamples = out.getNumSamples();
    if (numSamples < 1 || out.getNumChannels() < 1)
        return;

    // The last argument lets the buffers keep memory that is already large enough. Their old
    // contents are not wanted, as both are cleared before use.
    take.partScratch.setSize(2, numSamples, false, false, true);
    take.busScratch.setSize(2, numSamples, false, false, true);
    // The share of the remaining distance covered per output sample. The step is counted in take
    // samples, so dividing by the take's rate gives seconds: at 44100 Hz and a step of 1 it is 1 -
    // exp(-1 / 220.5), about 0.0045. Without a valid rate the gain jumps.
    const float smoothing = take.sampleRate > 0.0
                                ? (float) (1.0 - std::exp(step / (take.sampleRate * -kSmoothingSeconds)))
                                : 1.0f;

    for (int bus = 0; bus < kTakeTrackCount; ++bus)
    {
        take.busScratch.clear();
        bool anyPart = false;
        bool anyAudible = false;
        for (auto& part : take.parts)
        {
            if (part.track != bus)
                continue;
            anyPart = true;
            readPartBlock(part, take.partScratch, numSamples, smooth, smoothing, startPos, step);
            // Silenced parts are processed too, so their effects keep being called block after
            // block; only the result is thrown away.
            fx.process(bus, part.part, take.partScratch);
            // A silenced part leaves no effect tail either.
            if (isSilenced(part))
                take.partScratch.clear();
            else
                anyAudible = true;
            for (int channel = 0; channel < 2; ++channel)
                take.busScratch.addFrom(channel, 0, take.partScratch, channel, 0, numSamples);
        }
        if (!anyPart)
            continue;
        // Part index -1 stands for the whole bus. This runs before the audible test, so the bus
        // effects are called even while all parts on the bus are silenced, and their tail is then
        // dropped.
        fx.process(bus, -1, take.busScratch);
        if (!anyAudible)
            continue;
        // A mono output gets the left side only; channels past the second repeat the right one.
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            out.addFrom(channel, 0, take.busScratch, std::min(channel, 1), 0, numSamples);
    }
}

// A part index of 0 or more decides alone and the bus is ignored. With a negative one the bus
// decides: the edited mix, or the sum of the parts on that track.
float readStemSample(const NeuralResult& take, int channel, int index, int partIndex, int bus)
{
    if (partIndex >= 0)
    {
        if (partIndex >= (int) take.parts.size())
            return 0.0f;
        const auto& part = take.parts[(size_t) partIndex];
        return sampleOf(part.audio, channel, index) * partTargetGain(part);
    }

    if (bus == kEditedMixBus)
    {
        if (take.mix == nullptr || take.parts.empty())
            return 0.0f;
        float value = sampleOf(take.mix, channel, index);
        bool anyAudible = false;
        for (const auto& part : take.parts)
        {
            const float gain = partTargetGain(part);
            anyAudible = anyAudible || gain != 0.0f;
            const float current = sampleOf(part.audio, channel, index);
            // The mix already contains each part as first generated, so that is subtracted and the
            // current audio added at its gain. With a mix sample of 0.5 and an unreplaced part at
            // 0.2 turned down to 0.5, the result is 0.5 + 0.1 - 0.2 = 0.4. An unreplaced part at
            // gain 1 changes nothing.
            const float unreplaced =
                part.originalAudio != nullptr ? sampleOf(part.originalAudio, channel, index) : current;
            value += current * gain - unreplaced;
        }
        // The parts need not add up exactly to the mix, so with every gain at zero the remainder
        // is replaced by silence.
        return anyAudible ? value : 0.0f;
    }

    float sum = 0.0f;
    for (const auto& part : take.parts)
        if (part.track == bus)
            sum += sampleOf(part.audio, channel, index) * partTargetGain(part);
    return sum;
}

std::vector<int> stemBounceBlockLengths(int length)
{
    std::vector<int> lengths;
    // Two and a half blocks give two full lengths and one half; a length of zero gives an empty
    // list.
    for (int start = 0; start < length; start += kStemBounceBlockSamples)
        lengths.push_back(std::min(kStemBounceBlockSamples, length - start));
    return lengths;
}

bool bounceStemToWav(const NeuralResult& take, const juce::File& file, int partIndex, int bus)
{
    // A negative part index passes, since it selects the bus. The negated comparison also refuses
    // a rate that is not a number.
    if (take.mix == nullptr || partIndex >= (int) take.parts.size() || !(take.sampleRate > 0.0))
        return false;

    // The mix sets the file's length for single parts and buses too: shorter parts end in silence,
    // longer ones are cut.
    const int length = take.mix->getNumSamples();
    return atomicfile::replaceWithWavStream(
               file, take.sampleRate, kBounceChannels, kBounceBitsPerSample, [&](juce::AudioFormatWriter& writer) {
            juce::AudioBuffer<float> block(kBounceChannels, kStemBounceBlockSamples);
            int start = 0;
            for (const int blockLength : stemBounceBlockLengths(length))
            {
                for (int channel = 0; channel < kBounceChannels; ++channel)
                    for (int offset = 0; offset < blockLength; ++offset)
                        block.setSample(channel, offset,
                                        readStemSample(take, channel, start + offset, partIndex, bus));
                // The block is reused, so after a short last block its end still holds older
                // samples; only blockLength of them are written.
                if (!writer.writeFromAudioSampleBuffer(block, 0, blockLength))
                    return false;
                start += blockLength;
            }
            return true;
        })
           == atomicfile::WavStreamResult::Written;
}
