#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** How loud a hat from a drum kit plays against the other drums. Pure functions, safe on the
    audio thread (no allocation, no lock).

    A hat's level is the product of its note (velocity and part gain), the hats fader, the kit
    style's hat level and the kit-folder factor. Those numbers are small by design, each one a
    few dB, and together they put the hats of every genre 37 to 61 LU under the kick's lane:
    out of hearing. So the product is heard on a compressed scale around a reference hat: a
    hat ten times softer than another stays under it, by 9 dB instead of 20, and the street
    pattern's closed hat on a trap kit plays at about half the hats' ceiling. Genres keep their
    order (lo-fi the softest, rolls and rides the loudest) and every accent its direction. The
    hit itself is matched to a closed hat's loudness first, since kits pick pedal hats for
    closed ones and those are 10 dB quieter at the same peak. */
namespace kithat
{
/** The loudest a kit hat plays, under the other drums' 0.88. */
inline constexpr double kCeiling = 0.62;
/** How much of the product's spread in dB the hats keep. */
inline constexpr double kSpreadKept = 0.45;
/** The product of the trap street pattern's closed hat at the hats fader's start value on a
    trap kit (velocity 0.45 x gain 0.5 x fader 0.7 x kit hat level 0.24 x 0.72) ... */
inline constexpr double kReferenceProduct = 0.027;
/** ... and the level it plays at. */
inline constexpr double kReferenceGain = 0.52;
/** The loudness of a closed hat's first 100 ms (RMS, about -19 dBFS at the kits' hat peak). */
inline constexpr double kReferenceAttackRms = 0.112;
inline constexpr double kAttackSeconds = 0.1;
/** Hits are matched by at most 12 dB either way: a nearly silent file stays quiet. */
inline constexpr double kLargestMatch = 4.0;

/** RMS over the first 100 ms of the hit, every channel; 0 for silence or no audio. */
double attackRms(const juce::AudioBuffer<float>& audio, double sampleRate);

/** The voice gain of a kit hat whose level product is given and whose hit has this attack
    RMS, at most kCeiling. */
double voiceGain(double levelProduct, double hitAttackRms);
} // namespace kithat
