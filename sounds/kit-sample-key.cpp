#include "sounds/kit-sample-key.h"

#include <array>

int KitKeyLess::compare(const juce::String& text, const KitKeyPieces& pieces)
{
    const std::array<juce::StringRef, 4> parts{pieces.first, pieces.second, pieces.third, pieces.fourth};
    auto left = text.getCharPointer();
    size_t part = 0;
    auto right = parts[0].text;
    for (;;)
    {
        while (part < parts.size() && right.isEmpty())
        {
            ++part;
            if (part < parts.size())
                right = parts[part].text;
        }
        const juce::juce_wchar a = left.getAndAdvance();
        const juce::juce_wchar b = part < parts.size() ? right.getAndAdvance() : 0;
        if (a != b)
            return static_cast<uint32_t>(a) < static_cast<uint32_t>(b) ? -1 : 1;
        if (a == 0)
            return 0;
    }
}
