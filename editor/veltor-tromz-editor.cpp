/*
 * Builds the main window, wires its controls to the processor and places them on a scrolling page.
 * The constructor first adds the controls to the editor, then moves all but the full-window layers
 * into the content component, and only then allows layout. From there resized() asks
 * mainwindow::layout() for each rectangle, based on which lanes are visible at that moment. Keys
 * and history buttons meet in stepTakeHistory(), while processor callbacks refresh the lanes,
 * banner or sign-in overlay. Those callbacks hold a pointer to this window, so the destructor
 * clears them.
 */
#include "editor/veltor-tromz-editor.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"

namespace
{
const juce::Colour kGold { 0xfff5c542 };
constexpr const char* kComposedHint = "REC records with the loop. Channel FX + MIX FX shape the mix. Space plays. Cmd/Ctrl+Z undoes.";
constexpr const char* kNeuralHint = "Original mix playback. MIDI is estimated; drag/export it to edit in your DAW. Space plays/stops.";

bool hasOnlyCommand(const juce::ModifierKeys& modifiers)
{
    // Mouse buttons are part of the modifier flags, so they are removed first and a held button
    // does not spoil the match. The comparison is exact: Cmd+Alt+Z is not accepted as Cmd+Z.
    return modifiers.withoutMouseButtons() == juce::ModifierKeys(juce::ModifierKeys::commandModifier);
}

bool hasOnlyCommandAndShift(const juce::ModifierKeys& modifiers)
{
    return modifiers.withoutMouseButtons()
           == juce::ModifierKeys(juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier);
}

bool isLetter(const juce::KeyPress& key, juce::juce_wchar upperCase)
{
    // Both sides are compared in upper case, so callers must pass an upper case letter, and the
    // key matches whichever case its code carries.
    return juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key.getKeyCode())) == upperCase;
}
} // namespace

void VeltorTromzEditor::ScrollContent::paint(juce::Graphics& g)
{
    if (paintCallback)
        paintCallback(g);
}

VeltorTromzEditor::VeltorTromzEditor(VeltorTromzProcessor& owner, SoundServices services)
    : juce::AudioProcessorEditor(owner),
      instrumentLibrary(false, std::move(services.instruments)),
      effectLibrary(true, std::move(services.effects)),
      partRender(owner.neuralEngine, partRenderStudio(owner), services.instrumentService),
      processor(owner),
      loginOverlay(owner.account, owner.jobPool),
      masterMixPanel(owner.parameters)
{
    setLookAndFeel(&look);
    tooltipWindow.setLookAndFeel(&look);
    // This already triggers resized(), which places only the viewport until layoutReady is set
    // near the end of the constructor.
    setSize(kInitialWidth, kInitialHeight);
    addAndMakeVisible(timeline);
    timeline.onSeek = [this](double beats) { onTimelineSeek(beats); };
    setWantsKeyboardFocus(true);

    configureControls();
    configureMasterStrip();

    referenceBox.addListener(this);
    applyStoredReferenceTempo();
    wireLaneActions();
    wireGeneration();
    wireSoundReplacement();
    wireMixBindings();
    wireProjectActions();

    statusLabel.setColour(juce::Label::textColourId, theme::textMuted);
    statusLabel.setJustificationType(juce::Justification::centredLeft);
    statusLabel.setMinimumHorizontalScale(1.0f);
    addAndMakeVisible(statusLabel);
    addAndMakeVisible(adBanner);
    addChildComponent(loginOverlay);
    // Brings the overlay in line with the present session once, because the processor's callback
    // is connected further down and reports only later changes.
    onAccountChanged();

    for (auto& header : partHeaderLabels)
    {
        header.setColour(juce::Label::textColourId, kGold);
        header.setJustificationType(juce::Justification::centredLeft);
        header.setMinimumHorizontalScale(1.0f);
        // The label takes clicks itself but its children do not. The mouse listener added below
        // passes its double-clicks on to the editor.
        header.setInterceptsMouseClicks(true, false);
        header.setTooltip("Double-click the lane to hide these parts.");
        addAndMakeVisible(header);
        header.setVisible(false);
    }

    for (int track = 0; track < kTrackCount; ++track)
    {
        wireLane(lanes[static_cast<size_t>(track)]);
        // The track number is captured by value, so each lane keeps its own index after the loop
        // has moved on.
        lanes[static_cast<size_t>(track)].onToggleParts = [this, track] { onToggleParts(track); };
        partHeaderLabels[static_cast<size_t>(track)].addMouseListener(this, false);
        for (auto& partLane : partLanes[static_cast<size_t>(track)])
        {
            wireLane(partLane);
            partLane.setVisible(false);
        }
    }
    for (auto& track : partLanes)
        for (auto& partLane : track)
            partLane.alignedHeader = true;
    for (auto& lane : lanes)
        lane.alignedHeader = true;
    for (auto& vocalLane : vocalLanes)
    {
        vocalLane.alignedHeader = true;
        vocalLane.setVisible(false);
        addAndMakeVisible(vocalLane);
    }

    addChildComponent(stemMixPanel);
    addChildComponent(masterMixPanel);

    processor.onSongChanged = [this] { onProcessorChanged(); };
    processor.onAdsUpdated = [this](bool changed) { onAdsUpdated(changed); };
    processor.onAccountChanged = [this] { onAccountChanged(); };

    // A processor that already holds vocal slots, for example when its window is opened again,
    // keeps them and gets no extra one.
    if (processor.vocals.getSlotCount() == 0)
    {
        addVocalLane();
        // The first REC lane comes with every window: its hint would only hide the song's summary.
        actionMessage.clear();
    }

    refreshLanes();
    updatePlayButton();
    updateKeyButton();
    updateHistoryButton();

    // Everything but the layers over the whole window scrolls with the page.
    for (auto* child : juce::Array<juce::Component*>(getChildren()))
        if (child != &masterMixPanel && child != &stemMixPanel && child != &loginOverlay)
            content.addChildComponent(child);
    content.paintCallback = [this](juce::Graphics& g) { paintBackgroundHints(g); };

    // The false keeps ownership of the content with this window: it is a member, and the viewport
    // must not delete it.
    viewport.setViewedComponent(&content, false);
    viewport.setScrollBarsShown(true, true, false, false);
    viewport.setScrollBarThickness(mainwindow::kScrollBarThickness);
    viewport.setScrollOnDragMode(juce::Viewport::ScrollOnDragMode::never);
    addAndMakeVisible(viewport);

    // The window's own border resizes it, so no corner component joins the window's layers.
    setResizable(true, false);
    setResizeLimits(kMinimumWidth, kMinimumHeight, kMaximumWidth, kMaximumHeight);

    // All children now have their final parents, so the first full layout can run. The explicit
    // call is needed because setting the flag alone places nothing.
    layoutReady = true;
    resized();
    startTimer(kTimerPeriodMs);
    // The one-shot timer lives and dies with the window, so a window closed sooner is never touched.
    focusGrab.owner = this;
    focusGrab.startTimer(kFocusGrabDelayMs);
}

