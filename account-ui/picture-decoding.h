#pragma once

#include "account-ui/picture-pixels.h"

#include <juce_graphics/juce_graphics.h>

// Decoders for the banner's PNG and JPEG pictures that survive damaged files (picturepixels
// reads them): an invalid image for anything they refuse.
namespace picturedecoding
{
using picturepixels::kMostJpegScans;

juce::Image decodePng(const void* data, size_t size);
juce::Image decodeJpeg(const void* data, size_t size);
} // namespace picturedecoding
