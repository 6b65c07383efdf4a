#include "instruments/sf2-synth.h"

#include "common/float-lanes.h"
#include "common/math-constants.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace sf2
{
namespace
{
constexpr int kControlBlock = 64;          // frames between envelope, LFO and filter updates
constexpr float kWholeBlockShare = 1.0f / kControlBlock;
static_assert((kControlBlock & (kControlBlock - 1)) == 0, "a power of two, so that its share is exact");
constexpr double kHighestStep = 64.0;      // sample frames per output frame (six octaves up at equal rates)
constexpr double kExclusiveCutSeconds = 0.005;
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr size_t kFramesPerCacheLine = 32;
constexpr float kSmallestVelocity = 0.001f;
// A voice whose loudest possible output stays below this (dB of full scale) can no longer
// be heard, so it ends instead of running its tail down to the envelope's -100 dB.
constexpr double kNoiseFloorDb = -90.0;
constexpr float kSilentSamplePeakDb = -200.0f;
constexpr float kFilterTransientDb = 3.0f;

constexpr int kPhaseBits = 32; // sample positions are fixed point with a 32-bit fraction
constexpr double kPhaseOne = 4294967296.0;
constexpr uint64_t kPhaseOneFixed = uint64_t { 1 } << kPhaseBits;

constexpr float kHalfPhaseScale = 1.0f / 2147483648.0f;

using FloatLanes = floatlanes::Floats;
using IntLanes = floatlanes::Ints;
using WordLanes = floatlanes::Words;
using ShortLanes = floatlanes::Shorts;
constexpr int kLanes = floatlanes::kWidth;

// The two neighbouring sample frames at a position, as one word: the first in the low half.
int32_t framePair(const int16_t* samples, uint64_t position)
{
    const auto index = (size_t) (position >> kPhaseBits);
    if constexpr (std::endian::native == std::endian::little)
    {
        int32_t pair;
        std::memcpy(&pair, samples + index, sizeof(pair));
        return pair;
    }
    else
        return (int32_t) ((uint32_t) (uint16_t) samples[index] | (uint32_t) (uint16_t) samples[index + 1] << 16);
}

// The position's fraction of a frame; the top 31 bits are all that a float can use anyway.
float phaseFraction(uint32_t fraction) { return (float) (int32_t) (fraction >> 1) * kHalfPhaseScale; }

// Interpolated frames of a stretch without loop or end points. Four frames at a time: their
// sample pairs are read one by one, everything else works on all four at once.
void readRun(const int16_t* samples, uint64_t& phase, uint64_t step, int count, float* into)
{
    auto position = phase;
    int i = 0;
    if (step == kPhaseOneFixed && (uint32_t) position == 0)
    {
        // A sample played at its own rate and pitch from a whole frame: every frame is a stored
        // one, and interpolating with a zero fraction would give it back unchanged.
        const auto* run = samples + (size_t) (position >> kPhaseBits);
        for (; i + kLanes <= count; i += kLanes)
        {
            ShortLanes stored;
            std::memcpy(&stored, run + i, sizeof(stored));
            const auto frames = __builtin_convertvector(__builtin_convertvector(stored, IntLanes), FloatLanes);
            std::memcpy(into + i, &frames, sizeof(frames));
        }
        for (; i < count; ++i)
            into[i] = run[i];
        phase = position + (uint64_t) count * step;
        return;
    }
    if (count >= kLanes)
    {
        WordLanes fractions;
        for (int lane = 0; lane < kLanes; ++lane)
            fractions[lane] = (uint32_t) (position + (uint64_t) lane * step);
        const auto fractionStep = (uint32_t) ((uint64_t) kLanes * step); // the low words carry on their own
#pragma GCC unroll 2
        for (; i + kLanes <= count; i += kLanes)
        {
            const auto p0 = framePair(samples, position);
            const auto p1 = framePair(samples, position + step);
            const auto p2 = framePair(samples, position + 2 * step);
            const auto p3 = framePair(samples, position + 3 * step);
            position += kLanes * step;
            const auto pairs = WordLanes { (uint32_t) p0, (uint32_t) p1, (uint32_t) p2, (uint32_t) p3 };
            const auto first = __builtin_convertvector((IntLanes) (pairs << 16) >> 16, FloatLanes);
            const auto second = __builtin_convertvector((IntLanes) pairs >> 16, FloatLanes);
            const auto fraction = __builtin_convertvector((IntLanes) (fractions >> 1), FloatLanes) * kHalfPhaseScale;
            const FloatLanes frames = first + (second - first) * fraction;
            std::memcpy(into + i, &frames, sizeof(frames));
            fractions += fractionStep;
        }
    }
    for (; i < count; ++i)
    {
        const auto pair = framePair(samples, position);
        const auto first = (float) (int16_t) (uint16_t) pair;
        const auto second = (float) (pair >> 16);
        into[i] = first + (second - first) * phaseFraction((uint32_t) position);
        position += step;
    }
    phase = position;
}

// Adds a mono run to both channels under gains that move in equal steps per frame from
// where the last run left them.
void mixRamp(const float* mono, int count, float* left, float* right, float startLeft, float startRight,
             float stepLeft, float stepRight)
{
    int i = 0;
    if (count >= kLanes)
    {
        // The frame numbers as floats are exact, so every gain is the same start + steps * step
        // as one frame at a time would work out.
        auto steps = FloatLanes { 1.0f, 2.0f, 3.0f, 4.0f };
#pragma GCC unroll 2
        for (; i + kLanes <= count; i += kLanes)
        {
            FloatLanes in, outLeft, outRight;
            std::memcpy(&in, mono + i, sizeof(in));
            std::memcpy(&outLeft, left + i, sizeof(outLeft));
            std::memcpy(&outRight, right + i, sizeof(outRight));
            outLeft += in * (startLeft + steps * stepLeft);
            outRight += in * (startRight + steps * stepRight);
            std::memcpy(left + i, &outLeft, sizeof(outLeft));
            std::memcpy(right + i, &outRight, sizeof(outRight));
            steps += (float) kLanes;
        }
    }
    for (; i < count; ++i)
    {
        const auto steps = (float) (i + 1);
        left[i] += mono[i] * (startLeft + steps * stepLeft);
        right[i] += mono[i] * (startRight + steps * stepRight);
    }
}

float decibelsOfLevel(float level) { return level > 0.0f ? 20.0f * std::log10(level) : kSilentSamplePeakDb; }

void setHeadroom(Voice& voice)
{
    const auto& region = *voice.region;
    const auto tremoloDb = (float) std::abs(region.modLfoToVolume) / 10.0f;
    // The resonance peak bounds the filter's steady response; a step or a square wave at the
    // resonance can overshoot it by a little more, hence the margin.
    const auto filterDb = voice.filter.active ? (float) resonancePeakDb(voice.filter.inverseQ) + kFilterTransientDb : 0.0f;
    voice.headroomDb = decibelsOfLevel(region.peakLevel) + tremoloDb + filterDb;
    // A filter still rings with what the louder start of the sample put into it after the
    // voice has passed the loop start, so only an unfiltered voice may go by the tail alone.
    voice.tailHeadroomDb = voice.filter.active ? voice.headroomDb
                                               : decibelsOfLevel(region.tailPeakLevel) + tremoloDb;
}

bool belowNoiseFloor(const Voice& voice, uint64_t tailStart)
{
    if (! voice.volume.canOnlyFall())
        return false;
    const auto headroom = voice.phase >= tailStart ? voice.tailHeadroomDb : voice.headroomDb;
    return voice.noteGainDb + voice.volume.value + headroom < kNoiseFloorDb;
}
} // namespace

class Synthesiser::VoiceStore
{
public:
    explicit VoiceStore(size_t voices)
        : rooms(std::make_unique_for_overwrite<VoiceRoom[]>(voices)),
          playing(std::make_unique<uint8_t[]>(voices)),
          capacity(voices)
    {
    }

    std::unique_ptr<VoiceRoom[]> rooms;
    std::unique_ptr<uint8_t[]> playing;
    const size_t capacity;
    size_t used = 0;
};

std::shared_ptr<Synthesiser::VoiceStore> Synthesiser::makeVoiceStore(size_t voices)
{
    return std::make_shared<VoiceStore>(voices);
}

Synthesiser::Synthesiser(std::shared_ptr<const FontData> font)
    : fontData(std::move(font)), controlBlockSeconds(kControlBlock / outputRate)
{
    setVoiceLimit(kDefaultVoiceLimit);
}

Synthesiser::Synthesiser(std::shared_ptr<const FontData> font, const std::shared_ptr<VoiceStore>& store, size_t voices)
    : fontData(std::move(font)), controlBlockSeconds(kControlBlock / outputRate)
{
    takeVoices(store, voices);
}

void Synthesiser::takeVoices(const std::shared_ptr<VoiceStore>& store, size_t voices)
{
    if (store == nullptr || voices == 0 || store->capacity - store->used < voices)
        return;
    rooms = store->rooms.get() + store->used;
    playing = std::span<uint8_t>(store->playing.get() + store->used, voices);
    store->used += voices;
    voiceStore = store;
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
    return copy(makeVoiceStore(playing.size()), voiceCapacity());
}

std::unique_ptr<Synthesiser> Synthesiser::copy(const std::shared_ptr<VoiceStore>& store, int voices) const
{
    std::unique_ptr<Synthesiser> twin(new Synthesiser(fontData, store, (size_t) std::max(0, voices)));
    if (twin->playing.empty())
        return {};
    twin->outputRate = outputRate;
    twin->controlBlockSeconds = controlBlockSeconds;
    twin->globalGainDb = globalGainDb;
    return twin;
}

void Synthesiser::setOutput(OutputMode, double sampleRate, float gainDb)
{
    outputRate = std::max(1.0, sampleRate);
    controlBlockSeconds = kControlBlock / outputRate;
    globalGainDb = gainDb;
}

void Synthesiser::setVoiceLimit(int count)
{
    const auto size = (size_t) std::max(1, count);
    if (size == playing.size())
        return;
    takeVoices(makeVoiceStore(size), size);
}

void Synthesiser::setVoiceLowPass(int index, double cutoffOverRate, double inverseQ)
{
    auto& filter = voiceAt((size_t) index).filter;
    voiceAt((size_t) index).filterFollowsModulation = false;
    filter.active = true;
    filter.inverseQ = inverseQ;
    filter.setup(cutoffOverRate);
    setHeadroom(voiceAt((size_t) index));
}

size_t Synthesiser::freeVoice(uint32_t serial) const
{
    const Voice* best = nullptr;
    size_t bestIndex = 0;
    for (size_t i = 0; i < playing.size(); ++i)
    {
        if (playing[i] == 0)
            return i;
        // Steal a released voice before a held one, the oldest first, and never a voice
        // that the current note-on has just started while another is available.
        const Voice& voice = voiceAt(i);
        if (voice.noteOnSerial == serial)
            continue;
        if (best == nullptr || (voice.released && ! best->released)
            || (voice.released == best->released && voice.startOrder < best->startOrder))
        {
            best = &voice;
            bestIndex = i;
        }
    }
    return bestIndex;
}

void Synthesiser::startVoice(size_t index, uint32_t serial, int presetIndex, const Region& region, int key,
                             float velocity)
{
    static_assert(std::is_trivially_destructible_v<Voice>, "a voice is rebuilt in place without being destroyed");
    Voice& voice = *new (rooms[index].bytes) Voice {};
    playing[index] = 1;
    voice.presetIndex = presetIndex;
    voice.key = key;
    voice.noteOnSerial = serial;
    voice.startOrder = ++voiceStarts;
    voice.region = &region;

    const int soundingKey = region.fixedKey >= 0 ? region.fixedKey : key;
    const auto cents = (double) (soundingKey - region.rootKey) * region.scaleTuning + region.tuneCents;
    voice.baseStep = std::exp2(cents / 1200.0) * region.sampleRate / outputRate;
    voice.appliedPitchCents = 0.0;
    voice.stepFixed = (uint64_t) (std::min(kHighestStep, voice.baseStep) * kPhaseOne);
    voice.phase = (uint64_t) region.start << kPhaseBits;

    const auto regionVelocity = region.fixedVelocity > 0 ? region.fixedVelocity / 127.0f : velocity;
    // Velocity follows the usual squared (40 dB per decade) curve of General MIDI players.
    voice.noteGainDb = globalGainDb - region.attenuationDb
                       + 40.0f * std::log10(std::max(regionVelocity, kSmallestVelocity));
    const auto angle = (region.pan + 0.5) * maths::kHalfPi;
    voice.panLeft = (float) std::cos(angle);
    voice.panRight = (float) std::sin(angle);

    voice.volume.start(envelopeSettings(region.volumeEnvelope, soundingKey, true), true);
    voice.modulation.start(envelopeSettings(region.modulationEnvelope, soundingKey, false), false);
    voice.modulationLfo.start(region.modLfoDelay, region.modLfoFrequency);
    voice.vibratoLfo.start(region.vibLfoDelay, region.vibLfoFrequency);

    voice.filterFollowsModulation = region.hasFilterModulation();
    voice.modulationEnvelopeHeard = region.modEnvToPitch != 0 || region.modEnvToFilterCutoff != 0;
    voice.tremoloDepthDb = region.modLfoToVolume / 10.0;
    voice.modulationLfoHeard = region.modLfoToPitch != 0 || region.modLfoToFilterCutoff != 0 || region.modLfoToVolume != 0;
    voice.filter.active = voice.filterFollowsModulation || region.filterCutoffCents < 13500;
    voice.filter.inverseQ = inverseQForCentibels(region.filterQCentibels);
    if (voice.filter.active)
        voice.filter.setup(region.initialFilterCutoffHz() / outputRate);
    setHeadroom(voice);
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
            for (size_t v = 0; v < playing.size(); ++v)
            {
                if (playing[v] == 0)
                    continue;
                Voice& voice = voiceAt(v);
                if (voice.noteOnSerial != serial && voice.presetIndex == presetIndex
                    && voice.region->exclusiveClass == region.exclusiveClass)
                {
                    voice.released = true;
                    voice.volume.releaseWithin(kExclusiveCutSeconds);
                }
            }
        startVoice(freeVoice(serial), serial, presetIndex, region, key, velocity);
        started = true;
    }
    return started;
}

