#pragma once

#include <juce_core/juce_core.h>

// The one way the studio and the instrument service read JSON. The framework's parser
// recurses once per nesting level and gathers the digits of a number into a 64-bit integer
// (and an exponent into an int) without checking for overflow, so a hand-edited or damaged
// file could overflow the stack or a number. The text is checked before the parser sees it,
// and the strings of the result hold only valid characters.
namespace guardedjson
{
/** Arrays and objects nested deeper than this are refused. */
inline constexpr int kMaximumNestingDepth = 64;

/** Digits before the decimal point that the parser's 64-bit integer holds without overflow. */
inline constexpr int kMaximumIntegerDigits = 18;

/** Digits of an exponent: every finite double's exponent has at most three. */
inline constexpr int kMaximumExponentDigits = 4;

/** The size cap for JSON files that names none of its own. */
inline constexpr juce::int64 kMaximumFileBytes = 16 * 1024 * 1024;

/** Empty when the parser may safely see the text; otherwise why it may not, in one line. */
juce::String findUnsafeText(const juce::String& text);

/** Like juce::JSON::parse: the text must hold an object or an array (empty text gives void).
    Unsafe text fails with the reason; strings and keys of the result hold only scalar values. */
juce::Result parse(const juce::String& text, juce::var& result);

/** The parsed value, or void when the text is unsafe or not JSON. */
juce::var parse(const juce::String& text);

/** Reads the file (a regular file of at most maxBytes, see regularfile::readText) and parses it. */
juce::Result readFile(const juce::File& file, juce::var& result, juce::int64 maxBytes = kMaximumFileBytes);

/** The parsed file, or void when it cannot be read or parsed. */
juce::var readFile(const juce::File& file, juce::int64 maxBytes = kMaximumFileBytes);
} // namespace guardedjson