VeltorTromzEditor::~VeltorTromzEditor()
{
    // Detaches the content before the members are destroyed, so the viewport does not keep a
    // pointer to a component that is gone.
    viewport.setViewedComponent(nullptr, false);
    ++bpmLookupSerial;
    for (auto& header : partHeaderLabels)
        header.removeMouseListener(this);
    referenceBox.removeListener(this);
    // The processor outlives its editor, and these lambdas capture this window. Left in place, the
    // next song, ads or account change would call into a destroyed object.
    processor.onSongChanged = nullptr;
    processor.onAdsUpdated = nullptr;
    processor.onAccountChanged = nullptr;
    // The look and feel is a member as well, so it must be released by the components using it
    // before it is destroyed.
    tooltipWindow.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

void VeltorTromzEditor::paint(juce::Graphics& g)
{
    g.fillAll(theme::windowBackground);
}

void VeltorTromzEditor::paintBackgroundHints(juce::Graphics& g)
{
    // The cards are computed from the content's size rather than the window's and drawn in the
    // content's coordinates, so they scroll together with the controls on them.
    const auto page = mainwindow::background(content.getWidth(), content.getHeight());
    g.fillAll(theme::windowBackground);

    g.setColour(theme::sheet);
    g.fillRoundedRectangle(page.titleCard, 14.0f);
    g.setColour(theme::accent);
    g.fillRoundedRectangle(page.accentStrip, 4.0f);

    g.setColour(theme::text);
    g.setFont(theme::makeFont(true, 34.0f));
    g.drawText("VELTOR", page.title, juce::Justification::centredLeft, true);
    g.setColour(theme::accent);
    g.setFont(theme::makeFont(true, 18.0f));
    g.drawText("TROMZ", page.titleSuffix, juce::Justification::centredLeft, true);

    g.setColour(theme::sheet);
    g.fillRoundedRectangle(page.inputCard, 14.0f);
    g.fillRoundedRectangle(page.stripCard, 12.0f);
    g.fillRoundedRectangle(page.footerCard, 12.0f);

    g.setColour(theme::textMuted);
    g.setFont(theme::makeFont(false, 12.0f));
    // The hint is chosen anew on each paint, so after takeReady changes the page must be repainted
    // before the other text appears.
    g.drawText(processor.neuralEngine.takeReady.load() ? kNeuralHint : kComposedHint, page.hint,
               juce::Justification::centredLeft, true);
}

bool VeltorTromzEditor::keyPressed(const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        // Returning false leaves the key to other handlers. Space therefore starts playback only
        // without modifiers, and a focused text editor keeps it for typing.
        if (modifiers.withoutMouseButtons() != juce::ModifierKeys())
            return false;
        if (dynamic_cast<juce::TextEditor*>(juce::Component::getCurrentlyFocusedComponent()) != nullptr)
            return false;
        togglePlayback();
        return true;
    }

    int direction = 0;
    // Cmd+Z steps back, while Cmd+Shift+Z and Cmd+Y step forward. Since the modifier checks are
    // exact, Cmd+Shift+Z cannot also match the first branch.
    if (hasOnlyCommand(modifiers) && isLetter(key, 'Z'))
        direction = -1;
    else if ((hasOnlyCommandAndShift(modifiers) && isLetter(key, 'Z')) || (hasOnlyCommand(modifiers) && isLetter(key, 'Y')))
        direction = +1;
    else
        return false;

    if (direction < 0)
        onUndo();
    else
        onRedo();
    // The shortcut counts as handled even when stepTakeHistory() finds nothing to do, so it does
    // not travel on to another handler.
    return true;
}

