#pragma once

#include "fx/fx-meter-snapshots.h"
#include "mixui/display-shapes.h"

// What the delay and reverb displays draw, worked out from a snapshot and a size.

/** Up to six significant digits without trailing zeros: 375, 187.5, 333.333. */
juce::String significantDigitsText(double value);

/** Name of a tempo-synced delay division; an unknown index reads "1/8". */
juce::String delayDivisionName(int division);

/** Name of a reverb type; 0 and unknown types read "ROOM". */
juce::String reverbTypeName(int type);

/** Echo slots in the delay's row: the source and one echo per share of two seconds, 3 to 12. */
int delaySlotCount(float delayMs);

juce::String delayFirstLine(const DelayMeterSnapshot& snapshot);
juce::String delaySecondLine(const DelayMeterSnapshot& snapshot);
juce::String reverbParametersLine(const ReverbMeterSnapshot& snapshot);

LevelBar horizontalLevelBar(const juce::String& label, juce::Rectangle<float> area, float level);

struct EchoDot
{
    juce::Point<float> centre;
    float diameter = 0.0f;
    juce::Colour colour;
};

struct DelayDisplayModel
{
    DisplayText firstLine;
    DisplayText secondLine;
    std::vector<EchoDot> dots;
    /** The link after each dot but the last. */
    std::vector<DisplayLine> links;
    LevelBar left;
    LevelBar right;
};
DelayDisplayModel delayDisplayModel(const DelayMeterSnapshot& snapshot, int width, int height);

/** The height at which the delay display shows everything, its L and R bars at full height
    included: frame and margins 18, the two lines 34, the gap 4, the echo row 22, the gap 6 and
    the bars 28. The panels give it this from the smallest window up. */
inline constexpr int kDelayDisplayFullHeight = 112;

struct ReverbEnvelope
{
    float onset = 0.0f;
    float earlyWidth = 0.0f;
    float tailEnd = 0.0f;
    float height = 0.0f;
    float tailConstant = 0.0f;
};
/** The envelope's shape as shares of the plot: onset, early width, tail end, heights. */
ReverbEnvelope reverbEnvelope(const ReverbMeterSnapshot& snapshot);

struct ReverbDisplayModel
{
    DisplayText typeName;
    DisplayText parameters;
    DisplayBox plot;
    /** The closed envelope's corners in drawing order. */
    std::vector<juce::Point<float>> envelope;
    DisplayText preDelayMarker;
    LevelBar left;
    LevelBar right;
};
ReverbDisplayModel reverbDisplayModel(const ReverbMeterSnapshot& snapshot, int width, int height);

/** The height at which the reverb display shows everything: frame and margins 18, the two
    lines 30, the gap 4, the plot 36, the gap 4 and the L and R bars 28. */
inline constexpr int kReverbDisplayFullHeight = 120;
