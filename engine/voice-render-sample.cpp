#include "engine/band-limited-read.h"
#include "engine/running-sum.h"
#include "engine/voice-renderers.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/** The sample's audio and how one voice plays it. */
struct SamplePlayback
{
    const float* first;
    const float* second;
    int frames;
    double gain;
    double trackLevel;
    double endTime;
    bool fadesOut;
    bool ringsOut; // melodic samples play to their end: no end time and no fade-out
    // Drum hits moved off their own rate (to the song's key, or from another sample rate)
    // are read through the band-limited kernel; the rate is then steady for the whole hit.
    bool bandLimited;
    double rate;
    const bandlimited::PolyphaseKernel* kernel;
};

SamplePlayback samplePlayback(const EngineVoice& voice)
{
    const juce::AudioBuffer<float>& audio = *voice.sample.audio;
    const float* first = audio.getReadPointer(0);
    const bool low = voice.kind == voicekind::eight08 || voice.kind == voicekind::bass;
    const bool fades = isDrumTrack(voice.track) || low;
    return { first,
             audio.getNumChannels() >= 2 ? audio.getReadPointer(1) : first,
             audio.getNumSamples(),
             voice.gain,
             isDrumTrack(voice.track) ? kDrumTrackLevel : 1.0,
             voice.endTime,
             fades && voice.endTime > 0.01,
             voice.track == 6,
             isDrumTrack(voice.track) && !low && voice.rate != 1.0,
             voice.rate,
             nullptr };
}

/** The interpolated frame at a position (frames, at least 0 and below the last frame). */
struct Frame
{
    float left;
    float right;
};

inline Frame frameAt(const SamplePlayback& play, double position)
{
    if (play.kernel != nullptr)
    {
        const auto frame = play.kernel->frameAt(play.first, play.second, play.frames, position);
        return { frame.left, frame.right };
    }
    if (play.bandLimited)
    {
        const auto frame = bandlimited::frameAt(play.first, play.second, play.frames, position, play.rate);
        return { frame.left, frame.right };
    }
    // floor by truncation, which stays inline without SSE4.1; positions are far inside int range.
    int whole = (int) position;
    whole -= whole > position ? 1 : 0;
    const int k = std::clamp(whole, 0, play.frames - 2);
    const float t = (float) (position - k);
    return { play.first[k] + t * (play.first[k + 1] - play.first[k]),
             play.second[k] + t * (play.second[k + 1] - play.second[k]) };
}

/** One sample with its fades worked out; the rule every stretch keeps. */
inline void addFadedFrame(const SamplePlayback& play, VoiceBus bus, int i, double age, double position)
{
    const Frame frame = frameAt(play, position);
    double fadeIn = age < kFadeInSeconds ? age / kFadeInSeconds : 1.0;
    double fadeOut = 1.0;
    if (play.fadesOut && age > play.endTime - kFadeOutSeconds)
        fadeOut = std::clamp((play.endTime - age) / kFadeOutSeconds, 0.0, 1.0);
    const float g = (float) (play.gain * fadeIn * fadeOut * play.trackLevel);
    bus.left[i] += g * frame.left;
    bus.right[i] += kRightChannelLevel * g * frame.right;
}

#if defined(__SSE2__)
/** Four samples at a time of addSteadyFrames' interpolation, the same operations lane by lane;
    returns how many samples it added (a multiple of four). The positions step by exact
    additions, as the running sum does within its run. */
int addSteadyFramesByFour(const SamplePlayback& play, VoiceBus bus, int count, const RunningSum& position, float g,
                          float gRight)
{
    if (count < 8 || position.run() < count)
        return 0;
    const __m128d stride = _mm_set1_pd(4.0 * (position.ahead(1) - position.value()));
    __m128d low = _mm_set_pd(position.ahead(1), position.value());
    __m128d high = _mm_set_pd(position.ahead(3), position.ahead(2));
    const __m128 gain = _mm_set1_ps(g);
    const __m128 gainRight = _mm_set1_ps(gRight);
    const float* first = play.first;
    const float* second = play.second;
    int i = 0;
    for (; i + 4 <= count; i += 4)
    {
        // Positions here are at least 0 and below the last frame: truncation is the floor.
        const __m128i wholeLow = _mm_cvttpd_epi32(low);
        const __m128i wholeHigh = _mm_cvttpd_epi32(high);
        const __m128 t = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(low, _mm_cvtepi32_pd(wholeLow))),
                                       _mm_cvtpd_ps(_mm_sub_pd(high, _mm_cvtepi32_pd(wholeHigh))));
        const int k0 = _mm_cvtsi128_si32(wholeLow);
        const int k1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(wholeLow, 1));
        const int k2 = _mm_cvtsi128_si32(wholeHigh);
        const int k3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(wholeHigh, 1));
        const __m128 a = _mm_set_ps(first[k3], first[k2], first[k1], first[k0]);
        const __m128 b = _mm_set_ps(first[k3 + 1], first[k2 + 1], first[k1 + 1], first[k0 + 1]);
        const __m128 c = _mm_set_ps(second[k3], second[k2], second[k1], second[k0]);
        const __m128 d = _mm_set_ps(second[k3 + 1], second[k2 + 1], second[k1 + 1], second[k0 + 1]);
        const __m128 left = _mm_add_ps(a, _mm_mul_ps(t, _mm_sub_ps(b, a)));
        const __m128 right = _mm_add_ps(c, _mm_mul_ps(t, _mm_sub_ps(d, c)));
        _mm_storeu_ps(bus.left + i, _mm_add_ps(_mm_loadu_ps(bus.left + i), _mm_mul_ps(gain, left)));
        _mm_storeu_ps(bus.right + i, _mm_add_ps(_mm_loadu_ps(bus.right + i), _mm_mul_ps(gainRight, right)));
        low = _mm_add_pd(low, stride);
        high = _mm_add_pd(high, stride);
    }
    return i;
}
#endif

