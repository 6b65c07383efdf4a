/*
 * Turns the plain pixel rows from picturepixels into framework images. PNG rows are written
 * straight into the image's memory and then premultiplied in place, while JPEG rows arrive in a
 * separate buffer and are copied pixel by pixel.
 */
#include "account-ui/picture-decoding.h"

#include "account-ui/picture-pixels.h"

#include <cstdlib>
#include <optional>

namespace picturedecoding
{
juce::Image decodePng(const void* data, size_t size)
{
    juce::Image image;
    // Optional because the image to map exists only once the reader has reported the size.
    std::optional<juce::Image::BitmapData> pixels;
    // The framework's ARGB pixels lie in memory as blue, green, red, alpha.
    const bool read = picturepixels::readPngBgra(data, size,
                                                 [&image, &pixels](int width, int height) -> picturepixels::RowsTarget
                                                 {
                                                     image = juce::Image(juce::Image::ARGB, width, height, false);
                                                     pixels.emplace(image, juce::Image::BitmapData::writeOnly);
                                                     // The reader writes four bytes a pixel. For any
                                                     // other layout the empty target makes it return
                                                     // false, so the picture is refused.
                                                     if (pixels->pixelStride != 4)
                                                         return {};
                                                     return { pixels->data, pixels->lineStride };
                                                 });
    if (!read)
        return {};
    // PNG stores colours independent of alpha, but PixelARGB expects them scaled by it: a full red
    // at alpha 128 drops to about half.
    for (int y = 0; y < image.getHeight(); ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*>(pixels->getLinePointer(y));
        for (int x = 0; x < image.getWidth(); ++x)
            pixel[x].premultiply();
    }
    // Ends the write access before the image is handed out.
    pixels.reset();
    return image;
}

juce::Image decodeJpeg(const void* data, size_t size)
{
    int width = 0, height = 0;
    unsigned char* rows = picturepixels::readJpegRgb(data, size, width, height);
    if (rows == nullptr)
        return {};
    juce::Image image(juce::Image::RGB, width, height, false);
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
        {
            // Source rows have no padding: in a picture 100 pixels wide, row 2 starts at byte 600.
            // The target advances by its own pixel stride, which need not be three.
            const unsigned char* source = rows + (size_t) y * (size_t) width * 3;
            auto* target = pixels.getLinePointer(y);
            for (int x = 0; x < width; ++x, source += 3, target += pixels.pixelStride)
                reinterpret_cast<juce::PixelRGB*>(target)->setARGB(0xff, source[0], source[1], source[2]);
        }
    }
    // The buffer comes from malloc, so it needs free, not delete. The early return above has
    // nothing to release.
    std::free(rows);
    return image;
}
} // namespace picturedecoding
