/*
 * Checks that a picture's size can be read from its header alone, and that the banner loader turns
 * away pictures that are too large or broken. The inputs come from the framework's own encoder and
 * from fixtures that claim a chosen size in their header. Header sizes are compared with known
 * numbers first, then with what the framework's GIF decoder really produces, so the two readings
 * cannot drift apart. The last test goes through files in a fresh sandbox folder and looks at
 * decoded pixels.
 */
#include "account-ui/picture-decoder.h"
#include "account-ui/picture-header.h"
#include "ad-fixtures.h"
#include "picture-bombs.h"
#include "support/sandbox.h"

#include <gtest/gtest.h>

namespace
{
// A failed encode is reported with EXPECT, because ASSERT returns without a value and so does not
// compile in a function that returns one.
juce::MemoryBlock jpegOf(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    juce::MemoryOutputStream out;
    EXPECT_TRUE(juce::JPEGImageFormat().writeImageToStream(image, out));
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf(const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(file.loadFileAsData(bytes));
    return bytes;
}
} // namespace

TEST(PictureHeader, theSizeComesFromTheHeaderOfEachFormat)
{
    const auto folder = sandbox::freshFolder("picture-headers");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("small.png")));
    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int width, height; // 0: no size can be read
    };
    // The cut-short row keeps 20 bytes of a PNG: 8 of signature, 4 of chunk length, 4 of chunk
    // type and 4 of width. The height is missing, so no size may be reported. The webp row gives
    // its length of 16 explicitly because the text holds zero bytes, at which a plain C string
    // would end.
    const Case cases[] = {
        { "png", bytesOf(folder.getChildFile("small.png")), 4, 3 },
        { "jpeg", jpegOf(5, 2), 5, 2 },
        { "gif", picturebombs::smallGif(), 1, 1 },
        { "png bomb", picturebombs::pngClaiming(40000, 40000), 40000, 40000 },
        { "jpeg bomb behind other segments", picturebombs::jpegClaiming(60000, 50000), 60000, 50000 },
        { "gif whose frame is larger than its screen", picturebombs::gifFrameClaiming(60000, 60000), 60000, 60000 },
        { "gif frame behind a graphic-control extension", picturebombs::gifFrameBehindGraphicControl(60000, 60000), 60000, 60000 },
        { "cut short", juce::MemoryBlock(picturebombs::pngClaiming(10, 10).getData(), 20), 0, 0 },
        { "no picture", juce::MemoryBlock("not a picture", 13), 0, 0 },
        { "webp", juce::MemoryBlock("RIFF\x10\0\0\0WEBPVP8 ", 16), 0, 0 },
    };
    for (const auto& c : cases)
    {
        const auto size = pictureheader::readSize(c.bytes.getData(), c.bytes.getSize());
        if (c.width == 0)
        {
            EXPECT_FALSE(size.has_value()) << c.what;
            continue;
        }
        // This has to be an ASSERT: the lines after it dereference the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(size.has_value()) << c.what;
        EXPECT_EQ(size->width, c.width) << c.what;
        EXPECT_EQ(size->height, c.height) << c.what;
    }
}

TEST(PictureHeader, aGifsSizeIsTheSizeTheFrameworksDecoderMakes)
{
    // Small sizes, so the decoder can be run on each: the header must walk the file the way
    // the decoder does, or a bomb hides behind a frame only the header sees.
    auto withComment = picturebombs::gifFrameClaiming(3, 2);
    // A GIF comment extension: the marker and label, a sub-block of 3 bytes, one of 2, and the
    // zero length that ends the chain. A reader that skips just one sub-block would land on the
    // second length byte and lose its place.
    const auto comment = picturebombs::bytes({ '!', 0xfe, 3, 'a', 'b', 'c', 2, 'd', 'e', 0 });
    // Offset 19 is 6 bytes of signature, 7 of screen descriptor and 6 of a two-colour table, which
    // puts the comment ahead of the frame.
    withComment.insert(comment.getData(), comment.getSize(), 19);
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "one frame", picturebombs::gifFrameClaiming(3, 2) },
        { "a comment of two sub-blocks first", withComment },
        { "an empty graphic-control extension first", picturebombs::gifFrameBehindGraphicControl(3, 2) },
    };
    for (const auto& [what, bytes] : cases)
    {
        const auto size = pictureheader::readSize(bytes.getData(), bytes.getSize());
        // With false the stream reads the block in place instead of copying it, so the block in
        // the table must outlive the decode.
        juce::MemoryInputStream stream(bytes, false);
        const auto image = juce::GIFImageFormat().decodeImage(stream);
        ASSERT_TRUE(size.has_value()) << what;
        ASSERT_TRUE(image.isValid()) << what;
        EXPECT_EQ(size->width, image.getWidth()) << what;
        EXPECT_EQ(size->height, image.getHeight()) << what;
    }
}

