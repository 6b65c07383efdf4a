#pragma once

#include "fx/fx-meter-snapshots.h"
#include "mixui/polled-display.h"

/** The reverb's type, pre-delay, decay and size, its drawn envelope and L/R tail activity. */
class ReverbTailDisplay : public PolledDisplay<ReverbMeterSnapshot>
{
public:
    ReverbTailDisplay();
    void paint(juce::Graphics& g) override;
};
