#pragma once

#include "fx/effect-rack-slots.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// Where the plug-in FX window puts its controls, and what its slot rows say: plain rules on
// sizes, so that the window itself only applies them.

inline constexpr int stockButtonCount = 5;
inline constexpr int effectCategoryCount = 9;

/** The centred dialog inside a window of this size. */
juce::Rectangle<int> fxPanelBounds(int windowWidth, int windowHeight);

struct SlotRowBounds
{
    juce::Rectangle<int> slot, edit, bypass, remove;
};

/** The slot page inside a panel of this size, in the panel's own coordinates. */
struct SlotPageLayout
{
    juce::Rectangle<int> title;
    std::array<juce::Rectangle<int>, stockButtonCount> stockButtons;
    std::array<SlotRowBounds, effectSlotsPerChannel> rows;
    juce::Rectangle<int> help, scan, done;
};

SlotPageLayout slotPageLayout(int panelWidth, int panelHeight);

/** The browser page inside a panel of this size. */
struct BrowserPageLayout
{
    std::array<juce::Rectangle<int>, effectCategoryCount> categoryButtons;
    juce::Rectangle<int> list, back;
};

BrowserPageLayout browserPageLayout(int panelWidth, int panelHeight);

/** The width of the browser's rows in a panel of this width. */
int browserRowWidth(int panelWidth);

/** A hosted effect's editor window is never smaller than 360 x 180. */
juce::Rectangle<int> effectEditorWindowSize(int contentWidth, int contentHeight);

/** "1  + ADD EFFECT", "2  Gain (unavailable)": slot number, two blanks, the effect. */
juce::String slotRowText(int index, const SavedEffectSlot& slot);
