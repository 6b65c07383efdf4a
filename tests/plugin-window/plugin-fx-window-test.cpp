/*
 * Drives the FX window by calling its buttons' handlers and its timer directly, then checks the
 * controls, the rack's slots and the sound the channel produces. The fixture owns a real rack and
 * a scripted discovery, and open() builds the window on both at a fixed size. A test prepares the
 * rack or the discovery before opening when it wants the window to start from that state. The
 * window passes between a slot page and an effect browser, and it reports results in the slot
 * page's help line.
 */
#include "plugin-window/plugin-fx-window.h"

#include "plugin-window/effect-categories.h"
#include "processor/effect-loading.h"
#include "support/test-effects.h"

#include <gtest/gtest.h>

#include <vector>

// The FX window driven as the user drives it, on a live rack with real plug-ins.
namespace
{
constexpr double kRate = 44100.0;
constexpr int kTrack = 2;
constexpr int kPart = -1;

// Answers from plain fields that a test sets, and only records scan requests. A started scan
// therefore never turns scanning on by itself; the test has to do so.
class ListedEffects final : public EffectDiscovery
{
public:
    juce::Array<juce::PluginDescription> installedEffects() const override { return found; }
    bool isScanning() const override { return scanning; }
    juce::String status() const override { return line; }
    void startScan(bool probeEverything) override { scansStarted.push_back(probeEverything); }

    juce::Array<juce::PluginDescription> found;
    bool scanning = false;
    juce::String line;
    std::vector<bool> scansStarted;
};

struct WindowFixture : ::testing::Test
{
    // The rack is prepared for blocks of 512, so the 256 samples that playedLevel() sends fit.
    WindowFixture() { rack.prepare(512, kRate); }

    PluginFxWindow& open(std::function<void(int)> onStockPage = {})
    {
        window = std::make_unique<PluginFxWindow>(rack, effects, kTrack, kPart, "SNARE", std::move(onStockPage));
        // At this size the panel has its full 850 by 480, which the expected button and row
        // positions rely on.
        window->setSize(1000, 700);
        return *window;
    }

    // The level of a steady 0.8 after the channel's effects.
    float playedLevel()
    {
        // The test gain effect halves the signal, so 0.4 means that it is in the path and 0.8 that
        // it is absent or bypassed. Reading the second channel late in the block shows that the
        // effect reached both that channel and the later samples.
        juce::AudioBuffer<float> buffer(2, 256);
        for (int channel = 0; channel < 2; ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), 0.8f, 256);
        rack.process(kTrack, kPart, buffer);
        return buffer.getSample(1, 200);
    }

    juce::StringArray rowTexts() const
    {
        juce::StringArray texts;
        for (auto* row : window->browserRows)
            texts.add(row->getButtonText());
        return texts;
    }

    // Members are destroyed in reverse order, so the window goes first, while the rack and
    // discovery it was built on still exist.
    PluginFxRack rack;
    ListedEffects effects;
    std::unique_ptr<PluginFxWindow> window;
};
} // namespace

TEST_F(WindowFixture, anEmptyChannelOffersFourSlotsToFillAndNothingToEdit)
{
    auto& fx = open();
    EXPECT_TRUE(fx.isVisible());
    EXPECT_EQ(fx.titleLabel.getText(), "SNARE FX - stock effects, then four extra plugin slots");
    EXPECT_EQ(fx.panel.getBounds(), juce::Rectangle<int>(75, 110, 850, 480));
    for (int slot = 0; slot < 4; ++slot)
    {
        EXPECT_EQ(fx.slotButtons[(size_t) slot].getButtonText(), juce::String(slot + 1) + "  + ADD EFFECT");
        EXPECT_FALSE(fx.editButtons[(size_t) slot].isEnabled());
        EXPECT_FALSE(fx.bypassButtons[(size_t) slot].isEnabled());
        EXPECT_FALSE(fx.removeButtons[(size_t) slot].isEnabled());
    }
    // Opening the window asks for one ordinary pass, not a forced one.
    EXPECT_EQ(effects.scansStarted, std::vector<bool>({ false }));
    EXPECT_EQ(fx.helpLabel.getText(),
              "Up to four LV2/VST3 effects. Plugin delay is not compensated; use zero-latency modes.")
        << "Linux hosts LV2 where macOS hosts Audio Units";

    fx.setSize(600, 400);
    EXPECT_EQ(fx.panel.getBounds(), juce::Rectangle<int>(12, 12, 576, 376));
    // Bounds are relative to the panel: 576 - 18 - 80 = 478 across and 376 - 18 - 38 = 320 down.
    EXPECT_EQ(fx.doneButton.getBounds(), juce::Rectangle<int>(478, 320, 80, 38));
}

