#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

// The plain shapes the display models hand to their paint: what to draw, where, in which colour.

struct DisplayText
{
    juce::String text;
    juce::Rectangle<float> area;
    juce::Colour colour;
    juce::Font font;
    juce::Justification justification = juce::Justification::centredLeft;
    bool ellipsis = false;
};

struct DisplayBox
{
    juce::Rectangle<float> area;
    float cornerRadius = 0.0f;
    juce::Colour colour;
};

struct DisplayLine
{
    std::vector<juce::Point<float>> points;
    juce::Colour colour;
    float thickness = 1.0f;
};

/** A level bar: its label, its track and the filled part of the track. */
struct LevelBar
{
    DisplayText label;
    DisplayBox track;
    DisplayBox fill;
};

/** The rounded frame that every effect display sits in (radius 6, panel fill, outline). */
void paintDisplayFrame(juce::Graphics& g, int width, int height);
void paintText(juce::Graphics& g, const DisplayText& text);
void paintBox(juce::Graphics& g, const DisplayBox& box);
void paintLevelBar(juce::Graphics& g, const LevelBar& bar);
/** An open polyline, mitred and with flat ends. */
void strokeLine(juce::Graphics& g, const DisplayLine& line);
juce::Path pathThrough(const std::vector<juce::Point<float>>& points);
