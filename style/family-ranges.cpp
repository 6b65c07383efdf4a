/*
 * Holds a style within the limits of its family. The first table row that fits the family and the
 * dark pocket setting is applied: it sets the hat grid and flags, clamps the numeric values and
 * chooses the patterns. Both of these style fields must therefore be final before the call. Some
 * rows draw from the caller's two random streams and advance them, so the number and order of
 * draws affect whatever is drawn afterwards.
 */
#include "style/family-ranges.h"

#include "song/parsed-style.h"
#include "song/seeded-random.h"

#include <array>

namespace
{
enum class Flag
{
    keep,
    off,
    on,
    onWhenDrawBelow, // a draw of stream B below the row's threshold sets it; otherwise unchanged
};

// With a bass choice of 0 to 3, choicePlusTwo gives 2 to 5. Only fixed reads the row's fixedBass.
enum class BassRule
{
    keep,
    choice,          // the bass draw's lower two bits
    choicePlusTwo,
    // Works on the pattern the style already has and ignores the bass draw: 7 becomes 2.
    modFive,
    fixed,
};

// A groove draw of 5 becomes 2 under modThree, which wraps, and 4 under atMostFour, which caps.
enum class GrooveRule
{
    keep,
    modThree,
    atMostFour,
};

// The default bounds are deliberately the wrong way round, so an unset range changes nothing.
struct Range
{
    float low = 1.0f;
    float high = 0.0f; // high below low: unchanged