void VeltorTromzEditor::onHistory()
{
    stepTakeHistory(-1);
}

void VeltorTromzEditor::onUndo()
{
    stepTakeHistory(-1);
}

void VeltorTromzEditor::onRedo()
{
    stepTakeHistory(+1);
}

void VeltorTromzEditor::stepTakeHistory(int direction)
{
    // History applies to composed takes only. It also stays still while the engine thread runs, so
    // no take is restored in the middle of a job.
    if (processor.neuralEngine.takeReady.load() || processor.neuralEngine.isThreadRunning())
        return;
    const auto take = direction < 0 ? stepBack(processor.takes, processor.currentTake)
                                    : stepForward(processor.takes, processor.currentTake);
    // There is no take in the wanted direction, so the current song and the controls remain
    // untouched.
    if (!take)
        return;
    // The take is restored first because the key button, lanes and history button are then
    // refreshed to show the new state.
    processor.restoreTake(*take);
    updateKeyButton();
    refreshLanes();
    updateHistoryButton();
}

void VeltorTromzEditor::mouseDoubleClick(const juce::MouseEvent& event)
{
    // Double-clicks on the editor itself also arrive here, so the event's component is compared
    // with each header, and one that matches none is ignored. A match takes the same path as the
    // lane's own toggle.
    for (size_t track = 0; track < partHeaderLabels.size(); ++track)
        if (event.eventComponent == &partHeaderLabels[track])
        {
            onToggleParts(static_cast<int>(track));
            return;
        }
}

void VeltorTromzEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor == &referenceBox)
        applyStoredReferenceTempo();
}

void VeltorTromzEditor::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    // Return and loss of focus take the same path as typing, so the tempo is applied again even if
    // the text has not changed since.
    textEditorTextChanged(editor);
}

void VeltorTromzEditor::textEditorFocusLost(juce::TextEditor& editor)
{
    textEditorTextChanged(editor);
}

void VeltorTromzEditor::onProcessorChanged()
{
    updateKeyButton();
    updateHistoryButton();
    refreshLanes();
}

void VeltorTromzEditor::onAdsUpdated(bool)
{
    // Ads files can change without a sync noticing (another copy of the studio, the user), so
    // every report reloads the banner.
    adBanner.refresh();
}

void VeltorTromzEditor::onAccountChanged()
{
    loginOverlay.updateForSession();
}

void VeltorTromzEditor::FocusGrab::timerCallback()
{
    // JUCE timers repeat until stopped, so stopping first makes this a single shot.
    stopTimer();
    if (owner != nullptr)
        owner->grabFocusLater();
}

void VeltorTromzEditor::grabFocusLater()
{
    // JUCE expects a component to be on screen when it asks for keyboard focus, and the window may
    // be hidden by the time the delay has passed.
    if (isShowing())
        grabKeyboardFocus();
}

