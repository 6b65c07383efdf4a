/*
 * Builds the overlay and carries each click to the rack under the channel key, then reads the
 * slots back, so the rows show what the rack holds rather than what was clicked. The browser takes
 * a copy of the discovered effects, filters it by category and makes one button per effect, whose
 * click loads that effect into the remembered slot. At most one editor window exists, and it is
 * closed before its slot's effect is replaced or removed. A timer polls the discovery, which
 * therefore never has to call into the window.
 */
#include "plugin-window/plugin-fx-window.h"

#include "plugin-window/effect-categories.h"
#include "plugin-window/fx-window-layout.h"
#include "plugins/hosted-formats.h"
#include "processor/effect-loading.h"

namespace
{
constexpr juce::uint32 dimmedBackground = 0xA6000000;
constexpr juce::uint32 panelBackground = 0xFF0C0C0F;
constexpr juce::uint32 labelText = 0xFFF4EFE8;
constexpr juce::uint32 editorBackground = 0xFF141418;
constexpr int discoveryPollMs = 750;
constexpr int rowHeight = 36;
constexpr int rowPitch = 40;
constexpr int messageRowHeight = 40;

// The category buttons are made from the names but placed from the layout's array by the same
// index, so both must have the same length.
static_assert(effectCategoryNames.size() == effectCategoryCount);

constexpr std::array<const char*, stockButtonCount> stockPageNames { "EQ", "COMPRESSOR", "DELAY", "REVERB",
                                                                     "LIMITER" };
juce::String slotHelp()
{
    return juce::String("Up to four ") + hostedformats::kNames
           + " effects. Plugin delay is not compensated; use zero-latency modes.";
}
constexpr const char* effectAddedHelp = "Effect added. Click EDIT. Use zero-latency modes; plugin delay is not compensated.";
constexpr const char* scanningRow = "Scanning effects... Go back and try again shortly.";
constexpr const char* emptyCategoryRow = "No effects in this category. Try All or Scan Plugins.";

void setTextIfChanged(juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText(text);
}
} // namespace

// The base class is initialised before the member, so the name is read while `effect` still holds
// the plug-in; only then is the pointer moved away.
PluginFxWindow::EditorWindow::EditorWindow(std::shared_ptr<juce::AudioPluginInstance> effect)
    : juce::DocumentWindow(effect->getName(), juce::Colour(editorBackground), juce::DocumentWindow::closeButton),
      instance(std::move(effect))
{
    setUsingNativeTitleBar(true);
    juce::Component* content = instance->createEditorIfNeeded();
    // A plug-in without an editor of its own returns null here and gets a generic one, so the
    // window has content either way.
    if (content == nullptr)
        content = new juce::GenericAudioProcessorEditor(*instance);
    // The window takes ownership of the editor and fits itself to it; the lines below then enforce
    // the smallest size.
    setContentOwned(content, true);
    const auto size = effectEditorWindowSize(content->getWidth(), content->getHeight());
    centreWithSize(size.getWidth(), size.getHeight());
    setVisible(true);
}

// Members are destroyed before the base class, so without this call `instance` would be released
// while the base still held the editor.
PluginFxWindow::EditorWindow::~EditorWindow()
{
    // The plug-in's editor goes before this window's share of the plug-in can.
    clearContentComponent();
}

void PluginFxWindow::EditorWindow::closeButtonPressed()
{
    // The owner keeps the hidden window and its share of the plug-in until the next reset of
    // `editorWindow`, so the object is not deleted inside its own callback.
    setVisible(false);
}

PluginFxWindow::Panel::Panel(PluginFxWindow& owner)
    : window(owner)
{
}

void PluginFxWindow::Panel::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(panelBackground));
}

// Runs when the overlay gives the panel a new size. Only the slot page is placed here; the
// overlay's own resized() places an open browser page afterwards.
void PluginFxWindow::Panel::resized()
{
    window.layoutSlotPage();
}

