#include "account-ui/picture-header.h"

#include <cstdint>
#include <cstring>

namespace
{
using Bytes = const juce::uint8*;

int bigEndian16(Bytes at)
{
    return (at[0] << 8) | at[1];
}

juce::int64 bigEndian32(Bytes at)
{
    return ((juce::int64) at[0] << 24) | (at[1] << 16) | (at[2] << 8) | at[3];
}

int littleEndian16(Bytes at)
{
    return at[0] | (at[1] << 8);
}

std::optional<pictureheader::Size> pngSize(Bytes data, size_t size)
{
    // Signature, then the IHDR chunk: length, type, width, height.
    constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
    if (size < 24 || std::memcmp(data, signature, sizeof(signature)) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0)
        return std::nullopt;
    const auto width = bigEndian32(data + 16);
    const auto height = bigEndian32(data + 20);
    if (width > INT32_MAX || height > INT32_MAX)
        return pictureheader::Size { INT32_MAX, INT32_MAX };
    return pictureheader::Size { (int) width, (int) height };
}

bool isStartOfFrame(int marker)
{
    // SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<pictureheader::Size> jpegSize(Bytes data, size_t size)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return std::nullopt;
    size_t at = 2;
    while (at + 1 < size)
    {
        if (data[at] != 0xff)
            return std::nullopt;
        while (at < size && data[at] == 0xff) // fill bytes
            ++at;
        if (at >= size)
            return std::nullopt;
        const int marker = data[at++];
        if (marker == 0xd8 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue; // markers without a length
        if (marker == 0xd9 || marker == 0xda)
            return std::nullopt; // the image ends or its data starts before any frame header
        if (at + 2 > size)
            return std::nullopt;
        const size_t length = (size_t) bigEndian16(data + at);
        if (length < 2 || at + length > size)
            return std::nullopt;
        if (isStartOfFrame(marker))
        {
            if (length < 7)
                return std::nullopt;
            // Precision, then height and width.
            return pictureheader::Size { bigEndian16(data + at + 5), bigEndian16(data + at + 3) };
        }
        at += length;
    }
    return std::nullopt;
}

/** Past one sub-block (a length byte and that many bytes): an empty one is a single byte. */
size_t pastSubBlock(Bytes data, size_t size, size_t at)
{
    return at < size ? at + 1 + data[at] : at + 1;
}

/** Past an extension's label and its sub-blocks, walked as the framework's GIF decoder walks
    them: a graphic-control extension (F9) always takes its first sub-block, even an empty
    one, and then the sub-blocks up to and including the next empty one; any other takes the
    sub-blocks up to and including the first empty one. Walked any other way, the bytes the
    decoder reads as data could pass here for a small frame while a huge one follows. */
size_t pastExtension(Bytes data, size_t size, size_t at)
{
    const auto label = data[at++];
    if (label == 0xf9)
        at = pastSubBlock(data, size, at);
    while (at < size && data[at] != 0)
        at = pastSubBlock(data, size, at);
    return at + 1;
}

std::optional<pictureheader::Size> gifSize(Bytes data, size_t size)
{
    if (size < 13 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return std::nullopt;
    const pictureheader::Size screen { littleEndian16(data + 6), littleEndian16(data + 8) };
    size_t at = 13;
    if ((data[10] & 0x80) != 0)
        at += (size_t) 3 * ((size_t) 2 << (data[10] & 7)); // the global colour table
    // The first image descriptor after the extensions states the frame the decoder makes.
    while (at < size)
    {
        const auto introducer = data[at++];
        if (introducer == ';')
            break;
        if (introducer == '!')
        {
            if (at >= size)
                return std::nullopt;
            at = pastExtension(data, size, at);
            continue;
        }
        if (introducer != ',')
            continue;
        if (at + 9 > size)
            return std::nullopt;
        const pictureheader::Size frame { littleEndian16(data + at + 4), littleEndian16(data + at + 6) };
        // The screen is checked too: a frame of the screen's size is what most files hold.
        return frame.width * (juce::int64) frame.height >= screen.width * (juce::int64) screen.height ? frame : screen;
    }
    return screen;
}
} // namespace

namespace pictureheader
{
std::optional<Size> readSize(const void* data, size_t size)
{
    if (data == nullptr)
        return std::nullopt;
    const auto* bytes = static_cast<Bytes>(data);
    if (auto png = pngSize(bytes, size))
        return png;
    if (auto jpeg = jpegSize(bytes, size))
        return jpeg;
    return gifSize(bytes, size);
}

bool isSaneSize(const Size& size)
{
    return size.width >= 1 && size.height >= 1 && size.width <= kLongestSide && size.height <= kLongestSide
           && (juce::int64) size.width * size.height <= kMostPixels;
}
} // namespace pictureheader
