#pragma once

#include <juce_graphics/juce_graphics.h>

// Decoders for the banner's PNG and JPEG pictures that survive damaged files. The framework's
// own readers, built on the system's libraries, do not: their error handlers return where
// the libraries require a jump, so a damaged PNG or JPEG crashes the program. These use the
// libraries' own safe entry points and return an invalid image for anything they refuse.
namespace picturedecoding
{
/** The most scans a JPEG may hold. A progressive picture needs about ten; each scan is read
    over the whole image, so thousands of them in a small file would hold the decoder for
    hours. */
inline constexpr int kMostJpegScans = 100;

juce::Image decodePng(const void* data, size_t size);
juce::Image decodeJpeg(const void* data, size_t size);
} // namespace picturedecoding
