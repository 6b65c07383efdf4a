#include "common/json-values.h"

#include "common/rounding.h"

#include <cmath>
#include <limits>

namespace jsonvalues
{
bool isObject(const juce::var& value)
{
    return value.getDynamicObject() != nullptr;
}

bool isNumber(const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

double toDouble(const juce::var& value, double fallback)
{
    if (!isNumber(value))
        return fallback;
    const auto number = static_cast<double>(value);
    return std::isfinite(number) ? number : fallback;
}

float toFloat(const juce::var& value, float fallback)
{
    const auto number = toDouble(value, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(number))
        return fallback;
    // Clamping comes before the cast because a double beyond the float range has no defined
    // conversion; 1e300 becomes the largest float.
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(juce::jlimit(-largest, largest, number));
}

int toInt(const juce::var& value, int fallback)
{
    // The clamp runs on 64 bits before narrowing, so 5000000000 gives 1000000 rather than a
    // wrapped value.
    if (value.isInt() || value.isInt64())
        return static_cast<int>(juce::jlimit<juce::int64>(-kSaneIntLimit, kSaneIntLimit, static_cast<juce::int64>(value)));
    if (value.isDouble())
        return rounding::clampToInt(std::trunc(static_cast<double>(value)), -kSaneIntLimit, kSaneIntLimit, fallback);
    return fallback;
}

juce::int64 toInt64(const juce::var& value, juce::int64 fallback)
{
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value);
    // Every double below 2^63 in magnitude converts without overflow.
    constexpr double kBeyondInt64 = 9223372036854775808.0;
    const double number = toDouble(value, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan(number) || std::abs(number) >= kBeyondInt64)
        return fallback;
    return static_cast<juce::int64>(number);
}

std::optional<bool> toBool(const juce::var& value)
{
    if (value.isBool())
        return static_cast<bool>(value);
    // A floating value is no flag: 1 gives true, 1.0 gives nullopt.
    if (value.isInt() || value.isInt64())
        return static_cast<juce::int64>(value) != 0;
    return std::nullopt;
}
} // namespace jsonvalues
