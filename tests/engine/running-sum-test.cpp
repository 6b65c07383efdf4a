#include "engine/running-sum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

TEST(RunningSum, LooksAheadToExactlyTheValuesOfThePlainSum)
{
    struct Case
    {
        double start;
        double step;
        int samples;
    };
    const Case cases[] = {
        { 0.0, 1.0 / 44100.0, 200000 },   // an age from the note's start, through many binades
        { 0.2999, 1.0 / 44100.0, 20000 }, // across 0.3 and the 0.5 binade edge
        { 7.9999, 1.0 / 48000.0, 5000 },  // a long note's age across 8 s
        { 0.0, 1.0, 5000 },               // a sample position at the sample's own rate
        { 3.0, 0.9172335600907029, 50000 },
        { 1000.25, 1.0594630943592953, 50000 },
        { 6.2, 0.0627, 400000 },          // a phase growing by a fixed step
        { 1e-9, 1e-12, 5000 },
        { 1e20, 1000.0, 100 },            // a step below the last place: the sum stands still
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        double plain = c.start;
        RunningSum sum(c.start, c.step);
        int i = 0;
        while (i < c.samples)
        {
            // Look at every value the current run offers, then jump by a varying stride.
            const int run = std::min(sum.run(), c.samples - i);
            std::vector<double> values((size_t) run + 1);
            sum.valuesAhead(0, run + 1, values.data());
            ASSERT_EQ(values[0], plain) << "sample " << i;
            double expected = plain;
            for (int k = 1; k <= run; ++k)
            {
                expected += c.step;
                ASSERT_EQ(sum.ahead(k), expected) << "sample " << i + k;
                ASSERT_EQ(values[(size_t) k], expected) << "sample " << i + k;
            }
            const int stride = 1 + (int) (((int64_t) i * 7919) % std::max(1, run));
            for (int k = 0; k < stride; ++k)
                plain += c.step;
            sum.advance(stride);
            i += stride;
            ASSERT_EQ(sum.value(), plain) << "sample " << i;
        }
    }
}

TEST(RunningSum, CountWhileFindsWhereAGrowingConditionFirstFails)
{
    RunningSum age(0.25, 1.0 / 44100.0);
    const int limit = std::min(age.run(), 4096);
    // The plain sum first reaches 0.3 at this sample; every value before stays below it.
    double plain = 0.25;
    int firstAtOrPast = 0;
    while (plain < 0.3)
    {
        plain += 1.0 / 44100.0;
        ++firstAtOrPast;
    }
    EXPECT_EQ(countWhile(age, limit, [](double a) { return a < 0.3; }), firstAtOrPast - 1);
    EXPECT_EQ(countWhile(age, limit, [](double a) { return a < 10.0; }), limit);
    EXPECT_EQ(countWhile(age, limit, [](double a) { return a < 0.0; }), 0);
    EXPECT_EQ(countWhile(age, 0, [](double) { return true; }), 0);
}
