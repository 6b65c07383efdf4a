#include "theme/theme-font.h"

namespace theme
{
juce::Font makeFont(bool bold, float height)
{
    // DejaVu names its regular face "Book".
    return juce::Font(fontFamily, bold ? "Bold" : "Book", height);
}
} // namespace theme