    // Equal bounds count as a range and force that one value.
    bool applies() const { return high >= low; }
};

constexpr Range kKeep {};

enum class Pocket
{
    any,
    without,
    with,
};

// Rows are filled by position, and nine ranges in a row share one type, so a misplaced pair would
// compile and clamp the wrong value. kKeep has to stand in for each range that a family leaves
// open.
struct FamilyRangeRow
{
    const char* families; // "|"-separated family ids
    Pocket pocket;
    int hatGrid;          // 0: unchanged
    Flag rolls, ride, ticks;
    // Shared by the three flags and read only for those with the onWhenDrawBelow rule.
    float flagThreshold;
    Range hatOpenRate, hatGhostRate, hatLevel, swing, density, energy, darkness, bpm, leap;
    BassRule bass;
    int fixedBass;
    int drumPattern;      // -1: unchanged
    GrooveRule groove;
    // Set both lists or neither: only this pointer is tested before the two are used.
    const std::array<int, 6>* laterRhythms; // chosen by a stream A draw on later takes
    const std::array<int, 5>* laterContours;
    bool darkPocketForm;  // style variant within 0..3, hook repeat on, no bright scale
};

// Repeated entries act as weights. Here 2 and 6 each fill two of the six places and so come up
// twice as often as 3 or 7 with even draws.
constexpr std::array<int, 6> kPocketRhythms { 2, 3, 6, 7, 2, 6 };
constexpr std::array<int, 5> kBoomBapContours { 0, 2, 4, 2, 0 };
constexpr std::array<int, 6> kHipHopRhythms { 0, 1, 2, 4, 5, 6 };
constexpr std::array<int, 5> kHipHopContours { 0, 1, 2, 3, 4 };
constexpr std::array<int, 5> kDarkPocketContours { 0, 2, 3, 4, 0 };

// Hip-hop has two rows, one for each state of the dark pocket, and exactly one of them fits. Other
// families listed here have a single row, and a family that is not listed, such as jazz, passes
// through unchanged.
constexpr FamilyRangeRow kFamilyRanges[] {
    { "boombap", Pocket::any, 8, Flag::off, Flag::off, Flag::off, 0.0f, { 0.04f, 0.16f }, { 0.1f, 0.28f },
      { 0.34f, 0.5f }, { 0.24f, 0.4f }, { 0.34f, 0.56f }, { 0.28f, 0.68f }, kKeep, kKeep, { 0.18f, 0.4f },
      BassRule::choice, 0, -1, GrooveRule::modThree, &kPocketRhythms, &kBoomBapContours, false },
    { "hiphop", Pocket::without, 16, Flag::off, Flag::off, Flag::onWhenDrawBelow, 0.55f, { 0.08f, 0.24f },
      { 0.06f, 0.2f }, { 0.4f, 0.56f }, { 0.06f, 0.22f }, { 0.46f, 0.7f }, { 0.35f, 0.78f }, kKeep, kKeep,
      { 0.22f, 0.52f }, BassRule::choice, 0, -1, GrooveRule::atMostFour, &kHipHopRhythms, &kHipHopContours,
      false },
    { "hiphop", Pocket::with, 16, Flag::off, Flag::off, Flag::off, 0.0f, { 0.06f, 0.16f }, { 0.04f, 0.14f },
      { 0.36f, 0.5f }, { 0.08f, 0.22f }, { 0.32f, 0.52f }, { 0.28f, 0.55f }, { 0.68f, 0.92f },
      { 70.0f, 100.0f }, { 0.18f, 0.34f }, BassRule::choice, 0, -1, GrooveRule::atMostFour, &kPocketRhythms,
      &kDarkPocketContours, true },
    { "lofi", Pocket::any, 8, Flag::off, Flag::off, Flag::off, 0.0f, { 0.04f, 0.18f }, { 0.16f, 0.34f },
      { 0.32f, 0.48f }, { 0.26f, 0.44f }, { 0.28f, 0.48f }, { 0.2f, 0.52f }, kKeep, kKeep, kKeep,
      BassRule::choice, 0, -1, GrooveRule::keep, nullptr, nullptr, false },
    { "trap", Pocket::any, 16, Flag::on, Flag::off, Flag::on, 0.0f, { 0.04f, 0.16f }, { 0.14f, 0.32f },
      { 0.36f, 0.52f }, { 0.06f, 0.2f }, { 0.68f, 0.92f }, { 0.55f, 0.95f }, kKeep, kKeep, kKeep,
      BassRule::choice, 0, -1, GrooveRule::keep, nullptr, nullptr, false },
    { "phonk", Pocket::any, 16, Flag::on, Flag::off, Flag::on, 0.0f, { 0.04f, 0.16f }, { 0.14f, 0.32f },
      { 0.36f, 0.52f }, { 0.1f, 0.2f }, { 0.68f, 0.92f }, { 0.55f, 0.95f }, kKeep, kKeep, kKeep,
      BassRule::choice, 0, -1, GrooveRule::keep, nullptr, nullptr, false },
    { "drill", Pocket::any, 16, Flag::on, Flag::off, Flag::on, 0.0f, { 0.02f, 0.12f }, { 0.12f, 0.3f }, kKeep,
      { 0.04f, 0.14f }, { 0.72f, 0.95f }, { 0.6f, 0.98f }, kKeep, kKeep, kKeep, BassRule::choice, 0, -1,
      GrooveRule::keep, nullptr, nullptr, false },
    { "rnb", Pocket::any, 8, Flag::off, Flag::off, Flag::onWhenDrawBelow, 0.45f, { 0.08f, 0.24f },
      { 0.16f, 0.36f }, { 0.34f, 0.5f }, { 0.18f, 0.36f }, { 0.34f, 0.58f }, { 0.28f, 0.65f }, kKeep, kKeep,
      kKeep, BassRule::choicePlusTwo, 0, -1, GrooveRule::keep, nullptr, nullptr, false },
    { "gospel", Pocket::any, 8, Flag::off, Flag::on, Flag::onWhenDrawBelow, 0.45f, { 0.08f, 0.24f },
      { 0.16f, 0.36f }, { 0.34f, 0.5f }, { 0.18f, 0.36f }, { 0.34f, 0.58f }, { 0.28f, 0.65f }, kKeep, kKeep,
      kKeep, BassRule::choicePlusTwo, 0, -1, GrooveRule::keep, nullptr, nullptr, false },
    { "pop", Pocket::any, 16, Flag::off, Flag::off, Flag::off, 0.0f, { 0.12f, 0.32f }, { 0.04f, 0.16f },
      { 0.4f, 0.54f }, { 0.02f, 0.14f }, { 0.46f, 0.68f }, { 0.4f, 0.82f }, kKeep, kKeep, kKeep,
      BassRule::modFive, 0, -1, GrooveRule::modThree, nullptr, nullptr, false },
    { "house|edm", Pocket::any, 16, Flag::off, Flag::off, Flag::off, 0.0f, { 0.55f, 0.92f }, { 0.02f, 0.12f },
      { 0.42f, 0.58f }, { 0.0f, 0.06f }, { 0.62f, 0.9f }, { 0.55f, 0.95f }, kKeep, kKeep, kKeep,
      BassRule::fixed, 4, 4, GrooveRule::keep, nullptr, nullptr, false },
    { "rock", Pocket::any, 8, Flag::off, Flag::onWhenDrawBelow, Flag::off, 0.55f, { 0.28f, 0.55f },
      { 0.02f, 0.14f }, kKeep, { 0.0f, 0.06f }, { 0.4f, 0.64f }, { 0.5f, 0.92f }, kKeep, kKeep, kKeep,
      BassRule::choice, 0, 11, GrooveRule::keep, nullptr, nullptr, false },
    { "country", Pocket::any, 8, Flag::off, Flag::off, Flag::off, 0.0f, { 0.16f, 0.38f }, { 0.02f, 0.14f },
      kKeep, { 0.04f, 0.18f }, { 0.34f, 0.56f }, { 0.35f, 0.75f }, kKeep, kKeep, kKeep, BassRule::choice, 0,
      -1, GrooveRule::keep, nullptr, nullptr, false },
    { "funk", Pocket::any, 16, Flag::off, Flag::off, Flag::on, 0.0f, { 0.12f, 0.3f }, { 0.14f, 0.34f }, kKeep,
      { 0.1f, 0.26f }, { 0.58f, 0.84f }, { 0.45f, 0.88f }, kKeep, kKeep, kKeep, BassRule::fixed, 7, 10,
      GrooveRule::keep, nullptr, nullptr, false },
    { "afrobeats", Pocket::any, 16, Flag::off, Flag::keep, Flag::on, 0.0f, { 0.12f, 0.28f }, { 0.1f, 0.26f },
      kKeep, { 0.04f, 0.16f }, { 0.58f, 0.82f }, kKeep, kKeep, kKeep, kKeep, BassRule::fixed, 6, 6,
      GrooveRule::keep, nullptr, nullptr, false },
    { "amapiano", Pocket::any, 16, Flag::off, Flag::keep, Flag::on, 0.0f, { 0.08f, 0.2f }, { 0.08f, 0.22f },
      kKeep, { 0.02f, 0.12f }, { 0.5f, 0.74f }, kKeep, kKeep, kKeep, kKeep, BassRule::fixed, 6, 6,
      GrooveRule::keep, nullptr, nullptr, false },
    { "reggaeton|dancehall", Pocket::any, 16, Flag::off, Flag::keep, Flag::off, 0.0f, { 0.1f, 0.26f },
      { 0.04f, 0.16f }, kKeep, { 0.0f, 0.08f }, { 0.55f, 0.78f }, kKeep, kKeep, kKeep, kKeep, BassRule::fixed,
      6, 7, GrooveRule::keep, nullptr, nullptr, false },
    { "dnb", Pocket::any, 16, Flag::on, Flag::keep, Flag::on, 0.0f, kKeep, kKeep, kKeep, { 0.0f, 0.12f },
      { 0.7f, 0.96f }, kKeep, kKeep, kKeep, kKeep, BassRule::keep, 0, -1, GrooveRule::keep, nullptr, nullptr,
      false },
    { "ukg", Pocket::any, 16, Flag::keep, Flag::keep, Flag::on, 0.0f, kKeep, kKeep, kKeep, { 0.14f, 0.32f },
      { 0.7f, 0.96f }, kKeep, kKeep, kKeep, kKeep, BassRule::keep, 0, -1, GrooveRule::keep, nullptr, nullptr,
      false },
    { "jersey", Pocket::any, 32, Flag::on, Flag::keep, Flag::on, 0.0f, kKeep, kKeep, kKeep, { 0.0f, 0.12f },
      { 0.7f, 0.96f }, kKeep, kKeep, kKeep, kKeep, BassRule::keep, 0, -1, GrooveRule::keep, nullptr, nullptr,
      false },
};

bool rowMatches(const FamilyRangeRow& row, const ParsedStyle& style)
{
    // The ids are split and compared whole, so "house" fits "house|edm" but a part of an id does
    // not.
    if (!juce::StringArray::fromTokens(row.families, "|", "").contains(style.family))
        return false;
    if (row.pocket == Pocket::with)
        return style.darkPocket;
    if (row.pocket == Pocket::without)
        return !style.darkPocket;
    return true;
}

// Only onWhenDrawBelow takes a number from the stream, so the other rules leave it where it was.
// With a threshold of 0.55 a draw of 0.3 turns the flag on, while 0.8 leaves it as it was, which
// may already be on.
void applyFlag(bool& flag, Flag rule, float threshold, uint64_t& streamB)
{
    switch (rule)
    {
        case Flag::keep: break;
        case Flag::off: flag = false; break;
        case Flag::on: flag = true; break;
        case Flag::onWhenDrawBelow:
            if (rng::unitFloat(streamB) < threshold)
                flag = true;
            break;
    }
}

// Values inside the range stay as they are; others move to the nearer bound, so 112 bpm in 70 to
// 100 becomes 100. The test also keeps reversed bounds away from jlimit, which expects low not to
// exceed high.
void clampInto(float& value, Range range)
{
    if (range.applies())
        value = juce::jlimit(range.low, range.high, value);
}
} // namespace

