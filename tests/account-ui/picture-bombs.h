#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// Picture files whose headers state far larger images than their few bytes hold: what an ad
// server or a dropped file can hand the banner. Their decoders would allocate the stated
// size before they find that the data does not fill it.
namespace picturebombs
{
inline juce::MemoryBlock bytes(std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (const int value : values)
    {
        const auto byte = static_cast<char>(value);
        block.append(&byte, 1);
    }
    return block;
}

inline void appendBigEndian(juce::MemoryBlock& block, juce::uint32 value, int count)
{
    for (int shift = (count - 1) * 8; shift >= 0; shift -= 8)
    {
        const auto byte = static_cast<char>((value >> shift) & 0xff);
        block.append(&byte, 1);
    }
}

/** A PNG signature and IHDR chunk of that size (8-bit RGBA), then a scrap of image data. */
inline juce::MemoryBlock pngClaiming(juce::uint32 width, juce::uint32 height)
{
    auto block = bytes({ 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R' });
    appendBigEndian(block, width, 4);
    appendBigEndian(block, height, 4);
    block.append("\x08\x06\x00\x00\x00" "\0\0\0\0" "\0\0\0\x04IDATxxxx\0\0\0\0", 26);
    return block;
}

/** A JPEG whose frame header of that size follows an APP0 and a comment segment. */
inline juce::MemoryBlock jpegClaiming(juce::uint32 width, juce::uint32 height)
{
    auto block = bytes({ 0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0,
                         0xff, 0xfe, 0, 5, 'h', 'i', '!', 0xff, 0xc0, 0, 11, 8 });
    appendBigEndian(block, height, 2);
    appendBigEndian(block, width, 2);
    block.append("\x01\x01\x11\x00", 4);
    return block;
}

/** A GIF of a 1 x 1 screen whose first frame states that size. */
inline juce::MemoryBlock gifFrameClaiming(juce::uint32 width, juce::uint32 height)
{
    auto block = bytes({ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                         '!', 0xf9, 4, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0,
                         (int) (width & 0xff), (int) (width >> 8), (int) (height & 0xff), (int) (height >> 8), 0,
                         2, 2, 0x44, 0x01, 0, ';' });
    return block;
}

/** A 75-byte GIF of a 1 x 1 screen whose graphic-control extension starts with an empty
    sub-block. A parser that ends the extension there reads the next byte (',') as a 1 x 1
    frame; the framework's decoder always reads one more sub-block, so that byte is the
    length of 44 bytes of data, and the frame it makes is the one of that size after them. */
inline juce::MemoryBlock gifFrameBehindGraphicControl(juce::uint32 width, juce::uint32 height)
{
    auto block = bytes({ 'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, '!', 0xf9, 0, ',', 0, 0, 0, 0, 1, 0, 1, 0, 0 });
    for (int filler = 0; filler < 35; ++filler)
        block.append("\x07", 1);
    const auto frame = bytes({ 0, ',', 0, 0, 0, 0, (int) (width & 0xff), (int) (width >> 8), (int) (height & 0xff),
                               (int) (height >> 8), 0, 2, 0, ';' });
    block.append(frame.getData(), frame.getSize());
    return block;
}

/** A whole 1 x 1 GIF. */
inline juce::MemoryBlock smallGif()
{
    return gifFrameClaiming(1, 1);
}
} // namespace picturebombs
