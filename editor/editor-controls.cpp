/*
 * Gives the window's controls their text, colours and tooltips, and keeps the play, history and
 * key controls in step with the processor. The two configure methods add each control to the
 * window as they set it up, so the order of their statements is also the child order JUCE stacks
 * by. The update methods may run at any time on the message thread: they read the processor or its
 * engine afresh and keep nothing of their own. Some click handlers are attached here and others,
 * such as those of GENERATE and RECOVER, in wireGeneration, so a button without one here is not
 * idle by design.
 */
#include "editor/veltor-tromz-editor.h"

#include "editor/key-edit.h"
#include "editor/selector-combos.h"
#include "plugins/hosted-formats.h"
#include "theme/theme-font.h"
#include "theme/theme-palette.h"

// The top bar's and the master strip's controls as the user sees them, and the two controls
// whose look follows the processor: PLAY/STOP and HISTORY.

namespace
{
const juce::Colour kGold { 0xfff5c542 };
const juce::Colour kBlack { 0xff000000 };

constexpr const char* kComposedKeyTooltip = "Change the song key. Drums stay put; bass, 808s, and melody transpose.";
constexpr const char* kPlayTooltip = "Play the entire arrangement. Space bar also plays and stops, unless you are typing in a box.";
constexpr const char* kStopTooltip = "Stop playback. Space bar also stops, unless you are typing in a box.";
constexpr const char* kNeuralKitId = "neural-audio";

void setUpLabel(juce::Label& label, const juce::String& text, juce::Colour colour, bool keepWidth)
{
    label.setText(text, juce::dontSendNotification);
    label.setColour(juce::Label::textColourId, colour);
    label.setJustificationType(juce::Justification::centredLeft);
    // A minimum scale of 1 forbids JUCE to squeeze the letters when the label is too narrow; the
    // text is cut short instead.
    if (keepWidth)
        label.setMinimumHorizontalScale(1.0f);
}

void setUpButton(juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText(text);
    button.setTooltip(tooltip);
}

// Sets the off-state colours only, which are the ones drawn while a button's toggle state stays
// off. updatePlayButton later overwrites the same two ids on PLAY.
void makeDark(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, theme::well);
    button.setColour(juce::TextButton::textColourOffId, theme::text);
}

// With both states coloured, changing the toggle state alone makes the button look lit or dark,
// and no caller has to recolour it.
void makeToggleColoured(juce::TextButton& button)
{
    button.setColour(juce::TextButton::buttonColourId, theme::well);
    button.setColour(juce::TextButton::buttonOnColourId, theme::accent);
    button.setColour(juce::TextButton::textColourOffId, theme::text);
    button.setColour(juce::TextButton::textColourOnId, kBlack);
}
} // namespace

void VeltorTromzEditor::addControl(juce::Component& control)
{
    addAndMakeVisible(control);
}

void VeltorTromzEditor::addMasterSlotButton(juce::TextButton& button, const juce::String& tooltip, int slot)
{
    // The slot is captured by value, because the caller's loop counter is gone by the time the
    // button is clicked.
    button.onClick = [this, slot] { openMasterFx(slot); };
    makeToggleColoured(button);
    button.setTooltip(tooltip);
    addControl(button);
}

