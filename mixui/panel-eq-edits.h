#pragma once

#include "fx/eq-settings.h"

#include <juce_core/juce_core.h>

// The band edits of the mix panels' EQ pages and the items of their choice boxes, as plain
// functions on an equaliser state. Edits that cannot apply (a ninth band, deleting the last
// band, a band that does not exist) change nothing and say so.
namespace paneleq
{
/** "PRESETS" (the resting item) and the preset words, ids 1..8. */
juce::StringArray presetItems();
/** Band types in menu order, ids 1..6: Bell, Low Shelf, High Shelf, High Pass, Low Pass, Notch. */
juce::StringArray typeItems();
/** "12 dB/oct", "24 dB/oct", "48 dB/oct", ids 1..3. */
juce::StringArray slopeItems();

/** The band type an item of the type box stands for; an unknown item is a bell. */
int typeForItem(int itemId);
/** The type box item showing a band type; an unknown type shows item 1. */
int itemForType(int type);
/** The slope an item of the slope box stands for; an unknown item is 12 dB/oct. */
int slopeForItem(int itemId);
int itemForSlope(int slope);

/** Only pass bands have a slope (whether a band has a gain is the graph model's eqBandHasGain). */
bool bandHasSlope(int type);

/** The selected band held to the bands in use (0 with fewer than two). */
int clampedSelection(int selectedBand, int numBands);

constexpr float newBandFrequency = 1000.0f;

/** Appends a bell (Q 0.8) at a frequency (held to 20..20000 Hz) and gain; its index, or -1 at eight bands. */
int addBand(ParametricEqState& state, float frequency, float gainDb);
/** Removes a band, later bands moving down; the band to select next, or -1 when the band does
    not exist or is the only one. */
int deleteBand(ParametricEqState& state, int band);
/** Back to the three flat bands, un-bypassed; bands beyond them keep what they held. */
void resetToFlat(ParametricEqState& state);
/** A band back to 0 dB, Q 0.7, not bypassed (pass bands also to 12 dB/oct); type and frequency
    stay. False when the band does not exist. */
bool resetBand(ParametricEqState& state, int band);
} // namespace paneleq
