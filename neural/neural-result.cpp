/*
 * Swaps the audio of single parts in a neural take and decides how loudly a part should sound.
 * replacePartAudio completes all its checks through findPart and readReplacement before it changes
 * a field, so a refused file leaves the part playing as before. The gain side is separate:
 * applySolo writes the soloSilenced flags, and partTargetGain later reads them with the mutes and
 * levels. applySolo must therefore run again when parts are added or the solo flags change.
 */
#include "neural/neural-result.h"

#include "common/audio-file-reader.h"

#include <cmath>

namespace
{
constexpr double kSampleRateTolerance = 0.01;

// A take is at most a few minutes of stereo audio; the cap only stops a hostile file.
constexpr juce::int64 kLargestReplacementBytes = juce::int64 { 2 } * 1024 * 1024 * 1024;

InstrumentPart* findPart(NeuralResult& result, int track, int part)
{
    for (auto& candidate : result.parts)
        if (candidate.track == track && candidate.part == part)
            return &candidate;
    return nullptr;
}

bool allSamplesFinite(const juce::AudioBuffer<float>& buffer)
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        const float* samples = buffer.getReadPointer(channel);
        for (int index = 0; index < buffer.getNumSamples(); ++index)
            if (! std::isfinite(samples[index]))
                return false;
    }
    return true;
}

/** The file's samples as a two-channel buffer of exactly `length` frames at `sampleRate`,
    or null when the file is unreadable, of another length or rate, or holds a non-finite
    sample. */
SharedTakeAudio readReplacement(const juce::File& file, int length, double sampleRate)
{
    const audiofile::Limits limits { .largestFileBytes = kLargestReplacementBytes, .mostFrames = length };
    const auto opened = audiofile::open(file, limits);
    if (opened.reader == nullptr)
        return nullptr;

    auto& reader = *opened.reader;
    // The rate may differ by up to 0.01 Hz, so 44100.005 passes for 44100, but the length must
    // match to the frame.
    if (reader.lengthInSamples != length || std::abs(reader.sampleRate - sampleRate) > kSampleRateTolerance)
        return nullptr;

    auto audio = std::make_shared<juce::AudioBuffer<float>>(2, length);
    audio->clear();
    if (! reader.read(audio.get(), 0, length, 0, true, true))
        return nullptr;
    // A mono file sounds on both sides.
    if (reader.numChannels == 1)
        audio->copyFrom(1, 0, *audio, 0, 0, length);

    if (! allSamplesFinite(*audio))
        return nullptr;
    return audio;
}
} // namespace

bool NeuralResult::replacePartAudio(int track, int part, const juce::String& audioPath, const juce::String& instrument,
                                    const juce::String& pluginXml, const juce::String& pluginState)
{
    auto* target = findPart(*this, track, part);
    if (target == nullptr || mix == nullptr)
        return false;

    // Restoring a part that was never replaced keeps its audio and only clears the texts.
    if (audioPath.isEmpty())
    {
        if (target->originalAudio != nullptr)
            target->audio = target->originalAudio;
        target->originalAudio = nullptr;
        target->replacement = {};
        target->instrument = {};
        target->pluginXml = {};
        target->pluginState = {};
        return true;
    }

    if (! juce::File::isAbsolutePath(audioPath))
        return false;
    auto audio = readReplacement(juce::File(audioPath), mix->getNumSamples(), sampleRate);
    if (audio == nullptr)
        return false;

    // Only the first replacement saves the old audio. A second one would otherwise store the first
    // replacement as the original and lose the generated audio.
    if (target->originalAudio == nullptr)
        target->originalAudio = target->audio;
    target->audio = std::move(audio);
    target->replacement = audioPath;
    target->instrument = instrument;
    target->pluginXml = pluginXml;
    target->pluginState = pluginState;
    return true;
}

float partTargetGain(const InstrumentPart& part)
{
    // Decibels add where gains multiply: -6 for the part and -14 for its group give -20, a gain of
    // 0.1.
    const float levelDb = part.db + part.groupDb;
    if (part.mute || part.groupMute || part.soloSilenced || levelDb <= kSilentPartDb)
        return 0.0f;
    return std::pow(10.0f, 0.05f * levelDb);
}

bool isPartAudibleUnderSolo(const SoloState& solo, int track, int part)
{
    if (! anySoloActive(solo))
        return true;
    // While a solo is active, a track outside 0 to 7 has no flag that could keep it audible.
    if (track < 0 || track >= 8)
        return false;
    if (solo.tracks[(size_t) track])
        return true;

    const auto& partFlags = solo.parts[(size_t) track];
    // A whole-track stem contains its parts, so one soloed part is enough to keep it audible.
    if (part < 0)
    {
        for (bool flag : partFlags)
            if (flag)
                return true;
        return false;
    }
    return part < 8 && partFlags[(size_t) part];
}

void applySolo(NeuralResult& result, const SoloState& solo)
{
    result.solo = solo;
    for (auto& part : result.parts)
        part.soloSilenced = ! isPartAudibleUnderSolo(solo, part.track, part.part);
}
