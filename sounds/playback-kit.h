#pragma once

#include "sounds/drum-kit-library.h"
#include "sounds/kit-sample-choice.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

/** The drums of the song that is playing, kept by the player itself: a copy of the library's
    song kit, taken whenever the library could be read and held that song's kit. While the
    library is busy (a kit choice or a reload holds its lock) or has already moved on to the
    next song's kit, the song keeps playing the drums it started with.

    Fixed storage: following the library allocates nothing and decodes nothing, so it runs on
    the audio thread (the samples share their audio with the library). */
class PlaybackKit
{
public:
    /** The most "fxsample:" parts one kit keeps. */
    static constexpr int kMostFxSamples = 16;

    /** Takes a copy of the reader's song kit when it is another kit than the one kept.
        The reader must be ready. */
    void follow(const DrumKitLibrary::PlaybackReader& reader);

    /** Makes this the live player's kit: each kit it takes is acknowledged to the library,
        which then frees the kits this one let go (the kit itself never frees their audio). */
    void acknowledgeTakenKits() { acknowledges = true; }

    /** The kept sample for a drum role, when the kept kit was made for this family, kit
        style and seed; nullptr otherwise or when the kit had no such role. */
    const LoadedSample* roleSample(const juce::String& family, const juce::String& kitId, int seed,
                                   juce::StringRef role) const;

    /** The kept sample of an "fxsample:" part id, whatever song the kit was made for. */
    const LoadedSample* fxSample(juce::StringRef key) const;

    /** Whether a kit is kept, and for which song. */
    bool holdsKitFor(const juce::String& family, const juce::String& kitId, int seed) const;

private:
    bool kept = false;
    bool acknowledges = false;
    uint64_t generation = 0;
    juce::String family, kitId;
    int seed = 0;
    std::array<LoadedSample, kSongKitRoles.size()> roles;
    std::array<juce::String, kMostFxSamples> fxKeys;
    std::array<LoadedSample, kMostFxSamples> fxSamples;
    int fxCount = 0;
};
