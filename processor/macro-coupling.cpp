/*
 * Works out which parameters must follow when a macro knob or one of its detailed settings
 * changes. A table maps the changed id to a rule, and the rule appends its writes to a small fixed
 * list that goes back to the caller. Most rules need the new value alone; the compressor's way
 * back reads two current values through the reader. The writes are not looked up in turn, so one
 * call makes one step.
 */
#include "processor/macro-coupling.h"

#include <algorithm>

namespace processorparameters
{
void CouplingWrites::add(const char* id, float value)
{
    // A write past the seventh is dropped; the comp macro fills all seven places. The id is kept
    // as a pointer, which holds because the rules pass string literals.
    if (count < kMostWrites)
        writes[static_cast<size_t>(count++)] = { id, value };
}

namespace
{
float unitLimited(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The limit macro follows the positive part of the input drive: 6 dB of drive is a full knob.
float limitMacroForInput(float inputDb)
{
    // 3 dB gives 0.5, 9 dB gives 1, and a cut of any size gives 0.
    return std::min(std::max(inputDb, 0.0f) / 6.0f, 1.0f);
}

// The comp macro is the mean of where the threshold and the ratio sit on their macro lines;
// the makeup gain has no say in it.
void compMacroFromDetails(float, const ParameterReader& currentValue, CouplingWrites& writes)
{
    // Both details are read here and the changed value is ignored, so the changed parameter must
    // already hold its new value. A threshold of -15 dB and a ratio of 4.5 each sit at 0.5, which
    // puts the macro at 0.5.
    const auto threshold = currentValue("fxCompThresh", -13.2f);
    const auto ratio = currentValue("fxCompRatio", 3.8f);
    const auto fromThreshold = unitLimited((-6.0f - threshold) / 18.0f);
    const auto fromRatio = unitLimited((ratio - 1.0f) / 7.0f);
    writes.add("fxComp", (fromThreshold + fromRatio) / 2.0f);
}

using CouplingRule = void (*)(float value, const ParameterReader& currentValue, CouplingWrites& writes);

struct CouplingRow
{
    std::string_view changedId;
    CouplingRule rule;
};

// The macro rows and the rows that invert them share their constants and must change together. EQ
// low at 0.55 gives (0.55 - 0.5) x 16 = 0.8 dB, and 0.8 / 16 + 0.5 leads back to 0.55.
constexpr std::array<CouplingRow, 17> kCouplingRules {{
    { "fxEqLow", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxEqLowGain", (x - 0.5f) * 16.0f); } },
    { "fxEqMid", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxEqMidGain", (x - 0.5f) * 12.0f); } },
    { "fxEqHigh", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxEqHighGain", (x - 0.5f) * 14.0f); } },
    { "fxComp",
      [](float x, const ParameterReader&, CouplingWrites& w) {
          // At 0.4 this gives -13.2 dB, 3.8:1, 152 ms release and 1.6 dB makeup, the defaults of
          // CompressorParameters.
          w.add("fxCompThresh", -6.0f - 18.0f * x);
          w.add("fxCompRatio", 1.0f + 7.0f * x);
          w.add("fxCompAttack", 8.0f);
          w.add("fxCompRelease", 80.0f + 120.0f * (1.0f - x));
          w.add("fxCompMakeup", 4.0f * x);
          w.add("fxCompKnee", 6.0f);
          w.add("fxCompMix", 1.0f);
      } },
    { "fxDelay",
      [](float x, const ParameterReader&, CouplingWrites& w) {
          w.add("fxDelayMix", 0.42f * x);
          w.add("fxDelayFeedback", 0.22f + 0.35f * x);
      } },
    { "fxReverb",
      [](float x, const ParameterReader&, CouplingWrites& w) {
          w.add("fxReverbRoom", 0.25f + 0.55f * x);
          w.add("fxReverbDamp", 0.45f);
          w.add("fxReverbWet", 0.55f * x);
          w.add("fxReverbDecay", 0.8f + 2.4f * x);
      } },
    { "fxLimit",
      [](float x, const ParameterReader&, CouplingWrites& w) {
          w.add("fxLimitInput", 6.0f * x);
          w.add("fxLimitCeiling", std::clamp(-0.1f - 1.5f * x, -6.0f, 0.0f));
          w.add("fxLimitThresh", -0.5f - 3.5f * x);
      } },
    { "fxEqLowGain", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxEqLow", unitLimited(x / 16.0f + 0.5f)); } },
    { "fxEqMidGain", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxEqMid", unitLimited(x / 12.0f + 0.5f)); } },
    { "fxEqHighGain", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxEqHigh", unitLimited(x / 14.0f + 0.5f)); } },
    { "fxCompThresh", compMacroFromDetails },
    { "fxCompRatio", compMacroFromDetails },
    { "fxCompMakeup", compMacroFromDetails },
    { "fxDelayMix", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxDelay", unitLimited(x / 0.42f)); } },
    { "fxReverbWet", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxReverb", unitLimited(x / 0.55f)); } },
    { "fxLimitInput", [](float x, const ParameterReader&, CouplingWrites& w) { w.add("fxLimit", limitMacroForInput(x)); } },
    { "fxLimitThresh",
      [](float x, const ParameterReader&, CouplingWrites& w) {
          // A lower threshold asks for more drive: -2.5 dB gives (-0.5 + 2.5) x 1.5 = 3 dB of
          // input and a macro of 0.5.
          const auto inputDb = std::clamp((-0.5f - x) * 1.5f, -12.0f, 18.0f);
          w.add("fxLimitInput", inputDb);
          w.add("fxLimit", limitMacroForInput(inputDb));
      } },
}};
} // namespace

CouplingWrites couplingWrites(std::string_view changedId, float value, const ParameterReader& currentValue)
{
    // An id without a row leaves the list empty.
    CouplingWrites writes;
    const auto row = std::find_if(kCouplingRules.begin(), kCouplingRules.end(),
                                  [changedId](const CouplingRow& r) { return r.changedId == changedId; });
    if (row != kCouplingRules.end())
        row->rule(value, currentValue, writes);
    return writes;
}
} // namespace processorparameters
