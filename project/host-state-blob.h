#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstddef>
#include <memory>

// The processor's saved state as the host stores it: a four-byte magic number, a four-byte
// length, the XML text on one line and a terminating zero byte. The block comes back from the
// wrapper's settings file or from any file the user loads through its menu, so it is read as
// outside input: the length must match the bytes that are there, the text goes through the
// studio's guarded XML reader (bounded nesting, no declarations), and parameter values that are
// not finite numbers are dropped so those parameters take their defaults.
namespace hoststate
{
/** The framework's magic number for plug-in state XML, as it is stored (little-endian). */
inline constexpr juce::uint32 kMagicNumber = 0x21324356;

/** Blocks larger than this are not read. */
inline constexpr size_t kLargestBlockBytes = size_t { 128 } * 1024 * 1024;

/** The state's XML, or nothing when the block is too small or too large, has another magic
    number, names a length of zero or more bytes than it holds, or its text is not safe,
    well-formed XML. */
std::unique_ptr<juce::XmlElement> readBlock(const void* data, size_t size);

/** The tree of the state's XML with every "PARAM" child's "value" removed unless it is a finite
    number; invalid when the block does not read. */
juce::ValueTree readTree(const void* data, size_t size);
} // namespace hoststate
