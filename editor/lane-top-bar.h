#pragma once

#include <juce_core/juce_core.h>

// When the lane refresh may rewrite the genre, emotion and reference boxes: only when the
// processor's own value changed since the box last took it, so a refresh never throws away
// what the producer typed or picked in between.
namespace lanes
{
/** The processor's values as the boxes last took them, in canonical form. */
struct AppliedInputs
{
    bool applied = false;
    juce::String genre, emotion, reference;
};

/** The canonical form of the processor's values: the genre's table id (its short canonical
    text when it names none), the emotion lower-cased and trimmed, the reference trimmed. */
AppliedInputs canonicalInputs(const juce::String& genre, const juce::String& emotion, const juce::String& reference);

struct InputChanges
{
    bool genre = false, emotion = false, reference = false;
};

/** Which boxes to rewrite: all of them the first time, afterwards those whose processor value
    changed in canonical form. */
InputChanges changedInputs(const AppliedInputs& last, const AppliedInputs& now);
} // namespace lanes
