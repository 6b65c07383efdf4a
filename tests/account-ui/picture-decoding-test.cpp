#include "account-ui/picture-decoding.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace
{
/** A progressive 8 x 8 JPEG of the library's own simple script (ten scans), its last scan
    then repeated: a decoder only warns about a repeated refinement, so each copy is one more
    scan to read, the way a small file can hold thousands of them. */
juce::MemoryBlock progressiveJpeg(int repeatsOfLastScan)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* encoded = nullptr;
    unsigned long encodedSize = 0;
    jpeg_mem_dest(&info, &encoded, &encodedSize);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    unsigned char row[8 * 3];
    for (int x = 0; x < 8; ++x)
    {
        row[x * 3] = 0x20;
        row[x * 3 + 1] = (unsigned char) (x * 30);
        row[x * 3 + 2] = 0xc0;
    }
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW rows[] = { row };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);

    // Entropy-coded data never holds FF DA, so the last one starts the last scan; FF D9 ends the file.
    juce::MemoryBlock file(encoded, encodedSize);
    std::free(encoded);
    const auto* bytes = static_cast<const unsigned char*>(file.getData());
    size_t lastScan = file.getSize() - 2;
    while (lastScan > 0 && !(bytes[lastScan] == 0xff && bytes[lastScan + 1] == 0xda))
        --lastScan;
    const juce::MemoryBlock scan(bytes + lastScan, file.getSize() - 2 - lastScan);
    juce::MemoryBlock repeated(bytes, file.getSize() - 2);
    for (int copy = 0; copy < repeatsOfLastScan; ++copy)
        repeated.append(scan.getData(), scan.getSize());
    repeated.append("\xff\xd9", 2);
    return repeated;
}

constexpr int kSimpleScriptScans = 10;

/** Decodes a JPEG on a thread of its own, which may first be asked to exit. */
class DecodingThread : public juce::Thread
{
public:
    DecodingThread(juce::MemoryBlock jpegBytes, bool askedToExit)
        : juce::Thread("JPEG decoding"), jpeg(std::move(jpegBytes)), exitFirst(askedToExit)
    {
    }

    void run() override
    {
        if (exitFirst)
            signalThreadShouldExit();
        decoded = picturedecoding::decodeJpeg(jpeg.getData(), jpeg.getSize());
    }

    juce::Image decoded;

private:
    juce::MemoryBlock jpeg;
    bool exitFirst;
};
} // namespace

TEST(PictureDecoding, progressiveJpegsDecodeUpToTheScanLimitAndAreRefusedBeyondIt)
{
    struct Case
    {
        int scans;
        bool decodes;
    };
    for (const auto& c : { Case { kSimpleScriptScans, true }, Case { picturedecoding::kMostJpegScans, true },
                           Case { picturedecoding::kMostJpegScans + 1, false }, Case { 5000, false } })
    {
        const auto jpeg = progressiveJpeg(c.scans - kSimpleScriptScans);
        const auto image = picturedecoding::decodeJpeg(jpeg.getData(), jpeg.getSize());
        EXPECT_EQ(image.isValid(), c.decodes) << c.scans << " scans";
        if (c.decodes && image.isValid())
        {
            EXPECT_EQ(image.getWidth(), 8);
            EXPECT_NEAR(image.getPixelAt(4, 4).getBlue(), 0xc0, 12) << c.scans << " scans";
        }
    }
}

TEST(PictureDecoding, aJpegDecodeStopsWhenItsThreadIsAskedToExit)
{
    for (const bool askedToExit : { false, true })
    {
        DecodingThread thread(progressiveJpeg(0), askedToExit);
        thread.startThread();
        ASSERT_TRUE(thread.waitForThreadToExit(-1));
        EXPECT_EQ(thread.decoded.isValid(), !askedToExit) << (askedToExit ? "asked to exit" : "left running");
    }
}
