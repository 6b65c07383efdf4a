#pragma once

#include "processor/veltor-tromz-processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// LYRICS's notepad: a modal window over the main window whose text box shows the processor's
// lyrics and stores every change at once, so closing it never loses a word.
namespace lyricsnotepad
{
inline constexpr int kWidth = 620;
inline constexpr int kHeight = 360;
inline constexpr juce::uint32 kBackground = 0xff1b1b21;
inline constexpr juce::uint32 kHintColour = 0xff8b8680;
inline constexpr const char* kHint = "Write your lyrics here...";

/** "Lyrics notepad — close, then SAVE beat & lyrics": closing stores nothing, SAVE does. */
juce::String title();

/** The notepad's text box: multi-line, word-wrapped, Return starts a line, showing the lyrics
    (set without a change notification) and the hint while empty. */
std::unique_ptr<juce::TextEditor> makeTextBox(const juce::String& lyrics);

/** Opens the window around the box, modal and owning it: centred over the main window,
    closed by Escape, resizable by its native frame, deleted when closed; the keyboard focus
    it takes goes to the box. */
void launchWindow(std::unique_ptr<juce::TextEditor> box, juce::Component& mainWindow);

/** The processor's lyrics, under its state lock. */
juce::String copyLyrics(VeltorTromzProcessor& processor);

/** Stores the text as the processor's lyrics and, for a composed song, as the current take's,
    so undo and redo bring each take's own lyrics back. */
void storeLyrics(VeltorTromzProcessor& processor, const juce::String& text);
} // namespace lyricsnotepad
