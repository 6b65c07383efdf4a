/*
 * Moves a bottom sheet by a fade position and draws its frame. open and close set the target, and
 * tick steps alpha towards it. sheetTop turns alpha into the top edge that paintSheet and
 * innerArea both take, so drawing and layout must be given the same one.
 */
#include "mixui/panel-sheet.h"

#include "theme/theme-palette.h"

#include <algorithm>
#include <cmath>

namespace panelsheet
{
namespace
{
constexpr float fadeStepFactor = 0.18f;
constexpr float fadeSnapDistance = 0.01f;
constexpr float backdropOpacity = 0.45f;
constexpr int sheetOverlap = 12;
constexpr float sheetCorner = 16.0f;
constexpr int sideMargin = 16;
constexpr int gripWidth = 44;
constexpr int gripHeight = 4;
constexpr int gripTopGap = 8;
constexpr juce::uint8 gripAlpha = 0x99;
} // namespace

bool stepFade(float& alpha, float targetAlpha)
{
    // The remaining distance shrinks to 0.82 of itself per tick and would never reach zero, hence
    // the snap. From 0 to 1 alpha goes 0.18, 0.3276 and so on, ending at the 24th tick.
    alpha += (targetAlpha - alpha) * fadeStepFactor;
    if (std::abs(alpha - targetAlpha) >= fadeSnapDistance)
        return false;
    alpha = targetAlpha;
    return true;
}

void SheetFade::open()
{
    shown = true;
    animating = true;
    targetAlpha = 1.0f;
}

bool SheetFade::close()
{
    // A sheet that was opened but has not ticked yet still counts as shown, so it goes through the
    // fade out.
    if (!shown && alpha <= fadeSnapDistance)
        return false;
    shown = false;
    animating = true;
    targetAlpha = 0.0f;
    return true;
}

bool SheetFade::tick()
{
    if (!stepFade(alpha, targetAlpha))
        return false;
    animating = false;
    return true;
}

int sheetTop(int panelHeight, float alpha, int sheetHeight)
{
    return panelHeight - static_cast<int>(std::lround(alpha * static_cast<float>(sheetHeight)));
}

juce::uint8 backdropAlphaByte(float alpha)
{
    const auto value = std::lround(backdropOpacity * alpha * 255.0f);
    return static_cast<juce::uint8>(std::clamp<long>(value, 0, 255));
}

void paintSheet(juce::Graphics& g, int width, int top, int sheetHeight, float alpha)
{
    g.fillAll(juce::Colours::black.withAlpha(backdropAlphaByte(alpha)));

    const auto w = static_cast<float>(width);
    // The sheet is drawn from 12 px above top and made taller by the same amount, so its lower
    // edge stays at top + sheetHeight.
    const auto y = static_cast<float>(top - sheetOverlap);
    g.setColour(theme::sheet);
    g.fillRoundedRectangle(0.0f, y, w, static_cast<float>(sheetHeight + sheetOverlap), sheetCorner);
    g.setColour(theme::outline);
    g.drawRoundedRectangle(0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f),
                           std::max(static_cast<float>(sheetHeight + sheetOverlap - 1), 0.0f), sheetCorner, 1.0f);

    g.setColour(theme::withAlphaByte(theme::textMuted, gripAlpha));
    g.fillRoundedRectangle(w / 2.0f - static_cast<float>(gripWidth / 2), static_cast<float>(top + gripTopGap),
                           static_cast<float>(gripWidth), static_cast<float>(gripHeight), 2.0f);
}

juce::Rectangle<int> innerArea(int width, int top, int sheetHeight)
{
    return { sideMargin, top + sheetOverlap, std::max(width - 2 * sideMargin, 0),
             std::max(sheetHeight - 2 * sheetOverlap, 0) };
}

int displayHeight(int share, int bodyHeight, int minimum, int cap)
{
    // The body and the cap win over the minimum: share 50, minimum 80, body 60 and cap 200 give
    // 60.
    return std::min({ std::max(share, minimum), bodyHeight, cap });
}
} // namespace panelsheet