// The rack and the discovery are kept by reference and must outlive the window. The panel gets a
// reference to a window still under construction, which it merely stores until it is resized.
PluginFxWindow::PluginFxWindow(PluginFxRack& rackToEdit, EffectDiscovery& discovery, int channelTrack,
                               int channelPart, const juce::String& name, std::function<void(int)> onStockPage)
    : panel(*this),
      rack(rackToEdit),
      effects(discovery),
      track(channelTrack),
      part(channelPart)
{
    addAndMakeVisible(panel);

    titleLabel.setText(name + " FX - stock effects, then four extra plugin slots", juce::dontSendNotification);
    titleLabel.setColour(juce::Label::textColourId, juce::Colour(labelText));
    panel.addAndMakeVisible(titleLabel);

    for (int slot = 0; slot < effectSlotsPerChannel; ++slot)
    {
        const auto index = (size_t) slot;
        editButtons[index].setButtonText("EDIT");
        bypassButtons[index].setButtonText("BYPASS");
        removeButtons[index].setButtonText("REMOVE");
        for (auto* button : { &slotButtons[index], &editButtons[index], &bypassButtons[index], &removeButtons[index] })
            panel.addAndMakeVisible(*button);

        // The slot number is captured by value because the loop variable is gone when the button
        // is clicked.
        slotButtons[index].onClick = [this, slot] { showEffectBrowser(slot); };
        editButtons[index].onClick = [this, slot] { openEffectEditor(slot); };
        bypassButtons[index].onClick = [this, slot] {
            toggleEffectBypass(rack, track, part, slot);
            refreshSlotRows();
        };
        removeButtons[index].onClick = [this, slot] {
            // The open editor is closed whichever slot it belongs to, so no editor shows an effect
            // that has left the rack.
            editorWindow.reset();
            rack.removeEffect(track, part, (unsigned) slot);
            refreshSlotRows();
        };
    }

    scanButton.onClick = [this] {
        // The button is disabled only at the next timer tick, so a second click can arrive while a
        // pass already runs. A manual scan probes unchanged plug-ins too, unlike the one started
        // on opening.
        if (!effects.isScanning())
            effects.startScan(true);
    };
    panel.addAndMakeVisible(scanButton);

    for (int page = 0; page < stockButtonCount; ++page)
    {
        auto& button = stockButtons[(size_t) page];
        button.setButtonText(stockPageNames[(size_t) page]);
        panel.addAndMakeVisible(button);
        button.onClick = [this, page, onStockPage, name] {
            if (!onStockPage)
            {
                showStockFx(page, name);
                return;
            }
            setVisible(false);
            // The opener may replace this window: nothing of it is touched after the call.
            const auto openStockPage = onStockPage;
            // The local copy lives on the stack, so the function survives the call even if this
            // window is deleted, and with it the button whose callback holds the captured one.
            openStockPage(page);
        };
    }

    // A child of the window rather than of the panel, so it can cover the whole overlay.
    addChildComponent(stockPanel);
    // The panel reports its own channel as track 0: the window's channel key is what counts.
    stockPanel.onParamsChanged = [this](TrackId, StemFxParams settings) {
        storeStockSettings(rack, track, part, settings);
    };
    stockPanel.onVolumeChanged = [this](TrackId, float db) { storeStockVolume(rack, track, part, db); };
    stockPanel.onClosed = [this] { panel.toFront(false); };
    stockPanel.compMeterProvider = [this] { return stockCompMeters(rack, track, part); };
    stockPanel.delayMeterProvider = [this] { return stockDelayMeters(rack, track, part); };
    stockPanel.reverbMeterProvider = [this] { return stockReverbMeters(rack, track, part); };
    stockPanel.limiterMeterProvider = [this] { return stockLimiterMeters(rack, track, part); };

    for (const char* categoryName : effectCategoryNames)
    {
        auto* button = categoryButtons.add(new juce::TextButton(categoryName));
        // Taken after the add, so the first button gets 0 and each index equals its category
        // number.
        const int index = categoryButtons.size() - 1;
        button->onClick = [this, index] {
            // The slot stays the one the browser was opened for; only the list is rebuilt.
            category = index;
            showEffectBrowser(browserSlot);
        };
        panel.addChildComponent(button);
    }

    helpLabel.setColour(juce::Label::textColourId, juce::Colour(labelText));
    helpLabel.setText(slotHelp(), juce::dontSendNotification);
    panel.addAndMakeVisible(helpLabel);

    doneButton.onClick = [this] {
        editorWindow.reset();
        setVisible(false);
    };
    panel.addAndMakeVisible(doneButton);

    // The viewport must not delete the list, which is a member of this window.
    browserView.setViewedComponent(&browserList, false);
    panel.addChildComponent(browserView);
    backButton.onClick = [this] { setBrowserVisible(false); };
    panel.addChildComponent(backButton);

    refreshSlotRows();
    setVisible(true);
    startTimer(discoveryPollMs);

    // Opening the window looks for new or changed plug-ins without probing the rest again.
    if (!effects.isScanning())
        effects.startScan(false);
}

