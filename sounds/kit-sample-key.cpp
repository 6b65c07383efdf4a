/*
 * Compares a stored text with a key given in up to four pieces, walking both in place so that no
 * joined String is built; the sign of the result gives KitKeyLess its order.
 */
#include "sounds/kit-sample-key.h"

#include <cstdint>
#include <initializer_list>

int KitKeyLess::compare(const juce::String& text, const KitKeyPieces& pieces)
{
    auto left = text.getCharPointer();
    for (const auto& piece : { pieces.first, pieces.second, pieces.third, pieces.fourth })
        for (auto right = piece.text;;)
        {
            const auto rightByte = static_cast<unsigned char>(*right.getAddress());
            if (rightByte == 0)
                break;
            // Keys are plain ASCII as a rule, and an ASCII byte is its own code point.
            const auto leftByte = static_cast<unsigned char>(*left.getAddress());
            // The OR has its top bit set when either byte is non-ASCII, and then both sides are
            // decoded as whole code points.
            if ((leftByte | rightByte) < 0x80)
            {
                if (leftByte != rightByte)
                    return leftByte < rightByte ? -1 : 1;
                ++left;
                ++right;
                continue;
            }
            const juce::juce_wchar a = left.getAndAdvance();
            const juce::juce_wchar b = right.getAndAdvance();
            if (a != b)
                return static_cast<uint32_t>(a) < static_cast<uint32_t>(b) ? -1 : 1;
            if (a == 0)
                return 0;
        }
    // Text left over after the last piece sorts later: "kick_2" against "kick" gives 1.
    return left.getAndAdvance() == 0 ? 0 : 1;
}
