#pragma once

#include "song/arrangement.h"
#include "sounds/drum-kit-library.h"

#include <juce_core/juce_core.h>

#include <array>

/** The drum roles in the order the song kit fills them. */
inline constexpr std::array<const char*, 15> kSongKitRoles{
    "kick", "snare", "clap", "rim", "hat_closed", "hat_open", "hat_tick", "hat_roll",
    "hat_ride", "perc", "cowbell", "shaker", "clave", "conga", "808",
};

/** The instrument-id prefix of a part that plays an audio file. */
inline constexpr const char* kFxSampleIdPrefix = "fxsample:";

/** The seeded pick among count entries: (seed * 1664525 + hash(role) + 1013904223) mod count,
    in 32-bit unsigned arithmetic. count must be at least 1. */
int seededKitPick(int seed, juce::StringRef role, int count);

/** A user-kit file for the genre and role, chosen by score and seed, or empty. The caller
    holds the library's lock (or nothing reloads it meanwhile). */
juce::String pickKitSamplePath(const juce::String& genre, const juce::String& role, int seed,
                               DrumKitLibrary& library);

/** The user-kit files among which pickKitSamplePath picks for the genre and role, best
    first; computed once per load and kept in the library. The caller holds the lock. */
const std::vector<juce::String>& rankedUserKitPaths(const juce::String& genre, const juce::String& role,
                                                    DrumKitLibrary& library);

/** pickKitSamplePath as playback repeats it: from the kept candidates, and only when the
    picked file is already decoded; nullptr otherwise. Allocates and decodes nothing. */
const LoadedSample* userKitSampleForPlayback(const DrumKitLibrary::PlaybackReader& reader, juce::StringRef genre,
                                             juce::StringRef role, int seed);

/** userKitSampleForPlayback, then the role's one relative in the user kits (a snare for a
    clap, a closed hat for a tick or roll, an open hat for a ride, a perc for the hand
    percussion). */
const LoadedSample* userKitSampleWithFallbackForPlayback(const DrumKitLibrary::PlaybackReader& reader,
                                                         juce::StringRef genre, juce::StringRef role, int seed);

/** pickKitSamplePath, decoded; the empty sample when no file was found. Decodes: never on
    the audio thread. */
LoadedSample pickKitSample(const juce::String& genre, const juce::String& role, int seed,
                           DrumKitLibrary& library);

/** A copy of the built-in sample kit|name, or the empty sample. */
LoadedSample findBuiltInSample(const juce::String& kit, const juce::String& name,
                               DrumKitLibrary& library);

/** One of the built-in kit's files for the role (role, role_2 .. role_5, and hat_pedal for
    the closed and tick hats), or the empty sample. */
LoadedSample pickBuiltInKitSample(int seed, const juce::String& kit, const juce::String& role,
                                  DrumKitLibrary& library);

/** pickBuiltInKitSample with the role fallbacks and then the fallback kits. */
LoadedSample builtInKitSample(const juce::String& kit, const juce::String& role, int seed,
                              DrumKitLibrary& library);

/** The allocation-free core of builtInKitSample, for readers that hold the lock (playback
    included): a pointer into the built-in samples, or nullptr (also while a kit the pick can
    reach still waits to be decoded). */
const LoadedSample* findBuiltInKitSampleWithFallbacks(const DrumKitLibrary& library, juce::StringRef kit,
                                                      juce::StringRef role, int seed);

/** findBuiltInKitSampleWithFallbacks through a playback reader: nullptr when the reader could
    not take the library. */
const LoadedSample* builtInKitSampleForPlayback(const DrumKitLibrary::PlaybackReader& reader, juce::StringRef kit,
                                                juce::StringRef role, int seed);

/** The 808 file for a trap song from the 808 selection candidates, or empty. The caller
    holds the library's lock. */
juce::String chooseTrapEight08Path(const Arrangement& song, DrumKitLibrary& library);

/** The regular audio file an "fxsample:" instrument id names, or a non-existent File when
    the id has no such prefix, or names no absolute path, no regular file, an unknown
    extension or a file above the size cap. Touches the file system: never on the audio thread. */
juce::File fxSampleFileFromInstrumentId(const juce::String& instrumentId);

/** Rebuilds the library's song kit for the song: one sample per role from the user kits, the
    built-in kits or nothing, and the files of the FX SAMPLES parts; also decodes the files
    that playback's own user-kit pick for the song would take. Holds the library's lock for
    its whole run. */
void chooseSongKit(const Arrangement& song, DrumKitLibrary& library);
