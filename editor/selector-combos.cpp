/*
 * Loads a prepared list of choices into an editable combo box; the genre and mood versions differ
 * only in which fill they build.
 */
#include "editor/selector-combos.h"

void applySelectorFill(juce::ComboBox& selector, const SelectorFill& fill)
{
    selector.clear(juce::dontSendNotification);
    for (const auto& item : fill.items)
        selector.addItem(item.label, item.itemId);
    selector.setEditableText(true);
    // A combo box reserves id 0 for no selection, so a fill without a positive id shows its free
    // text.
    if (fill.selectedId > 0)
        selector.setSelectedId(fill.selectedId, juce::dontSendNotification);
    else
        selector.setText(fill.freeText, juce::dontSendNotification);
}

void fillGenreCombo(juce::ComboBox& selector, const juce::String& genreText)
{
    applySelectorFill(selector, genreSelectorFill(genreText));
}

void fillMoodCombo(juce::ComboBox& selector, const juce::String& emotionText)
{
    applySelectorFill(selector, moodSelectorFill(emotionText));
}
