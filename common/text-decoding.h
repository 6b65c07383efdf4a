#pragma once

#include <juce_core/juce_core.h>

#include <optional>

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

/** The text as character-by-character checks and the framework's parsers both read it: as it
    is when every lead byte is followed by the continuation bytes it announces, otherwise up to
    its first NUL through decode() (Latin-1). A juce::String made from outside bytes holds them
    as they came, and the framework's parsers step over the bytes after a lead byte without
    looking at them: in such text the JSON parser can walk past a NUL, where a check that reads
    character by character stopped, into text that the check never saw. */
juce::String withValidBytes(const juce::String& text);

/** The value of an environment variable through decode(); nothing when it is not set. */
std::optional<juce::String> environmentVariable(const char* name);

/** True when every code point is a Unicode scalar value (not 0, no surrogate, at most U+10FFFF). */
bool holdsOnlyScalarValues(const juce::String& text);

/**
    The text with code points that escapes in a file can produce but no valid text holds made
    whole: a high surrogate followed by a low one becomes the character they encode, and any other
    surrogate or value past U+10FFFF becomes U+FFFD. Text without such code points comes back as is.
*/
juce::String withScalarValuesOnly(const juce::String& text);
} // namespace textdecoding