PluginFxWindow::~PluginFxWindow()
{
    stopTimer();
    editorWindow.reset();
    // `browserList` is declared after `browserView` and so is destroyed first; detaching it leaves
    // the viewport without a view by then.
    browserView.setViewedComponent(nullptr, false);
}

void PluginFxWindow::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(dimmedBackground));
}

void PluginFxWindow::resized()
{
    panel.setBounds(fxPanelBounds(getWidth(), getHeight()));
    stockPanel.setBounds(getLocalBounds());
    // Showing the browser again is what recomputes its bounds for the new panel size.
    if (browserView.isVisible())
        setBrowserVisible(true);
}

void PluginFxWindow::showStockFx(int page, const juce::String& name)
{
    // The track id is the same for every channel: the settings come from the rack by `track` and
    // `part`, and the callbacks ignore the id they receive.
    stockPanel.openForTrack(TrackId::Kick, name + " / stock", rack.stockParams(track, part),
                            rack.stockVolumeDb(track, part));
    // The stock panel's page numbers are one higher than the button indices: EQ is 0 here and 1
    // there.
    stockPanel.showPage(page + 1);
    stockPanel.setBounds(getLocalBounds());
    // setBounds() lays the panel out only when its size changes, so a page opened at an unchanged
    // size needs this explicit call.
    stockPanel.resized();
    stockPanel.repaint();
    stockPanel.toFront(false);
}

void PluginFxWindow::layoutSlotPage()
{
    const auto layout = slotPageLayout(panel.getWidth(), panel.getHeight());
    titleLabel.setBounds(layout.title);
    for (size_t page = 0; page < stockButtons.size(); ++page)
        stockButtons[page].setBounds(layout.stockButtons[page]);
    for (size_t slot = 0; slot < layout.rows.size(); ++slot)
    {
        slotButtons[slot].setBounds(layout.rows[slot].slot);
        editButtons[slot].setBounds(layout.rows[slot].edit);
        bypassButtons[slot].setBounds(layout.rows[slot].bypass);
        removeButtons[slot].setBounds(layout.rows[slot].remove);
    }
    helpLabel.setBounds(layout.help);
    scanButton.setBounds(layout.scan);
    doneButton.setBounds(layout.done);
}

void PluginFxWindow::refreshSlotRows()
{
    for (int slot = 0; slot < effectSlotsPerChannel; ++slot)
    {
        const auto index = (size_t) slot;
        // One copy per row, so its text and its button states describe the same moment.
        const HostedEffectSlot contents = copyHostedSlot(rack, track, part, slot);
        const bool used = contents.saved.isUsed();
        const bool bypassed = contents.saved.bypass;

        setTextIfChanged(slotButtons[index], slotRowText(slot, contents.saved));
        // Editing needs a live plug-in, while bypass and remove need only a saved effect. An
        // effect that is saved but not loaded can thus still be removed.
        editButtons[index].setEnabled(contents.instance != nullptr);
        bypassButtons[index].setEnabled(used);
        // The state is only displayed here; a notification would be taken for a user's action.
        bypassButtons[index].setToggleState(bypassed, juce::dontSendNotification);
        setTextIfChanged(bypassButtons[index], bypassed ? "BYPASSED" : "BYPASS");
        removeButtons[index].setEnabled(used);
    }
    layoutSlotPage();
}

