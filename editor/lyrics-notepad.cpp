#include "editor/lyrics-notepad.h"

namespace lyricsnotepad
{
juce::String title()
{
    return juce::String::fromUTF8("Lyrics notepad \xe2\x80\x94 close, then SAVE beat & lyrics");
}

std::unique_ptr<juce::TextEditor> makeTextBox(const juce::String& lyrics)
{
    auto box = std::make_unique<juce::TextEditor>();
    box->setMultiLine(true, true);
    box->setReturnKeyStartsNewLine(true);
    // The box has the keyboard focus while the notepad is open: it passes Escape on to the
    // window, which closes, instead of keeping the key to itself.
    box->setEscapeAndReturnKeysConsumed(false);
    box->setText(lyrics, false);
    box->setSize(kWidth, kHeight);
    box->setTextToShowWhenEmpty(kHint, juce::Colour(kHintColour));
    return box;
}

void launchWindow(std::unique_ptr<juce::TextEditor> box, juce::Component& mainWindow)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title();
    options.dialogBackgroundColour = juce::Colour(kBackground);
    auto* textBox = box.get();
    options.content.setOwned(box.release());
    options.componentToCentreAround = &mainWindow;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    options.useBottomRightCornerResizer = false;
    // The keyboard focus the window takes goes on to the text box, now and whenever the
    // window gets it back, so typing starts writing without a click into the box first.
    auto* window = options.launchAsync();
    window->setWantsKeyboardFocus(false);
    textBox->grabKeyboardFocus();
}

juce::String copyLyrics(VeltorTromzProcessor& processor)
{
    const juce::ScopedLock hold(processor.stateLock);
    return processor.lyrics;
}

void storeLyrics(VeltorTromzProcessor& processor, const juce::String& text)
{
    const juce::ScopedLock hold(processor.stateLock);
    processor.lyrics = text;
    const int take = processor.currentTake;
    if (!processor.neuralEngine.takeReady.load() && take >= 0 && take < static_cast<int>(processor.takes.size()))
        processor.takes[static_cast<size_t>(take)].lyrics = text;
}
} // namespace lyricsnotepad
