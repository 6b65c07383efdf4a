#include "instruments/sf2-synth.h"

#include <algorithm>
#include <cmath>

namespace sf2
{
namespace
{
constexpr int kControlBlock = 32;          // frames between envelope, LFO and filter updates
constexpr double kHighestStep = 64.0;      // sample frames per output frame (six octaves up at equal rates)
constexpr double kExclusiveCutSeconds = 0.005;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kSmallestVelocity = 0.001f;
constexpr double kHalfPi = 1.57079632679489661923;

float decibelsToGain(double decibels) { return decibels <= -100.0 ? 0.0f : (float) std::pow(10.0, decibels / 20.0); }
} // namespace

Synthesiser::Synthesiser(std::shared_ptr<const FontData> font)
    : fontData(std::move(font)), voices((size_t) kDefaultVoiceLimit)
{
}

std::unique_ptr<Synthesiser> Synthesiser::load(const juce::File& file, AttenuationRule rule, juce::String& error)
{
    auto font = loadFontData(file, rule, error);
    if (font == nullptr)
        return {};
    return std::make_unique<Synthesiser>(std::move(font));
}

std::unique_ptr<Synthesiser> Synthesiser::copy() const
{
    auto twin = std::make_unique<Synthesiser>(fontData);
    twin->setVoiceLimit((int) voices.size());
    twin->outputRate = outputRate;
    twin->globalGainDb = globalGainDb;
    return twin;
}

void Synthesiser::setOutput(OutputMode, double sampleRate, float gainDb)
{
    outputRate = std::max(1.0, sampleRate);
    globalGainDb = gainDb;
}

void Synthesiser::setVoiceLimit(int count)
{
    if ((size_t) std::max(1, count) == voices.size())
        return;
    voices.assign((size_t) std::max(1, count), Voice {});
}

void Synthesiser::setVoiceLowPass(int index, double cutoffOverRate, double inverseQ)
{
    auto& filter = voices[(size_t) index].filter;
    voices[(size_t) index].filterFollowsModulation = false;
    filter.active = true;
    filter.inverseQ = inverseQ;
    filter.setup(cutoffOverRate);
}

Voice& Synthesiser::freeVoice(uint32_t serial)
{
    Voice* best = nullptr;
    for (auto& voice : voices)
    {
        if (! voice.playing)
            return voice;
        // Steal a released voice before a held one, the oldest first, and never a voice
        // that the current note-on has just started while another is available.
        if (voice.noteOnSerial == serial)
            continue;
        if (best == nullptr || (voice.released && ! best->released)
            || (voice.released == best->released && voice.startOrder < best->startOrder))
            best = &voice;
    }
    if (best == nullptr)
        best = &voices.front();
    return *best;
}

void Synthesiser::startVoice(Voice& voice, uint32_t serial, int presetIndex, const Region& region, int key,
                             float velocity)
{
    voice = Voice {};
    voice.playing = true;
    voice.presetIndex = presetIndex;
    voice.key = key;
    voice.noteOnSerial = serial;
    voice.startOrder = ++voiceStarts;
    voice.region = &region;

    const int soundingKey = region.fixedKey >= 0 ? region.fixedKey : key;
    const auto cents = (double) (soundingKey - region.rootKey) * region.scaleTuning + region.tuneCents;
    voice.baseStep = std::exp2(cents / 1200.0) * region.sampleRate / outputRate;
    voice.position = region.start;

    const auto regionVelocity = region.fixedVelocity > 0 ? region.fixedVelocity / 127.0f : velocity;
    // Velocity follows the usual squared (40 dB per decade) curve of General MIDI players.
    voice.noteGainDb = globalGainDb - region.attenuationDb
                       + 40.0f * std::log10(std::max(regionVelocity, kSmallestVelocity));
    const auto angle = (region.pan + 0.5) * kHalfPi;
    voice.panLeft = (float) std::cos(angle);
    voice.panRight = (float) std::sin(angle);

    voice.volume.start(envelopeSettings(region.volumeEnvelope, soundingKey, true), true);
    voice.modulation.start(envelopeSettings(region.modulationEnvelope, soundingKey, false), false);
    voice.modulationLfo.start(region.modLfoDelay, region.modLfoFrequency);
    voice.vibratoLfo.start(region.vibLfoDelay, region.vibLfoFrequency);

    voice.filterFollowsModulation = region.hasFilterModulation();
    voice.filter.active = voice.filterFollowsModulation || region.filterCutoffCents < 13500;
    voice.filter.inverseQ = inverseQForCentibels(region.filterQCentibels);
    if (voice.filter.active)
        voice.filter.setup(region.initialFilterCutoffHz() / outputRate);
}

bool Synthesiser::noteOn(int presetIndex, int key, float velocity)
{
    const auto serial = noteOnSerial++;
    if (noteOnSerial == 0)
        noteOnSerial = 1;
    if (presetIndex < 0 || presetIndex >= presetCount() || ! (velocity > 0.0f))
        return false;
    key = std::clamp(key, 0, 127);
    velocity = std::min(velocity, 1.0f);
    const auto midiVelocity = std::clamp((int) std::lround(velocity * 127.0f), 1, 127);

    const auto& preset = fontData->presets[(size_t) presetIndex];
    bool started = false;
    for (int i = 0; i < preset.regionCount; ++i)
    {
        const auto& region = fontData->regions[(size_t) (preset.firstRegion + i)];
        if (key < region.lowKey || key > region.highKey || midiVelocity < region.lowVelocity
            || midiVelocity > region.highVelocity)
            continue;
        if (region.exclusiveClass != 0)
            for (auto& voice : voices)
                if (voice.playing && voice.noteOnSerial != serial && voice.presetIndex == presetIndex
                    && voice.region->exclusiveClass == region.exclusiveClass)
                {
                    voice.released = true;
                    voice.volume.releaseWithin(kExclusiveCutSeconds);
                }
        startVoice(freeVoice(serial), serial, presetIndex, region, key, velocity);
        started = true;
    }
    return started;
}

void Synthesiser::noteOff(int presetIndex, int key)
{
    for (auto& voice : voices)
        if (voice.playing && ! voice.released && voice.presetIndex == presetIndex && voice.key == key)
        {
            voice.released = true;
            voice.volume.release();
            voice.modulation.release();
        }
}

void Synthesiser::allNotesOff()
{
    for (auto& voice : voices)
        if (voice.playing && ! voice.released)
        {
            voice.released = true;
            voice.volume.release();
            voice.modulation.release();
        }
}

void Synthesiser::reset()
{
    for (auto& voice : voices)
        voice.playing = false;
}

int Synthesiser::activeVoiceCount() const
{
    int count = 0;
    for (const auto& voice : voices)
        count += voice.playing ? 1 : 0;
    return count;
}

void Synthesiser::render(float* output, int frames)
{
    if (frames <= 0)
        return;
    std::fill(output, output + 2 * (size_t) frames, 0.0f);
    for (auto& voice : voices)
        if (voice.playing)
            renderVoice(voice, output, frames);
}

void Synthesiser::renderVoice(Voice& voice, float* output, int frames)
{
    const auto& region = *voice.region;
    const int16_t* samples = fontData->sampleData.data();
    const auto loopStart = (double) region.loopStart;
    const auto loopEnd = (double) region.loopEnd;
    const auto loopLength = loopEnd - loopStart;
    const auto end = (double) region.end;

    for (int done = 0; done < frames && voice.playing;)
    {
        const int count = std::min(kControlBlock, frames - done);
        const double seconds = count / outputRate;
        const bool looping = region.loopMode == LoopMode::continuous
                             || (region.loopMode == LoopMode::untilRelease && ! voice.released);

        const auto modulationLevel = voice.modulation.output();
        const auto modulationLfo = voice.modulationLfo.value();
        const auto pitchCents = modulationLfo * region.modLfoToPitch + voice.vibratoLfo.value() * region.vibLfoToPitch
                                + modulationLevel * region.modEnvToPitch;
        const auto step = std::min(kHighestStep, pitchCents != 0.0 ? voice.baseStep * std::exp2(pitchCents / 1200.0)
                                                                   : voice.baseStep);
        if (voice.filterFollowsModulation)
        {
            const auto cutoffCents = region.filterCutoffCents + modulationLevel * region.modEnvToFilterCutoff
                                     + modulationLfo * region.modLfoToFilterCutoff;
            voice.filter.setup(8.176 * std::exp2(cutoffCents / 1200.0) / outputRate);
        }

        voice.volume.advance(seconds);
        voice.modulation.advance(seconds);
        voice.modulationLfo.advance(seconds);
        voice.vibratoLfo.advance(seconds);
        const auto tremoloDb = region.modLfoToVolume != 0 ? -voice.modulationLfo.value() * region.modLfoToVolume / 10.0 : 0.0;
        const auto targetGain = decibelsToGain(voice.noteGainDb + tremoloDb) * (float) voice.volume.output() * kSampleScale;

        auto gain = voice.lastGain;
        const auto gainStep = (targetGain - gain) / (float) count;
        const auto panLeft = voice.panLeft;
        const auto panRight = voice.panRight;
        auto position = voice.position;
        auto* out = output + 2 * done;
        const bool filtered = voice.filter.active;
        auto& filter = voice.filter;
        const auto limit = looping ? loopEnd : end;
        const auto emit = [&](int i, size_t index, size_t next) {
            const auto fraction = (float) (position - (double) index);
            const float first = samples[index];
            auto sample = first + ((float) samples[next] - first) * fraction;
            if (filtered)
                sample = filter.process(sample);
            gain += gainStep;
            out[2 * i] += sample * gain * panLeft;
            out[2 * i + 1] += sample * gain * panRight;
            position += step;
        };

        if (position + step * (count + 1) + 1.0 < limit)
        {
            // No boundary inside this block: the plain interpolation loop.
            for (int i = 0; i < count; ++i)
            {
                const auto index = (size_t) position;
                emit(i, index, index + 1);
            }
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                if (looping && position >= loopEnd)
                    position = loopStart + std::fmod(position - loopStart, loopLength);
                const auto index = (size_t) position;
                if (! looping && index + 1 >= region.end)
                {
                    voice.playing = false;
                    break;
                }
                emit(i, index, index + 1 < region.loopEnd || ! looping ? index + 1 : (size_t) region.loopStart);
            }
        }
        voice.position = position;
        voice.lastGain = targetGain;
        if (voice.volume.isFinished())
            voice.playing = false;
        done += count;
    }
}
} // namespace sf2