TEST(PictureHeader, saneSizesStopAtSixteenMegapixelsAndLongSides)
{
    using pictureheader::Size;
    // Both limits are inclusive. 4096 x 4096 is exactly 16777216 pixels and passes, while one more
    // column adds 4096 pixels and fails. 16385 x 1 has a tiny area but fails on its long side, and
    // a zero side is refused as well.
    for (const auto& [size, sane] : { std::pair { Size { 4096, 4096 }, true }, std::pair { Size { 4097, 4096 }, false },
                                      std::pair { Size { 16384, 1000 }, true }, std::pair { Size { 16385, 1 }, false },
                                      std::pair { Size { 0, 5 }, false }, std::pair { Size { 1, 1 }, true } })
        EXPECT_EQ(pictureheader::isSaneSize(size), sane) << size.width << " x " << size.height;
}

TEST(PictureHeader, bannerPicturesDecodeWhileHugeOrDamagedOnesAreRefusedWithoutACrash)
{
    const auto folder = sandbox::freshFolder("picture-loading");
    ASSERT_TRUE(adfixtures::writePicture(folder.getChildFile("small.png")));
    const auto small = loadBannerPicture(folder.getChildFile("small.png"));
    EXPECT_EQ(small.getWidth(), 4);
    EXPECT_EQ(small.getHeight(), 3);
    // Pixel (3, 2) is the last one of a 4 x 3 picture, so a decode that stops early shows up here.
    EXPECT_EQ(small.getPixelAt(3, 2), juce::Colours::orange);

    juce::Image photo(juce::Image::RGB, 16, 8, true);
    photo.clear(photo.getBounds(), juce::Colour(0xff2080c0));
    juce::MemoryOutputStream jpeg;
    ASSERT_TRUE(juce::JPEGImageFormat().writeImageToStream(photo, jpeg));
    ASSERT_TRUE(folder.getChildFile("photo.jpg").replaceWithData(jpeg.getData(), jpeg.getDataSize()));
    const auto decoded = loadBannerPicture(folder.getChildFile("photo.jpg"));
    ASSERT_EQ(decoded.getWidth(), 16);
    EXPECT_EQ(decoded.getHeight(), 8);
    // JPEG is lossy, so even a picture of one flat colour may come back slightly changed. Each
    // channel is therefore allowed to be off by 6.
    const auto colour = decoded.getPixelAt(8, 4);
    EXPECT_NEAR(colour.getRed(), 0x20, 6);
    EXPECT_NEAR(colour.getGreen(), 0x80, 6);
    EXPECT_NEAR(colour.getBlue(), 0xc0, 6);

    ASSERT_TRUE(folder.getChildFile("dot.gif").replaceWithData(picturebombs::smallGif().getData(), picturebombs::smallGif().getSize()));
    EXPECT_EQ(loadBannerPicture(folder.getChildFile("dot.gif")).getWidth(), 1);

    // The damaged rows claim 10 x 10, which is within the size limits, so refusing them depends on
    // the decode failing. The bomb rows claim sizes far over the limits.
    for (const auto& [name, bytes] : { std::pair { "damaged.png", picturebombs::pngClaiming(10, 10) },
                                       std::pair { "damaged.jpg", picturebombs::jpegClaiming(10, 10) },
                                       std::pair { "bomb.png", picturebombs::pngClaiming(40000, 40000) },
                                       std::pair { "bomb.jpg", picturebombs::jpegClaiming(60000, 50000) },
                                       std::pair { "bomb.gif", picturebombs::gifFrameClaiming(60000, 60000) },
                                       std::pair { "hidden-bomb.gif", picturebombs::gifFrameBehindGraphicControl(60000, 60000) } })
    {
        const auto file = folder.getChildFile(name);
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        EXPECT_FALSE(loadBannerPicture(file).isValid()) << name;
    }
}
