/*
 * Reads a saved state block in two steps: the bytes are checked and parsed into XML, then the XML
 * becomes a value tree without its unusable parameter values. A block that fails the first step
 * yields a null pointer there and an invalid tree from the second.
 */
#include "project/host-state-blob.h"

#include "common/guarded-xml.h"
#include "common/text-decoding.h"
#include "project/tree-values.h"

#include <cmath>

namespace hoststate
{
namespace
{
constexpr size_t kHeaderBytes = 8;
const juce::Identifier kParameterType { "PARAM" };
const juce::Identifier kValueProperty { "value" };

juce::uint32 littleEndianWord(const void* data, size_t offset)
{
    return juce::ByteOrder::littleEndianInt(static_cast<const char*>(data) + offset);
}
} // namespace

std::unique_ptr<juce::XmlElement> readBlock(const void* data, size_t size)
{
    if (data == nullptr || size <= kHeaderBytes || size > kLargestBlockBytes
        || littleEndianWord(data, 0) != kMagicNumber)
        return nullptr;
    const size_t length = littleEndianWord(data, 4);
    // The size check above keeps this subtraction from wrapping round. A block of 100 bytes may
    // name a length from 1 to 92.
    if (length == 0 || length > size - kHeaderBytes)
        return nullptr;
    const auto* text = static_cast<const char*>(data) + kHeaderBytes;
    // The text ends at the length or at its terminating zero, whichever comes first.
    size_t textBytes = 0;
    while (textBytes < length && text[textBytes] != 0)
        ++textBytes;
    return guardedxml::parse(textdecoding::decode(text, textBytes));
}

juce::ValueTree readTree(const void* data, size_t size)
{
    const auto xml = readBlock(data, size);
    if (xml == nullptr)
        return {};
    auto tree = juce::ValueTree::fromXml(*xml);
    for (auto child : tree)
    {
        if (!child.hasType(kParameterType) || !child.hasProperty(kValueProperty))
            continue;
        const auto value = treevalues::number(child, kValueProperty);
        // Only the property is removed, never the child, so the loop over the children is not
        // disturbed.
        if (!value || !std::isfinite(*value))
            child.removeProperty(kValueProperty, nullptr);
    }
    return tree;
}

} // namespace hoststate
