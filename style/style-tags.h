#pragma once

#include <juce_core/juce_core.h>

struct ParsedStyle;

/** A named sound that a reference can stand for, with its tempo window and groove. */
struct StyleTag
{
    const char* id;
    const char* label;
    const char* genre;
    float bpmMin, bpmMax;
    float density;
    float swing;
    bool isMinor;
};

/** The row with exactly this id, or nullptr. */
const StyleTag* findStyleTag(const juce::String& id);

/** The tag whose phrase list the reference names as whole words, or nullptr. */
const StyleTag* matchReferenceStyleTag(const juce::String& reference);

/** Gives the style the tag's sound (tempo, groove, key quality, progression) when the typed
    genre allows it; genreEmpty lets the tag choose the family as well. */
void applyStyleTag(ParsedStyle& style, const StyleTag& tag, bool genreEmpty);
