/*
 * Opens the instrument window around a real test plugin and checks its layout, its program list
 * and its buttons. The plugin belongs to the test, the panel refers to it and holds its editor,
 * and the window takes over the panel. The owner's callbacks have to be set on the panel, and
 * clicks reach them through the message loop.
 */
#include "instrument-service/instrument-window.h"

#include "service-test-support.h"

#include <gtest/gtest.h>

namespace
{
// Returns null when loading fails and records the error text, so each caller asserts on the
// pointer before using it.
std::unique_ptr<juce::AudioPluginInstance> loadSineInstrument()
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    juce::String error;
    auto plugin = formats.createPluginInstance(servicetest::describeVst3(servicetest::sineInstrumentBundle()),
                                               44100.0, 512, error);
    EXPECT_NE(plugin, nullptr) << error;
    return plugin;
}
} // namespace

TEST(InstrumentWindow, opensWithTheEditorUnderTheControlStrip)
{
    auto plugin = loadSineInstrument();
    ASSERT_NE(plugin, nullptr);
    {
        // The inner scope ends the window, and the panel and editor with it, while the plugin is
        // still alive; an editor must not outlive its processor.
        auto panel = std::make_unique<InstrumentService::Panel>(*plugin);
        // Ownership moves into the window below, so this plain pointer is valid only while the
        // window exists.
        auto* panelView = panel.get();
        InstrumentService::Window window(std::move(panel));

        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.isOnDesktop());
        EXPECT_EQ(window.getName(), InstrumentService::windowTitle());
        // These bytes are the UTF-8 form of an em dash; fromUTF8 is needed because a plain char
        // literal is expected to be ASCII.
        EXPECT_TRUE(window.getName().contains(juce::String::fromUTF8("\xe2\x80\x94")));

        ASSERT_NE(panelView->editor, nullptr);
        EXPECT_GE(panelView->getWidth(), 500);
        EXPECT_LE(panelView->getWidth(), 1500);
        EXPECT_GE(panelView->getHeight(), 250);
        // The strip is 48 high: a margin of 6, buttons of 36 and another 6.
        EXPECT_EQ(panelView->editor->getY(), 48);
        EXPECT_EQ(panelView->editor->getBottom(), panelView->getHeight());
        // In a panel 500 wide, Cancel spans 414 to 494 and Apply 254 to 414, with no gap between
        // them.
        EXPECT_EQ(panelView->cancelButton.getBounds(), juce::Rectangle<int>(panelView->getWidth() - 6 - 80, 6, 80, 36));
        EXPECT_EQ(panelView->applyButton.getRight(), panelView->cancelButton.getX());
        EXPECT_EQ(panelView->applyButton.getWidth(), 160);
        EXPECT_EQ(panelView->applyButton.getButtonText(), "Apply instrument");
        EXPECT_EQ(panelView->cancelButton.getButtonText(), "Cancel");

        // Taking a snapshot makes the window paint, so the drawing code runs as well.
        auto snapshot = window.createComponentSnapshot(window.getLocalBounds());
        EXPECT_EQ(snapshot.getWidth(), window.getWidth());
    }
}

TEST(InstrumentWindow, listsTheProgramsAndSwitchesTheChosenOne)
{
    auto plugin = loadSineInstrument();
    ASSERT_NE(plugin, nullptr);
    InstrumentService::Panel panel(*plugin);
    ASSERT_EQ(panel.programBox.getNumItems(), 2);
    EXPECT_EQ(panel.programBox.getItemText(0), "Full");
    EXPECT_EQ(panel.programBox.getItemText(1), "Half");
    EXPECT_EQ(panel.programBox.getSelectedId(), 1);

    // Combo box ids start at 1, as 0 means no selection, so id 2 is program 1. The synchronous
    // notification runs the handler before the next line reads the plugin.
    panel.programBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_EQ(plugin->getCurrentProgram(), 1);
}

TEST(InstrumentWindow, applyDisablesItselfAndCancelAndCloseReachTheOwner)
{
    auto plugin = loadSineInstrument();
    ASSERT_NE(plugin, nullptr);
    int applied = 0;
    int cancelled = 0;
    auto panel = std::make_unique<InstrumentService::Panel>(*plugin);
    panel->onApply = [&] { ++applied; };
    panel->onCancel = [&] { ++cancelled; };
    InstrumentService::Window window(std::move(panel));

    window.panel().applyButton.triggerClick();
    window.panel().cancelButton.triggerClick();
    // triggerClick only posts a message, so both callbacks wait until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(window.panel().applyButton.isEnabled());
    EXPECT_EQ(cancelled, 1);

    // Closing calls the handler directly, with no loop needed, and counts as a second cancel.
    window.closeButtonPressed();
    EXPECT_EQ(cancelled, 2);
}
