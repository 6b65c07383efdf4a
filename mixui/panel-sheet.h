#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The frame the mix panels share: a dimmed backdrop over the whole owner and a rounded bottom
// sheet that slides up from the lower edge as the fade position grows.
namespace panelsheet
{
constexpr int fadeIntervalMs = 16;

/** Where a panel's sheet is in its fade and where it is going, as the panels' timers move it. */
struct SheetFade
{
    bool shown = false;
    bool animating = false;
    float alpha = 0.0f;
    float targetAlpha = 0.0f;

    /** Starts fading in. */
    void open();
    /** Starts fading out; false when the sheet is already closed, so its owner just hides it. */
    bool close();
    /** One timer tick; true when the fade has ended (alpha then equals the target). */
    bool tick();
};

/** One fade tick: alpha moves 0.18 of the way to the target and snaps to it within 0.01.
    True when the fade has ended, alpha then being exactly the target. */
bool stepFade(float& alpha, float targetAlpha);

/** The sheet's top edge: the panel height less the shown part of the sheet, rounded half away from zero. */
int sheetTop(int panelHeight, float alpha, int sheetHeight);

/** The backdrop's black alpha byte at a fade position. */
juce::uint8 backdropAlphaByte(float alpha);

/** Backdrop, sheet, its outline and the grab pill, the sheet's top edge at top. */
void paintSheet(juce::Graphics& g, int width, int top, int sheetHeight, float alpha);

/** The controls' area of a sheet whose top edge is at top: 16 px in from the sides, under the
    rounded top, sheetHeight - 24 high. Layout uses a top taken at a fade of at least 0.001, so
    a closed sheet still lays out its controls just below the panel. */
juce::Rectangle<int> innerArea(int width, int top, int sheetHeight);

/** A display's height on a page body: its share of the body, at least minimum, at most the body and cap. */
int displayHeight(int share, int bodyHeight, int minimum, int cap);
} // namespace panelsheet