void PluginFxWindow::showEffectBrowser(int slot)
{
    browserSlot = slot;
    const auto listed = effectsInCategory(effects.installedEffects(), category);
    // Deletes the previous rows, which also takes them out of the list. This must not happen
    // during a row's own click.
    browserRows.clear();

    const int rowWidth = browserRowWidth(panel.getWidth());
    int y = 0;
    for (const auto& description : listed)
    {
        auto* row = browserRows.add(new juce::TextButton(effectRowText(description)));
        row->setBounds(0, y, rowWidth, rowHeight);
        // The description is copied into the callback, since `listed` ends with this method.
        row->onClick = [this, slot, description] { choose(slot, description); };
        browserList.addAndMakeVisible(row);
        // A pitch of 40 leaves 4 pixels between rows 36 high; three rows start at 0, 40 and 80 and
        // give a list height of 120.
        y += rowPitch;
    }
    // An empty list gets one disabled row as its message, which tells a running pass from a
    // category without effects.
    if (browserRows.isEmpty())
    {
        auto* row = browserRows.add(new juce::TextButton(effects.isScanning() ? scanningRow : emptyCategoryRow));
        row->setBounds(0, 0, rowWidth, messageRowHeight);
        row->setEnabled(false);
        browserList.addAndMakeVisible(row);
        y = messageRowHeight;
    }

    browserList.setSize(rowWidth, y);
    // A new list starts at its top rather than at the scroll position of the previous one.
    if (browserView.getViewedComponent() != nullptr)
        browserView.setViewPosition(0, 0);
    setBrowserVisible(true);
}

// Both pages share the panel, so each control of one is hidden when the other shows; the title
// stays on both.
void PluginFxWindow::setBrowserVisible(bool show)
{
    for (auto& button : stockButtons)
        button.setVisible(!show);
    for (auto* rowButtons : { &slotButtons, &editButtons, &bypassButtons, &removeButtons })
        for (auto& button : *rowButtons)
            button.setVisible(!show);
    for (auto* button : categoryButtons)
        button->setVisible(show);
    browserView.setVisible(show);
    backButton.setVisible(show);
    scanButton.setVisible(!show);
    doneButton.setVisible(!show);
    helpLabel.setVisible(!show);

    // The slot page needs no placing here, because its controls keep their bounds while hidden.
    if (!show)
        return;
    const auto layout = browserPageLayout(panel.getWidth(), panel.getHeight());
    for (int index = 0; index < categoryButtons.size(); ++index)
    {
        categoryButtons[index]->setBounds(layout.categoryButtons[(size_t) index]);
        categoryButtons[index]->setToggleState(index == category, juce::dontSendNotification);
    }
    browserView.setBounds(layout.list);
    backButton.setBounds(layout.back);
    browserView.toFront(false);
    backButton.toFront(false);
}

// Runs inside the clicked row's callback, and `description` refers to the copy held there.
// Clearing `browserRows` here would destroy both while they are in use.
void PluginFxWindow::choose(int slot, const juce::PluginDescription& description)
{
    // The load may replace the effect whose editor is open, so the editor goes first.
    editorWindow.reset();
    const juce::String message = rack.loadEffectIntoSlot(track, part, (unsigned) slot, description, {});
    setBrowserVisible(false);
    // An empty message means that the effect was loaded. The text stays in the help line until the
    // next choice.
    helpLabel.setText(message.isNotEmpty() ? message : juce::String(effectAddedHelp), juce::dontSendNotification);
    refreshSlotRows();
}

void PluginFxWindow::openEffectEditor(int slot)
{
    // The old window must go before a new one is made: a plug-in that still has an open editor
    // returns that same editor, which two windows would then own.
    editorWindow.reset();
    const HostedEffectSlot contents = copyHostedSlot(rack, track, part, slot);
    if (contents.instance != nullptr)
        editorWindow = std::make_unique<EditorWindow>(contents.instance);
}

// Updates the scan button alone. An open browser list does not grow during a pass; it is rebuilt
// when a slot or a category is clicked.
void PluginFxWindow::timerCallback()
{
    const bool scanning = effects.isScanning();
    scanButton.setEnabled(!scanning);
    setTextIfChanged(scanButton, scanning ? "SCANNING..." : "SCAN PLUGINS");
    scanButton.setTooltip(effects.status());
}
