#pragma once

#include "engine/sample-bank.h"
#include "fx/stem-fx-bank.h"
#include "song/arrangement.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

/** Per track: the whole track's mute (index kWholeTrackMute), then part p's at 1 + p. */
using LaneMutes = std::array<std::array<bool, 1 + SampleBank::kPartsPerTrack>, kTrackCount>;
inline constexpr int kWholeTrackMute = 0;

/** Everything a drag-out render of a song's lanes is made from: the song (its notes, parts,
    mutes and rendered instruments), the mix settings (part chains and gains, the eight track
    chains), the user's samples and the rate. Two renders from equal inputs give the same
    samples, so the files of the first serve the second. */
struct LaneRenderInputs
{
    Arrangement song;
    juce::ValueTree partMixFx;
    StemFxChannels stemFx;
    bool useMixFx = false;
    /** The lanes' mutes when the snapshot was taken. A drag-out plays every lane whatever its
        mute, but a producer who changed one expects the next drag-out to be made afresh. */
    LaneMutes mutes {};
    /** Copies of the bank's slots: they share (and so keep) the audio they compare by. */
    std::array<LoadedSample, SampleBank::kSlotCount> samples;
    double sampleRate = 0.0;
};

/** The inputs of a render of song with the mix snapshot, mutes left clear; the bank (may be
    null) is read under its lock. */
LaneRenderInputs laneRenderInputs(const Arrangement& song, const juce::ValueTree& partMixFx,
                                  const StemFxChannels& stemFx, bool useMixFx, const SampleBank* samples,
                                  double sampleRate);

/** Whether renders from a and b give the same samples. */
bool sameLaneRenderInputs(const LaneRenderInputs& a, const LaneRenderInputs& b);
