/*
 * Checks the theme's look against literal colours, sizes and positions, so that a change of a
 * number in the theme fails here. The cases call the rule functions directly and mostly ask a
 * theme::Look for the same result too, which shows that the look really uses those rules. They
 * build components but open no window.
 */
#include "theme/theme-font.h"
#include "theme/theme-look.h"
#include "theme/theme-rules.h"

#include <gtest/gtest.h>

TEST(ThemeLook, setsTheDarkSchemeWithTheAccentOnEveryFrameworkColourItOwns)
{
    struct Row
    {
        int colourId;
        juce::uint32 argb;
    };
    // The ids are written as numbers, not as the framework's names, so the expected table does not
    // depend on the names that the look's own table uses.
    const Row rows[] {
        { 0x1000200, 0xff101014 }, { 0x1000201, 0xfff4efe8 }, { 0x1000202, 0x59ff4d1c }, { 0x1000203, 0xfff4efe8 },
        { 0x1000205, 0xff2a2a32 }, { 0x1000206, 0xffff4d1c }, { 0x1000204, 0xffff4d1c }, { 0x1000281, 0xff8b8680 },
        { 0x1000b00, 0xff101014 }, { 0x1000a00, 0xfff4efe8 }, { 0x1000c00, 0xff2a2a32 }, { 0x1000e00, 0xff8b8680 },
        { 0x1000700, 0xff141418 }, { 0x1000600, 0xfff4efe8 }, { 0x1000900, 0xffff4d1c }, { 0x1000800, 0xfff4efe8 },
        { 0x1001400, 0xfff4efe8 }, { 0x1001500, 0xff101014 }, { 0x1001700, 0xff2a2a32 }, { 0x1001300, 0xffff4d1c },
        { 0x1001310, 0xffa33212 }, { 0x1001200, 0xff101014 }, { 0x1000100, 0xffff4d1c }, { 0x1000102, 0xffffffff },
        { 0x1000103, 0xffffffff }, { 0x1001b00, 0xff141418 }, { 0x1001c00, 0xfff4efe8 }, { 0x1001c10, 0xffff4d1c },
    };
    theme::Look look;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(juce::String::toHexString(row.colourId).toStdString());
        EXPECT_EQ(look.findColour(row.colourId).getARGB(), row.argb);
    }
    // Two ids by name tie the numbers above to the framework's constants: the button colour is row
    // 0x1000100 and the menu background row 0x1000700.
    EXPECT_EQ(look.findColour(juce::TextButton::buttonColourId).getARGB(), 0xffff4d1cu);
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId).getARGB(), 0xff141418u);
}

TEST(ThemeLook, aHighlightedPressedButtonIsFirstBrightenedThenDarkened)
{
    // Red 255 stays 255 when brightened and becomes 227 when darkened; green 77 becomes 96 then
    // 85; blue 28 becomes 52 then 46.
    EXPECT_EQ(theme::buttonFillColour(juce::Colour(0xffff4d1c), true, false).getARGB(), 0xffff6034u);
    EXPECT_EQ(theme::buttonFillColour(juce::Colour(0xffff4d1c), true, true).getARGB(), 0xffe3552eu);
    EXPECT_EQ(theme::buttonFillColour(juce::Colour(0xffff4d1c), false, false).getARGB(), 0xffff4d1cu);
    // Brightening and darkening leave the alpha alone, so a half transparent button stays so.
    EXPECT_EQ(theme::buttonFillColour(juce::Colour(0x80ff4d1c), true, true).getAlpha(), 0x80);

    theme::Look look;
    juce::TextButton button;
    button.setSize(60, 30);
    // The image starts out cleared, so a transparent corner after drawing means that the fill did
    // not reach it.
    juce::Image image(juce::Image::ARGB, 60, 30, true);
    juce::Graphics g(image);
    look.drawButtonBackground(g, button, juce::Colour(0xffff4d1c), true, true);
    EXPECT_EQ(image.getPixelAt(30, 15).getARGB(), 0xffe3552eu);
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "the corners are rounded";
}

TEST(ThemeLook, fontsComeFromTheThemesTypefaceWhateverTheComponentAsks)
{
    theme::Look look;
    juce::Label label;
    // Size and weight both differ from the theme's, so the checks below fail if the label's own
    // font gets through.
    label.setFont(juce::Font(20.0f, juce::Font::bold));
    const auto labelFont = look.getLabelFont(label);
    EXPECT_FLOAT_EQ(labelFont.getHeight(), 12.0f);
    EXPECT_FALSE(labelFont.isBold());
    EXPECT_EQ(labelFont.getTypefaceName(), theme::fontFamily);

    juce::TextButton button;
    // The button height of 60 has no influence: the font stays at 15.
    const auto buttonFont = look.getTextButtonFont(button, 60);
    EXPECT_FLOAT_EQ(buttonFont.getHeight(), 15.0f);
    EXPECT_TRUE(buttonFont.isBold());

    // The font is installed, so the window's text really is drawn in it.
    EXPECT_EQ(theme::makeFont(false, 12.0f).getTypefacePtr()->getName(), theme::fontFamily);
    EXPECT_EQ(theme::makeFont(true, 12.0f).getTypefacePtr()->getStyle(), "Bold");
}

