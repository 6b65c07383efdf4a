#pragma once

#include <juce_core/juce_core.h>

// Genre texts and take ids come from the user and become folder and file names. These
// helpers keep such a name to one harmless path component inside its parent folder.
namespace safenames
{
/** Every character that is not a letter, a digit or one of `extraAllowed` becomes "-"; the result is trimmed. */
juce::String keepSafeCharacters(const juce::String& text, const char* extraAllowed);

/** True when the name can stand as a path component: not empty, not starting with "." or "~". */
bool isUsableComponent(const juce::String& name);

/** The child of the folder with that name, or an empty File when the name is unusable or the child would fall outside. */
juce::File childInside(const juce::File& folder, const juce::String& name);
} // namespace safenames
