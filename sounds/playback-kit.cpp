/*
 * Keeps drums available while the library moves on: a ready reader's song kit is copied into fixed
 * slots, and lookups read those copies alone. The role lookup answers for the song the kit was
 * taken with, the fx lookup by key. Returned pointers refer to these slots, so the next kit taken
 * replaces what they point to.
 */
#include "sounds/playback-kit.h"

#include <cstring>

namespace
{
int roleIndex(juce::StringRef role)
{
    // Compares the UTF-8 text in place, so a lookup builds no juce::String.
    for (size_t i = 0; i < kSongKitRoles.size(); ++i)
        if (role.text.compare(juce::CharPointer_UTF8(kSongKitRoles[i])) == 0)
            return static_cast<int>(i);
    return -1;
}

const LoadedSample* playable(const LoadedSample& sample)
{
    return sample.hasAudio() ? &sample : nullptr;
}
} // namespace

void PlaybackKit::follow(const DrumKitLibrary::PlaybackReader& reader)
{
    if (!reader.isReady())
        return;
    const SongKit& kit = reader.songKit();
    const uint64_t libraryGeneration = reader.heldLibrary().songKitGeneration;
    // The generation counts too: the same family, id and seed under a new generation is copied
    // again.
    if (kept && generation == libraryGeneration && family == kit.family && kitId == kit.kitId && seed == kit.seed)
        return;

    kept = true;
    generation = libraryGeneration;
    family = kit.family;
    kitId = kit.kitId;
    seed = kit.seed;
    for (size_t i = 0; i < roles.size(); ++i)
    {
        const LoadedSample* sample = reader.songKitSample(kSongKitRoles[i]);
        // A missing role gets an empty sample, or the previous kit's drum would stay in the slot.
        roles[i] = sample != nullptr ? *sample : LoadedSample{};
    }
    fxCount = 0;
    for (const auto& [key, sample] : kit.samples)
    {
        if (fxCount == kMostFxSamples)
            break;
        if (!key.startsWith(kFxSampleIdPrefix) || !sample.hasAudio())
            continue;
        fxKeys[static_cast<size_t>(fxCount)] = key;
        fxSamples[static_cast<size_t>(fxCount)] = sample;
        ++fxCount;
    }
    // Clearing unused slots drops the old kit's audio before the acknowledgement lets the library
    // free it.
    for (int i = fxCount; i < kMostFxSamples; ++i)
    {
        fxKeys[static_cast<size_t>(i)] = juce::String();
        fxSamples[static_cast<size_t>(i)] = LoadedSample{};
    }
    if (acknowledges)
        reader.acknowledgeSongKit(generation);
}

bool PlaybackKit::holdsKitFor(const juce::String& songFamily, const juce::String& songKitId, int songSeed) const
{
    return kept && family == songFamily && kitId == songKitId && seed == songSeed;
}

const LoadedSample* PlaybackKit::roleSample(const juce::String& songFamily, const juce::String& songKitId, int songSeed,
                                            juce::StringRef role) const
{
    if (!holdsKitFor(songFamily, songKitId, songSeed))
        return nullptr;
    const int index = roleIndex(role);
    return index >= 0 ? playable(roles[static_cast<size_t>(index)]) : nullptr;
}

const LoadedSample* PlaybackKit::fxSample(juce::StringRef key) const
{
    for (int i = 0; i < fxCount; ++i)
        if (fxKeys[static_cast<size_t>(i)].getCharPointer().compare(key.text) == 0)
            return playable(fxSamples[static_cast<size_t>(i)]);
    return nullptr;
}
