/*
 * Turns a meter snapshot and a pixel size into boxes, texts and curve points, and paints nothing
 * itself. Both models begin with meterFrame, which fixes the title row and the body. They then lay
 * level bars from x = 9, give the width that remains to the history plot, and map the history
 * values into that plot. Nothing is kept between calls, so the same snapshot and size give the
 * same model.
 */
#include "mixui/meter-model.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace
{
constexpr float maxShownReductionDb = 24.0f;
constexpr float compHistoryRangeDb = 18.0f;
constexpr float limiterHistoryRangeDb = 12.0f;
constexpr float levelBarFloorDb = -60.0f;
constexpr float limiterStatusWidth = 52.0f;
// Strip at the right of the limiter plot that the curve stays out of. The scale labels start 22 px
// from the right edge, so the curve ends 2 px before them.
constexpr float limiterScaleLabelRoom = 24.0f;
constexpr juce::uint32 levelFillColour = 0xd9ff4d1c;
constexpr juce::uint32 compGridColour = 0x802a2a32;
constexpr juce::uint32 limiterScaleLineColour = 0x592a2a32;
constexpr juce::uint32 limiterScaleTextColour = 0xb28b8680;

juce::String oneDecimal(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
    return text;
}

// Bounds the count a snapshot reports, so the loops that index its history by this result stop at
// fxHistoryLength even when the count is too large, and a negative count reads as empty.
int historyLength(int historyCount)
{
    return std::clamp(historyCount, 0, fxHistoryLength);
}

/** The history plot right of a block of bars, 8 px away when there is room. */
DisplayBox historyPlot(const MeterFrame& frame, float barsWidth)
{
    // Callers pass a barsWidth no larger than the content, so the gap cannot go negative. With 40
    // px of content and 36 px of bars the gap shrinks to 4 and the plot is 0 wide.
    const float gap = std::min(frame.contentWidth - barsWidth, 8.0f);
    return { { 9.0f + barsWidth + gap, frame.bodyTop, frame.contentWidth - barsWidth - gap, frame.bodyHeight }, 4.0f, theme::well };
}

DisplayText titleText(const MeterFrame& frame)
{
    return { "GR", { 9.0f, 7.0f, frame.titleLabelWidth, frame.titleHeight }, theme::textMuted, theme::makeFont(true, 10.0f),
             juce::Justification::centredLeft };
}
} // namespace

// Takes 1 px off every edge, then 8 px at each side and 6 px at top and bottom. A 200 x 100 meter
// gets 182 px of content, a 16 px title row at y = 7, and a body from 27 to 93, which is 66 high.
MeterFrame meterFrame(int width, int height)
{
    const int innerWidth = std::max(width - 2, 0);
    const int innerHeight = std::max(height - 2, 0);
    const int contentWidth = std::max(innerWidth - 16, 0);
    const int rowsHeight = std::max(innerHeight - 12, 0);
    const int titleHeight = std::min(rowsHeight, 16);
    // The title takes its height first, then the gap, and the body gets the rest. At a height of
    // 30 there are 16 px for rows: the title uses them all, and gap and body are 0.
    const int gap = std::min(rowsHeight - titleHeight, 4);
    MeterFrame frame;
    frame.contentWidth = static_cast<float>(contentWidth);
    frame.titleHeight = static_cast<float>(titleHeight);
    frame.titleLabelWidth = static_cast<float>(std::min(contentWidth, 28));
    frame.bodyTop = static_cast<float>(7 + titleHeight + gap);
    frame.bodyHeight = static_cast<float>(rowsHeight - titleHeight - gap);
    frame.bodyBottom = frame.bodyTop + frame.bodyHeight;
    return frame;
}

float levelBarFraction(float levelDb)
{
    // The floor is negative, so negating it gives the 60 dB span: -15 dB is 45 / 60 = 0.75.
    return std::clamp((levelDb - levelBarFloorDb) / -levelBarFloorDb, 0.0f, 1.0f);
}

