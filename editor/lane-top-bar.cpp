/*
 * Brings the top bar's inputs into a comparable form and reports which differ, so a change in the
 * emotion's case or outer spaces does not count.
 */
#include "editor/lane-top-bar.h"

#include "genres/genre-vocabulary.h"

namespace lanes
{
AppliedInputs canonicalInputs(const juce::String& genre, const juce::String& emotion, const juce::String& reference)
{
    AppliedInputs inputs;
    inputs.applied = true;
    inputs.genre = normaliseGenreId(genre);
    // Without this, two different genres missing from the table would both be empty and look
    // unchanged.
    if (inputs.genre.isEmpty())
        inputs.genre = canonicaliseGenreAliasesShort(genre);
    inputs.emotion = emotion.trim().toLowerCase();
    inputs.reference = reference.trim();
    return inputs;
}

InputChanges changedInputs(const AppliedInputs& last, const AppliedInputs& now)
{
    // Empty processor values would equal the defaults of a fresh AppliedInputs, so the flag is
    // what forces the first fill.
    if (!last.applied)
        return { true, true, true };
    return { last.genre != now.genre, last.emotion != now.emotion, last.reference != now.reference };
}
} // namespace lanes
