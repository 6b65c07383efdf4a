/*
 * Checks that a number and the key quality together select a named chord progression, which is
 * written into the style as a name and four scale degrees.
 */
#include "song/parsed-style.h"
#include "style/progressions.h"

#include <gtest/gtest.h>

TEST(Progressions, theValueAndKeyQualityPickTheRow)
{
    // The two largest values have their top bit set, so they would turn negative if handled as
    // signed 32-bit numbers and could index outside the table.
    const struct
    {
        uint32_t value;
        bool minor;
        const char* name;
        std::array<int32_t, 4> degrees;
    } cases[] = {
        { 0u, true, "i-VI-III-VII", { 0, 5, 3, 6 } },
        { 0u, false, "I-V-vi-IV", { 0, 4, 5, 3 } },
        { 1000u, true, "i-VI-III-iv", { 0, 5, 3, 4 } },
        { 0xDEADBEEFu, true, "i-III-VI-VII", { 0, 3, 5, 6 } },
        { 0xDEADBEEFu, false, "I-vi-V-IV", { 0, 5, 4, 3 } },
        { 4000000000u, false, "I-V-vi-I", { 0, 4, 5, 0 } },
    };
    for (const auto& c : cases)
    {
        ParsedStyle style;
        style.isMinor = c.minor;
        pickProgression(style, c.value);
        EXPECT_EQ(style.progressionName, c.name) << c.value;
        EXPECT_EQ(style.degrees, c.degrees) << c.value;
    }
}
