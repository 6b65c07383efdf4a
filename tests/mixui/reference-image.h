#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Compares a component's snapshot with its reference image in the test tree, within a small
// per-channel tolerance for font rendering; with VELTOR_UPDATE_GOLDEN=1 it rewrites the image.
namespace referenceimage
{
constexpr int channelTolerance = 12;

/** "" when the snapshot matches (or was rewritten), else what differs. */
juce::String compareWithReference(juce::Component& component, const juce::String& name);

/** The same for an image taken some other way. */
juce::String compareImageWithReference(const juce::Image& image, const juce::String& name);

/** Pixels whose channels differ by more than the tolerance, and the first of them. */
struct Difference
{
    int pixels = 0;
    juce::Point<int> first;
};
Difference differingPixels(const juce::Image& actual, const juce::Image& expected, int tolerance);
} // namespace referenceimage