TEST_F(WindowFixture, aBypassedEffectReadsBypassedUntilItIsSwitchedBackOn)
{
    // An empty string means that the load succeeded. Loading before open() checks that the window
    // shows what the channel already holds.
    ASSERT_EQ(rack.loadEffectIntoSlot(kTrack, kPart, 1, testeffects::gainEffect(), {}), "");
    auto& fx = open();
    EXPECT_EQ(fx.slotButtons[1].getButtonText(), "2  Gain Test Effect");
    EXPECT_TRUE(fx.editButtons[1].isEnabled());
    EXPECT_TRUE(fx.removeButtons[1].isEnabled());
    EXPECT_NEAR(playedLevel(), 0.4f, 1.0e-6f);

    // Calling the handler directly skips JUCE's own click handling, so the toggle state checked
    // below must have been set by the window itself.
    fx.bypassButtons[1].onClick();
    EXPECT_EQ(fx.bypassButtons[1].getButtonText(), "BYPASSED");
    EXPECT_TRUE(fx.bypassButtons[1].getToggleState());
    EXPECT_NEAR(playedLevel(), 0.8f, 1.0e-6f);

    fx.bypassButtons[1].onClick();
    EXPECT_EQ(fx.bypassButtons[1].getButtonText(), "BYPASS");
    EXPECT_FALSE(fx.bypassButtons[1].getToggleState());
    EXPECT_NEAR(playedLevel(), 0.4f, 1.0e-6f);
}

TEST_F(WindowFixture, aStockButtonHidesTheWindowAndHandsItsPageToTheOpener)
{
    std::vector<int> pages;
    auto& fx = open([&pages](int page) { pages.push_back(page); });
    EXPECT_EQ(fx.stockButtons[3].getButtonText(), "REVERB");
    // The index of the stock button is the page number given to the opener, here 3.
    fx.stockButtons[3].onClick();
    EXPECT_FALSE(fx.isVisible());
    EXPECT_EQ(pages, std::vector<int>({ 3 }));
}

TEST_F(WindowFixture, choosingAnEffectLoadsItIntoTheSlotAndTheChannelPlaysThroughIt)
{
    const auto gain = testeffects::gainEffect();
    const auto stereo = testeffects::mdaStereo();
    ASSERT_EQ(gain.name, "Gain Test Effect");
    ASSERT_EQ(stereo.pluginFormatName, "LV2");
    // Given with the gain effect first, but the browser sorts by maker and name, so the gain
    // effect ends up in row 1.
    effects.found = { gain, stereo };
    auto& fx = open();

    fx.slotButtons[2].onClick();
    EXPECT_TRUE(fx.browserView.isVisible());
    EXPECT_FALSE(fx.slotButtons[2].isVisible());
    EXPECT_FALSE(fx.doneButton.isVisible());
    EXPECT_EQ(rowTexts(), juce::StringArray(effectRowText(stereo), effectRowText(gain)));
    // Rows step by 40 and are 36 high, which leaves a gap of 4; 794 is the browser's row width for
    // an 850 panel.
    EXPECT_EQ(fx.browserRows[1]->getBounds(), juce::Rectangle<int>(0, 40, 794, 36));
    EXPECT_TRUE(fx.categoryButtons[0]->getToggleState());

    fx.browserRows[1]->onClick();
    EXPECT_FALSE(fx.browserView.isVisible());
    EXPECT_TRUE(fx.slotButtons[2].isVisible());
    EXPECT_EQ(fx.helpLabel.getText(), "Effect added. Click EDIT. Use zero-latency modes; plugin delay is not compensated.");
    EXPECT_EQ(fx.slotButtons[2].getButtonText(), "3  Gain Test Effect");
    // Asks the rack as well as the button text, so a label that changed without a load would not
    // pass.
    EXPECT_EQ(rack.slotContents(kTrack, kPart, 2).plugin.name, "Gain Test Effect");
    EXPECT_NEAR(playedLevel(), 0.4f, 1.0e-6f);
}

TEST_F(WindowFixture, aRefusedEffectLeavesTheSlotAndSaysWhy)
{
    auto foreign = testeffects::gainEffect();
    // The rest of the description stays valid, so the refusal can only come from finding no format
    // named "AU".
    foreign.pluginFormatName = "AU";
    effects.found = { foreign };
    auto& fx = open();
    fx.slotButtons[0].onClick();
    ASSERT_EQ(fx.browserRows.size(), 1);
    fx.browserRows[0]->onClick();
    EXPECT_EQ(fx.helpLabel.getText(), "No compatible plug-in format exists for this plug-in");
    EXPECT_EQ(fx.slotButtons[0].getButtonText(), "1  + ADD EFFECT");
    EXPECT_FALSE(rack.slotContents(kTrack, kPart, 0).isUsed());
}