/** Between the fades: one gain for the whole stretch. Sample k of the stretch reads position
    ahead(k) of the sum (ahead(0) the current value). */
void addSteadyFrames(const SamplePlayback& play, VoiceBus bus, int count, const RunningSum& position, double rate)
{
    const float g = (float) (play.gain * 1.0 * 1.0 * play.trackLevel);
    const float gRight = kRightChannelLevel * g;
    const double start = position.value();
    // At the sample's own rate from a whole frame every position is a whole frame.
    if (!play.bandLimited && rate == 1.0 && start >= 0.0 && start == std::floor(start) && start + count < play.frames)
    {
        const float* first = play.first + (int) start;
        const float* second = play.second + (int) start;
        for (int i = 0; i < count; ++i)
        {
            bus.left[i] += g * first[i];
            bus.right[i] += gRight * second[i];
        }
        return;
    }
    if (play.kernel != nullptr)
    {
        // A stretch of positions at a time, so the kernel reads them in one call.
        constexpr int kPositionsAtOnce = 64;
        double positions[kPositionsAtOnce];
        for (int from = 0; from < count; from += kPositionsAtOnce)
        {
            const int length = std::min(kPositionsAtOnce, count - from);
            position.valuesAhead(from, length, positions);
            play.kernel->addFrames(play.first, play.second, play.frames, positions, length, g, gRight, bus.left + from,
                                   bus.right + from);
        }
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    if (start >= 0.0 && !play.bandLimited)
        i = addSteadyFramesByFour(play, bus, count, position, g, gRight);
#endif
    for (; i < count; ++i)
    {
        const Frame frame = frameAt(play, i == 0 ? start : position.ahead(i));
        bus.left[i] += g * frame.left;
        bus.right[i] += gRight * frame.right;
    }
}

/** A low sample that slides its rate toward the target: sample by sample. */
void renderGlidingSample(EngineVoice& voice, const SamplePlayback& play, VoiceBus bus, int n, double dt)
{
    const double gateTime = voice.gateTime;
    const double targetRate = voice.targetRate;
    double age = voice.age;
    double samplePos = voice.samplePos;
    double rate = voice.rate;
    bool ended = false;
    for (int i = 0; i < n; ++i)
    {
        age += dt;
        if (samplePos >= play.frames - 1)
        {
            ended = true;
            break;
        }
        double w = std::min(age / gateTime, 1.0);
        rate += (targetRate - rate) * (0.02 + 0.06 * w);
        addFadedFrame(play, bus, i, age, samplePos);
        samplePos += rate;
        if (!play.ringsOut && age >= play.endTime)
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
} // namespace

/** Sample voices at a steady rate run in stretches: the fades sample by sample, the long
    middle at one gain. Where each begins and ends is worked out in advance on the exact
    running age and position, so the output is the sample-by-sample rule's. */
void renderSampleVoice(EngineVoice& voice, VoiceBus bus, int n, const VoiceRenderContext& context)
{
    SamplePlayback play = samplePlayback(voice);
    if (play.bandLimited && context.kernels != nullptr)
        play.kernel = context.kernels->forRate(play.rate);
    const bool low = voice.kind == voicekind::eight08 || voice.kind == voicekind::bass;
    const double dt = 1.0 / context.sampleRate;
    if (voice.glide && low && voice.gateTime > 0.001)
    {
        renderGlidingSample(voice, play, bus, n, dt);
        return;
    }

    const double rate = voice.rate;
    const double lastStart = play.frames - 1; // a position here or beyond has nothing left to play
    const double fadeOutFrom = play.endTime - kFadeOutSeconds;
    RunningSum age(voice.age, dt);
    RunningSum position(voice.samplePos, rate);
    int done = 0;
    bool ended = false;
    while (done < n && !ended)
    {
        if (position.value() >= lastStart)
        {
            age.advance(1);
            ended = true;
            break;
        }
        int count = std::min({ age.run(), position.run() + 1, n - done });
        const double firstAge = age.ahead(1);
        const bool fading = firstAge < kFadeInSeconds || (play.fadesOut && firstAge > fadeOutFrom);
        if (firstAge < kFadeInSeconds)
            count = countWhile(age, count, [](double a) { return a < kFadeInSeconds; });
        else if (!fading)
            count = countWhile(age, count, [&play, fadeOutFrom](double a) { return !(play.fadesOut && a > fadeOutFrom); });
        if (!play.ringsOut)
        {
            const int beforeEnd = countWhile(age, count, [&play](double a) { return !(a >= play.endTime); });
            if (beforeEnd < count)
            {
                // The sample that reaches the end time still sounds; the voice ends after it.
                count = beforeEnd + 1;
                ended = true;
            }
        }
        // Sample k of the stretch reads position k - 1; one at the last frame ends the voice before it.
        const int playable = 1 + countWhile(position, count - 1, [lastStart](double p) { return p < lastStart; });
        if (playable < count)
        {
            count = playable;
            ended = false;
        }

        const VoiceBus out { bus.left + done, bus.right + done };
        if (fading)
            for (int i = 0; i < count; ++i)
                addFadedFrame(play, out, i, age.ahead(i + 1), i == 0 ? position.value() : position.ahead(i));
        else
            addSteadyFrames(play, out, count, position, rate);
        age.advance(count);
        position.advance(count);
        done += count;
    }
    voice.age = age.value();
    voice.samplePos = position.value();
    if (ended)
        voice.active = false;
}
