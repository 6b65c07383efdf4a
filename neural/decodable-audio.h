#pragma once

#include <juce_core/juce_core.h>

// Whether a file that a service sent as audio really is audio the studio can play: a reply
// of the right status can still hold a web page or an error text.
namespace decodableaudio
{
/** True when the file opens as the audio format its extension names, holds at least one
    frame at a positive rate within the take limits, and its opening samples decode. */
bool decodes(const juce::File& file);
} // namespace decodableaudio
