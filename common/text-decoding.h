#pragma once

#include <juce_core/juce_core.h>

// Text that comes from outside the studio (files, MIDI meta events, file names, web
// answers) is never trusted to be valid UTF-8: juce::String assumes it is, and invalid
// sequences make its functions read past the end of the buffer.
namespace textdecoding
{
/** True when the bytes are complete, valid UTF-8 (no overlong forms, no surrogates). */
bool isValidUtf8(const void* bytes, size_t size);

/** The bytes as text: UTF-8 when they are valid UTF-8 (a leading byte-order mark is
    dropped), otherwise Latin-1, byte for code point. Stops at the first NUL. */
juce::String decode(const void* bytes, size_t size);

/** decode() for text already held in a std::string or char buffer. */
juce::String decode(const std::string& bytes);
} // namespace textdecoding
