/*
 * Allocates and zeroes a stage's line and works out how many samples it needs.
 */
#include "fx/fx-line.h"

#include <algorithm>
#include <cmath>

void FxLine::allocate(int samples)
{
    data.reset(new float[static_cast<size_t>(samples)]());
    length = samples;
}

void FxLine::clear()
{
    if (data != nullptr)
        std::fill(data.get(), data.get() + length, 0.0f);
}

int fxLineLength(double sampleRate, double seconds, int shortLength, int shortLimit, bool inclusive, int margin)
{
    int n = static_cast<int>(std::ceil(sampleRate * seconds));
    // With shortLimit 100, n = 100 takes shortLength only when inclusive; otherwise it gives 100 +
    // margin.
    bool isShort = inclusive ? n <= shortLimit : n < shortLimit;
    return isShort ? shortLength : n + margin;
}