// Puts the label at the bottom of the area and the track above it; the fill grows up from the
// track's lower edge. A compressor bar 66 high has a 12 px label and a 54 px track, and at -15 dB
// its fill is 40.5 high, starting 13.5 below the top.
LevelBar verticalLevelBar(const juce::String& label, LevelBarStyle style, juce::Rectangle<float> area, float levelDb)
{
    const bool limiter = style == LevelBarStyle::limiter;
    const float labelHeight = std::min(area.getHeight(), limiter ? 11.0f : 12.0f);
    const float inset = limiter ? 2.0f : 4.0f;
    const float radius = limiter ? 2.0f : 3.0f;
    const float trackWidth = std::max(area.getWidth() - 2.0f * inset, 0.0f);
    const float trackHeight = std::max(area.getHeight() - labelHeight, 0.0f);
    const float fillHeight = std::min(trackHeight, trackHeight * levelBarFraction(levelDb));
    LevelBar bar;
    bar.label = { label, { area.getX(), area.getBottom() - labelHeight, area.getWidth(), labelHeight }, theme::textMuted,
                  theme::makeFont(false, limiter ? 8.0f : 9.0f), juce::Justification::centred };
    bar.track = { { area.getX() + inset, area.getY(), trackWidth, trackHeight }, radius, theme::well };
    bar.fill = { { area.getX() + inset, area.getY() + trackHeight - fillHeight, trackWidth, fillHeight }, radius,
                 juce::Colour(levelFillColour) };
    return bar;
}

CompMeterSnapshot resetCompMeterSnapshot()
{
    CompMeterSnapshot snapshot;
    // With a count of zero, compMeterModel draws history[0] as its single curve point.
    snapshot.historyCount = 0;
    return snapshot;
}

LimiterMeterSnapshot resetLimiterMeterSnapshot()
{
    LimiterMeterSnapshot snapshot;
    snapshot.historyCount = 0;
    return snapshot;
}

juce::String compReductionText(float gainReductionDb)
{
    // Reduction is a positive amount here: negative input reads as 0.0 and more than 24 dB reads
    // as 24.0.
    return oneDecimal(std::clamp(gainReductionDb, 0.0f, maxShownReductionDb)) + " dB";
}

juce::String limiterReductionText(float gainReductionDb)
{
    // The clamp works on the positive amount and the sign is turned afterwards, so 3.2 reads "GR
    // -3.2 dB".
    return "GR " + oneDecimal(-std::clamp(gainReductionDb, 0.0f, maxShownReductionDb)) + " dB";
}

DisplayText limiterStatus(const LimiterMeterSnapshot& snapshot, juce::Rectangle<float> area)
{
    if (snapshot.over)
        return { "OVER", area, theme::alert, theme::makeFont(true, 10.0f), juce::Justification::centredRight };
    return { "CEIL " + oneDecimal(snapshot.ceilingDb), area, theme::textMuted, theme::makeFont(true, 10.0f),
             juce::Justification::centredRight };
}

CompMeterModel compMeterModel(const CompMeterSnapshot& snapshot, int width, int height)
{
    const auto frame = meterFrame(width, height);
    const float cw = frame.contentWidth;
    const float lw = frame.titleLabelWidth;
    const float y0 = frame.bodyTop;
    const float bh = frame.bodyHeight;
    const float yb = frame.bodyBottom;

    CompMeterModel model;
    model.title = titleText(frame);
    model.value = { compReductionText(snapshot.gainReductionDb), { 9.0f + lw, 7.0f, cw - lw, frame.titleHeight }, theme::accent,
                    theme::makeFont(true, 10.0f), juce::Justification::centredRight };

    // The 36 px block is a 16 px input bar, a 4 px gap and a 16 px output bar. When space is short
    // the output bar shrinks first, then the gap: 18 px of content leaves 16, 2 and 0.
    const float barsWidth = std::min(cw, 36.0f);
    const float inputWidth = std::min(barsWidth, 16.0f);
    const float barGap = std::min(barsWidth - inputWidth, 4.0f);
    model.input = verticalLevelBar("IN", LevelBarStyle::compressor, { 9.0f, y0, inputWidth, bh }, snapshot.inputDb);
    model.output = verticalLevelBar("OUT", LevelBarStyle::compressor,
                                    { 9.0f + inputWidth + barGap, y0, barsWidth - inputWidth - barGap, bh }, snapshot.outputDb);

    model.plot = historyPlot(frame, barsWidth);
    const float px = model.plot.area.getX();
    const float pw = model.plot.area.getWidth();

    const int count = historyLength(snapshot.historyCount);
    const float curveHeight = bh - 2.0f;
    // More reduction lifts the curve from the bottom edge, the opposite direction to the limiter's
    // plot. With a 66 px body, 9 dB lies 32 px above the bottom, and 18 dB or more stops 2 px
    // below the top.
    const auto yOf = [&](float reduction) {
        return yb - (std::clamp(reduction, 0.0f, compHistoryRangeDb) / compHistoryRangeDb) * curveHeight;
    };
    // One point cannot be spread over the width, since count - 1 would divide by zero, so a single
    // point at the left edge stands in.
    if (count < 2)
        model.curve.push_back({ px, yOf(snapshot.history[0]) });
    else
        for (int i = 0; i < count; ++i)
            model.curve.push_back({ px + pw * static_cast<float>(i) / static_cast<float>(count - 1), yOf(snapshot.history[i]) });
    // The curve runs left to right, so adding the right corner before the left one closes it along
    // the bottom without crossing itself.
    model.areaRight = { px + pw, yb };
    model.areaLeft = { px, yb };

    if (pw > 0.0f)
        for (const float share : { 1.0f / 6.0f, 1.0f / 3.0f, 2.0f / 3.0f })
            model.grid.push_back({ { px, static_cast<float>(static_cast<int>(yb - curveHeight * share)), pw, 1.0f }, 0.0f,
                                   juce::Colour(compGridColour) });
    return model;
}

