#pragma once

#include "account-ui/ad-catalog.h"

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

// Ad folders written by the tests: small real pictures and plain files standing in for videos.
namespace adfixtures
{
/** A 4 x 3 PNG picture of one colour. */
inline bool writePicture(const juce::File& file, juce::Colour colour = juce::Colours::orange)
{
    juce::Image image(juce::Image::ARGB, 4, 3, true);
    image.clear(image.getBounds(), colour);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
}

/** A file whose content no decoder understands (a video here, or a broken picture). */
inline bool writeOpaque(const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    return file.replaceWithText("not a picture");
}

/** ads.json with the given elements of "ads" (JSON text each). */
inline bool writeCatalog(const juce::File& adsFolder, std::initializer_list<const char*> elements)
{
    juce::StringArray parts;
    for (const auto* element : elements)
        parts.add(element);
    adsFolder.createDirectory();
    return adsFolder.getChildFile("ads.json").replaceWithText("{\"ads\": [" + parts.joinIntoString(",") + "]}");
}
/** The ids of the entries, in order. */
inline juce::StringArray idsOf(const std::vector<AdEntry>& entries)
{
    juce::StringArray ids;
    for (const auto& entry : entries)
        ids.add(entry.id);
    return ids;
}
} // namespace adfixtures
