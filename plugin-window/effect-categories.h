#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The effect browser's own categories: plug-in category texts differ between formats and
// makers, so every effect is sorted into one of these by keywords and a few name prefixes.

/** The category number is the index; 0 lists every effect. */
inline constexpr std::array<const char*, 9> effectCategoryNames { "All",        "EQ / Filters", "Dynamics",
                                                                  "Reverb",     "Delay",        "Modulation",
                                                                  "Distortion", "Pitch",        "Utility / Other" };

inline constexpr int allEffectsCategory = 0;
inline constexpr int otherEffectsCategory = 8;

/** The category 1..8 that a category text or a name speaks of; 8 when none. */
int classifyEffectCategory(const juce::String& text);

/** The category 1..8 of an effect: its own category text first, then its name. */
int effectCategoryOf(const juce::PluginDescription& description);

/** The browser's order: maker then name, ignoring case. */
bool effectSortsBefore(const juce::PluginDescription& a, const juce::PluginDescription& b);

/** The effects the browser lists for a category, in the browser's order. */
juce::Array<juce::PluginDescription> effectsInCategory(juce::Array<juce::PluginDescription> effects, int category);

/** The text of an effect's row in the browser. */
juce::String effectRowText(const juce::PluginDescription& description);
