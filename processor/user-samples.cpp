/*
 * Turns an audio file of the user's into the sound of a track, along two separate paths. For a
 * composed song, loadSlot decodes and tunes the file, then swaps it into the sample bank under the
 * bank's lock. For a neural take, assignTakeSample decodes a short stereo one-shot, renders it at
 * the notes of each matching part, writes one WAV per part and commits the edited copy of the take
 * to the engine. Both decode before they change anything shared, so an unreadable file leaves the
 * bank and the take as they were.
 */
#include "processor/user-samples.h"

#include "common/atomic-wav-file.h"
#include "common/audio-file-reader.h"
#include "common/rounding.h"
#include "neural/instrument-mix.h"
#include "sounds/sample-pitch.h"

#include <algorithm>
#include <cmath>

namespace usersamples
{
namespace
{
// A calibration is trusted over the measured pitch above this confidence.
constexpr float kTrustedCalibration = 0.5f;

bool isLowEndTrack(int track)
{
    return track == 4 || track == 5;
}

// Overwrites the measured tuning, so it has to run after tuneSampleByPitch. A manual override wins
// at any confidence, while a confidence of exactly 0.5 is not enough; in that case the measured
// values stay.
void tuneFromCalibration(LoadedSample& sample, Eight08CalibrationStore& calibration)
{
    ensureEight08CalibrationLoaded(calibration);
    const auto profile = lookupEight08Profile(calibration, sample.path);
    if (profile.confidence > kTrustedCalibration || profile.manualOverride)
    {
        sample.rootNote = profile.rootNote;
        sample.fineTuneCents = profile.fineTuneCents;
        sample.tuned = true;
    }
}

juce::File newSampleFile(const juce::File& folder)
{
    // A new random name for every rendering keeps it from overwriting a WAV that an earlier
    // assignment may still refer to.
    return folder.getChildFile(juce::Uuid().toString().removeCharacters("-").toLowerCase() + ".wav");
}

// The matching parts of the take, by index, so that replacing audio cannot move them.
std::vector<size_t> partsWithNotes(const NeuralResult& take, int track, int part)
{
    std::vector<size_t> matching;
    for (size_t index = 0; index < take.parts.size(); ++index)
    {
        const auto& candidate = take.parts[index];
        // Parts without notes are left out, since their replacement would be pure silence.
        if (candidate.track == track && (part < 0 || candidate.part == part) && !candidate.notes.empty())
            matching.push_back(index);
    }
    return matching;
}
} // namespace

std::optional<LoadedSample> loadUserSample(const juce::File& file, int track, Eight08CalibrationStore& calibration)
{
    audiofile::Limits limits;
    limits.largestFileBytes = kLargestSampleFileBytes;
    const auto opened = audiofile::open(file, limits);
    if (opened.reader == nullptr)
        return std::nullopt;
    auto& reader = *opened.reader;
    auto audio = std::make_shared<juce::AudioBuffer<float>>(static_cast<int>(reader.numChannels),
                                                            static_cast<int>(reader.lengthInSamples));
    if (!audiofile::decode(reader, *audio))
        return std::nullopt;

    LoadedSample sample;
    sample.audio = std::move(audio);
    sample.sampleRate = reader.sampleRate;
    sample.path = file.getFullPathName();
    sample.name = file.getFileNameWithoutExtension();
    // Measuring needs the decoded audio and its rate, so both are filled in before this call.
    tuneSampleByPitch(sample);
    if (isLowEndTrack(track))
        tuneFromCalibration(sample, calibration);
    return sample;
}

bool loadSlot(SampleBank& bank, Eight08CalibrationStore& calibration, int track, const juce::File& file, int part)
{
    // The slot is checked first, so a track or part without one costs no decoding.
    const int slot = SampleBank::slotIndex(track, part);
    if (slot < 0)
        return false;
    auto sample = loadUserSample(file, track, calibration);
    if (!sample.has_value())
        return false;

    LoadedSample previous;
    {
        // Decoding is finished by now, so the lock is held only while the slot's contents are
        // exchanged.
        const juce::ScopedLock locked(bank.lock);
        previous = std::exchange(bank.slots[static_cast<size_t>(slot)], std::move(*sample));
    }
    // The old audio is released here, outside the lock, unless the audio thread still holds it.
    return true;
}

std::optional<TakeSample> decodeTakeSample(const juce::File& file)
{
    audiofile::Limits limits;
    limits.largestFileBytes = kLargestSampleFileBytes;
    limits.longestSeconds = kLongestTakeSampleSeconds;
    const auto opened = audiofile::open(file, limits);
    // The negated comparison refuses NaN as well as zero and negative rates; the rate later sets
    // the step through the sample, which must be positive.
    if (opened.reader == nullptr || !(opened.reader->sampleRate > 0.0) || opened.reader->lengthInSamples < 1)
        return std::nullopt;
    auto& reader = *opened.reader;
    // The exact length is checked before the buffer is allocated: at 44100 Hz, 1323000 frames pass
    // and one more is refused.
    if (static_cast<double>(reader.lengthInSamples) > kLongestTakeSampleSeconds * reader.sampleRate)
        return std::nullopt;

    TakeSample sample;
    sample.audio.setSize(2, static_cast<int>(reader.lengthInSamples));
    if (!audiofile::decode(reader, sample.audio))
        return std::nullopt;
    sample.sampleRate = reader.sampleRate;
    sample.name = file.getFileNameWithoutExtension();
    return sample;
}

bool takeAcceptsSample(const NeuralResult& take, int track)
{
    // The take's rate, tempo and ticks per quarter note all end up in divisors when the hits are
    // rendered, so none of them may be zero.
    return track >= 0 && track <= kLastTakeSampleTrack && take.mix != nullptr && take.mix->getNumSamples() > 0
           && take.sampleRate > 0.0 && take.bpm >= 1 && take.ppq >= 1;
}

int hitFrames(int sampleFrames, double sampleRate, double takeRate)
{
    // The step is the number of sample frames passed per output frame. A 22050 Hz sample in a
    // 44100 Hz take has step 0.5, so 1000 frames last 2000. With step 2, 1001 frames give 500.5,
    // rounded up to 501, and the last read is at frame 1000, still inside the sample.
    const double step = sampleRate / takeRate;
    return rounding::saturatingToInt(std::ceil(sampleFrames / step));
}

juce::AudioBuffer<float> renderSampleHits(const std::vector<NoteEvent>& notes, const TakeSample& sample,
                                          const NeuralResult& take)
{
    // Without a mix the length is 0, so every note falls outside and the result is an empty
    // buffer.
    const int length = take.mix != nullptr ? take.mix->getNumSamples() : 0;
    juce::AudioBuffer<float> hits(2, length);
    hits.clear();

    const int sampleFrames = sample.audio.getNumSamples();
    const double step = sample.sampleRate / take.sampleRate;
    const int framesPerHit = hitFrames(sampleFrames, sample.sampleRate, take.sampleRate);
    // At 44100 Hz, 120 BPM and 480 ticks per quarter note this is 45.9375 frames, so a note at
    // tick 480 starts at frame 22050.
    const double framesPerTick = take.sampleRate * 60.0 / (static_cast<double>(take.bpm) * take.ppq);
    for (const auto& note : notes)
    {
        const double position = std::round(framesPerTick * note.start);
        // Tested as a double before the cast, because converting a value that does not fit an int
        // is undefined; NaN fails the test too.
        if (!(position >= 0.0 && position < length))
            continue;
        const int start = static_cast<int>(position);
        const float gain = static_cast<float>(std::clamp(note.vel, 0, 127)) / 127.0f;
        // A hit that would run past the end of the take is cut there.
        const int frames = std::min(framesPerHit, length - start);
        for (int channel = 0; channel < 2; ++channel)
        {
            const float* source = sample.audio.getReadPointer(channel);
            float* destination = hits.getWritePointer(channel, start);
            for (int frame = 0; frame < frames; ++frame)
            {
                // Multiplying afresh for each frame avoids the rounding drift of a running sum.
                // With step 0.5, frame 3 reads at 1.5, halfway between sample frames 1 and 2.
                const double where = frame * step;
                const int index = static_cast<int>(where);
                const float fraction = static_cast<float>(where - index);
                // Past the last frame the sample has ended: interpolate toward silence.
                const float next = index + 1 < sampleFrames ? source[index + 1] : 0.0f;
                destination[frame] += gain * (source[index] + fraction * (next - source[index]));
            }
        }
    }
    return hits;
}

AssignResult assignTakeSample(NeuralBeatEngine& engine, int track, const juce::File& file, int part)
{
    if (engine.isThreadRunning())
        return {};
    const auto audioFile = engine.getAudioFile();
    if (audioFile.getFullPathName().isEmpty())
        return {};
    const auto takeFolder = audioFile.getParentDirectory();
    // All edits go into this copy. The engine is handed them only by commitPartEdits, after every
    // matching part has been rendered and written, so an earlier return leaves its take unchanged.
    auto take = engine.copyResult();
    if (!takeAcceptsSample(take, track))
        return {};
    const auto sample = decodeTakeSample(file);
    if (!sample.has_value())
        return {};

    const auto matching = partsWithNotes(take, track, part);
    if (matching.empty())
        return {};
    const auto samplesFolder = takeFolder.getChildFile(kTakeSamplesFolderName);
    for (const auto index : matching)
    {
        const auto hits = renderSampleHits(take.parts[index].notes, *sample, take);
        if (!samplesFolder.createDirectory())
            return {};
        const auto wav = newSampleFile(samplesFolder);
        if (!atomicfile::replaceWithWav(wav, hits, 2, take.sampleRate, kTakeSampleBits))
            return {};
        // The part's own index is passed on, since the part argument may be negative for the whole
        // track.
        const int partIndex = take.parts[index].part;
        if (!take.replacePartAudio(track, partIndex, wav.getFullPathName(), sample->name, {}, {}))
            return {};
    }

    if (!engine.commitPartEdits(take, audioFile.getFullPathName()))
        return {};

    AssignResult result;
    result.applied = true;
    // The mix is written from the engine's result after the commit, not from the local copy. The
    // sample is already applied here, so a failed save only sets the problem text.
    const auto mix = instrumentmix::writeInstrumentMix(engine.copyResult().parts);
    if (!instrumentmix::saveInstrumentMix(takeFolder, mix))
        result.problem = kInstrumentMixNotSaved;
    return result;
}

juce::String bankSampleName(const SampleBank& bank, int track, int part)
{
    return bank.getSlot(track, part).name;
}

juce::String takeSampleName(const NeuralResult& take, int track, int part)
{
    // A matching part without a replacement is passed over, so its own instrument name is not
    // shown as a user sound.
    for (const auto& candidate : take.parts)
        if (candidate.track == track && (part < 0 || candidate.part == part) && candidate.replacement.isNotEmpty())
            return candidate.instrument;
    return {};
}
} // namespace usersamples
