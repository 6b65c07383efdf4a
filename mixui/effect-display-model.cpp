/*
 * Works out what the delay and reverb displays draw, as texts, boxes, dots and lines placed for a
 * given size, without painting anything. Both models start from effectDisplayRows, which shares
 * the height out from top to bottom, then fill the band with echo dots or with a reverb curve, and
 * end with stereoBars in the space left below. Text helpers turn the snapshot's numbers into the
 * two lines, and reverbEnvelope turns reverb settings into shares of the plot width and height.
 * Nothing is kept between calls, so equal snapshots and sizes give equal models.
 */
#include "mixui/effect-display-model.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"
#include "fx/fx-settings.h"
#include "fx/fx-sync.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace
{
constexpr int fallbackDivision = 3;

constexpr float echoRowMs = 2000.0f;
constexpr float sourceDotDiameter = 8.0f;
constexpr float echoDotDiameter = 5.2f;
constexpr juce::uint32 sourceDotColour = 0xf2ff4d1c;
constexpr juce::uint32 echoDotColour = 0x73ff4d1c;
constexpr juce::uint32 linkColour = 0x992a2a32;
constexpr juce::uint32 barFillColour = 0xccff4d1c;
// Feedback must be above this share (1 %) before delaySecondLine mentions it.
constexpr float shownFeedbackFloor = 0.01f;

juce::String percentText(float share)
{
    return juce::String(juce::roundToInt(share * 100.0f));
}

DisplayText lineText(juce::String text, juce::Rectangle<float> area, juce::Colour colour, bool bold, float height)
{
    return { std::move(text), area, colour, theme::makeFont(bold, height), juce::Justification::centredLeft };
}

/** Both displays stack two text lines, a band (echo row or plot) and the L/R bars, each row
    getting what is left of the height up to its own size. */
struct EffectDisplayRows
{
    float textWidth = 0.0f;
    juce::Rectangle<float> firstLine;
    juce::Rectangle<float> secondLine;
    juce::Rectangle<float> band;
    float spaceBelowBand = 0.0f;
};

// Hands out the height in order of importance: first line, second line, a gap of up to 4, then the
// band, so a low display loses its bars first. At height 112 with the delay's 16, 18 and 22 the
// budget is 112 - 2 - 16 = 94; 34 goes to the lines and 4 to the gap, the band takes 22 of the 56
// left, and 34 remain for the bars. The inner max calls keep tiny sizes at 0.
EffectDisplayRows effectDisplayRows(int width, int height, float firstLineMax, float secondLineMax, float bandMax)
{
    const float textWidth = static_cast<float>(std::max(std::max(width - 2, 0) - 20, 0));
    const float budget = static_cast<float>(std::max(std::max(height - 2, 0) - 16, 0));
    const float first = std::min(budget, firstLineMax);
    const float second = std::min(budget - first, secondLineMax);
    const float gap = std::min(budget - first - second, 4.0f);
    const float space = budget - first - second - gap;
    const float band = std::min(space, bandMax);
    EffectDisplayRows rows;
    rows.textWidth = textWidth;
    rows.firstLine = { 11.0f, 9.0f, textWidth, first };
    rows.secondLine = { 11.0f, 9.0f + first, textWidth, second };
    rows.band = { 11.0f, 9.0f + first + second + gap, textWidth, band };
    rows.spaceBelowBand = space - band;
    return rows;
}

/** The L and R bars below a row or plot, in the space left under it. */
std::pair<LevelBar, LevelBar> stereoBars(float top, float space, float maxGap, float textWidth, float left, float right)
{
    // The left bar is served before the right. With 34 px and a gap of 6, 28 remain, so both get
    // 14; with 20 px the left gets 14 and the right 0.
    const float gap = std::min(space, maxGap);
    const float barsTop = top + gap;
    const float available = space - gap;
    const float leftHeight = std::min(available, 14.0f);
    return { horizontalLevelBar("L", { 11.0f, barsTop, textWidth, leftHeight }, left),
             horizontalLevelBar("R", { 11.0f, barsTop + leftHeight, textWidth, std::min(available - leftHeight, 14.0f) }, right) };
}
} // namespace