// Expects a grooveDraw of zero or more, since the rules limit it only from above. bassChoice is
// stored without a range check.
void applyFamilyRanges(ParsedStyle& style, StyleDrawStreams& streams, int bassChoice, int grooveDraw,
                       uint32_t takeSeed)
{
    const FamilyRangeRow* found = nullptr;
    for (const auto& row : kFamilyRanges)
        if (rowMatches(row, style))
        {
            found = &row;
            break;
        }
    // Leaves before any draw, so both streams stay where they were.
    if (found == nullptr)
        return;
    const auto& row = *found;

    if (row.hatGrid > 0)
        style.hatGrid = row.hatGrid;
    // The three calls share stream b. In the present table no row has more than one flag that
    // draws; in a row with two, the order of these lines would decide which flag gets which
    // number.
    applyFlag(style.hatRolls, row.rolls, row.flagThreshold, streams.b);
    applyFlag(style.hatRide, row.ride, row.flagThreshold, streams.b);
    applyFlag(style.hatTicks, row.ticks, row.flagThreshold, streams.b);

    clampInto(style.hatOpenRate, row.hatOpenRate);
    clampInto(style.hatGhostRate, row.hatGhostRate);
    clampInto(style.hatLevel, row.hatLevel);
    clampInto(style.energy, row.energy);
    clampInto(style.bpm, row.bpm);
    clampInto(style.swing, row.swing);
    clampInto(style.density, row.density);
    clampInto(style.darkness, row.darkness);

    switch (row.bass)
    {
        case BassRule::keep: break;
        case BassRule::choice: style.bassPattern = bassChoice; break;
        case BassRule::choicePlusTwo: style.bassPattern = bassChoice + 2; break;
        case BassRule::modFive: style.bassPattern %= 5; break;
        case BassRule::fixed: style.bassPattern = row.fixedBass; break;
    }
    // Pattern 0 is a valid value, which is why -1 means unchanged.
    if (row.drumPattern >= 0)
        style.drumPattern = row.drumPattern;
    // GrooveRule::keep has no branch and leaves the hat pattern alone.
    if (row.groove == GrooveRule::modThree)
        style.hatPattern = grooveDraw % 3;
    else if (row.groove == GrooveRule::atMostFour)
        style.hatPattern = juce::jmin(grooveDraw, 4);

    // Takes 0 and 1 keep the motif that the style came with and draw nothing from stream a.
    if (takeSeed > 1 && row.laterRhythms != nullptr)
    {
        // The limits 6 and 5 must equal the lengths of the two lists. Rhythm is drawn before
        // contour, and swapping the lines would give other motifs for the same stream.
        style.rhythm = (*row.laterRhythms)[static_cast<size_t>(rng::below(streams.a, 6))];
        style.contour = (*row.laterContours)[static_cast<size_t>(rng::below(streams.a, 5))];
    }
    clampInto(style.leap, row.leap);

    if (row.darkPocketForm)
    {
        // Wraps into 0 to 3, so variant 5 becomes 1.
        style.styleVariant %= 4;
        style.hookRepeat = true;
        // The pocket wants a minor colour; bright scales give way to natural minor.
        if (style.scaleIndex == 0 || style.scaleIndex == 6 || style.scaleIndex == 7)
        {
            // Index, key and name change together here. With other scales all three stay as they
            // were.
            style.scaleIndex = 1;
            style.isMinor = true;
            style.scaleName = "Natural Minor";
        }
    }
}