void Synthesiser::noteOff(int presetIndex, int key)
{
    for (size_t i = 0; i < playing.size(); ++i)
    {
        if (playing[i] == 0)
            continue;
        Voice& voice = voiceAt(i);
        if (! voice.released && voice.presetIndex == presetIndex && voice.key == key)
        {
            voice.released = true;
            voice.volume.release();
            voice.modulation.release();
        }
    }
}

void Synthesiser::allNotesOff()
{
    for (size_t i = 0; i < playing.size(); ++i)
    {
        if (playing[i] == 0)
            continue;
        Voice& voice = voiceAt(i);
        if (! voice.released)
        {
            voice.released = true;
            voice.volume.release();
            voice.modulation.release();
        }
    }
}

void Synthesiser::reset()
{
    std::fill(playing.begin(), playing.end(), 0);
}

int Synthesiser::activeVoiceCount() const
{
    int count = 0;
    for (const auto flag : playing)
        count += flag != 0 ? 1 : 0;
    return count;
}

void Synthesiser::render(float* output, int frames)
{
    // Whole control blocks per chunk, so that the voices' blocks fall where one call would put them.
    constexpr int kChunk = 4 * kControlBlock;
    for (int done = 0; done < frames; done += kChunk)
    {
        const int count = std::min(kChunk, frames - done);
        float left[kChunk], right[kChunk];
        render(left, right, count);
        for (int i = 0; i < count; ++i)
        {
            output[2 * (done + i)] = left[i];
            output[2 * (done + i) + 1] = right[i];
        }
    }
}

