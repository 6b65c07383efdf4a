/*
 * Compares the whole word after trimming, so "NYDrill " matches while "ny drill" with its inner
 * space does not.
 */
#include "genres/drill-family.h"

#include <array>

namespace
{
constexpr std::array<const char*, 4> kDrillFamilies { "drill", "ukdrill", "nydrill", "chicagodrill" };
}

bool isDrillFamily(const juce::String& text)
{
    const auto word = text.trim().toLowerCase();
    for (const auto* family : kDrillFamilies)
        if (word == family)
            return true;
    return false;
}
