/*
 * Checks that scaleStepPitch turns a count of scale steps from a base pitch into a pitch, for
 * steps above and below the base.
 */
#include "song/scale-steps.h"

#include <gtest/gtest.h>

TEST(ScaleSteps, StepsCountThroughTheModeAcrossOctavesInBothDirections)
{
    struct Case
    {
        int base, scaleIndex, step, pitch;
    };
    // A minor step of 13 from 48 is one octave of 7 steps plus 6 more: 48 + 12 + 10 = 70. The
    // pentatonic octave has 5 steps.
    const Case cases[] = {
        { 60, 0, 0, 60 },  { 60, 0, 2, 64 },  { 60, 0, 7, 72 },  { 60, 0, -1, 59 }, // major
        { 48, 1, 2, 51 },  { 48, 1, -2, 44 }, { 48, 1, -7, 36 }, { 48, 1, 13, 70 }, // natural minor
        { 36, 5, 5, 48 },  { 36, 5, -1, 34 }, { 36, 5, 7, 53 },                     // minor pentatonic
        { 60, 42, 2, 63 }, { 60, -1, 5, 68 },                                       // any other index: minor
    };
    for (const auto& c : cases)
        EXPECT_EQ(scaleStepPitch(c.base, c.scaleIndex, c.step), c.pitch)
            << "base " << c.base << ", scale " << c.scaleIndex << ", step " << c.step;
}
