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
    const double gain = voice.gain;
    const double endTime = voice.endTime;
    const double gateTime = voice.gateTime;
    const double targetRate = voice.targetRate;
    const bool fadesOut = fades && endTime > 0.01;
    // The running state stays in locals through the call and goes back to the voice at its end.
    double age = voice.age;
    double samplePos = voice.samplePos;
    double rate = voice.rate;
    bool ended = false;

    for (int i = 0; i < n; ++i)
    {
        age += dt;
        if (samplePos >= frames - 1)
        {
            ended = true;
            break;
        }
        if (glides)
        {
            double w = std::min(age / gateTime, 1.0);
            rate += (targetRate - rate) * (0.02 + 0.06 * w);
        }

        // floor by truncation, which stays inline without SSE4.1; positions are far inside int range.
        int whole = (int) samplePos;
        whole -= whole > samplePos ? 1 : 0;
        int k = std::clamp(whole, 0, frames - 2);
        float t = (float) (samplePos - k);
        float left = first[k] + t * (first[k + 1] - first[k]);
        float right = second[k] + t * (second[k + 1] - second[k]);

        double fadeIn = age < kFadeInSeconds ? age / kFadeInSeconds : 1.0;
        double fadeOut = 1.0;
        if (fadesOut && age > endTime - kFadeOutSeconds)
            fadeOut = std::clamp((endTime - age) / kFadeOutSeconds, 0.0, 1.0);
        float g = (float) (gain * fadeIn * fadeOut * trackLevel);
        bus.left[i] += g * left;
        bus.right[i] += kRightChannelLevel * g * right;

        samplePos += rate;
        if (!ringsOut && age >= endTime)
        {
            ended = true;
            break;
        }
    }
    voice.age = age;
    voice.samplePos = samplePos;
    voice.rate = rate;
    if (ended)
        voice.active = false;
}
