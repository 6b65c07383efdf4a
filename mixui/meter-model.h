#pragma once

#include "fx/fx-meter-snapshots.h"
#include "mixui/display-shapes.h"

// What the compressor and limiter meters draw, worked out from a snapshot and a size.

/** The shared title row and body of both meters. */
struct MeterFrame
{
    float contentWidth = 0.0f;
    float titleHeight = 0.0f;
    float titleLabelWidth = 0.0f;
    float bodyTop = 0.0f;
    float bodyHeight = 0.0f;
    float bodyBottom = 0.0f;
};
MeterFrame meterFrame(int width, int height);

enum class LevelBarStyle
{
    compressor,
    limiter
};

/** Share of a level bar that a level fills: empty at -60 dB and below, full at 0 dB and above. */
float levelBarFraction(float levelDb);

LevelBar verticalLevelBar(const juce::String& label, LevelBarStyle style, juce::Rectangle<float> area, float levelDb);

/** The snapshots a meter shows before its page opens and after it is left. */
CompMeterSnapshot resetCompMeterSnapshot();
LimiterMeterSnapshot resetLimiterMeterSnapshot();

juce::String compReductionText(float gainReductionDb);
juce::String limiterReductionText(float gainReductionDb);
/** "OVER" while the ceiling is hit, else the ceiling. */
DisplayText limiterStatus(const LimiterMeterSnapshot& snapshot, juce::Rectangle<float> area);

struct CompMeterModel
{
    DisplayText title;
    DisplayText value;
    LevelBar input;
    LevelBar output;
    DisplayBox plot;
    std::vector<juce::Point<float>> curve;
    juce::Point<float> areaRight;
    juce::Point<float> areaLeft;
    std::vector<DisplayBox> grid;
};
CompMeterModel compMeterModel(const CompMeterSnapshot& snapshot, int width, int height);

struct LimiterMeterModel
{
    DisplayText title;
    DisplayText value;
    DisplayText status;
    std::vector<LevelBar> bars;
    DisplayBox plot;
    std::vector<DisplayBox> scaleLines;
    std::vector<DisplayText> scaleLabels;
    std::vector<juce::Point<float>> curve;
};
LimiterMeterModel limiterMeterModel(const LimiterMeterSnapshot& snapshot, int width, int height);