void VeltorTromzEditor::configureControls()
{
    setUpLabel(genreLabel, "GENRE", theme::textMuted, true);
    addControl(genreLabel);
    fillGenreCombo(genreBox, processor.genre);
    // Added after the genres, so it stands last. onGenreChanged finds the entry again by this id,
    // which therefore must differ from every id the genres use.
    genreBox.addItem("Auto (reference)", kAutoGenreItemId);
    genreBox.setTooltip("Choose Auto (reference) to follow the song/artist direction, or choose a genre to keep its groove. "
                        "Kits load from Documents/VELTOR Tromz/Genres/<Genre>/Kits.");
    addControl(genreBox);
    setUpLabel(emotionLabel, "EMOTION", theme::textMuted, true);
    addControl(emotionLabel);
    fillMoodCombo(emotionBox, processor.emotion);
    emotionBox.setTooltip("Pick a mood (or type a custom one): dark, hype, heartbreak, euphoric. This picks the scale and "
                          "chord color.");
    addControl(emotionBox);
    setUpLabel(referenceLabel, "SONG / ARTIST", theme::textMuted, true);
    addControl(referenceLabel);
    // JUCE applies setFont only to text added later, so it has to come before the setText below.
    referenceBox.setFont(theme::makeFont(false, 16.0f));
    referenceBox.setIndents(12, 8);
    referenceBox.setTextToShowWhenEmpty("enter reference song/artist", theme::textMuted);
    // The false suppresses the change message, so filling in the stored reference does not count
    // as typing for a listener.
    referenceBox.setText(processor.reference, false);
    referenceBox.setTooltip("Type a song, artist, album, or direction: late-night drive trap, 90s boom bap, lo-fi "
                            "rainy night, UK drill. Supported references select an original hook-writing style and matching "
                            "instruments. Local references guide tempo and texture.");
    addControl(referenceBox);

    // This caption is only the first one: the timer swaps it for CANCEL while the engine's thread
    // runs, and the same click handler then cancels instead of starting.
    setUpButton(generateButton, "GENERATE",
                "Generate a three-minute beat and transcribe its notes into estimated MIDI, directly here. Click again "
                "to cancel.");
    generateButton.setColour(juce::TextButton::buttonColourId, theme::accent);
    addControl(generateButton);
    setUpButton(playButton, "PLAY", kPlayTooltip);
    makeDark(playButton);
    playButton.onClick = [this] { togglePlayback(); };
    addControl(playButton);
    setUpButton(exportButton, "EXPORT", "Export a full arrangement (about 3 minutes) or the current loop as WAV, MP3, or MIDI.");
    makeDark(exportButton);
    addControl(exportButton);
    setUpButton(learnAudioButton, "LEARN AUDIO", "Choose local audio to guide the next beat's sound for this genre.");
    addControl(learnAudioButton);
    setUpButton(scanPluginsButton, "SCAN PLUGINS",
                juce::String("Automatically checks for installed ") + hostedformats::kNames
                    + " instruments. Click to rescan, including previously unavailable plugins.");
    addControl(scanPluginsButton);
}

void VeltorTromzEditor::updatePlayButton()
{
    // Once a take is loaded its own flag decides the button. processor.playing speaks for the
    // composed song and is not asked then.
    const bool takeMode = processor.neuralEngine.takeReady.load();
    const bool playing = takeMode ? processor.neuralEngine.neuralPlaying.load() : processor.playing.load();
    const juce::String text = playing ? "STOP" : "PLAY";
    if (playButton.getButtonText() != text)
        playButton.setButtonText(text);
    playButton.setColour(juce::TextButton::buttonColourId, playing ? kGold : theme::well);
    playButton.setColour(juce::TextButton::textColourOffId, playing ? kBlack : theme::text);
    playButton.setTooltip(playing ? kStopTooltip : kPlayTooltip);
}

// Enables the buttons from the position in the history alone, without asking whether the engine is
// busy, so the timer calls it only when its rules allow history steps. With 3 takes, position 0
// offers redo only, 1 offers both and 2 offers undo only; a position of -1 offers neither.
void VeltorTromzEditor::updateHistoryButton()
{
    // Kept as an int so that count - 1 is -1 for an empty history; as an unsigned size it would
    // wrap to a huge number.
    const int count = static_cast<int>(processor.takes.size());
    const int index = processor.currentTake;
    const bool canUndo = index > 0;
    const bool canRedo = index >= 0 && index < count - 1;
    undoButton.setEnabled(canUndo);
    redoButton.setEnabled(canRedo);
    historyButton.setEnabled(canUndo || canRedo);
    const juce::String text = "HISTORY " + juce::String(count);
    if (historyButton.getButtonText() != text)
        historyButton.setButtonText(text);
    const auto label = processor.takeHistoryLabel();
    historyButton.setTooltip(label.isNotEmpty() ? label : juce::String("Undo / redo Generate, key, and open steps."));
}

