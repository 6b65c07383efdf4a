#pragma once

#include "engine/vocal-bank-mix-inputs.h"
#include "neural/neural-result.h"
#include "project/lane-mix-tree.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class ChartStore;
class LayerFxBank;
class MixFx;
class StemFxBank;

// What the track lanes and mix panels set on the song: mutes, solos and gains. A composed
// song keeps them in SongMixState (and its part gains in the part FX bank); a neural take
// keeps them in its parts. Every track and part index is checked: one out of range changes
// nothing and reads as unmuted or 0 dB.

inline constexpr int kMixTrackCount = 8;
inline constexpr int kMixPartCount = 8;
/** The range of every gain set from a lane or mix panel. */
inline constexpr float kLowestMixGainDb = -24.0f;
inline constexpr float kHighestMixGainDb = 12.0f;

/** The mutes, solos and stem gains of the composed song. The mutes and solos are guarded by
    the processor's state lock; each stem gain is one atomic that the audio thread reads. */
struct SongMixState
{
    // Plain arrays, as the render engine takes them.
    bool trackMuted[kMixTrackCount] {};
    SoloState solo;
    bool partMuted[kMixTrackCount][kMixPartCount] {}; // [track][part]
    std::array<std::atomic<float>, kMixTrackCount> stemGainDb {};
};

/** A gain held to -24..+12 dB; NaN becomes -24. */
float clampMixGainDb(float db);

/** Whole-track mute for part < 0, else that part's mute; false outside the song's tracks and parts. */
bool isMuted(const SongMixState& mix, int track, int part);

/** Sets a track mute (part < 0) or a part mute; does nothing outside the song's tracks and parts. */
void setMuted(SongMixState& mix, int track, int part, bool muted);

/** Stores a track's stem gain, clamped (NaN gives -24); tracks outside 0..7 are ignored. */
void setStemGainDb(SongMixState& mix, int track, float db);

/** The level a stem gain plays at: silence at or below -100 dB, else 10^(dB/20). */
float stemGainLinear(float db);

/** A track's stem gain in dB; 0 outside 0..7. */
float stemGainDb(const SongMixState& mix, int track);

/** The volumes and mutes of the composed song's lanes, as a project or the saved state keeps them. */
LaneMix laneMixOf(const SongMixState& mix);

/** Takes a project's or saved state's lane volumes (clamped) and mutes; the solos stay. */
void restoreLaneMix(SongMixState& mix, const LaneMix& lanes);

/** Sets the part gain of (track, part) in the part FX bank under its lock, clamped; does
    nothing outside 0..7. */
void setPartGainDb(LayerFxBank& bank, int track, int part, float db);

/** The part gain of (track, part) under the bank's lock; 0 outside 0..7. */
float partGainDb(LayerFxBank& bank, int track, int part);

/** A neural take's mute: for part < 0 the group mute of the track's first part, else the
    mute of that part; false when the take has no such part. */
bool isTakeMuted(const NeuralResult& take, int track, int part);

/** Sets the track gain of every part of that track, clamped; a non-finite gain changes nothing. */
void setTakeStemGainDb(NeuralResult& take, int track, float db);

/** Sets the gain of the take's part (track, part), clamped; a non-finite gain changes nothing. */
void setTakePartGainDb(NeuralResult& take, int track, int part, float db);

/** For part < 0 the track gain of the track's first part, else that part's own gain; 0 when
    the take has no such part. */
float takePartGainDb(const NeuralResult& take, int track, int part);

/** Clears the delay, reverb and limiter tails of the master chain and the eight stem chains,
    as starting or stopping the transport does. */
void clearEffectTails(MixFx& master, StemFxBank& stems);

/** The tempo known offline for a SONG / ARTIST text: the reference resolved without the
    network, then the cached or built-in tempo of its display text (or of the text itself);
    0 when none is known. */
int localBpmForReference(const juce::String& reference, ChartStore& charts);
