#pragma once

#include "genres/selector-fills.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Fill the editor's genre and mood selectors. Neither sends a change notification, so a fill
// never sets off the selector's own change handlers.

/** Replaces the selector's items, makes its text editable and selects or shows the fill's choice. */
void applySelectorFill(juce::ComboBox& selector, const SelectorFill& fill);

void fillGenreCombo(juce::ComboBox& selector, const juce::String& genreText);

void fillMoodCombo(juce::ComboBox& selector, const juce::String& emotionText);