juce::String significantDigitsText(double value)
{
    // The format switches to an exponent from a million upwards, and the buffer has ample room for
    // that form too.
    char text[48];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

juce::String delayDivisionName(int division)
{
    // The index comes from a snapshot, so it is checked before it reaches the name table.
    if (division < 0 || division >= delayDivisionCount)
        division = fallbackDivision;
    return delayDivisionNames[division];
}

juce::String reverbTypeName(int type)
{
    if (type < 0 || type >= reverbtype::count)
        type = reverbtype::room;
    return reverbTypeNames[type];
}

int delaySlotCount(float delayMs)
{
    // A delay that is no number at all counts like the shortest one rather than reaching the cast.
    const double shownMs = std::isnan(delayMs) ? 1.0 : std::max(static_cast<double>(delayMs), 1.0);
    // 500 ms fits four times into 2000 ms, which gives 4 + 2 = 6 slots; 100 ms would give 20, held
    // to 10, so 12 slots. The clamp comes before the cast, so the value always fits an int.
    const double echoes = std::round(echoRowMs / shownMs);
    return static_cast<int>(std::clamp(echoes, 1.0, 10.0)) + 2;
}

juce::String delayFirstLine(const DelayMeterSnapshot& snapshot)
{
    if (snapshot.sync)
        return "SYNC: " + delayDivisionName(snapshot.division);
    return "TIME: " + significantDigitsText(snapshot.delayMs) + " ms";
}

juce::String delaySecondLine(const DelayMeterSnapshot& snapshot)
{
    if (snapshot.sync)
        return "TIME: " + significantDigitsText(snapshot.delayMs) + " ms @ " + significantDigitsText(snapshot.bpm) + " BPM";
    // Free-running delays show the stereo mode here, since the first line already holds the time.
    // Feedback 0.35 without ping-pong reads "STEREO  FB 35%".
    juce::String line = snapshot.pingPong ? "PING-PONG" : "STEREO";
    if (snapshot.feedback > shownFeedbackFloor)
        line << "  FB " << percentText(snapshot.feedback) << "%";
    return line;
}

juce::String reverbParametersLine(const ReverbMeterSnapshot& snapshot)
{
    char decay[32];
    // Decay keeps two decimals, so 1.8 reads "1.80", while the pre-delay drops its trailing zeros.
    std::snprintf(decay, sizeof decay, "%.2f", static_cast<double>(snapshot.decaySec));
    return "PD " + significantDigitsText(snapshot.preDelayMs) + " ms   DECAY " + juce::String(decay) + " s   SIZE " + percentText(snapshot.size) + "%";
}

LevelBar horizontalLevelBar(const juce::String& label, juce::Rectangle<float> area, float level)
{
    // The label takes up to 14 px and the track the rest, 3 px in from top and bottom. A 200 by 14
    // area gives a track of 186 by 8, and level 0.5 fills 93 px of it; levels outside 0 to 1 are
    // held to the ends.
    const float labelWidth = std::min(area.getWidth(), 14.0f);
    const juce::Rectangle<float> track(area.getX() + labelWidth, area.getY() + 3.0f, std::max(area.getWidth() - labelWidth, 0.0f),
                                       std::max(area.getHeight() - 6.0f, 0.0f));
    LevelBar bar;
    bar.label = lineText(label, { area.getX(), area.getY(), labelWidth, area.getHeight() }, theme::textMuted, false, 9.0f);
    bar.track = { track, 3.0f, theme::well };
    bar.fill = { track.withWidth(track.getWidth() * std::clamp(level, 0.0f, 1.0f)), 3.0f, juce::Colour(barFillColour) };
    return bar;
}

DelayDisplayModel delayDisplayModel(const DelayMeterSnapshot& snapshot, int width, int height)
{
    const auto rows = effectDisplayRows(width, height, 16.0f, 18.0f, 22.0f);
    const float tw = rows.textWidth;

    DelayDisplayModel model;
    model.firstLine = lineText(delayFirstLine(snapshot), rows.firstLine, theme::textMuted, true, 10.0f);
    model.secondLine = lineText(delaySecondLine(snapshot), rows.secondLine, theme::text, true, 12.0f);

    const float rowTop = rows.band.getY();
    const float rowHeight = rows.band.getHeight();
    const float centreY = rowTop + rowHeight / 2.0f;

    const int slots = delaySlotCount(snapshot.delayMs);
    // Each slot is an equal share of the width with its dot in the middle. With 200 px and 6 slots
    // the spacing is 33.3, so the source sits at 11 + 16.7 = 27.7.
    const float spacing = tw / static_cast<float>(slots);
    for (int k = 0; k < slots; ++k)
    {
        const bool source = k == 0;
        const float x = 11.0f + spacing * (static_cast<float>(k) + 0.5f);
        const float diameter = source ? sourceDotDiameter : echoDotDiameter;
        model.dots.push_back({ { x, centreY }, diameter, juce::Colour(source ? sourceDotColour : echoDotColour) });
        if (k + 1 < slots)
        {
            // A link keeps 1 px clear of its own dot and uses that dot's radius at both ends.
            const float radius = diameter / 2.0f;
            model.links.push_back({ { { x + radius + 1.0f, centreY }, { x + spacing - radius - 1.0f, centreY } }, juce::Colour(linkColour), 1.0f });
        }
    }

    std::tie(model.left, model.right) = stereoBars(rows.band.getBottom(), rows.spaceBelowBand, 6.0f, tw, snapshot.levelLeft, snapshot.levelRight);
    return model;
}

ReverbEnvelope reverbEnvelope(const ReverbMeterSnapshot& snapshot)
{
    ReverbEnvelope envelope;
    // Pre-delay is a share of 250 ms: 25 ms gives 0.1, and from 87.5 ms on the cap of 0.35 holds.
    envelope.onset = std::clamp(snapshot.preDelayMs / 250.0f, 0.02f, 0.35f);
    envelope.earlyWidth = std::clamp(0.06f + 0.12f * snapshot.early, 0.05f, 0.25f);
    // Longer decay and larger size push the tail's end right. 2 s at size 0.5 gives 0.2 + 0.1 *
    // 0.7 * 0.75 = 0.2525; 20 s at size 1 would give 0.9 and is held to 0.85.
    envelope.tailEnd = std::clamp(0.2f + (snapshot.decaySec / 20.0f) * 0.7f * (0.5f + 0.5f * snapshot.size), 0.25f, 0.85f);
    envelope.height = 0.35f + 0.65f * (1.0f - snapshot.damping);
    // This is a divisor in reverbDisplayModel's exponent, so it must stay above zero. Less height,
    // from more damping, makes the tail fall faster.
    envelope.tailConstant = std::max(envelope.height, 0.15f);
    return envelope;
}

ReverbDisplayModel reverbDisplayModel(const ReverbMeterSnapshot& snapshot, int width, int height)
{
    const auto rows = effectDisplayRows(width, height, 14.0f, 16.0f, 36.0f);
    const float tw = rows.textWidth;

    ReverbDisplayModel model;
    model.typeName = lineText(reverbTypeName(snapshot.type), rows.firstLine, theme::textMuted, true, 10.0f);
    model.parameters = lineText(reverbParametersLine(snapshot), rows.secondLine, theme::text, true, 11.0f);

    const float plotTop = rows.band.getY();
    const float plotHeight = rows.band.getHeight();
    model.plot = { rows.band, 4.0f, theme::well };

    const auto shape = reverbEnvelope(snapshot);
    // The curve stands 4 px above the plot's lower edge. Its first and last corners lie on this
    // line, so closing the shape gives a flat bottom.
    const float base = plotTop + plotHeight - 4.0f;
    const auto xAt = [&](float share) { return 11.0f + tw * share; };
    const float tailStart = shape.onset + shape.earlyWidth;
    model.envelope = { { 11.0f, base },
                       { xAt(shape.onset), base },
                       { xAt(shape.onset + 0.35f * shape.earlyWidth), base - 0.72f * plotHeight * shape.height },
                       { xAt(tailStart), base - 0.35f * plotHeight * shape.height } };
    for (int k = 1; k <= 12; ++k)
    {
        const float step = static_cast<float>(k) / 12.0f;
        // Twelve steps trace an exponential fall. With a plot of 36 px, size 0.5 and constant 1 it
        // starts from 0.55 * 36 * 0.65 = 12.9 px and ends at about 1.4 px.
        model.envelope.push_back({ xAt(tailStart + (shape.tailEnd - tailStart) * step),
                                   base - 0.55f * plotHeight * (0.55f + 0.2f * snapshot.size) * std::exp(-(2.2f * step) / shape.tailConstant) });
    }
    model.envelope.push_back({ xAt(std::min(shape.tailEnd + 0.05f, 0.98f)), base });

    model.preDelayMarker = { "PD", { xAt(shape.onset) - 10.0f, plotTop, 20.0f, 12.0f }, theme::textMuted, theme::makeFont(false, 9.0f),
                             juce::Justification::centred };
    std::tie(model.left, model.right) = stereoBars(rows.band.getBottom(), rows.spaceBelowBand, 4.0f, tw, snapshot.tailLeft, snapshot.tailRight);
    return model;
}
