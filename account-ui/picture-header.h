#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The size of the image a picture file will decode into, read from its header alone. A small
// file can state an enormous image (a PNG of a few megabytes may decode to gigabytes), so the
// banner reads the size before any decoder runs. For a GIF that is the first frame's size,
// which is what the decoder makes, not the screen size the file starts with.
namespace pictureheader
{
struct Size
{
    int width = 0;
    int height = 0;
};

/** The most pixels a banner picture may have (4096 x 4096), and the longest side. */
inline constexpr juce::int64 kMostPixels = 4096LL * 4096;
inline constexpr int kLongestSide = 16384;

/** The size a PNG, JPEG or GIF file states; nothing when the bytes are none of these or the
    header is cut short or damaged. */
std::optional<Size> readSize(const void* data, size_t size);

/** True for a size of at least one pixel each way within both limits. */
bool isSaneSize(const Size& size);
} // namespace pictureheader
