#pragma once

#include <juce_core/juce_core.h>

/** The drum role of a sample file ("kick", "snare", "hat_closed" ...), or empty when the
    name and folder name none. */
juce::String drumRoleFromFileName(const juce::File& file);

/** The genre tags of a sample's kit, from its genre folder and keywords in its path; no
    duplicates, never empty. */
juce::StringArray genresFromKitPath(const juce::String& path);

/** How well a file suits a genre and a drum role; higher is better, may be negative. */
int kitStyleScore(const juce::String& path, const juce::String& role, const juce::String& genre);

/** genre + "|" + role ("*" stands for any genre); also kit + "|" + sample name. */
juce::String kitIndexKey(const juce::String& genre, const juce::String& role);
