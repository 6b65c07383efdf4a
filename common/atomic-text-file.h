#pragma once

#include <juce_core/juce_core.h>

namespace atomicfile
{
/** Replaces the file's whole text as a whole write (see atomic-file.h): a reader sees either
    the old file or the new one, never half of it. Creates the folder when needed. Line ends
    of the text become CRLF. False when anything failed; the previous file is then left as
    it was. */
bool replaceText(const juce::File& target, const juce::String& text);
} // namespace atomicfile
