#pragma once

#include <juce_core/juce_core.h>

/** Bits of MixFx::bypassMask, one per stage of a chain. */
namespace fxstage
{
constexpr int eq = 1;
constexpr int comp = 2;
constexpr int delay = 4;
constexpr int reverb = 8;
constexpr int limiter = 16;
constexpr int all = 31;
} // namespace fxstage

/** The environment variable through which a developer switches stages of every chain off. */
constexpr const char* bypassFxVariable = "VELTOR_DEV_BYPASS_FX";

/** The stage bits a bypass text names ("all", "eq", "comp", "delay", "reverb", "limit", in any
    case and with any separator); 0 when it names none. */
int fxBypassMaskFromText(const juce::String& text);

/** The mask the environment asks for, 0 when the variable is unset, empty or names no stage. */
int fxBypassMaskFromEnvironment();

/** The environment variable through which a developer switches every stem and part chain off. */
constexpr const char* bypassStemFxVariable = "VELTOR_DEV_BYPASS_STEM_FX";

/** A developer switch: on when the text starts with 1, T, t, Y or y. */
bool devSwitchFromText(const juce::String& text);

/** The switch a variable asks for; current when the variable is not set at all. */
bool devSwitchFromEnvironment(const char* variable, bool current);
