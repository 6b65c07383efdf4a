#pragma once

#include "fx/fx-meter-snapshots.h"
#include "mixui/polled-display.h"

/** The delay's time or synced division, stereo mode and feedback, echo row and L/R activity. */
class DelayRhythmDisplay : public PolledDisplay<DelayMeterSnapshot>
{
public:
    DelayRhythmDisplay();
    void paint(juce::Graphics& g) override;
};
