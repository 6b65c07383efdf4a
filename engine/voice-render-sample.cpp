#include "engine/voice-renderers.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kFadeInSeconds = 0.003;
constexpr double kFadeOutSeconds = 0.012;
constexpr double kDrumTrackLevel = 0.92;
constexpr float kRightChannelLevel = 0.98f;

bool isDrumTrack(int track)
{
    return (track >= 0 && track <= 3) || track == 7;
}
} // namespace

void renderSampleVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    const juce::AudioBuffer<float>& audio = *voice.sample.audio;
    const int frames = audio.getNumSamples();
    const float* first = audio.getReadPointer(0);
    const float* second = audio.getNumChannels() >= 2 ? audio.getReadPointer(1) : first;

    const bool low = voice.kind == voicekind::eight08 || voice.kind == voicekind::bass;
    const bool fades = isDrumTrack(voice.track) || low;
    // Melodic samples play to their end: no end time and no fade-out.
    const bool ringsOut = voice.track == 6;
    const double trackLevel = isDrumTrack(voice.track) ? kDrumTrackLevel : 1.0;
    const bool glides = voice.glide && low && voice.gateTime > 0.001;
    const double dt = 1.0 / context.sampleRate;

    for (int i = 0; i < n; ++i)
    {
        voice.age += dt;
        if (voice.samplePos >= frames - 1)
        {
            voice.active = false;
            return;
        }
        if (glides)
        {
            double w = std::min(voice.age / voice.gateTime, 1.0);
            voice.rate += (voice.targetRate - voice.rate) * (0.02 + 0.06 * w);
        }

        int k = std::clamp((int) std::floor(voice.samplePos), 0, frames - 2);
        float t = (float) (voice.samplePos - k);
        float left = first[k] + t * (first[k + 1] - first[k]);
        float right = second[k] + t * (second[k + 1] - second[k]);

        double fadeIn = voice.age < kFadeInSeconds ? voice.age / kFadeInSeconds : 1.0;
        double fadeOut = 1.0;
        if (fades && voice.endTime > 0.01 && voice.age > voice.endTime - kFadeOutSeconds)
            fadeOut = std::clamp((voice.endTime - voice.age) / kFadeOutSeconds, 0.0, 1.0);
        float g = (float) (voice.gain * fadeIn * fadeOut * trackLevel);
        bus.left[i] += g * left;
        bus.right[i] += kRightChannelLevel * g * right;

        voice.samplePos += voice.rate;
        if (!ringsOut && voice.age >= voice.endTime)
        {
            voice.active = false;
            return;
        }
    }
}
