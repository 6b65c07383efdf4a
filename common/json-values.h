#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// Reading numbers and flags out of parsed JSON files that users and tools may have edited.
// Whole numbers are clamped into one sane range before they become ints, so that a huge or
// non-finite number can neither overflow a conversion nor make a later loop run away.
namespace jsonvalues
{
inline constexpr int kSaneIntLimit = 1000000;

/** True for a JSON object; the framework also counts arrays as objects, this does not. */
bool isObject(const juce::var& value);

/** True for a JSON integer or floating value (booleans are not numbers). */
bool isNumber(const juce::var& value);

/** A finite number as a double; the fallback for anything else (NaN and infinity included). */
double toDouble(const juce::var& value, double fallback);

/** A number as a float (finite, within the float range); the fallback for anything else. */
float toFloat(const juce::var& value, float fallback);

/** A number cut toward zero and clamped to +-kSaneIntLimit; the fallback for anything else. */
int toInt(const juce::var& value, int fallback);

/** A whole number such as a time in milliseconds: integers as they are, a finite floating
    value cut toward zero when it fits 64 bits; the fallback for anything else. */
juce::int64 toInt64(const juce::var& value, juce::int64 fallback);

/** True or false from a JSON boolean or integer (non-zero is true); nullopt for anything else. */
std::optional<bool> toBool(const juce::var& value);
} // namespace jsonvalues
