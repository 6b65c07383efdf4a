/*
 * Holds the frame of the stem effects panel: a sheet that fades in over its parent, a main page
 * with a switch, a volume and five links, and the paging between module pages. openForTrack copies
 * a channel's settings into params, shows the main page and starts the fade; from then on edits
 * change that copy and leave through report, while volume goes out on its own callback. Each
 * control is registered under one page, and showPage uses those lists to decide what is visible.
 * Closing is asynchronous: close starts the fade, and timerCallback hides the panel when it has
 * run out.
 */
#include "mixui/stem-mix-fx-panel.h"

#include "theme/theme-palette.h"
#include "fx/stem-fx-edits.h"
#include "mixui/panel-sheet.h"

#include <algorithm>
#include <cmath>

namespace
{
// These limits serve both the slider's range and the clamping of volumes that come from outside.
constexpr float volumeLowestDb = -24.0f;
constexpr float volumeHighestDb = 12.0f;

// Indexed by page and appended to the channel name, so the order must follow the stempage
// constants, as in sheetRules.
const juce::String pageTitleSuffixes[stempage::count] { " MIX FX", " EQ", " COMPRESSOR", " DELAY", " REVERB", " LIMITER" };

struct PageButtonText
{
    const char* text;
    const char* tooltip;
};
// Entry i opens page i + 1, because the main page, number 0, has no button.
constexpr PageButtonText pageButtonTexts[] {
    { "EQ", "Open stem EQ - graph, bands, filter types." },
    { "COMP", "Open stem compressor." },
    { "DELAY", "Open stem delay." },
    { "REVERB", "Open stem reverb." },
    { "LIMIT", "Open stem limiter." },
};

struct SheetRule
{
    // Heights are in pixels. From this panel height upwards the share applies: numerator /
    // denominator of the panel, limited to cap, plus added.
    int below;
    int heightBelow;
    int numerator;
    int denominator;
    int cap;
    int added;
};
// By page: under the threshold the sheet has a fixed height, above it a share of the panel.
constexpr SheetRule sheetRules[stempage::count] {
    { 540, 220, 1, 3, 260, 40 },
    { 567, 380, 3, 5, 500, 40 },
    { 600, 380, 3, 5, 500, 20 },
    { 600, 420, 2, 3, 540, 20 },
    { 630, 460, 2, 3, 560, 40 },
    { 630, 460, 2, 3, 560, 40 },
};
// Used for a page number outside the table.
constexpr SheetRule otherPageSheet { 520, 260, 1, 2, 380, 0 };
} // namespace

int sheetHeightFor(int panelHeight, int page)
{
    // Each rule meets its fixed height at the threshold, so the sheet does not jump when the panel
    // is resized. For page 0, a panel of 539 gives 220 and one of 540 gives 540 / 3 + 40 = 220.
    const SheetRule& rule = page >= 0 && page < stempage::count ? sheetRules[page] : otherPageSheet;
    if (panelHeight < rule.below)
        return rule.heightBelow;
    // Multiplying first matters in integer arithmetic, where 3 / 5 alone would be 0. On page 1 a
    // panel of 700 gives 420 + 40 = 460, and one of 1000 reaches the cap and gives 540.
    return std::min(panelHeight * rule.numerator / rule.denominator, rule.cap) + rule.added;
}

StemMixFxPanel::StemMixFxPanel()
{
    titleLabel.setColour(juce::Label::textColourId, theme::text);
    titleLabel.setJustificationType(juce::Justification::centredLeft);
    titleLabel.setComponentID("title");
    addAndMakeVisible(titleLabel);

    // The header buttons belong to no page: DONE is always shown, BACK on the module pages.
    stylePlainButton(doneButton, "DONE", {});
    doneButton.setComponentID("DONE");
    addAndMakeVisible(doneButton);
    stylePlainButton(backButton, "BACK", {});
    backButton.setComponentID("BACK");
    addChildComponent(backButton);
    // DONE leaves one level at a time: from a module page it returns to the main page, and only
    // there does it close the panel.
    doneButton.onClick = [this] {
        if (page == stempage::main)
            close();
        else
            showPage(stempage::main);
    };
    backButton.onClick = [this] { showPage(stempage::main); };

    buildMainPage();
    buildEqPage();
    buildCompressorPage();
    buildDelayPage();
    buildReverbPage();
    buildLimiterPage();

    // The panel takes clicks itself as well as passing them to its children, which is how
    // mouseDown hears of clicks beside the sheet.
    setInterceptsMouseClicks(true, true);
    setVisible(false);
}

