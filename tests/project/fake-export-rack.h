#pragma once

#include "project/export-effect-rack.h"

#include <cmath>
#include <limits>
#include <vector>

// A stand-in for the rack's copy: records what the export asks of it and can misbehave on one
// channel the way a broken plug-in does.
class FakeExportRack final : public ExportEffectRack
{
public:
    static constexpr int kNoChannel = -1000;

    void prepare(double rate, int block) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }
    void reset() override { ++resets; }
    void setTransport(bool, double, double positionQuarterNotes) override { positions.push_back(positionQuarterNotes); }
    bool hasAnyActiveFx() const override { return activeFx; }
    void process(int track, int, juce::AudioBuffer<float>& buffer) override
    {
        if (track == nanOnTrack && buffer.getNumSamples() > 0)
            buffer.setSample(0, buffer.getNumSamples() - 1, std::numeric_limits<float>::quiet_NaN());
    }

    bool activeFx = false;
    int nanOnTrack = kNoChannel;
    double preparedRate = 0.0;
    int preparedBlock = 0;
    int resets = 0;
    std::vector<double> positions;
};
