#include "account-ui/picture-pixels.h"

#include "account-ui/picture-header.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <jpeglib.h>
#include <juce_core/juce_core.h>

namespace
{
struct JpegErrors
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOut(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

void stayQuiet(j_common_ptr) {}
void stayQuiet(j_common_ptr, int) {}

/** The library calls this between steps of its work (each row of each scan): it leaves by
    the error jump once the file holds more scans than a picture needs, or when the decoding
    thread is asked to exit, so neither waits on the rest of the file. */
void stopWhenTooLongOrAskedToExit(j_common_ptr info)
{
    const bool tooManyScans = info->is_decompressor
                              && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > picturepixels::kMostJpegScans;
    if (tooManyScans || juce::Thread::currentThreadShouldExit())
        jumpOut(info);
}

/** RGB rows of a JPEG in a buffer of malloc's, or null. Only plain C objects live here, as
    the library's errors leave by a long jump. */
unsigned char* readJpegRows(const unsigned char* data, unsigned long size, int& width, int& height)
{
    jpeg_decompress_struct info {};
    JpegErrors errors {};
    jpeg_progress_mgr progress {};
    progress.progress_monitor = stopWhenTooLongOrAskedToExit;
    unsigned char* volatile rows = nullptr;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jumpOut;
    errors.base.output_message = stayQuiet;
    errors.base.emit_message = stayQuiet;
    if (setjmp(errors.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        std::free(rows);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    jpeg_mem_src(&info, data, size);
    jpeg_read_header(&info, TRUE);
    if (!pictureheader::isSaneSize({ (int) info.image_width, (int) info.image_height }))
    {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    if (info.output_components != 3)
    {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    const size_t stride = (size_t) info.output_width * 3;
    rows = static_cast<unsigned char*>(std::calloc((size_t) info.output_height, stride));
    if (rows == nullptr)
    {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rows + (size_t) info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    width = (int) info.output_width;
    height = (int) info.output_height;
    jpeg_destroy_decompress(&info);
    return rows;
}
} // namespace

namespace picturepixels
{
bool readPngBgra(const void* data, size_t size, const MakeRowsTarget& makeTarget)
{
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&png, data, size) == 0)
        return false;
    if (!pictureheader::isSaneSize({ (int) png.width, (int) png.height }))
    {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_BGRA;
    const auto target = makeTarget((int) png.width, (int) png.height);
    if (target.rows == nullptr
        || png_image_finish_read(&png, nullptr, target.rows, (png_int_32) target.lineStride, nullptr) == 0)
    {
        png_image_free(&png);
        return false;
    }
    return true;
}

unsigned char* readJpegRgb(const void* data, size_t size, int& width, int& height)
{
    return readJpegRows(static_cast<const unsigned char*>(data), (unsigned long) size, width, height);
}
} // namespace picturepixels