LimiterMeterModel limiterMeterModel(const LimiterMeterSnapshot& snapshot, int width, int height)
{
    const auto frame = meterFrame(width, height);
    const float cw = frame.contentWidth;
    const float lw = frame.titleLabelWidth;
    const float y0 = frame.bodyTop;
    const float bh = frame.bodyHeight;

    LimiterMeterModel model;
    model.title = titleText(frame);
    model.value = { limiterReductionText(snapshot.gainReductionDb),
                    { 9.0f + lw, 7.0f, std::max(cw - lw - limiterStatusWidth, 0.0f), frame.titleHeight }, theme::accent,
                    theme::makeFont(true, 10.0f), juce::Justification::centredLeft };
    model.status = limiterStatus(snapshot, { 9.0f + cw - limiterStatusWidth, 7.0f, limiterStatusWidth, frame.titleHeight });

    const float barsWidth = std::min(cw, 72.0f);
    struct Piece
    {
        const char* label;
        float width;
        float gapAfter;
        float levelDb;
    };
    const std::array<Piece, 4> pieces { { { "IL", 16.0f, 2.0f, snapshot.inputLeftDb },
                                          { "IR", 16.0f, 4.0f, snapshot.inputRightDb },
                                          { "OL", 16.0f, 2.0f, snapshot.outputLeftDb },
                                          { "OR", barsWidth, 0.0f, snapshot.outputRightDb } } };
    float x = 9.0f;
    float rest = barsWidth;
    for (const auto& piece : pieces)
    {
        // Bars and gaps are each cut to what remains, so a narrow meter loses its rightmost bars
        // first, yet four bars are still produced, some with zero width.
        const float barWidth = std::min(rest, piece.width);
        model.bars.push_back(verticalLevelBar(piece.label, LevelBarStyle::limiter, { x, y0, barWidth, bh }, piece.levelDb));
        rest -= barWidth;
        const float gap = std::min(rest, piece.gapAfter);
        rest -= gap;
        x += barWidth + gap;
    }

    model.plot = historyPlot(frame, barsWidth);
    const float px = model.plot.area.getX();
    const float pw = model.plot.area.getWidth();

    for (const int reduction : { 0, 1, 3, 6, 12 })
    {
        // Zero reduction is at the top and 12 dB at the bottom: in a 66 px body the 6 dB mark lies
        // 33 px down.
        const float y = y0 + (static_cast<float>(reduction) / limiterHistoryRangeDb) * bh;
        if (pw > 0.0f)
            model.scaleLines.push_back({ { px, static_cast<float>(static_cast<int>(y)), pw, 1.0f }, 0.0f,
                                         juce::Colour(limiterScaleLineColour) });
        model.scaleLabels.push_back({ reduction == 0 ? juce::String("0") : "-" + juce::String(reduction),
                                      { px + pw - 22.0f, y - 6.0f, 20.0f, 12.0f }, juce::Colour(limiterScaleTextColour),
                                      theme::makeFont(false, 8.0f), juce::Justification::centredRight });
    }

    const int count = historyLength(snapshot.historyCount);
    // At least 1, so a history of zero or one entries does not divide by zero. Five entries give
    // 4, which puts the last one at the full curve width.
    const float divisor = static_cast<float>(std::max(count, 2) - 1);
    const float curveWidth = pw - limiterScaleLabelRoom;
    // Runs at least once, so an empty history still yields one point from history[0]. Values are
    // held to 0..12 dB, and the deepest point stays 2 px above the body's lower edge.
    for (int i = 0; i < std::max(count, 1); ++i)
        model.curve.push_back({ px + curveWidth * static_cast<float>(i) / divisor,
                                y0 + (std::clamp(snapshot.history[i], 0.0f, limiterHistoryRangeDb) / limiterHistoryRangeDb) * (bh - 2.0f) });
    return model;
}