StemMixFxPanel::~StemMixFxPanel()
{
    stopTimer();
}

void StemMixFxPanel::buildMainPage()
{
    addToggleButton(stempage::main, enableToggle, "FX", "FX", "Enable or bypass this channel's Mix FX.");
    enableToggle.onClick = [this] {
        // Clicked on the main page, where report leaves the flag alone; on other pages it would
        // force it back on.
        params.enabled = enableToggle.getToggleState();
        report();
    };

    addCaption(stempage::main, volumeCaption, "VOL", "VOL");
    volumeSlider.setSliderStyle(juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 44, 20);
    volumeSlider.setRange(volumeLowestDb, volumeHighestDb, 1.0);
    volumeSlider.setNumDecimalPlacesToDisplay(0);
    volumeSlider.setTextValueSuffix(" dB");
    volumeSlider.setTooltip("Channel volume in dB. Same control as the track lane fader.");
    volumeSlider.setColour(juce::Slider::trackColourId, theme::outline);
    volumeSlider.setColour(juce::Slider::thumbColourId, theme::accent);
    volumeSlider.setColour(juce::Slider::backgroundColourId, theme::panel);
    volumeSlider.setColour(juce::Slider::textBoxTextColourId, theme::text);
    volumeSlider.setColour(juce::Slider::textBoxBackgroundColourId, theme::panel);
    volumeSlider.setColour(juce::Slider::textBoxOutlineColourId, theme::outline);
    // Volume is not part of the reported params. It goes straight to the owner with the channel's
    // id.
    volumeSlider.onValueChange = [this] {
        if (onVolumeChanged)
            onVolumeChanged(trackId, static_cast<float>(volumeSlider.getValue()));
    };
    addPageControl(stempage::main, volumeSlider, "volume");

    for (size_t i = 0; i < pageButtons.size(); ++i)
    {
        addPlainButton(stempage::main, pageButtons[i], juce::String("open.") + pageButtonTexts[i].text, pageButtonTexts[i].text,
                       pageButtonTexts[i].tooltip);
        // Captured by value, so each button keeps its own page number after the loop has ended.
        const int target = static_cast<int>(i) + 1;
        pageButtons[i].onClick = [this, target] { showPage(target); };
    }
}

void StemMixFxPanel::addPageControl(int pageIndex, juce::Component& control, const juce::String& id)
{
    control.setComponentID(id);
    // Added hidden; showPage decides when it appears. The list keeps a plain pointer, so the
    // control must live as long as the panel, and pageIndex must be a valid page since it is not
    // checked.
    addChildComponent(control);
    pageControls[static_cast<size_t>(pageIndex)].push_back(&control);
}

void StemMixFxPanel::addSliderRow(int pageIndex, SliderRow& row, const juce::String& id, const juce::String& text,
                                  const juce::String& tooltip)
{
    // Caption and slider are registered separately under the same page. For id "eq.Q" the caption
    // becomes "eq.Q.caption".
    addCaption(pageIndex, row.caption, id + ".caption", text);
    row.slider.setSliderStyle(juce::Slider::LinearHorizontal);
    row.slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 56, 18);
    row.slider.setColour(juce::Slider::trackColourId, theme::outline);
    row.slider.setColour(juce::Slider::thumbColourId, theme::accent);
    row.slider.setColour(juce::Slider::backgroundColourId, theme::panel);
    row.slider.setTooltip(tooltip);
    addPageControl(pageIndex, row.slider, id);
}

void StemMixFxPanel::addSliderRows(int pageIndex, std::span<SliderRow> rows, const juce::String& idPrefix,
                                   std::span<const StemSliderRowSpec> specs, std::function<void()> onChange)
{
    // The assertion only acts in debug builds; elsewhere the loop stops at the shorter of the two
    // lists.
    jassert(rows.size() == specs.size());
    for (size_t i = 0; i < rows.size() && i < specs.size(); ++i)
    {
        const auto& spec = specs[i];
        // Some tooltips contain characters outside ASCII, which the plain const char* constructor
        // of juce::String does not accept.
        addSliderRow(pageIndex, rows[i], idPrefix + spec.caption, spec.caption, juce::String::fromUTF8(spec.tooltip));
        applyRowSpec(rows[i].slider, spec);
        rows[i].slider.onValueChange = onChange;
    }
}

