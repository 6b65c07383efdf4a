/*
 * Turns user text into a single path component and resolves it under a folder, refusing names that
 * could lead elsewhere.
 */
#include "genres/safe-file-names.h"

namespace safenames
{
juce::String keepSafeCharacters(const juce::String& text, const char* extraAllowed)
{
    const juce::String allowed(extraAllowed);
    juce::String kept;
    for (auto character : text)
    {
        const bool keep = juce::CharacterFunctions::isLetterOrDigit(character) || allowed.containsChar(character);
        kept += keep ? character : static_cast<juce::juce_wchar>('-');
    }
    // Trimming only matters when `extraAllowed` contains whitespace, because other spaces have
    // already become "-".
    return kept.trim();
}

bool isUsableComponent(const juce::String& name)
{
    return name.isNotEmpty() && !name.startsWithChar('.') && !name.startsWithChar('~')
        && !name.containsAnyOf("/\\");
}

juce::File childInside(const juce::File& folder, const juce::String& name)
{
    if (!isUsableComponent(name))
        return {};
    auto child = folder.getChildFile(name);
    // Checks the resolved path too, so a name that passed the text test must still land directly
    // in the folder.
    if (child.getParentDirectory() != folder)
        return {};
    return child;
}
} // namespace safenames
