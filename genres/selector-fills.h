#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

// What the genre and mood selectors show for a given text: their fixed items and either the
// item that matches the text or the text as typed. Pure, so it is tested without a display;
// the ComboBox adapter only copies a fill into the selector.

struct MoodEntry
{
    const char* id;
    const char* label;
};

inline constexpr int kMoodCount = 17;

// The order is the mood selector's item order; an item's id is its row number plus one.
inline constexpr std::array<MoodEntry, kMoodCount> MoodTable { {
    { "dark", "Dark" },
    { "aggressive", "Aggressive" },
    { "happy", "Happy" },
    { "energetic", "Energetic" },
    { "euphoric", "Euphoric" },
    { "hype", "Hype" },
    { "sad", "Sad" },
    { "melancholy", "Melancholy" },
    { "heartbreak", "Heartbreak" },
    { "romantic", "Romantic" },
    { "sensual", "Sensual" },
    { "chill", "Chill" },
    { "nostalgic", "Nostalgic" },
    { "anxious", "Anxious" },
    { "epic", "Epic" },
    { "confident", "Confident" },
    { "melodic", "Melodic" },
} };

struct SelectorItem
{
    juce::String label;
    int itemId = 0;
};

struct SelectorFill
{
    std::vector<SelectorItem> items;
    // The item to select, or 0 when the selector shows freeText with nothing selected.
    int selectedId = 0;
    juce::String freeText;
};

/** The 21 genre items (the table without "trap", which shares its label with "hiphop") and the choice for the text. */
SelectorFill genreSelectorFill(const juce::String& genreText);

/** The 17 mood items and the choice for the text: a listed mood, else the text as typed, else "Dark". */
SelectorFill moodSelectorFill(const juce::String& emotionText);