TEST(ThemeLook, tooltipsAreAtLeast160By32AndWrapLongTipsAt280Pixels)
{
    // A short text is held at the minimum in both directions.
    EXPECT_EQ(theme::tooltipSize("Play"), juce::Point<int>(160, 32));

    const juce::String longTip = "Renders every stem of the current song into its own audio file, named after the "
                                 "track and part, in the folder you pick next.";
    const auto layout = theme::tooltipTextLayout(longTip, theme::tooltipMaxTextWidth);
    EXPECT_LE(layout.getWidth(), 280.0f);
    EXPECT_GT(layout.getNumLines(), 1);
    const auto size = theme::tooltipSize(longTip);
    // 300 is the 280 pixels of text plus the 10 pixels that drawTooltip leaves on either side.
    EXPECT_LE(size.x, 300);
    EXPECT_GT(size.x, 160);
    EXPECT_GT(size.y, 32);
}

TEST(ThemeLook, tooltipsOpenAwayFromTheCentreAndStayInsideTheArea)
{
    const juce::Rectangle<int> area(0, 0, 800, 600);
    const juce::Point<int> size(160, 32);
    struct Case
    {
        juce::Point<int> pointer;
        juce::Rectangle<int> expected;
    };
    // The area's centre is (400, 300). Left of it the tip starts 18 pixels right of the pointer,
    // and right of it the tip ends 12 pixels before the pointer: 700 - 12 - 160 = 528. Above the
    // centre it starts 18 pixels below the pointer, and below the centre it ends 8 pixels above:
    // 500 - 8 - 32 = 460.
    const Case cases[] {
        { { 100, 100 }, { 118, 118, 160, 32 } },
        { { 700, 100 }, { 528, 118, 160, 32 } },
        { { 100, 500 }, { 118, 460, 160, 32 } },
        { { 795, 595 }, { 623, 555, 160, 32 } },
        { { 5, 290 }, { 23, 308, 160, 32 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(theme::tooltipPlacement(size, c.pointer, area), c.expected) << c.pointer.toString();

    // An area smaller than the tip cuts it down to exactly that area.
    EXPECT_EQ(theme::tooltipPlacement(size, { 20, 20 }, { 10, 10, 100, 20 }), juce::Rectangle<int>(10, 10, 100, 20));
    theme::Look look;
    // The look measures the text itself: "Play" gets the minimum size, and the pointer lies right
    // of and below the centre.
    EXPECT_EQ(look.getTooltipBounds("Play", { 700, 500 }, area), juce::Rectangle<int>(528, 460, 160, 32));
}

TEST(ThemeLook, aNarrowIncDecSliderGivesItsTextBoxTheWholeWidth)
{
    theme::Look look;
    juce::Slider slider(juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    slider.setLookAndFeel(&look);
    // Setting the size makes the slider lay out its children through the look, which the loop
    // below then reads back.
    slider.setSize(40, 24);
    const auto sliderLayout = look.getSliderLayout(slider);
    EXPECT_EQ(sliderLayout.textBoxBounds, juce::Rectangle<int>(0, 0, 40, 24));
    // With 40 pixels nothing is left for the buttons: they keep their height of 24 - 2 - 2 = 20
    // but have no width.
    EXPECT_EQ(sliderLayout.sliderBounds, juce::Rectangle<int>(42, 2, 0, 20));
    int buttons = 0;
    for (auto* child : slider.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*>(child))
        {
            ++buttons;
            EXPECT_EQ(button->getWidth(), 0);
        }
        else
        {
            EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(0, 0, 40, 24)) << "the text box";
        }
    }
    // Guards the loop above, whose width check would pass unnoticed if the slider had no buttons.
    EXPECT_EQ(buttons, 2);
    const auto layout = theme::incDecSliderLayout(40, 24);
    EXPECT_EQ(layout.textBox, juce::Rectangle<int>(0, 0, 40, 24));
    // With room for them the buttons take 64 pixels and end at 54 + 64 = 118, 2 pixels before the
    // right edge.
    EXPECT_EQ(theme::incDecSliderLayout(120, 24).buttons, juce::Rectangle<int>(54, 2, 64, 20));
    // The slider lets go of the look before either of them is destroyed.
    slider.setLookAndFeel(nullptr);
}