// Shows the key in one of two ways. A composed song has a root note, which selects one of the
// twelve items; a neural take has only what its information says, which is shown as text.
void VeltorTromzEditor::updateKeyButton()
{
    const auto song = processor.copyArrangement();
    if (song.kitId != kNeuralKitId)
    {
        keyBox.setTooltip(kComposedKeyTooltip);
        int root = 0;
        {
            // The lock covers just the read of the number. The combo box is changed after its
            // release, so drawing work never holds up a thread waiting for the song.
            const juce::ScopedLock hold(processor.stateLock);
            root = processor.song.rootNote;
        }
        // The second modulo brings negative roots into range: -1 gives -1, then 11, then id 12,
        // while 61 gives 1 and then id 2. Ids start at 1 because JUCE keeps 0 for "nothing
        // selected". No notification is sent, so showing the key is not mistaken for the user
        // changing it.
        keyBox.setSelectedId(((root % 12) + 12) % 12 + 1, juce::dontSendNotification);
        return;
    }

    const auto shown = keyedit::takeKeyDisplay(processor.neuralEngine.getTakeInfo());
    // setText selects an item whose text matches and otherwise just displays the words, so a
    // take's key need not be one of the twelve names.
    keyBox.setText(shown.text, juce::dontSendNotification);
    keyBox.setTooltip(shown.tooltip);
}

// Asks only the local lookup and never goes online. A result of 0 or less leaves the tempo alone,
// and setReferenceTempo itself refuses while a take is loaded.
void VeltorTromzEditor::applyStoredReferenceTempo()
{
    const int bpm = VeltorTromzProcessor::localBpmForReference(referenceBox.getText());
    if (bpm > 0)
        setReferenceTempo(bpm);
}

namespace
{
// Names the button as a pointer to member, so the table can be a compile-time constant shared by
// all windows; this->* picks the actual button. The members have to be accessible from outside the
// class for that.
struct MasterSlot
{
    juce::TextButton VeltorTromzEditor::*button;
    const char* text;
    const char* tooltip;
};

// A row's position is the slot number passed to openMasterFx: EQ is 0 and LIMIT is 4. Inserting or
// moving a row renumbers the effects that the buttons open.
constexpr MasterSlot kMasterSlots[] {
    { &VeltorTromzEditor::masterEqButton, "EQ", "Master parametric EQ - graph + multi-band filters." },
    { &VeltorTromzEditor::compButton, "COMP", "Master compressor - threshold, ratio, attack, release, makeup, knee, mix." },
    { &VeltorTromzEditor::delayButton, "DELAY", "Master delay - time, sync, feedback, mix, width, ping-pong, filters." },
    { &VeltorTromzEditor::reverbButton, "REVERB", "Master reverb - type, decay, size, damping, mix." },
    { &VeltorTromzEditor::limitButton, "LIMIT", "Master limiter - input, ceiling, release, lookahead, true peak." },
};

// Built like MasterSlot, but a row's position is not used as a number, so rows may move without
// changing what a button does.
struct DarkButton
{
    juce::TextButton VeltorTromzEditor::*button;
    const char* text;
    const char* tooltip;
};

// The edit row's buttons, in the order they join the window.
constexpr DarkButton kEditButtons[] {
    { &VeltorTromzEditor::saveButton, "SAVE", "Save this project (arrangement + vocals) to a folder." },
    { &VeltorTromzEditor::recoverButton, "RECOVER", "Retry stems and MIDI for this beat." },
    { &VeltorTromzEditor::lyricsButton, "LYRICS",
      "Write lyrics for this beat. Close the notepad and use SAVE to save beat and lyrics together." },
    { &VeltorTromzEditor::openButton, "OPEN", "Open a saved VELTOR Tromz project folder." },
    { &VeltorTromzEditor::undoButton, "UNDO", "Undo to the previous generate / key / open." },
    { &VeltorTromzEditor::redoButton, "REDO", "Redo the next history step." },
    { &VeltorTromzEditor::addRecButton, "ADD REC", "Add a REC channel and record from your mic with the loop." },
};
} // namespace

