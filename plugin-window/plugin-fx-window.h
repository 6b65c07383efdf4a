#pragma once

#include "mixui/stem-mix-fx-panel.h"
#include "plugin-window/effect-discovery.h"
#include "processor/plugin-fx-rack.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The overlay in which the user edits one rack channel: its stock chain and its four hosted
    effect slots (the slot page), and the effect browser that fills a slot (the browser page).
    Every edit goes straight into the live rack; nothing is applied on closing. The opener
    sizes the window to its own area; the window dims that area and centres its panel in it. */
class PluginFxWindow : public juce::Component, private juce::Timer
{
public:
    /** The window of one hosted effect's editor. It shares the effect, so the effect outlives
        its editor; closing only hides it. */
    class EditorWindow : public juce::DocumentWindow
    {
    public:
        explicit EditorWindow(std::shared_ptr<juce::AudioPluginInstance> effect);
        ~EditorWindow() override;
        void closeButtonPressed() override;

    private:
        std::shared_ptr<juce::AudioPluginInstance> instance;
    };

    /** `track` and `part` are the rack's channel key. With `onStockPage`, a stock button hides
        the window and hands its page (0 EQ .. 4 limiter) on; without it, the window shows the
        page in its own stock panel. */
    PluginFxWindow(PluginFxRack& rack, EffectDiscovery& effects, int track, int part, const juce::String& name,
                   std::function<void(int)> onStockPage);
    ~PluginFxWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Shows the channel's stock chain in the window's own stock panel on page 0 (EQ) .. 4
        (limiter), titled with the name and " / stock". */
    void showStockFx(int page, const juce::String& name);
    /** Rebuilds the four slot rows from the rack. */
    void refreshSlotRows();
    void layoutSlotPage();

    /** Lists the effects of the selected category and shows the browser page for `slot`. */
    void showEffectBrowser(int slot);
    void setBrowserVisible(bool show);

    /** Loads the chosen effect into `slot`; the help line says how it went. */
    void choose(int slot, const juce::PluginDescription& description);

    /** Opens the editor of the effect in `slot`, closing any other first. */
    void openEffectEditor(int slot);

    EditorWindow* getEditorWindow() const { return editorWindow.get(); }

    class Panel : public juce::Component
    {
    public:
        explicit Panel(PluginFxWindow& owner);
        void paint(juce::Graphics& g) override;
        void resized() override;

    private:
        PluginFxWindow& window;
    };

    Panel panel;
    PluginFxRack& rack;
    EffectDiscovery& effects;
    const int track;
    const int part;
    /** Edits the channel's stock chain over the whole window; hidden until showStockFx. */
    StemMixFxPanel stockPanel;
    std::array<juce::TextButton, 5> stockButtons;
    juce::OwnedArray<juce::TextButton> categoryButtons;
    int category = 0;
    int browserSlot = 0;
    juce::Viewport browserView;
    juce::Component browserList;
    juce::TextButton backButton { "BACK" };
    juce::OwnedArray<juce::TextButton> browserRows;
    juce::Label titleLabel, helpLabel;
    std::array<juce::TextButton, effectSlotsPerChannel> slotButtons, editButtons, bypassButtons, removeButtons;
    juce::TextButton scanButton { "SCAN PLUGINS" };
    juce::TextButton doneButton { "DONE" };
    std::unique_ptr<EditorWindow> editorWindow;

    /** Reads the discovery's state into the scan button; every 750 ms while the window lives. */
    void timerCallback() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginFxWindow)
};
