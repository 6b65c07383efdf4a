#pragma once

#include <array>
#include <functional>
#include <string_view>

// How the seven macro knobs (EQ low, mid and high, comp, delay, reverb, limit) and the
// detailed master-chain settings follow each other. A macro sets its detailed values; a
// detailed value that a macro inverts moves that macro back. The rules are pure: they say
// what to write, and the caller writes it (clamped and snapped by the parameters).
namespace processorparameters
{
struct ParameterWrite
{
    const char* id = nullptr;
    float value = 0.0f;
};

/** The writes one change makes, in the order they are made. */
class CouplingWrites
{
public:
    static constexpr int kMostWrites = 7;

    void add(const char* id, float value);

    const ParameterWrite* begin() const { return writes.data(); }
    const ParameterWrite* end() const { return writes.data() + count; }
    int size() const { return count; }

private:
    std::array<ParameterWrite, kMostWrites> writes {};
    int count = 0;
};

/** A parameter's current plain value, or the fallback when it has none. */
using ParameterReader = std::function<float(const char* id, float fallback)>;

/** The writes that a change of the parameter to the plain value makes; none for an id that
    no rule couples (the tempo included). */
CouplingWrites couplingWrites(std::string_view changedId, float value, const ParameterReader& currentValue);
} // namespace processorparameters