// Must run once per window: a second call would add the twelve keys again under ids already taken.
void VeltorTromzEditor::configureMasterStrip()
{
    setUpLabel(bpmLabel, "BPM", theme::textMuted, true);
    bpmLabel.setTooltip("Beats per minute. The speed of the loop.");
    addControl(bpmLabel);
    bpmSlider.setSliderStyle(juce::Slider::IncDecButtons);
    bpmSlider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 52, 28);
    bpmSlider.setRange(60.0, 200.0, 1.0);
    bpmSlider.setWantsKeyboardFocus(true);
    bpmSlider.setColour(juce::Slider::textBoxTextColourId, theme::text);
    bpmSlider.setColour(juce::Slider::textBoxBackgroundColourId, theme::panel);
    bpmSlider.setColour(juce::Slider::textBoxOutlineColourId, theme::outline);
    bpmSlider.setTooltip("Tempo of the loop. A song / artist fills this from Tunebat, SongBPM, or BPM Database. Type a "
                         "number or use + / -. Range 60-200.");
    addControl(bpmSlider);
    // From here the slider and the "bpm" parameter follow each other. The attachment also gives
    // the slider the parameter's own range, so that range has to agree with the one set above and
    // with the tooltip. It must be destroyed before the slider, which it listens to.
    bpmAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(processor.parameters, "bpm",
                                                                                          bpmSlider);
    setUpLabel(keyLabel, "KEY", theme::textMuted, false);
    addControl(keyLabel);
    // The names have to run in root-note order, index 0 standing for roots divisible by 12,
    // because updateKeyButton computes the item id from the root.
    for (int index = 0; index < 12; ++index)
        keyBox.addItem(keyedit::kKeyNames[static_cast<size_t>(index)], index + 1);
    keyBox.setTooltip(kComposedKeyTooltip);
    addControl(keyBox);
    setUpButton(historyButton, "HISTORY", "Undo the last Generate / key / open.");
    makeDark(historyButton);
    addControl(historyButton);
    setUpLabel(masterLabel, "MASTER MIX FX", kGold, false);
    addControl(masterLabel);
    setUpButton(pluginsButton, "PLUGINS", juce::String("Master effects: up to four installed ") + hostedformats::kNames + " plugins.");
    addControl(pluginsButton);
    setUpButton(fxOnButton, "FX", "Enable or bypass the master Mix FX chain.");
    makeToggleColoured(fxOnButton);
    // Without this a click would leave the toggle state unchanged, and the attachment below, which
    // passes that state to the "fxOn" parameter, would have nothing to pass on.
    fxOnButton.setClickingTogglesState(true);
    addControl(fxOnButton);
    fxOnAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(processor.parameters, "fxOn",
                                                                                           fxOnButton);
    // Counted by index because the number itself is needed as the slot.
    for (int slot = 0; slot < static_cast<int>(std::size(kMasterSlots)); ++slot)
    {
        auto& button = this->*(kMasterSlots[slot].button);
        button.setButtonText(kMasterSlots[slot].text);
        addMasterSlotButton(button, kMasterSlots[slot].tooltip, slot);
    }
    for (const auto& row : kEditButtons)
    {
        auto& button = this->*(row.button);
        setUpButton(button, row.text, row.tooltip);
        makeDark(button);
        addControl(button);
    }
    // The table holds only looks, so these handlers are attached by name after the loop.
    undoButton.onClick = [this] { onUndo(); };
    redoButton.onClick = [this] { onRedo(); };
    addRecButton.onClick = [this] { addVocalLane(); };
}
