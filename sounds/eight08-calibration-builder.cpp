/*
 * Measures the root note of each 808 WAV in a folder of kits and turns the results into a JSON
 * calibration file. The folder walk decodes a file, has its pitch measured and gives the profile a
 * portable path; files that fail either step go into a separate list instead of stopping the run.
 * Writing is a separate last step that takes the finished profiles, so a caller can inspect the
 * failures before anything is saved.
 */
#include "sounds/eight08-calibration-builder.h"

#include "common/atomic-text-file.h"
#include "common/audio-file-reader.h"
#include "common/folder-listing.h"
#include "sounds/drum-classification.h"
#include "sounds/loaded-sample.h"
#include "sounds/sample-pitch.h"

#include <algorithm>
#include <memory>

namespace
{
constexpr juce::int64 kLargestEight08Bytes = 64 * 1024 * 1024;
constexpr double kLongestEight08Seconds = 6.0;
constexpr float kShippedConfidence = 0.5f;
constexpr int kLowestMidiNote = 0;
constexpr int kHighestMidiNote = 127;
// An 808's attack bends its pitch for a few tens of milliseconds; the note a producer hears
// is its body, measured in two windows after the bend has settled.
constexpr double kFirstBodyWindowSeconds = 0.2;
constexpr double kSecondBodyWindowSeconds = 0.35;

// sampleRate is written only when decoding succeeds; on failure the result is empty and the
// caller's value stays as it was.
std::optional<juce::AudioBuffer<float>> decodeFile(const juce::File& file, double& sampleRate)
{
    const auto opened = audiofile::open(file, {kLargestEight08Bytes, kLongestEight08Seconds});
    if (opened.reader == nullptr)
        return std::nullopt;
    juce::AudioBuffer<float> buffer(static_cast<int>(opened.reader->numChannels),
                                    static_cast<int>(opened.reader->lengthInSamples));
    if (!audiofile::decode(*opened.reader, buffer))
        return std::nullopt;
    sampleRate = opened.reader->sampleRate;
    return buffer;
}
} // namespace

std::optional<Eight08Profile> measureEight08Calibration(const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // The pitch rules work on a LoadedSample, so the audio is copied into a temporary one and the
    // caller's buffer is left alone.
    LoadedSample sample;
    sample.audio = std::make_shared<const juce::AudioBuffer<float>>(audio);
    sample.sampleRate = sampleRate;
    tuneSampleByPitchAt(sample, kFirstBodyWindowSeconds, kSecondBodyWindowSeconds);
    if (!sample.tuned)
        tuneSampleByPitch(sample); // too short for the body windows: the loaders' own windows
    if (!sample.tuned)
        return std::nullopt;

    Eight08Profile profile;
    profile.rootNote = sample.rootNote;
    profile.fineTuneCents = sample.fineTuneCents;
    // The octave is cut at the ends of the MIDI range: root 36 gives 24..48, root 5 gives 0..17
    // and root 120 gives 108..127.
    profile.usableLow = std::max(kLowestMidiNote, sample.rootNote - kEight08UsableSpan);
    profile.usableHigh = std::min(kHighestMidiNote, sample.rootNote + kEight08UsableSpan);
    profile.confidence = kShippedConfidence;
    profile.source = "default";
    return profile;
}

std::vector<Eight08Profile> measureBuiltInEight08s(const juce::File& kitsFolder, const juce::File& relativeTo,
                                                   juce::StringArray& unmeasured)
{
    std::vector<Eight08Profile> profiles;
    for (const auto& kitFolder : folderlisting::subFoldersOf(kitsFolder))
        for (const auto& file : folderlisting::filesIn(kitFolder, {".wav"}))
        {
            if (drumRoleFromFileName(file) != "808")
                continue;
            double sampleRate = 0.0;
            const auto audio = decodeFile(file, sampleRate);
            // A file that cannot be decoded and one without a steady pitch both end as an empty
            // profile, so both are reported in unmeasured.
            auto profile = audio ? measureEight08Calibration(*audio, sampleRate) : std::nullopt;
            if (!profile)
            {
                unmeasured.add(file.getFullPathName());
                continue;
            }
            // The loader resolves this path from two folders above the calibration file, so
            // relativeTo has to be that folder for the entry to find its sample again.
            profile->path = file.getRelativePathFrom(relativeTo).replaceCharacter('\\', '/');
            profiles.push_back(*profile);
        }
    return profiles;
}

bool writeEight08CalibrationFile(const juce::File& target, const std::vector<Eight08Profile>& profiles)
{
    juce::Array<juce::var> samples;
    for (const auto& profile : profiles)
    {
        // The var made from the released pointer takes over the object through its reference
        // count, so nothing deletes it by hand.
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty("path", profile.path);
        if (profile.name.isNotEmpty())
            entry->setProperty("name", profile.name);
        entry->setProperty("rootNote", profile.rootNote);
        entry->setProperty("fineTuneCents", static_cast<double>(profile.fineTuneCents));
        entry->setProperty("usableLow", profile.usableLow);
        entry->setProperty("usableHigh", profile.usableHigh);
        entry->setProperty("prefersGlide", profile.prefersGlide);
        entry->setProperty("confidence", static_cast<double>(profile.confidence));
        entry->setProperty("source", profile.source);
        samples.add(juce::var(entry.release()));
    }
    auto document = std::make_unique<juce::DynamicObject>();
    document->setProperty("samples", samples);
    return atomicfile::replaceText(target, juce::JSON::toString(juce::var(document.release())));
}