void Synthesiser::render(float* left, float* right, int frames)
{
    if (frames <= 0)
        return;
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    for (size_t i = 0; i < playing.size(); ++i)
        if (playing[i] != 0)
            playing[i] = renderVoice(voiceAt(i), left, right, frames) ? 1 : 0;
}

bool Synthesiser::renderVoice(Voice& voice, float* left, float* right, int frames)
{
    const auto& region = *voice.region;
    const int16_t* samples = fontData->sampleData.data();
    const bool tremolo = region.modLfoToVolume != 0;
    const bool pitchMoves = region.modLfoToPitch != 0 || region.vibLfoToPitch != 0 || region.modEnvToPitch != 0;
    // Note-offs come between renders, so whether the voice loops holds for the whole call.
    const bool looping = region.loopMode == LoopMode::continuous
                         || (region.loopMode == LoopMode::untilRelease && ! voice.released);
    const auto limit = (uint64_t) (looping ? region.loopEnd : region.end) << kPhaseBits;
    const auto loopStart = (uint64_t) region.loopStart << kPhaseBits;
    const auto loopEnd = (uint64_t) region.loopEnd << kPhaseBits;
    const auto clearBelow = limit - kPhaseOneFixed; // index + 1 stays below the limit
    const auto lastFrame = (uint64_t) fontData->sampleData.size() - 1;

    for (int done = 0; done < frames;)
    {
        // Checked before the block's gain ramp, which starts at the level checked: what the
        // voice has played so far is what it would have played without the floor.
        if (belowNoiseFloor(voice, loopStart))
            return false;
        const int count = std::min(kControlBlock, frames - done);
        const bool wholeBlock = count == kControlBlock;
        const double seconds = wholeBlock ? controlBlockSeconds : count / outputRate;

        // A held note with its modulators at rest keeps its pitch and cutoff from block to
        // block; only a change costs the exponentials and the filter design.
        if (pitchMoves)
        {
            const auto pitchCents = voice.modulationLfo.value() * region.modLfoToPitch
                                    + voice.vibratoLfo.value() * region.vibLfoToPitch
                                    + voice.modulation.output() * region.modEnvToPitch;
            if (pitchCents != voice.appliedPitchCents)
            {
                voice.appliedPitchCents = pitchCents;
                const auto step = std::min(kHighestStep, pitchCents != 0.0 ? voice.baseStep * std::exp2(pitchCents / 1200.0)
                                                                           : voice.baseStep);
                voice.stepFixed = (uint64_t) (step * kPhaseOne);
            }
        }
        const auto stepFixed = voice.stepFixed;
        if (voice.filterFollowsModulation)
        {
            const auto modulationLevel = voice.modulation.output();
            const auto modulationLfo = voice.modulationLfo.value();
            const auto cutoffCents = region.filterCutoffCents + modulationLevel * region.modEnvToFilterCutoff
                                     + modulationLfo * region.modLfoToFilterCutoff;
            if (cutoffCents != voice.appliedCutoffCents)
            {
                voice.appliedCutoffCents = cutoffCents;
                voice.filter.setup(8.176 * std::exp2(cutoffCents / 1200.0) / outputRate);
            }
        }

        // A modulator that nothing listens to stays at rest: its zero times a zero depth is
        // what it would have added anyway.
        voice.volume.advance(seconds);
        if (voice.modulationEnvelopeHeard)
            voice.modulation.advance(seconds);
        if (voice.modulationLfoHeard)
            voice.modulationLfo.advance(seconds);
        if (region.vibLfoToPitch != 0)
            voice.vibratoLfo.advance(seconds);
        float noteGain;
        if (tremolo)
            noteGain = voice.tremoloGain.next(voice.modulationLfo, voice.noteGainDb, voice.tremoloDepthDb, wholeBlock,
                                              controlBlockSeconds);
        else
        {
            if (voice.noteGainDb != voice.appliedNoteGainDb)
            {
                voice.appliedNoteGainDb = voice.noteGainDb;
                voice.noteGain = decibelsToGain(voice.noteGainDb + 0.0);
            }
            noteGain = voice.noteGain;
        }
        const auto targetGain = noteGain * voice.volumeGain.next(voice.volume, wholeBlock, controlBlockSeconds) * kSampleScale;

        auto phase = voice.phase;
        {
            // Many voices read far-apart parts of a large font: ask for the frames of the next
            // control block now, so that they are in cache when it comes.
            const auto ahead = (phase + (uint64_t) (2 * count) * stepFixed) >> kPhaseBits;
            const auto end = (size_t) std::min<uint64_t>(ahead, lastFrame);
            const auto from = (size_t) std::min<uint64_t>((phase + (uint64_t) count * stepFixed) >> kPhaseBits, end);
            for (auto index = from; index <= end; index += kFramesPerCacheLine)
                __builtin_prefetch(samples + index);
            __builtin_prefetch(samples + end);
        }
        // Stretches that stay clear of the loop or end point run through the tight loop; only
        // the frame that reads across the point is handled on its own.
        float frames[kControlBlock];
        int produced = 0;
        bool sampleEnded = false;
        while (produced < count)
        {
            if (looping && phase >= loopEnd)
                phase = loopStart + (phase - loopStart) % (loopEnd - loopStart);
            if (phase < clearBelow)
            {
                // Most blocks lie clear of the point as a whole, which needs no division.
                const auto wanted = (uint64_t) (count - produced);
                const auto clearFrames = phase + (wanted - 1) * stepFixed < clearBelow
                                             ? wanted
                                             : (clearBelow - phase + stepFixed - 1) / std::max<uint64_t>(stepFixed, 1);
                const auto run = (int) std::min<uint64_t>(wanted, clearFrames);
                readRun(samples, phase, stepFixed, run, frames + produced);
                produced += run;
                continue;
            }
            const auto index = (size_t) (phase >> kPhaseBits);
            if (! looping)
            {
                sampleEnded = true;
                break;
            }
            const auto next = index + 1 < region.loopEnd ? index + 1 : (size_t) region.loopStart;
            const auto fraction = phaseFraction((uint32_t) phase);
            const float first = samples[index];
            frames[produced++] = first + ((float) samples[next] - first) * fraction;
            phase += stepFixed;
        }
        float filtered[kControlBlock];
        const float* mono = frames;
        if (voice.filter.active)
            mono = (voice.filter.processBlock(frames, filtered, produced), filtered);
        const auto startLeft = voice.lastGain * voice.panLeft, startRight = voice.lastGain * voice.panRight;
        const auto riseLeft = targetGain * voice.panLeft - startLeft, riseRight = targetGain * voice.panRight - startRight;
        // Dividing by a whole block's 64 frames is exactly multiplying by 1/64.
        mixRamp(mono, produced, left + done, right + done, startLeft, startRight,
                wholeBlock ? riseLeft * kWholeBlockShare : riseLeft / (float) count,
                wholeBlock ? riseRight * kWholeBlockShare : riseRight / (float) count);
        voice.phase = phase;
        voice.lastGain = targetGain;
        if (sampleEnded || voice.volume.isFinished())
            return false;
        done += count;
    }
    return true;
}
} // namespace sf2
