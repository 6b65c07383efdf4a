/*
 * Draws the window's controls in the dark theme on top of the framework's V4 look. The constructor
 * loads the colours that the framework's own drawing code looks up by id, while the overrides here
 * take over buttons, text editor outlines, fonts, increment sliders and tooltips. Sizes, positions
 * and button shades come from the rule functions, so the overrides only pass values on and paint.
 */
#include "theme/theme-look.h"

#include "theme/theme-font.h"
#include "theme/theme-palette.h"
#include "theme/theme-rules.h"

#include <algorithm>

namespace theme
{
namespace
{
struct ColourAssignment
{
    int colourId;
    juce::uint32 argb;
};

// The shades repeat those of the palette header as plain numbers, so a new accent has to be
// entered in both places. 0x59ff4d1c is the accent at alpha 0x59, about 35 percent, which lets the
// selected text's background shine through.
constexpr ColourAssignment colourScheme[] {
    { juce::TextEditor::backgroundColourId, 0xff101014 },
    { juce::TextEditor::textColourId, 0xfff4efe8 },
    { juce::TextEditor::highlightColourId, 0x59ff4d1c },
    { juce::TextEditor::highlightedTextColourId, 0xfff4efe8 },
    { juce::TextEditor::outlineColourId, 0xff2a2a32 },
    { juce::TextEditor::focusedOutlineColourId, 0xffff4d1c },
    { juce::CaretComponent::caretColourId, 0xffff4d1c },
    { juce::Label::textColourId, 0xff8b8680 },
    { juce::ComboBox::backgroundColourId, 0xff101014 },
    { juce::ComboBox::textColourId, 0xfff4efe8 },
    { juce::ComboBox::outlineColourId, 0xff2a2a32 },
    { juce::ComboBox::arrowColourId, 0xff8b8680 },
    { juce::PopupMenu::backgroundColourId, 0xff141418 },
    { juce::PopupMenu::textColourId, 0xfff4efe8 },
    { juce::PopupMenu::highlightedBackgroundColourId, 0xffff4d1c },
    { juce::PopupMenu::highlightedTextColourId, 0xfff4efe8 },
    { juce::Slider::textBoxTextColourId, 0xfff4efe8 },
    { juce::Slider::textBoxBackgroundColourId, 0xff101014 },
    { juce::Slider::textBoxOutlineColourId, 0xff2a2a32 },
    { juce::Slider::thumbColourId, 0xffff4d1c },
    { juce::Slider::trackColourId, 0xffa33212 },
    { juce::Slider::backgroundColourId, 0xff101014 },
    { juce::TextButton::buttonColourId, 0xffff4d1c },
    { juce::TextButton::textColourOffId, 0xffffffff },
    { juce::TextButton::textColourOnId, 0xffffffff },
    { juce::TooltipWindow::backgroundColourId, 0xff141418 },
    { juce::TooltipWindow::textColourId, 0xfff4efe8 },
    { juce::TooltipWindow::outlineColourId, 0xffff4d1c },
};

constexpr float cornerRadius = 8.0f;
constexpr float buttonFontHeight = 15.0f;
constexpr float labelFontHeight = 12.0f;
constexpr float outlineThickness = 1.2f;
} // namespace

Look::Look()
{
    // Setting the scheme gives the framework's colour ids new values, so it has to come before the
    // loop, which would otherwise be overwritten.
    setColourScheme(getDarkColourScheme());
    // Text that asks for the default sans-serif font gets the theme's typeface too.
    setDefaultSansSerifTypefaceName(fontFamily);
    for (const auto& assignment : colourScheme)
        setColour(assignment.colourId, juce::Colour(assignment.argb));
}

Look::~Look() = default;

void Look::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                bool highlighted, bool down)
{
    g.setColour(buttonFillColour(backgroundColour, highlighted, down));
    // The half pixel inset centres the shape: a button 60 wide is filled from 0.5 to 59.5. The
    // lower bound of 0 keeps a button without a size from giving a negative width.
    g.fillRoundedRectangle(0.5f, 0.5f, static_cast<float>(std::max(button.getWidth() - 1, 0)),
                           static_cast<float>(std::max(button.getHeight() - 1, 0)), cornerRadius);
}

juce::Font Look::getTextButtonFont(juce::TextButton&, int)
{
    // The button's height is ignored, so the text is equally large on tall and flat buttons.
    return makeFont(true, buttonFontHeight);
}

void Look::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor. The colours come from the
    // palette, so an outline colour set on a single editor has no effect here.
    g.setColour(editor.hasKeyboardFocus(true) ? accent : outline);
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(width - 1), static_cast<float>(height - 1), cornerRadius,
                           outlineThickness);
}

juce::Font Look::getLabelFont(juce::Label&)
{
    return makeFont(false, labelFontHeight);
}

juce::Slider::SliderLayout Look::getSliderLayout(juce::Slider& slider)
{
    // Just the increment style has a layout of its own; other styles keep the framework's.
    if (slider.getSliderStyle() != juce::Slider::IncDecButtons)
        return LookAndFeel_V4::getSliderLayout(slider);
    const auto layout = incDecSliderLayout(slider.getWidth(), slider.getHeight());
    juce::Slider::SliderLayout result;
    result.textBoxBounds = layout.textBox;
    result.sliderBounds = layout.buttons;
    return result;
}

juce::Rectangle<int> Look::getTooltipBounds(const juce::String& text, juce::Point<int> pointer,
                                            juce::Rectangle<int> parentArea)
{
    // The size has to be known first, since a tip left of or above the pointer is placed by its
    // far edge.
    return tooltipPlacement(tooltipSize(text), pointer, parentArea);
}

void Look::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(sheet);
    g.fillRoundedRectangle(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), cornerRadius);
    g.setColour(accent);
    g.drawRoundedRectangle(0.5f, 0.5f, static_cast<float>(std::max(width - 1, 0)),
                           static_cast<float>(std::max(height - 1, 0)), cornerRadius, outlineThickness);
    // The text is wrapped to the width it is drawn in, with 10 pixels free at each side and 8
    // above and below: a tip of 160 by 32 leaves 140 by 16. The tip's size must allow for the same
    // margins, or lines would break differently from how they were measured.
    const auto layout = tooltipTextLayout(text, static_cast<float>(width - 20));
    layout.draw(g, { 10.0f, 8.0f, static_cast<float>(std::max(width - 20, 0)), static_cast<float>(std::max(height - 16, 0)) });
}
} // namespace theme