mainwindow::Visibility VeltorTromzEditor::laneVisibility() const
{
    mainwindow::Visibility visible;
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        // isVisible() reads the component's own flag, whatever its parents show, so the layout
        // also works before the window is on screen.
        visible.lanes[track] = lanes[track].isVisible();
        visible.partHeaders[track] = partHeaderLabels[track].isVisible();
        for (size_t part = 0; part < kTrackCount; ++part)
            visible.partLanes[track][part] = partLanes[track][part].isVisible();
    }
    for (size_t index = 0; index < vocalLanes.size(); ++index)
        visible.vocalLanes[index] = vocalLanes[index].isVisible();
    return visible;
}

void VeltorTromzEditor::resized()
{
    viewport.setBounds(getLocalBounds());
    if (!layoutReady)
        return;

    const auto page = mainwindow::layout(getWidth(), getHeight(), contentHeight, laneVisibility(), laneNameColumn);
    // The page can be larger than the window, and the viewport then scrolls over the difference.
    content.setSize(page.contentWidth, page.contentHeight);

    genreLabel.setBounds(page.genreLabel);
    emotionLabel.setBounds(page.emotionLabel);
    referenceLabel.setBounds(page.referenceLabel);
    genreBox.setBounds(page.genreBox);
    emotionBox.setBounds(page.emotionBox);
    referenceBox.setBounds(page.referenceBox);

    generateButton.setBounds(page.generateButton);
    playButton.setBounds(page.playButton);
    exportButton.setBounds(page.exportButton);
    bpmLabel.setBounds(page.bpmLabel);
    bpmSlider.setBounds(page.bpmSlider);
    statusLabel.setBounds(page.statusLabel);
    // Hovering any part of the tempo slider shows the slider's tip.
    for (auto* child : bpmSlider.getChildren())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*>(child))
            client->setTooltip(bpmSlider.getTooltip());

    saveButton.setBounds(page.saveButton);
    openButton.setBounds(page.openButton);
    undoButton.setBounds(page.undoButton);
    redoButton.setBounds(page.redoButton);
    historyButton.setBounds(page.historyButton);
    addRecButton.setBounds(page.addRecButton);
    keyLabel.setBounds(page.keyLabel);
    keyBox.setBounds(page.keyBox);
    learnAudioButton.setBounds(page.learnAudioButton);
    lyricsButton.setBounds(page.lyricsButton);
    recoverButton.setBounds(page.recoverButton);

    scanPluginsButton.setBounds(page.scanPluginsButton);
    masterLabel.setBounds(page.masterLabel);
    fxOnButton.setBounds(page.fxOnButton);
    masterEqButton.setBounds(page.masterEqButton);
    compButton.setBounds(page.compButton);
    delayButton.setBounds(page.delayButton);
    reverbButton.setBounds(page.reverbButton);
    limitButton.setBounds(page.limitButton);
    pluginsButton.setBounds(page.pluginsButton);

    adBanner.setBounds(page.adBanner);

    // Stacked top first: master panel, plug-in FX window, stem panel, sign-in overlay, page.
    loginOverlay.setBounds(page.overlay);
    // Each later toFront() lands above the earlier ones, so the calls run from the lowest layer to
    // the highest. Changing their order changes the stacking. The false leaves keyboard focus
    // where it is.
    loginOverlay.toFront(false);
    stemMixPanel.setBounds(page.overlay);
    if (stemMixPanel.isVisible())
        stemMixPanel.toFront(false);
    // The plug-in window may not exist yet, so it is placed only once there is one.
    if (pluginFxWindow != nullptr)
    {
        pluginFxWindow->setBounds(page.overlay);
        if (pluginFxWindow->isVisible())
            pluginFxWindow->toFront(false);
    }
    masterMixPanel.setBounds(page.overlay);
    if (masterMixPanel.isVisible())
        masterMixPanel.toFront(false);

    timeline.setBounds(page.timeline);
    for (size_t track = 0; track < kTrackCount; ++track)
    {
        // A hidden lane skips its header and part lanes too, and a hidden header skips its part
        // lanes. What is skipped keeps its old bounds until a layout finds it visible.
        if (!lanes[track].isVisible())
            continue;
        lanes[track].setBounds(page.lanes[track]);
        if (!partHeaderLabels[track].isVisible())
            continue;
        partHeaderLabels[track].setBounds(page.partHeaders[track]);
        for (size_t part = 0; part < kTrackCount; ++part)
            if (partLanes[track][part].isVisible())
                partLanes[track][part].setBounds(page.partLanes[track][part]);
    }
    for (size_t index = 0; index < vocalLanes.size(); ++index)
        if (vocalLanes[index].isVisible())
            vocalLanes[index].setBounds(page.vocalLanes[index]);

    // Cards and hints are painted by the content itself and may move while its size stays the
    // same, which would not trigger a repaint.
    content.repaint();
}
