/*
 * Compares an image pixel by pixel with a stored PNG, or rewrites that PNG when golden files are
 * being updated. A component is first turned into an image, then follows the same path. Results
 * are strings, where an empty one means success and anything else is the message to show.
 */
#include "reference-image.h"

#include "support/golden-files.h"

#include <cstdlib>

namespace referenceimage
{
namespace
{
juce::File referenceFile(const juce::String& name)
{
    return juce::File(VELTOR_REFERENCE_IMAGE_DIR).getChildFile(name + ".png");
}

// The image goes to a temporary file that then replaces the reference, so a failed write leaves
// the old reference intact.
juce::String writeReference(const juce::Image& image, const juce::File& file)
{
    if (!file.getParentDirectory().createDirectory())
        return "cannot create " + file.getParentDirectory().getFullPathName();
    const auto temporary = file.getSiblingFile(file.getFileName() + ".tmp");
    // FileOutputStream appends to an existing file, so a leftover would corrupt the new image.
    temporary.deleteFile();
    {
        // The inner scope closes the stream before the file is moved.
        juce::FileOutputStream stream(temporary);
        juce::PNGImageFormat png;
        if (!stream.openedOk() || !png.writeImageToStream(image, stream))
            return "cannot write " + temporary.getFullPathName();
    }
    if (!temporary.moveFileTo(file))
        return "cannot replace " + file.getFullPathName();
    return {};
}
} // namespace

// Both images must have the same size, since only the actual one sets the loop bounds.
Difference differingPixels(const juce::Image& actual, const juce::Image& expected, int tolerance)
{
    Difference difference;
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt(x, y);
            const auto e = expected.getPixelAt(x, y);
            // The channels widen to int, so differences can be negative. At a tolerance of 12, 100
            // against 112 is close and 113 is not.
            const bool close = std::abs(a.getRed() - e.getRed()) <= tolerance && std::abs(a.getGreen() - e.getGreen()) <= tolerance
                               && std::abs(a.getBlue() - e.getBlue()) <= tolerance
                               && std::abs(a.getAlpha() - e.getAlpha()) <= tolerance;
            // The count is still zero only at the first mismatch, which is the topmost, then
            // leftmost one.
            if (!close && difference.pixels++ == 0)
                difference.first = { x, y };
        }
    return difference;
}

juce::String compareImageWithReference(const juce::Image& image, const juce::String& name)
{
    const auto actual = image.convertedToFormat(juce::Image::ARGB);
    const auto file = referenceFile(name);
    // Comes before the existence check, so an update can create a missing reference.
    if (goldenfiles::updating())
        return writeReference(actual, file);
    if (!file.existsAsFile())
        return "missing " + file.getFullPathName() + "; run the test once with VELTOR_UPDATE_GOLDEN=1";
    const auto expected = juce::ImageFileFormat::loadFrom(file);
    if (!expected.isValid())
        return "unreadable " + file.getFullPathName();
    if (expected.getBounds() != actual.getBounds())
        return "size " + actual.getBounds().toString() + " differs from the reference's " + expected.getBounds().toString();
    const auto difference = differingPixels(actual, expected, channelTolerance);
    if (difference.pixels > 0)
        return juce::String(difference.pixels) + " pixels differ from " + file.getFileName() + ", the first at "
               + difference.first.toString();
    return {};
}

juce::String compareWithReference(juce::Component& component, const juce::String& name)
{
    // A fixed scale of 1 keeps the image size independent of the display.
    return compareImageWithReference(component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f), name);
}
} // namespace referenceimage
