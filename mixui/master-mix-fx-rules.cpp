/*
 * Supplies the fixed rules behind a five-page effects sheet: how tall the sheet is, what each page
 * is titled, what the preset menus list, and which parameter writes a limiter, delay or reverb
 * settings struct turns into. The functions keep no state and share only constant tables indexed
 * by page slot. The write builders return lists and apply nothing themselves, so the caller must
 * carry the writes out.
 */
#include "mixui/master-mix-fx-rules.h"

#include <algorithm>
#include <array>

namespace masterfx
{
namespace
{
using panelparameters::plainValue;
using panelparameters::switchValue;

// Below a page's threshold height the sheet keeps a fixed height; above it, a share of the
// panel plus an offset, capped.
struct SheetRow
{
    int threshold;
    int smallHeight;
    int numerator;
    int denominator;
    int offset;
    int cap;
};

// Rows follow the slot order EQ, compressor, delay, reverb, limiter, as do the titles. Each
// smallHeight equals the formula's result at the threshold, so the sheet doesn't jump there: for
// the first row, 3 * 534 / 5 + 40 = 360. Change one number and the others in its row need
// rechecking.
constexpr std::array<SheetRow, 5> sheetRows { {
    { 534, 360, 3, 5, 40, 520 },
    { 600, 380, 3, 5, 20, 520 },
    { 600, 420, 2, 3, 20, 560 },
    { 630, 460, 2, 3, 40, 600 },
    { 630, 460, 2, 3, 40, 600 },
} };

constexpr std::array<const char*, 5> titles { "MASTER EQ", "MASTER COMPRESSOR", "MASTER DELAY", "MASTER REVERB",
                                              "MASTER LIMITER" };
} // namespace

int sheetHeight(int slot, int panelHeight)
{
    // An out-of-range slot borrows the nearest row, so -1 is sized as the EQ page and 9 as the
    // limiter page.
    const auto& row = sheetRows[static_cast<size_t>(std::clamp(slot, 0, static_cast<int>(sheetRows.size()) - 1))];
    if (panelHeight < row.threshold)
        return row.smallHeight;
    // Multiplying before dividing matters in integer arithmetic, as 3 / 5 alone would be 0. For
    // slot 0, a height of 700 gives 420 + 40 = 460, and from 800 upwards the cap holds it at 520.
    return std::min(row.numerator * panelHeight / row.denominator + row.offset, row.cap);
}

juce::String pageTitle(int slot)
{
    // Unlike sheetHeight, a bad slot isn't clamped here but yields an empty title.
    if (slot < 0 || slot >= static_cast<int>(titles.size()))
        return {};
    return titles[static_cast<size_t>(slot)];
}

juce::StringArray limiterPresetItems()
{
    // "PRESETS" takes index 0, so "DEFAULT" is at index 1; reordering entries shifts the index of
    // those that follow.
    return { "PRESETS",       "DEFAULT",     "TRANSPARENT",   "GENTLE CONTROL", "LOUD",
             "DRUM CONTROL", "808 CONTROL", "VOCAL CONTROL", "MASTER CLEAN",   "MASTER LOUD" };
}

juce::StringArray delayPresetItems()
{
    return { "PRESETS",   "DEFAULT",   "SLAP",      "1/8 ECHO", "1/8 DOTTED", "1/4 ECHO",
             "PING PONG", "DARK ECHO", "WIDE ECHO", "THROW",    "AMBIENT" };
}

juce::StringArray reverbPresetItems()
{
    return { "PRESETS",      "DEFAULT",     "TIGHT ROOM", "DRUM ROOM",  "VOCAL PLATE", "BRIGHT PLATE", "DARK PLATE",
             "SMALL HALL",   "LARGE HALL",  "DARK HALL",  "AMBIENT",    "DREAM",       "SHORT VERB" };
}

std::vector<panelparameters::ParameterWrite> limiterPresetWrites(const LimiterSettings& settings)
{
    // Bypass is among the writes, so applying the list replaces the current bypass state too.
    return {
        plainValue("fxLimitInput", settings.inputDb),
        plainValue("fxLimitCeiling", settings.ceilingDb),
        plainValue("fxLimitRelease", settings.releaseMs),
        plainValue("fxLimitLookahead", settings.lookaheadMs),
        plainValue("fxLimitStereoLink", settings.stereoLink),
        plainValue("fxLimitOutput", settings.outputDb),
        switchValue("fxLimitTruePeak", settings.truePeak),
        switchValue("fxLimitBypass", settings.bypass),
        switchValue("fxLimitAutoRelease", settings.autoRelease),
    };
}

std::vector<panelparameters::ParameterWrite> delayPresetWrites(const DelaySettings& settings)
{
    // The time and the division are both written whether sync is on or off.
    return {
        plainValue("fxDelayTime", settings.timeMs),
        plainValue("fxDelayFeedback", settings.feedback),
        plainValue("fxDelayMix", settings.mix),
        plainValue("fxDelayWidth", settings.width),
        plainValue("fxDelayLowCut", settings.lowCutHz),
        plainValue("fxDelayHighCut", settings.highCutHz),
        plainValue("fxDelayOutput", settings.outputDb),
        switchValue("fxDelaySync", settings.sync),
        switchValue("fxDelayPingPong", settings.pingPong),
        switchValue("fxDelayBypass", settings.bypass),
        plainValue("fxDelayDivision", static_cast<float>(settings.division)),
    };
}

std::vector<panelparameters::ParameterWrite> reverbPresetWrites(const ReverbSettings& settings)
{
    // Type and division are cast to float because they go through plainValue like the continuous
    // settings.
    return {
        plainValue("fxReverbPreDelay", settings.preDelayMs),
        plainValue("fxReverbDecay", settings.decaySec),
        plainValue("fxReverbRoom", settings.size),
        plainValue("fxReverbDamp", settings.damping),
        plainValue("fxReverbLowCut", settings.lowCutHz),
        plainValue("fxReverbHighCut", settings.highCutHz),
        plainValue("fxReverbWidth", settings.width),
        plainValue("fxReverbEarly", settings.early),
        plainValue("fxReverbWet", settings.mix),
        plainValue("fxReverbOutput", settings.outputDb),
        switchValue("fxReverbSync", settings.sync),
        switchValue("fxReverbBypass", settings.bypass),
        plainValue("fxReverbType", static_cast<float>(settings.type)),
        plainValue("fxReverbDivision", static_cast<float>(settings.division)),
    };
}
} // namespace masterfx