// Also covers what the browser remembers: the chosen category stays selected after going back and
// opening another slot.
TEST_F(WindowFixture, anEmptyListSaysWhetherAScanRunsAndACategoryShowsOnlyItsOwn)
{
    juce::PluginDescription hall;
    hall.name = "Hall";
    hall.category = "Fx|Reverb";
    hall.pluginFormatName = "LV2";
    effects.found = { testeffects::gainEffect(), hall };
    auto& fx = open();

    fx.slotButtons[0].onClick();
    fx.categoryButtons[3]->onClick();
    EXPECT_EQ(fx.category, 3);
    EXPECT_TRUE(fx.categoryButtons[3]->getToggleState());
    EXPECT_FALSE(fx.categoryButtons[0]->getToggleState());
    // The effect has no maker, so its row begins with the separator.
    EXPECT_EQ(rowTexts(), juce::StringArray({ " - Hall [LV2]" }));

    fx.categoryButtons[4]->onClick();
    // An empty result is shown as one disabled row, 40 high instead of 36, so the message cannot
    // be clicked as if it were an effect.
    ASSERT_EQ(fx.browserRows.size(), 1);
    EXPECT_EQ(fx.browserRows[0]->getButtonText(), "No effects in this category. Try All or Scan Plugins.");
    EXPECT_FALSE(fx.browserRows[0]->isEnabled());
    EXPECT_EQ(fx.browserRows[0]->getHeight(), 40);

    effects.scanning = true;
    // Opening the browser again rebuilds the list. Category 4 is still chosen and still empty, but
    // the scanning message now takes precedence.
    fx.showEffectBrowser(0);
    EXPECT_EQ(fx.browserRows[0]->getButtonText(), "Scanning effects... Go back and try again shortly.");

    fx.backButton.onClick();
    EXPECT_FALSE(fx.browserView.isVisible());
    EXPECT_TRUE(fx.helpLabel.isVisible());
    fx.slotButtons[1].onClick();
    EXPECT_EQ(fx.browserSlot, 1);
    EXPECT_TRUE(fx.categoryButtons[4]->getToggleState());
}

TEST_F(WindowFixture, anEffectsEditorOpensAtLeast360By180AndGoesWithItsSlot)
{
    ASSERT_EQ(rack.loadEffectIntoSlot(kTrack, kPart, 0, testeffects::gainEffect(), {}), "");
    auto& fx = open();
    fx.editButtons[0].onClick();
    auto* editor = fx.getEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Gain Test Effect");
    EXPECT_TRUE(editor->isVisible());
    EXPECT_GE(editor->getWidth(), 360);
    EXPECT_GE(editor->getHeight(), 180);

    editor->closeButtonPressed();
    // Closing only hides the editor window; the same object is kept.
    EXPECT_EQ(fx.getEditorWindow(), editor);
    EXPECT_FALSE(editor->isVisible());

    // Slot 1 is empty, so asking for its editor opens nothing, and the editor of slot 0 is
    // dropped.
    fx.editButtons[1].onClick();
    EXPECT_EQ(fx.getEditorWindow(), nullptr);

    // Opens the editor again so that removing the effect has one to take down. A JUCE editor must
    // be deleted before the processor it belongs to.
    fx.editButtons[0].onClick();
    fx.removeButtons[0].onClick();
    EXPECT_EQ(fx.getEditorWindow(), nullptr);
    EXPECT_FALSE(rack.slotContents(kTrack, kPart, 0).isUsed());
    EXPECT_EQ(fx.slotButtons[0].getButtonText(), "1  + ADD EFFECT");

    fx.doneButton.onClick();
    EXPECT_FALSE(fx.isVisible());
}

TEST_F(WindowFixture, scanPluginsFollowsTheDiscoveryAndForcesAFullPass)
{
    effects.scanning = true;
    effects.line = "Scanning: mda.lv2";
    auto& fx = open();
    // A pass is already running, so opening the window does not ask for another.
    EXPECT_TRUE(effects.scansStarted.empty());

    // Called by hand so that the test does not depend on a running message loop.
    fx.timerCallback();
    EXPECT_EQ(fx.scanButton.getButtonText(), "SCANNING...");
    EXPECT_FALSE(fx.scanButton.isEnabled());
    EXPECT_EQ(fx.scanButton.getTooltip(), "Scanning: mda.lv2");
    // A direct call ignores that the button is disabled, so the handler itself has to refuse while
    // a scan runs.
    fx.scanButton.onClick();
    EXPECT_TRUE(effects.scansStarted.empty());

    effects.scanning = false;
    effects.line = "2 installed effects";
    fx.timerCallback();
    EXPECT_EQ(fx.scanButton.getButtonText(), "SCAN PLUGINS");
    EXPECT_TRUE(fx.scanButton.isEnabled());
    EXPECT_EQ(fx.scanButton.getTooltip(), "2 installed effects");
    fx.scanButton.onClick();
    // The button forces a full pass, unlike the request made when the window opens.
    EXPECT_EQ(effects.scansStarted, std::vector<bool>({ true }));
}

TEST_F(WindowFixture, theWindowDimsWhatLiesBehindAndItsPanelIsNearlyBlack)
{
    auto& fx = open();
    const juce::Image image = fx.createComponentSnapshot(fx.getLocalBounds(), false);
    // This point lies outside the panel, which starts at 75, 110. The top byte is the alpha: 0xA6
    // is 166 of 255, about 65 percent black.
    EXPECT_EQ(image.getPixelAt(10, 10).getARGB(), 0xA6000000u);
    // Five pixels inside the panel's corner, where the colour must be fully opaque.
    EXPECT_EQ(image.getPixelAt(80, 115).getARGB(), 0xFF0C0C0Fu);
}
