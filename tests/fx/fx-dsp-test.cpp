// The sample rules the stages share, held against what a plain loop over the samples gives.

#include "fx/fx-dsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(FxDsp, LargestMagnitudeIsThePlainLoopsMaximumForEveryCountAndStart)
{
    std::vector<float> samples;
    for (int n = 0; n < 37; ++n)
        samples.push_back(std::sin(0.7f * static_cast<float>(n)) * static_cast<float>(n % 5 - 2));
    // Signed zeros and a loud sample in every lane position and in the scalar tail.
    samples[3] = -0.0f;
    samples[10] = -3.5f;
    samples[36] = 3.75f;
    for (int count = 0; count <= static_cast<int>(samples.size()); ++count)
        for (float start : { 0.0f, 1.0f, 5.0f })
        {
            float expected = start;
            for (int n = 0; n < count; ++n)
                expected = std::max(expected, std::abs(samples[static_cast<size_t>(n)]));
            EXPECT_EQ(fxdsp::largestMagnitude(samples.data(), count, start), expected) << "count " << count << " start " << start;
        }
}
