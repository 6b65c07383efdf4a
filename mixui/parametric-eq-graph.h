#pragma once

#include "fx/eq-settings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The interactive curve of an equaliser of up to eight bands. It edits its own copy of the
    state and reports each change; the owner applies it and hands back a fresh copy. */
class ParametricEqGraph : public juce::Component
{
public:
    std::function<void(int, float, float)> onBandMoved;
    std::function<void(int, float)> onBandQChanged;
    std::function<void(int)> onBandSelected;
    std::function<void(float, float)> onAddBand;
    std::function<void(int)> onBandReset;

    ParametricEqState state;
    double sampleRate = 44100.0;
    int selectedBand = 0;

    /** The band whose node is nearest to a point (component coordinates), or -1. */
    int findBandAt(juce::Point<float> point) const;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

private:
    bool isBand(int index) const;
    void select(int band);

    int dragBand = -1;
    bool qDrag = false;
    float dragStartQ = 0.7f;
    float dragStartY = 0.0f;
};