void StemMixFxPanel::stylePlainButton(juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
{
    button.setButtonText(text);
    button.setColour(juce::TextButton::buttonColourId, theme::well);
    button.setColour(juce::TextButton::textColourOffId, theme::text);
    if (tooltip.isNotEmpty())
        button.setTooltip(tooltip);
}

void StemMixFxPanel::addPlainButton(int pageIndex, juce::TextButton& button, const juce::String& id,
                                    const juce::String& text, const juce::String& tooltip)
{
    stylePlainButton(button, text, tooltip);
    addPageControl(pageIndex, button, id);
}

void StemMixFxPanel::addToggleButton(int pageIndex, juce::TextButton& button, const juce::String& id,
                                     const juce::String& text, const juce::String& tooltip, bool accentWhenOn)
{
    addPlainButton(pageIndex, button, id, text, tooltip);
    // The state flips before onClick is called, so handlers can read getToggleState() as the new
    // value.
    button.setClickingTogglesState(true);
    if (accentWhenOn)
    {
        button.setColour(juce::TextButton::buttonOnColourId, theme::accent);
        button.setColour(juce::TextButton::textColourOnId, juce::Colours::black);
    }
}

void StemMixFxPanel::layOutSliderRows(juce::Rectangle<int> body, std::span<SliderRow> rows)
{
    // Rows keep their 29 px where the sheet has room; on a short sheet they share what is
    // left, so the last rows stay reachable instead of falling off the sheet.
    constexpr int rowGap = 3, rowHeight = 26;
    const int count = std::max(static_cast<int>(rows.size()), 1);
    // Seven rows in 140 px get a pitch of 20: a gap of 20 / 8 = 2 and a row of 18. With room to
    // spare the pitch is 29, a gap of 3 and a row of 26.
    const int pitch = std::min(rowGap + rowHeight, body.getHeight() / count);
    for (auto& row : rows)
    {
        body.removeFromTop(std::min(rowGap, pitch / 8));
        auto area = body.removeFromTop(pitch - std::min(rowGap, pitch / 8));
        row.caption.setBounds(area.removeFromLeft(58));
        row.slider.setBounds(area.reduced(0, 2));
    }
}

void StemMixFxPanel::addCaption(int pageIndex, juce::Label& caption, const juce::String& id, const juce::String& text)
{
    caption.setText(text, juce::dontSendNotification);
    caption.setColour(juce::Label::textColourId, theme::textMuted);
    caption.setJustificationType(juce::Justification::centredLeft);
    addPageControl(pageIndex, caption, id);
}

void StemMixFxPanel::addCombo(int pageIndex, juce::ComboBox& combo, const juce::String& id, const juce::StringArray& items)
{
    // Ids count from 1 because a combo box uses 0 for no selection.
    combo.addItemList(items, 1);
    combo.setColour(juce::ComboBox::backgroundColourId, theme::panel);
    combo.setColour(juce::ComboBox::outlineColourId, theme::outline);
    combo.setColour(juce::ComboBox::textColourId, theme::text);
    combo.setColour(juce::ComboBox::arrowColourId, theme::accent);
    addPageControl(pageIndex, combo, id);
}

void StemMixFxPanel::addPresetCombo(int pageIndex, juce::ComboBox& combo, const juce::String& id,
                                    const juce::StringArray& presets)
{
    // The heading takes id 1 and the first preset id 2, which is why the change handlers ignore
    // ids below 2.
    juce::StringArray items { "PRESETS" };
    items.addArray(presets);
    addCombo(pageIndex, combo, id, items);
    combo.setSelectedId(1, juce::dontSendNotification);
}

void StemMixFxPanel::openForTrack(TrackId track, const juce::String& channelName, const StemFxParams& settings,
                                  float volumeDb)
{
    trackId = track;
    name = channelName;
    // The settings are loaded before the main page is shown, and nothing is reported to the owner
    // on opening.
    loadParams(settings, volumeDb);
    showPage(stempage::main);
    // Must precede the resized() call below, which returns at once while the panel is hidden; the
    // one inside showPage has no effect on a first opening for that reason.
    setVisible(true);
    toFront(false);
    fade.open();
    startTimer(panelsheet::fadeIntervalMs);
    resized();
    repaint();
}

void StemMixFxPanel::showVolume(float volumeDb)
{
    const LoadingScope scope(loading);
    // Set silently, so a volume that comes from the owner is not sent back through
    // onVolumeChanged. A value of -30 is shown as -24.
    volumeSlider.setValue(std::clamp(volumeDb, volumeLowestDb, volumeHighestDb), juce::dontSendNotification);
}

void StemMixFxPanel::loadParams(const StemFxParams& settings, float volumeDb)
{
    {
        LoadingScope scope(loading);
        params = settings;
        // A channel stored without bands opens on the equaliser its knobs describe.
        if (params.eq.numBands <= 0)
            stemFxFromKnobs(params);

        enableToggle.setToggleState(params.enabled, juce::dontSendNotification);
        volumeSlider.setValue(std::clamp(volumeDb, volumeLowestDb, volumeHighestDb), juce::dontSendNotification);
        loadCompressorControls();
        loadDelayControls();
        loadReverbControls();
        loadLimiterControls();
        // The selection carries over from the previous channel: band 5 becomes 2 on a channel with
        // three bands, and 0 if there are none.
        selectedBand = std::clamp(selectedBand, 0, std::max(eqBandsInUse(params.eq) - 1, 0));
    }
    // Runs after the clamp, since it reads selectedBand. If there is no band at all,
    // loadSelectedBand returns early and this call alone updates the graph.
    refreshEqGraph();
    loadSelectedBand(selectedBand);
}

void StemMixFxPanel::showPage(int pageIndex)
{
    // Set first, because refreshEqGraph, resized and the sheet height all read it.
    page = pageIndex;
    if (pageIndex >= 0 && pageIndex < stempage::count)
        titleLabel.setText(name + pageTitleSuffixes[pageIndex], juce::dontSendNotification);

    backButton.setVisible(pageIndex != stempage::main);
    for (int p = 0; p < stempage::count; ++p)
        for (auto* control : pageControls[static_cast<size_t>(p)])
            control->setVisible(p == pageIndex);

    // A display is handed the owner's provider each time its page opens, so a provider set
    // or cleared meanwhile counts from the next visit on.
    compMeter.setActive(pageIndex == stempage::compressor);
    // Activating a display only starts its timer. The first tick comes after this method has
    // returned, by which time the switch below has assigned the provider.
    delayDisplay.setActive(pageIndex == stempage::delay);
    reverbDisplay.setActive(pageIndex == stempage::reverb);
    limiterDisplay.setActive(pageIndex == stempage::limiter);

    switch (pageIndex)
    {
    case stempage::eq:
        refreshEqGraph();
        break;
    case stempage::compressor:
        compMeter.provider = compMeterProvider;
        break;
    case stempage::delay:
        delayDisplay.provider = delayMeterProvider;
        // Refilled from params on each visit, so the page opens on the current settings.
        loadDelayControls();
        break;
    case stempage::reverb:
        reverbDisplay.provider = reverbMeterProvider;
        loadReverbControls();
        break;
    case stempage::limiter:
        limiterDisplay.provider = limiterMeterProvider;
        loadLimiterControls();
        break;
    default:
        break;
    }
    resized();
    repaint();
}

void StemMixFxPanel::close()
{
    // If there is no fade to run, the panel is hidden on the spot. Otherwise timerCallback hides
    // it and calls onClosed when the fade ends.
    if (!fade.close())
    {
        setVisible(false);
        return;
    }
    startTimer(panelsheet::fadeIntervalMs);
}

void StemMixFxPanel::timerCallback()
{
    // tick() returns true when the fade has finished in either direction; the alpha tells which.
    // After fading in, the code falls through to a last layout at the final position.
    if (fade.tick())
    {
        stopTimer();
        if (fade.alpha <= 0.0f)
        {
            setVisible(false);
            page = stempage::main;
            // A hidden panel shows no page, so no display keeps polling the chain.
            compMeter.setActive(false);
            // Hiding the panel alone would not stop them: a display checks only its own visible
            // flag, which does not change with its parent's.
            delayDisplay.setActive(false);
            reverbDisplay.setActive(false);
            limiterDisplay.setActive(false);
            // Called last, so the owner finds the panel already hidden and its displays stopped.
            if (onClosed)
                onClosed();
            return;
        }
    }
    resized();
    repaint();
}

void StemMixFxPanel::publish()
{
    // Comes before the report, so the owner receives params as they stand after this step. Edits
    // that call report directly leave it out.
    stemFxKnobPositions(params);
    report();
}

void StemMixFxPanel::report()
{
    // The module pages do not show the FX switch: an edit there on a channel whose effects are
    // off (a part's channel starts so) switches them on, or the edit would never be heard.
    if (page != stempage::main && !params.enabled)
    {
        params.enabled = true;
        // Set silently, as a notification would run the switch's onClick and report a second time.
        enableToggle.setToggleState(true, juce::dontSendNotification);
    }
    if (onParamsChanged)
        onParamsChanged(trackId, params);
}

int StemMixFxPanel::sheetTop() const
{
    // Shared by paint and mouseDown, so the edge that is drawn is also the edge that clicks are
    // tested against.
    return panelsheet::sheetTop(getHeight(), fade.alpha, sheetHeightFor(getHeight(), page));
}

void StemMixFxPanel::paint(juce::Graphics& g)
{
    panelsheet::paintSheet(g, getWidth(), sheetTop(), sheetHeightFor(getHeight(), page), fade.alpha);
}

void StemMixFxPanel::resized()
{
    if (!isVisible())
        return;
    // The height depends on the page, which is why showPage calls resized; timerCallback calls it
    // on each tick so that the controls follow the moving sheet.
    const int sheetHeight = sheetHeightFor(getHeight(), page);
    auto inner = panelsheet::innerArea(getWidth(), panelsheet::sheetTop(getHeight(), std::max(fade.alpha, 0.001f), sheetHeight),
                                       sheetHeight);
    inner.removeFromTop(10);

    auto header = inner.removeFromTop(32);
    // DONE takes the right 72 px, or the whole header if that is narrower. The title gives up 80,
    // which leaves a gap of 8.
    doneButton.setBounds(header.withLeft(std::max(header.getRight() - 72, header.getX())).reduced(0, 2));
    if (page != stempage::main)
    {
        backButton.setBounds(header.removeFromLeft(56).reduced(0, 2));
        header.removeFromLeft(8);
    }
    titleLabel.setBounds(header.withTrimmedRight(80));

    inner.removeFromTop(8);
    // The tool strip and the rest of the sheet are passed by value, so each page method can cut up
    // its own copies.
    const auto tools = inner.removeFromTop(28);
    inner.removeFromTop(6);

    switch (page)
    {
    case stempage::main: layOutMainPage(tools, inner); break;
    case stempage::eq: layOutEqPage(tools, inner); break;
    case stempage::compressor: layOutCompressorPage(tools, inner); break;
    case stempage::delay: layOutDelayPage(tools, inner); break;
    case stempage::reverb: layOutReverbPage(tools, inner); break;
    case stempage::limiter: layOutLimiterPage(tools, inner); break;
    default: break;
    }
}

void StemMixFxPanel::layOutMainPage(juce::Rectangle<int> tools, juce::Rectangle<int> body)
{
    enableToggle.setBounds(tools.removeFromLeft(48));

    auto volumeRow = body.removeFromTop(28);
    volumeCaption.setBounds(volumeRow.removeFromLeft(44));
    volumeSlider.setBounds(volumeRow.reduced(0, 2));
    body.removeFromTop(14);

    auto buttonRow = body.removeFromTop(40);
    // Five buttons share what four gaps of 8 px leave: a row of 432 gives (432 - 32) / 5 = 80
    // each. Below 32 px the width stays at 0 instead of turning negative.
    const int buttonWidth = std::max((buttonRow.getWidth() - 32) / 5, 0);
    for (auto& button : pageButtons)
    {
        button.setBounds(buttonRow.removeFromLeft(buttonWidth));
        buttonRow.removeFromLeft(8);
    }
}

void StemMixFxPanel::mouseDown(const juce::MouseEvent& event)
{
    // Only clicks above the sheet count. There they act like DONE, going back to the main page
    // first and closing from it.
    if (event.y >= sheetTop())
        return;
    if (page != stempage::main)
        showPage(stempage::main);
    else
        close();
}
