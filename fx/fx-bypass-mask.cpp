/*
 * Turns developer text into a mask of effect stages or an on/off switch; the environment functions
 * only fetch the value and leave its meaning to the text functions.
 */
#include "fx/fx-bypass-mask.h"

#include "common/text-decoding.h"

#include <array>
#include <cstdlib>

namespace
{
struct StageWord
{
    const char* word;
    int bit;
};

constexpr std::array<StageWord, 5> stageWords { {
    { "eq", fxstage::eq },
    { "comp", fxstage::comp },
    { "delay", fxstage::delay },
    { "reverb", fxstage::reverb },
    { "limit", fxstage::limiter },
} };
} // namespace

int fxBypassMaskFromText(const juce::String& text)
{
    juce::String lower = text.toLowerCase();
    if (lower.contains("all"))
        return fxstage::all;
    int mask = 0;
    // Each word is searched for anywhere in the text and its bit added, so "EQ+Reverb" gives 1 | 8
    // = 9 and a repeated word changes nothing.
    for (const auto& stage : stageWords)
        if (lower.contains(stage.word))
            mask |= stage.bit;
    return mask;
}

int fxBypassMaskFromEnvironment()
{
    const auto value = textdecoding::environmentVariable(bypassFxVariable);
    return value ? fxBypassMaskFromText(*value) : 0;
}

bool devSwitchFromText(const juce::String& text)
{
    return text.isNotEmpty() && juce::String("1TtYy").containsChar(text[0]);
}

bool devSwitchFromEnvironment(const char* variable, bool current)
{
    const auto value = textdecoding::environmentVariable(variable);
    return value ? devSwitchFromText(*value) : current;
}
