#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace InstrumentService
{
/** The plug-in's editor under a strip with a program list, "Apply instrument" and "Cancel". */
class Panel final : public juce::Component
{
public:
    explicit Panel(juce::AudioPluginInstance& plugin);

    /** Called once when the user applies; the button disables itself first. */
    std::function<void()> onApply;

    /** Called when the user cancels. */
    std::function<void()> onCancel;

    void resized() override;
    void paint(juce::Graphics& g) override;

    juce::TextButton applyButton { "Apply instrument" };
    juce::TextButton cancelButton { "Cancel" };
    juce::ComboBox programBox;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

private:
    void fillProgramBox();

    juce::AudioPluginInstance& plugin;
};

/** The window that holds the panel; closing it cancels. */
class Window final : public juce::DocumentWindow
{
public:
    explicit Window(std::unique_ptr<Panel> panel);

    void closeButtonPressed() override;

    Panel& panel();
};

/** The window's title. */
juce::String windowTitle();
} // namespace InstrumentService
