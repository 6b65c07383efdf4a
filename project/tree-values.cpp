/*
 * Turns a property of a stored tree into a number, flag or string, whether it was kept typed or as
 * text. The numeric readers share one path: number fetches the property, numberIn picks the typed
 * value or the strict text parse, and the reader applies its range last. NaN is dropped on that
 * path, so the clamps never compare with it, while infinity is left for each reader to deal with.
 */
#include "project/tree-values.h"

#include "common/rounding.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace treevalues
{
namespace
{
std::optional<double> numberInText(const juce::String& value)
{
    const juce::String trimmed = value.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double parsed = std::strtod(start, &end);
    // Text without a number leaves end at start, and text such as "12 bpm" leaves characters
    // behind it; both are refused rather than half read.
    if (end == start || *end != '\0')
        return std::nullopt;
    return parsed;
}

std::optional<double> numberIn(const juce::var& value)
{
    std::optional<double> parsed;
    if (value.isInt() || value.isInt64() || value.isDouble())
        parsed = static_cast<double>(value);
    else if (value.isString())
        parsed = numberInText(value.toString());
    if (parsed.has_value() && std::isnan(*parsed))
        return std::nullopt;
    return parsed;
}
} // namespace

std::optional<double> number(const juce::ValueTree& tree, const juce::Identifier& name)
{
    return numberIn(tree.getProperty(name));
}

double held(const juce::ValueTree& tree, const juce::Identifier& name, double fallback, double low, double high)
{
    const auto value = number(tree, name);
    // The fallback is returned as it is, even when it lies outside [low, high].
    if (!value.has_value())
        return fallback;
    return std::min(std::max(*value, low), high);
}

float heldFloat(const juce::ValueTree& tree, const juce::Identifier& name, float fallback, float low, float high)
{
    return static_cast<float>(held(tree, name, fallback, low, high));
}

int heldWhole(const juce::ValueTree& tree, const juce::Identifier& name, int fallback, int low, int high)
{
    const auto value = number(tree, name);
    if (!value.has_value())
        return fallback;
    // The cut comes before the range: with 0 to 10, a stored 10.9 becomes 10 and -0.5 becomes 0.
    return rounding::clampToInt(std::trunc(*value), low, high, fallback);
}

float finiteFloat(const juce::ValueTree& tree, const juce::Identifier& name, float fallback)
{
    const auto value = number(tree, name);
    constexpr double largest = std::numeric_limits<float>::max();
    if (!value.has_value() || !std::isfinite(*value))
        return fallback;
    // The clamp runs in double because converting a value beyond the float range is undefined.
    return static_cast<float>(std::min(std::max(*value, -largest), largest));
}

bool flag(const juce::ValueTree& tree, const juce::Identifier& name, bool fallback)
{
    const juce::var& value = tree.getProperty(name);
    if (value.isBool())
        return static_cast<bool>(value);
    if (value.isString())
    {
        const juce::String trimmed = value.toString().trim();
        if (trimmed.equalsIgnoreCase("true"))
            return true;
        if (trimmed.equalsIgnoreCase("false"))
            return false;
    }
    const auto asNumber = numberIn(value);
    // XML stores flags as the text "1" or "0", which reads back as a number.
    if (!asNumber.has_value() || !std::isfinite(*asNumber))
        return fallback;
    return *asNumber != 0.0;
}

double storable(double value, double fallback)
{
    return std::isnan(value) ? fallback : value;
}

juce::String text(const juce::ValueTree& tree, const juce::Identifier& name, const juce::String& fallback)
{
    // The pointer tells a missing property from one stored as empty text, which is returned empty.
    const juce::var* value = tree.getPropertyPointer(name);
    return value == nullptr ? fallback : value->toString();
}
} // namespace treevalues
