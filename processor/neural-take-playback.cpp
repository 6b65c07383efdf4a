/*
 * Reads a take at a fractional position that moves by a fixed step per output sample, and adds a
 * mono tag to a block with the same linear interpolation. playTakeDirect keeps its state outside
 * itself: the caller's playPosition and each part's smoothedGain carry over from block to block.
 * The smoothing value it takes in the block is a coefficient of the kind takeGainSmoothing
 * returns.
 */
#include "processor/neural-take-playback.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kGainGlideSeconds = 0.005;
constexpr float kGainSettled = 1.0e-5f;

/** The buffer's sample at a fractional position; channel and index held inside the buffer. */
float readInterpolated(const juce::AudioBuffer<float>& buffer, int channel, int index, double fraction)
{
    const int length = buffer.getNumSamples();
    if (length < 1 || buffer.getNumChannels() < 1)
        return 0.0f;
    // A channel the buffer lacks reads its last one, so a mono take fills both sides of a stereo
    // output.
    const auto* samples = buffer.getReadPointer(std::min(channel, buffer.getNumChannels() - 1));
    const int here = std::clamp(index, 0, length - 1);
    const int next = std::min(here + 1, length - 1);
    return samples[here] + static_cast<float>(fraction) * (samples[next] - samples[here]);
}
} // namespace

double takeGainSmoothing(double sampleRate)
{
    // At 48000 Hz the glide spans 240 samples, giving exp(-1/240), about 0.9958. Without a valid
    // rate the result is 0, which makes gains jump straight to their targets.
    return sampleRate > 0.0 ? std::exp(-1.0 / (sampleRate * kGainGlideSeconds)) : 0.0;
}

void addProducerTag(const juce::AudioBuffer<float>& tag, int tagStart, double firstPosition, double step, float gain,
                    juce::AudioBuffer<float>& out, int numSamples)
{
    const int tagLength = tag.getNumSamples();
    if (tagLength < 2 || tag.getNumChannels() < 1)
        return;
    const auto* samples = tag.getReadPointer(0);
    for (int k = 0; k < std::min(numSamples, out.getNumSamples()); ++k)
    {
        const double d = firstPosition + step * k - tagStart;
        // The tag's last sample serves only as the right-hand neighbour, because index + 1 is read
        // below.
        if (d < 0.0 || d >= tagLength - 1)
            continue;
        const auto index = static_cast<int>(d);
        const auto fraction = static_cast<float>(d - index);
        const float value = (samples[index] + fraction * (samples[index + 1] - samples[index])) * gain;
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
            out.addSample(channel, k, value);
    }
}

bool playTakeDirect(NeuralResult& result, const juce::AudioBuffer<float>& takeAudio, double& playPosition,
                    const TakeBlock& block, juce::AudioBuffer<float>& out)
{
    const int lastSample = takeAudio.getNumSamples() - 1;
    const auto glide = static_cast<float>(1.0 - block.smoothing);
    const auto* mix = result.mix.get();

    for (int k = 0; k < out.getNumSamples(); ++k)
    {
        // The samples from k on are not written, so they are silent only if the caller cleared out
        // beforehand.
        if (playPosition >= lastSample)
            return false;

        bool anyGain = false;
        for (auto& part : result.parts)
        {
            const float target = partTargetGain(part);
            const float moved = part.smoothedGain + glide * (target - part.smoothedGain);
            // A one-pole glide only approaches its target; the snap lets a muted part reach
            // exactly 0, which anyGain tests for.
            part.smoothedGain = std::abs(target - moved) < kGainSettled ? target : moved;
            anyGain = anyGain || part.smoothedGain != 0.0f;
        }

        const int index = static_cast<int>(playPosition);
        const double fraction = playPosition - index;
        for (int channel = 0; channel < out.getNumChannels(); ++channel)
        {
            float value = 0.0f;
            if (mix == nullptr)
                value = readInterpolated(takeAudio, channel, index, fraction);
            else if (!result.parts.empty() && anyGain)
            {
                value = readInterpolated(*mix, channel, index, fraction);
                for (const auto& part : result.parts)
                {
                    if (part.audio == nullptr)
                        continue;
                    const auto& generated = part.originalAudio != nullptr ? *part.originalAudio : *part.audio;
                    // With a mix of 0.5 and an unreplaced part of 0.2 at gain 0.5, the sum is 0.5
                    // + 0.1 - 0.2 = 0.4; at gain 1 the two terms cancel.
                    value += readInterpolated(*part.audio, channel, index, fraction) * part.smoothedGain
                             - readInterpolated(generated, channel, index, fraction);
                }
            }
            out.setSample(channel, k, value * block.gain);
        }
        playPosition += block.step;
    }
    return true;
}
